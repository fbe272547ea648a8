#!/usr/bin/env bash
# Installs what Korimba needs on Debian 12 (apt-get, as root or through sudo).
# Installs only what is missing.
#   scripts/setup.sh            what building and running the window needs
#   scripts/setup.sh --test     that, plus what the tests add (real file
#                               systems, packaging and documentation checks)
#   scripts/setup.sh --peers    that, plus the tools bench/peers.sh compares with
#                               (hyperfine, perl rename, exiftool)
set -euo pipefail

packages=(
    cmake g++ ninja-build pkg-config
    qt6-base-dev libgl-dev
    libexiv2-dev
    fonts-ipafont-gothic
)
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
    clang libclang-rt-14-dev
    desktop-file-utils python3
    # real file systems: exFAT and NTFS through FUSE, on loop devices
    exfatprogs exfat-fuse ntfs-3g fuse3 util-linux
    # packaging and documentation checks
    appstream lintian groff man-db bash-completion zsh fish dpkg-dev file
    # sample photos for the capture-time order: Exif by the exiv2 command, a
    # HEIC by heif-enc
    exiv2 libheif-examples
)
for arg in "$@"; do
    case "$arg" in
        --test) packages+=("${test_packages[@]}") ;;
        --peers) packages+=("${test_packages[@]}" hyperfine rename libimage-exiftool-perl) ;;
        *) echo "usage: scripts/setup.sh [--test] [--peers]" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]} == 0)); then
    exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
