#!/usr/bin/env bash
# Builds the Debian package: a Release build for /usr with Debian's
# hardening flags, then `cpack -G DEB`; checks it with lintian when that is
# installed. The .deb is left in the build folder.
# Usage: scripts/package.sh [build-dir]      (default: build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-deb}"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DKORIMBA_BUILD_TESTS=OFF -DKORIMBA_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "${launcher[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
(cd "$dir" && cpack -G DEB)
deb=$(ls -t "$dir"/korimba_*.deb | head -n1)
echo "built $deb"
if command -v lintian >/dev/null; then
    # Errors fail the build; warnings and notes are shown.
    lintian --fail-on error --info "$deb"
fi
