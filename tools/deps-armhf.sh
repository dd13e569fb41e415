#!/usr/bin/env bash
# Installs what the armhf cross build and its emulated test run need, on Debian
# with multiarch: the cross compiler, the armhf libraries and qemu to run the
# result. Safe to run again: what is already there is left alone.
#
# Without binfmt_misc the armhf packages' maintainer scripts cannot run their
# cache tools (the image loader and input method caches); nothing here needs
# those caches, so they are left as the scripts leave them.
set -euo pipefail

readonly ARCH=armhf
readonly PACKAGES=(qemu-user-static crossbuild-essential-armhf libgtk2.0-dev:armhf libgtest-dev:armhf
  libx11-dev:armhf libxtst-dev:armhf)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${db:Status-Status}\n' "$p" 2>/dev/null | grep -qx installed || echo "$p"
  done
}

arch_enabled() {
  dpkg --print-foreign-architectures | grep -qx "$ARCH"
}

main() {
  local -a missing
  mapfile -t missing < <(missing_packages "${PACKAGES[@]}")
  arch_enabled && ((${#missing[@]} == 0)) && exit 0
  if ((EUID != 0)); then
    echo "deps-armhf: run as root, or run these as root:" >&2
    arch_enabled || echo "  dpkg --add-architecture $ARCH" >&2
    echo "  apt-get update" >&2
    echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  arch_enabled || dpkg --add-architecture "$ARCH"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  echo "deps-armhf: installing ${missing[*]}"
  # qemu on its own first, as before: where binfmt_misc is there, the armhf
  # maintainer scripts then run their tools through it; elsewhere they print
  # "Exec format error" and go on.
  local p
  for p in "${missing[@]}"; do
    [[ $p == qemu-user-static ]] && apt-get install -y -q --no-install-recommends qemu-user-static
  done
  apt-get install -y -q --no-install-recommends "${missing[@]}"
}

main "$@"
