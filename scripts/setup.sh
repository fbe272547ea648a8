#!/usr/bin/env bash
# Installs what Korimba needs on Debian 12 (apt-get, as root or through sudo).
# Installs only what is missing.
#   scripts/setup.sh            what building and running the window needs
#   scripts/setup.sh --package  that, plus what scripts/package.sh needs (no test tools)
#   scripts/setup.sh --test     that, plus what the tests add (real file
#                               systems, Wayland, packaging and documentation
#                               checks, the locales the window's tests run in)
#   scripts/setup.sh --peers    that, plus the tools bench/peers.sh compares with
#                               (hyperfine, perl rename, exiftool)
set -euo pipefail

packages=(
    cmake g++ ninja-build pkg-config
    qt6-base-dev libgl-dev
    libexiv2-dev
    # the window's translations: lupdate/lrelease and qt_add_translations,
    # and Qt's own texts (Yes/No in the user's language) at run time
    qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
    fonts-ipafont-gothic
)
package_packages=(
    # dpkg-buildflags, dpkg-shlibdeps; cpack looks at the programs with file
    dpkg-dev file lintian
)
test_packages=(
    "${package_packages[@]}"
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
    # the window under a headless Wayland compositor
    qt6-wayland weston
    # the window's tests run under ja_JP.UTF-8 and de_DE.UTF-8
    locales
    clang libclang-rt-14-dev
    desktop-file-utils python3
    # real file systems: exFAT and NTFS through FUSE, on loop devices
    exfatprogs exfat-fuse ntfs-3g fuse3 util-linux
    # packaging and documentation checks
    appstream groff man-db bash-completion zsh fish
    # sample photos for the capture-time order: Exif by the exiv2 command, a
    # HEIC by heif-enc
    exiv2 libheif-examples
)
# Locales the tests need, as /etc/locale.gen names them.
locales=("ja_JP.UTF-8 UTF-8" "de_DE.UTF-8 UTF-8")
test_locales=()
for arg in "$@"; do
    case "$arg" in
        --package) packages+=("${package_packages[@]}") ;;
        --test) packages+=("${test_packages[@]}"); test_locales=("${locales[@]}") ;;
        --peers)
            packages+=("${test_packages[@]}" hyperfine rename libimage-exiftool-perl)
            test_locales=("${locales[@]}")
            ;;
        *) echo "usage: scripts/setup.sh [--package] [--test] [--peers]" >&2; exit 2 ;;
    esac
done

sudo=""
if [[ $(id -u) -ne 0 ]]; then
    sudo="sudo"
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale is generated only where `locale -a` lacks it (it lists
# ja_JP.UTF-8 as ja_JP.utf8).
generate=0
for entry in "${test_locales[@]}"; do
    name=${entry%% *}
    listed="${name%%.*}.utf8"
    if ! locale -a 2>/dev/null | grep -qxF "$listed"; then
        if ! grep -qxF "$entry" /etc/locale.gen 2>/dev/null; then
            echo "$entry" | $sudo tee -a /etc/locale.gen >/dev/null
        fi
        generate=1
    fi
done
if ((generate)); then
    $sudo locale-gen
fi
