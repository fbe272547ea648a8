#!/bin/bash
# check_package.sh BUILD_DIR VERSION
# Packs the build with `cpack -G DEB` into a temporary folder and checks the
# package: what it holds, its control fields (its version is VERSION, the
# project's), stripped programs, and that lintian reports no error (warnings
# are shown, not failed on).
set -u
build=$1 version=$2
skip=77
for tool in dpkg-deb dpkg-shlibdeps; do
    if ! command -v $tool >/dev/null; then
        echo "SKIP: $tool is not installed (Debian package dpkg-dev)"
        exit $skip
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1; then
    echo "FAIL: cpack"
    cat "$work/cpack.log"
    exit 1
fi
deb=$(ls "$work"/korimba_*.deb)
echo "packed $(basename "$deb")"
status=0
fail() { echo "FAIL: $*"; status=1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's,^\./,/,')
for path in /usr/bin/korimba /usr/bin/korimba-cli \
    /usr/share/applications/korimba.desktop \
    /usr/share/icons/hicolor/16x16/apps/korimba.png /usr/share/icons/hicolor/32x32/apps/korimba.png \
    /usr/share/icons/hicolor/scalable/apps/korimba.svg \
    /usr/share/man/man1/korimba.1.gz /usr/share/man/man1/korimba-cli.1.gz \
    /usr/share/bash-completion/completions/korimba-cli \
    /usr/share/zsh/vendor-completions/_korimba-cli \
    /usr/share/fish/vendor_completions.d/korimba-cli.fish \
    /usr/share/metainfo/org.korimba.Korimba.metainfo.xml \
    /usr/share/kio/servicemenus/korimba-number-files.desktop \
    /usr/share/doc/korimba/copyright /usr/share/doc/korimba/changelog.Debian.gz; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == korimba ]] || fail "Package is $(field Package)"
[[ $(field Version) == "$version"-* ]] || fail "Version is $(field Version), not $version-..."
[[ $(field Depends) == *libqt6widgets6* && $(field Depends) == *libc6* &&
    $(field Depends) == *libexiv2-* ]] ||
    fail "Depends does not come from dpkg-shlibdeps: $(field Depends)"
[[ $(field Recommends) == "fonts-ipafont-gothic | fonts-noto-cjk, qt6-wayland, qt6-translations-l10n" ]] ||
    fail "Recommends is $(field Recommends)"
[[ -z $(field Suggests) ]] || fail "Suggests is $(field Suggests)"
[[ $(field Description) == "batch renamer"* ]] || fail "no short description"
[[ $(field Description | wc -l) -gt 3 ]] || fail "no long description"

dpkg-deb -x "$deb" "$work/tree"
# Every program and shared object binds its symbols at start (-z now) and
# keeps its relocations read-only after (-z relro), however it was built.
while IFS= read -r -d '' object; do
    [[ $(head -c 4 "$object" | od -An -c | tr -d ' ') == 177ELF ]] || continue
    dynamic=$(readelf -d "$object" 2>/dev/null)
    [[ $dynamic == *BIND_NOW* || $dynamic == *"Flags: NOW"* ]] ||
        fail "${object#"$work/tree"} is not linked with -z now"
    readelf -l "$object" 2>/dev/null | grep -q GNU_RELRO ||
        fail "${object#"$work/tree"} is not linked with -z relro"
done < <(find "$work/tree" -type f -print0)
for program in korimba korimba-cli; do
    if command -v file >/dev/null; then
        [[ $(file -b "$work/tree/usr/bin/$program") == *", stripped"* ]] || fail "$program is not stripped"
    fi
done
# The Exif helper, started only by the capture-time order, is found from the
# programs' own place (their search path is relative to them): so also here,
# in the unpacked tree. A CRW's time comes through it (exiv2 in the helper).
helpers=("$work"/tree/usr/lib/*/korimba/korimba-exif)  # the architecture's folder
[[ -x ${helpers[0]} ]] || fail "the package lacks the Exif helper (usr/lib/<arch>/korimba/korimba-exif)"
if command -v file >/dev/null; then
    [[ $(file -b "${helpers[0]}") == *", stripped"* ]] || fail "the Exif helper is not stripped"
fi
mkdir "$work/photos" && : >"$work/photos/a.jpg"
python3 - "$work/photos/b.crw" <<'PYTHON'
import struct, sys
# A CIFF heap holding the capture time (0x180e) in ImageProps (0x300a).
props = struct.pack("<IiI", 1682935200, 0, 0) + struct.pack("<HHII", 1, 0x180E, 12, 0) + struct.pack("<I", 12)
root = props + struct.pack("<HHII", 1, 0x300A, len(props), 0) + struct.pack("<I", len(props))
open(sys.argv[1], "wb").write(b"II" + struct.pack("<I", 26) + b"HEAPCCDR" + struct.pack("<I", 0x10002) + bytes(8) + root)
PYTHON
XDG_STATE_HOME="$work/state" "$work/tree/usr/bin/korimba-cli" --sort taken --name p --json "$work/photos" \
    >"$work/taken.log" 2>&1 || fail "the packed korimba-cli cannot read capture times: $(cat "$work/taken.log")"
grep -qF '"taken":"2023-05-01T10:00:00"' "$work/taken.log" ||
    fail "the packed Exif helper did not read the CRW's time: $(cat "$work/taken.log")"
# Without it (an install broken by hand), the order is refused, saying why.
rm -f "${helpers[@]}"
XDG_STATE_HOME="$work/state" "$work/tree/usr/bin/korimba-cli" --sort taken --name p "$work/photos" \
    >"$work/taken.log" 2>&1
taken_status=$?
[[ $taken_status == 2 && $(cat "$work/taken.log") == *"cannot read capture times: korimba-exif: No such file or directory" ]] ||
    fail "without its Exif helper korimba-cli ended $taken_status: $(cat "$work/taken.log")"
zcat "$work/tree/usr/share/doc/korimba/changelog.Debian.gz" | head -n1 | grep -qF "($(field Version))" ||
    fail "the changelog's version is not the package's"

if command -v lintian >/dev/null; then
    lintian --fail-on error --info "$deb" || fail "lintian reports errors"
else
    echo "lintian is not installed (Debian package lintian): not run"
fi
[[ $status == 0 ]] && echo "the package holds what it should; Depends: $(field Depends)"
exit $status
