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
    libexiv2-dev libseccomp-dev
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
# sshfs in the mount tests: each test starts an sshd of its own on the
# loopback and stops it after. The system's ssh service that the package
# brings is neither started nor left enabled (see InstallQuietServer).
ssh_packages=(openssh-server sshfs)
with_ssh=0
# Locales the tests need, as /etc/locale.gen names them.
locales=("ja_JP.UTF-8 UTF-8" "de_DE.UTF-8 UTF-8")
test_locales=()
for arg in "$@"; do
    case "$arg" in
        --package) packages+=("${package_packages[@]}") ;;
        --test)
            packages+=("${test_packages[@]}")
            test_locales=("${locales[@]}")
            with_ssh=1
            ;;
        --peers)
            packages+=("${test_packages[@]}" hyperfine rename libimage-exiftool-perl)
            test_locales=("${locales[@]}")
            with_ssh=1
            ;;
        *) echo "usage: scripts/setup.sh [--package] [--test] [--peers]" >&2; exit 2 ;;
    esac
done

sudo=""
if [[ $(id -u) -ne 0 ]]; then
    sudo="sudo"
fi

# The packages of `$@` that are not installed.
Missing() {
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            echo "$p"
        fi
    done
}

updated=0
Install() {
    echo "Installing: $*"
    if ((updated == 0)); then
        $sudo apt-get update -qq
        updated=1
    fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@"
}

# Installs openssh-server (and the rest of `$@`) without a system sshd
# listening afterwards: a policy-rc.d that refuses every start holds during
# the install (where the machine has none of its own), and the ssh service
# the package enables is disabled again. Only a server this script installs
# is touched: one that was there before stays as it was.
InstallQuietServer() {
    local policy=/usr/sbin/policy-rc.d ours=0
    if [[ ! -e $policy ]]; then
        printf '#!/bin/sh\n# korimba scripts/setup.sh: no service starts during its install\nexit 101\n' |
            $sudo tee "$policy" >/dev/null
        $sudo chmod 755 "$policy"
        ours=1
    fi
    local status=0
    Install "$@" || status=$?
    if ((ours)); then
        $sudo rm -f "$policy"
    fi
    ((status == 0)) || return "$status"
    if command -v systemctl >/dev/null; then
        # Where systemd runs this also stops it; elsewhere it only drops the
        # links that would start it at boot.
        $sudo systemctl disable --now ssh.service ssh.socket >/dev/null 2>&1 || true
    fi
    if [[ -e /etc/init.d/ssh ]] && command -v update-rc.d >/dev/null; then
        $sudo update-rc.d ssh disable >/dev/null 2>&1 || true
    fi
}

mapfile -t missing < <(Missing "${packages[@]}")
if ((${#missing[@]} > 0)); then
    Install "${missing[@]}"
fi
if ((with_ssh)); then
    mapfile -t missing < <(Missing "${ssh_packages[@]}")
    if [[ " ${missing[*]} " == *" openssh-server "* ]]; then
        InstallQuietServer "${missing[@]}"
    elif ((${#missing[@]} > 0)); then
        Install "${missing[@]}"
    fi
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
