#!/usr/bin/env bash
# Installs what the armhf cross build and its emulated test run need, on Debian
# with multiarch. Safe to run again: what is already there is left alone.
#
# Without binfmt_misc the armhf packages' maintainer scripts cannot run their
# own cache tools, so those caches are rebuilt here through qemu. The image
# loader cache matters most: without it the icon cannot be decoded.
set -euo pipefail

readonly ARCH=armhf
readonly TRIPLET=arm-linux-gnueabihf
readonly LIBDIR=/usr/lib/$TRIPLET
readonly EMULATOR=(qemu-arm-static -L /)
# qemu first: the others' caches are rebuilt through it.
readonly EMULATOR_PKGS=(qemu-user-static)
readonly CROSS_PKGS=(crossbuild-essential-armhf libgtk2.0-dev:armhf libgtest-dev:armhf libx11-dev:armhf libxtst-dev:armhf)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${db:Status-Status}\n' "$p" 2>/dev/null | grep -qx installed || echo "$p"
  done
}

arch_enabled() {
  dpkg --print-foreign-architectures | grep -qx "$ARCH"
}

# Each cache: "<cache file> <directory it describes> <tool and its arguments...>".
# A cache is stale when it is missing, empty or older than its directory.
readonly PIXBUF_DIR=$LIBDIR/gdk-pixbuf-2.0/2.10.0
readonly GTK_DIR=$LIBDIR/gtk-2.0/2.10.0
readonly GIO_DIR=$LIBDIR/gio/modules
caches() {
  echo "$PIXBUF_DIR/loaders.cache $PIXBUF_DIR/loaders $LIBDIR/gdk-pixbuf-2.0/gdk-pixbuf-query-loaders --update-cache"
  echo "$GTK_DIR/immodules.cache $GTK_DIR/immodules $LIBDIR/libgtk2.0-0/gtk-query-immodules-2.0 --update-cache"
  echo "$GIO_DIR/giomodule.cache $GIO_DIR $LIBDIR/glib-2.0/gio-querymodules $GIO_DIR"
}

stale_caches() {
  local cache dir tool
  while read -r cache dir tool; do
    [[ -d $dir ]] || continue
    if [[ $dir == "$GIO_DIR" ]] && [[ -z $(ls -A "$dir") ]]; then
      continue # no modules: gio-querymodules writes no cache
    fi
    if [[ ! -s $cache || $dir -nt $cache ]]; then
      echo "$tool"
    fi
  done < <(caches)
}

tell_what_to_do() {
  local pkgs=("$@") tool
  echo "deps-armhf: run as root, or run these as root:" >&2
  arch_enabled || echo "  dpkg --add-architecture $ARCH" >&2
  if ((${#pkgs[@]})); then
    echo "  apt-get update" >&2
    echo "  apt-get install --no-install-recommends ${pkgs[*]}" >&2
  fi
  while read -r tool; do
    [[ -n $tool ]] && echo "  ${EMULATOR[*]} $tool" >&2
  done < <(stale_caches)
}

apt_install() {
  ((${#@})) || return 0
  echo "deps-armhf: installing $*"
  # The armhf maintainer scripts print "Exec format error" for their cache
  # tools; refresh_caches below does their work.
  apt-get install -y -q --no-install-recommends "$@"
}

install_packages() {
  local -a emu cross
  mapfile -t emu < <(missing_packages "${EMULATOR_PKGS[@]}")
  mapfile -t cross < <(missing_packages "${CROSS_PKGS[@]}")
  ((${#emu[@]} + ${#cross[@]})) || return 0
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt_install "${emu[@]}"
  apt_install "${cross[@]}"
}

refresh_caches() {
  local tool
  while read -r tool; do
    [[ -n $tool ]] || continue
    echo "deps-armhf: ${EMULATOR[*]} $tool"
    # shellcheck disable=SC2086 # the tool's arguments are split on purpose
    "${EMULATOR[@]}" $tool
  done < <(stale_caches)
}

main() {
  local -a missing
  mapfile -t missing < <(missing_packages "${EMULATOR_PKGS[@]}" "${CROSS_PKGS[@]}")
  if ((EUID != 0)); then
    if ! arch_enabled || ((${#missing[@]})) || [[ -n $(stale_caches) ]]; then
      tell_what_to_do "${missing[@]}"
      exit 1
    fi
    exit 0
  fi
  if ! arch_enabled; then
    dpkg --add-architecture "$ARCH"
  fi
  install_packages
  refresh_caches
}

main "$@"
