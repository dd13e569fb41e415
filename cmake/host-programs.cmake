# tamrisk_host_programs(<folder>): in a cross build, the programs that <folder>
# defines are built with the host's compiler and known here by their own
# target names, as imported programs.
#
# The tests start such programs (stand-ins for the HTTP client) as children of
# the program under test. An emulated program can start only what the kernel
# runs itself, and no binfmt_misc entry is assumed, so these must be host
# programs. Their sources are plain C++ with no dependency on the project.
function(tamrisk_host_programs folder)
  set(source "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
  set(build "${CMAKE_CURRENT_BINARY_DIR}/${folder}-host")
  # The toolchain file's pkg-config settings must not reach the host build.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_LIBDIR --unset=PKG_CONFIG_SYSROOT_DIR
            --unset=CMAKE_TOOLCHAIN_FILE --unset=CC --unset=CXX
            ${CMAKE_COMMAND} -S "${CMAKE_SOURCE_DIR}/cmake/host-programs" -B "${build}"
            -G "${CMAKE_GENERATOR}" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DTAMRISK_HOST_DIR=${source}
    RESULT_VARIABLE failed
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "configuring the host programs in ${folder} failed:\n${output}")
  endif()
  include("${build}/host-programs.cmake")
  # A new program in the folder needs this project configured again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}/CMakeLists.txt")

  # A build of its own, not a child of this one's make: no jobserver to share.
  add_custom_target(${folder}-host ALL
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
            ${CMAKE_COMMAND} --build "${build}"
    COMMENT "Building the host programs in ${folder}"
    VERBATIM)
  foreach(program IN LISTS TAMRISK_HOST_PROGRAMS)
    # Seen everywhere, as a program built here would be (bench/ uses them too);
    # whoever depends on the program waits for the host build.
    set_property(TARGET ${program} PROPERTY IMPORTED_GLOBAL TRUE)
    add_dependencies(${program} ${folder}-host)
  endforeach()
endfunction()
