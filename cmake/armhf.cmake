# Cross build for 32-bit ARM, hard-float (arm-linux-gnueabihf), against Debian's
# multiarch libraries under /usr/lib/arm-linux-gnueabihf. tools/deps-armhf.sh
# installs the compilers, the armhf libraries and qemu.
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake
#
# ctest runs the test binaries through qemu (CMAKE_CROSSCOMPILING_EMULATOR).

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(TAMRISK_TRIPLET arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${TAMRISK_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TAMRISK_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TAMRISK_TRIPLET})

# Multiarch puts the target's libraries beside the host's under /, so the root
# is / and the library architecture keeps find_library, find_package and
# pkg-config in the armhf directories; the cross toolchain's own libc lives
# under /usr/arm-linux-gnueabihf. Programs are looked up on the host only:
# glib-compile-resources is a build-time generator and must run here.
set(CMAKE_FIND_ROOT_PATH /usr/${TAMRISK_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The host's multiarch directory is never the target's.
list(APPEND CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)

# pkg-config reads only the armhf .pc files and the architecture-independent ones.
set(PKG_CONFIG_EXECUTABLE ${TAMRISK_TRIPLET}-pkg-config CACHE FILEPATH "pkg-config for the target")
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TAMRISK_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# No binfmt_misc is assumed: every target binary is started through qemu by
# name. -L / lets it find the armhf dynamic loader, /lib/ld-linux-armhf.so.3.
find_program(TAMRISK_QEMU qemu-arm-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TAMRISK_QEMU} -L /)
