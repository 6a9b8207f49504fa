#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks and the data tools need.
# Does nothing when everything is present; otherwise installs the missing ones (as root, or via sudo).
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ clang libclang-rt-14-dev lld ccache make pkg-config
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev libmimalloc-dev rapidjson-dev
  # locale sources, so the tests can build a decimal-comma locale
  locales
  # platform layers
  libsdl2-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libgles-dev
  libvorbis-dev libogg-dev libtheora-dev
  # engine libraries
  libpng-dev zlib1g-dev liblua5.1-0-dev libfreetype-dev libharfbuzz-dev
  # editor
  libwxgtk3.2-dev xvfb xauth
  # the editor program's test looks at its windows, types into them and reads what they let copy
  x11-utils xdotool xclip
  # demo data
  librsvg2-bin fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
