#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need.
# Does nothing when they are all present.
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
          clang libclang-rt-14-dev python3 python3-openpyxl unzip
          # CRC-32 of the workbook's ZIP
          libdeflate-dev pkg-config
          # access control lists, which a replaced report keeps
          libacl1-dev
          # the desktop shell
          libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libssl-dev
          libgdk-pixbuf-2.0-dev libturbojpeg0-dev libbrotli-dev brotli
          # window and page tests
          xvfb xauth xdotool imagemagick openbox at-spi2-core python3-pyatspi dbus-x11
          chromium strace fonts-noto-color-emoji
          # saving onto real disks: ext4 and exFAT images, FUSE folders
          e2fsprogs exfatprogs exfat-fuse fuse3 libfuse3-dev)
# Node.js usually comes with the machine (with npm); Debian's when it does not.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
