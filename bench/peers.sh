#!/usr/bin/env bash
# Times korimba-cli against what people use instead, each on the same fresh
# folder of files, with hyperfine; then korimba-cli against the floor, a bare
# C loop doing only the system calls any renamer must make (bench/floor.c),
# and korimba-cli's peak memory on a folder of a million files.
#
#   bench/peers.sh [build-dir] [peer-files] [run-files] [preview-files] [photo-files]
#
# build-dir      where korimba-cli was built (default: build); it is built
#                there if missing (scripts/build.sh)
# peer-files     files in each folder for the peer table and the exFAT table
#                (default: 10000; the mv loop starts one process per file, so
#                it is slow past that; 0 leaves both tables out)
# run-files      the folder sizes for --execute against the floor, separated
#                by commas (default: 1000,10000,100000)
# preview-files  files for the preview against the floor and for the peak
#                memory (default: 1000000; making them takes a minute)
# photo-files    generated JPEGs for the capture-time order (default: 3000;
#                0 leaves the table out)
#
# Needs hyperfine, Debian's perl rename, and for the capture-time order the
# exiv2 command and exiftool: bash scripts/setup.sh --peers.
# Every folder is made afresh before each timed run, in one scratch folder on
# the file system of $TMPDIR (default /tmp), removed at the end. korimba-cli
# keeps its undo records in the scratch folder too.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8  # the same names and numbers whatever the caller's locale

build="${1:-build}"
peer_files="${2:-10000}"
run_files="${3:-1000,10000,100000}"
preview_files="${4:-1000000}"
photo_files="${5:-3000}"
runs="${RUNS:-5}"

for tool in hyperfine rename cc; do
    if ! command -v "$tool" >/dev/null; then
        echo "peers.sh: $tool is missing; run: bash scripts/setup.sh --peers" >&2
        exit 2
    fi
done
if ! rename --version 2>&1 | grep -q 'File::Rename'; then
    echo "peers.sh: 'rename' is not the perl rename (Debian package rename)" >&2
    exit 2
fi
cli="$build/cli/korimba-cli"
if [[ ! -x "$cli" ]]; then
    bash scripts/build.sh "$build" -DKORIMBA_BUILD_TESTS=OFF -DKORIMBA_BUILD_BENCH=OFF \
        -DKORIMBA_BUILD_GUI=OFF
fi
cli="$(realpath "$cli")"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/korimba-peers-XXXXXX")"
loop_device=
cleanup() {
    # The exFAT row's mount and loop device go first, whatever happened.
    if mountpoint -q "$scratch/exfat" 2>/dev/null; then
        fusermount -u "$scratch/exfat" 2>/dev/null || umount -l "$scratch/exfat" || true
    fi
    if [[ -n "$loop_device" ]]; then
        losetup -d "$loop_device" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
export XDG_STATE_HOME="$scratch/state"

# The floor: what any renamer must do, as a bare C loop.
cc -O2 -o "$scratch/floor" bench/floor.c
floor="$scratch/floor"
folder="$scratch/folder"
# A fresh folder is written out before it is timed (sync -f: its file
# system's journal committed, its files on disk), so that a program that
# syncs, as korimba-cli syncs its undo record, pays for its own changes and
# not for the removal and making of the folders before it.
fresh() { echo "rm -rf '$folder' && '$floor' make '$folder' $1 && sync -f '$scratch'"; }

if ((peer_files > 0)); then
    echo "== Renaming $peer_files files: korimba-cli and what people use instead =="
    echo
    # The mv loop and perl rename number in name order, korimba-cli in date
    # order; each gives every file one new name and never replaces a file.
    hyperfine --shell bash --runs "$runs" --warmup 1 --style basic \
        --prepare "$(fresh "$peer_files")" \
        --export-markdown "$scratch/peers.md" \
        -n "korimba-cli --execute" \
        "'$cli' --name p --execute '$folder' >/dev/null" \
        -n "bash loop, mv -n" \
        "cd '$folder' && i=0 && for f in *; do i=\$((i+1)); e=; [[ \$f == *.* ]] && e=.\${f##*.}; printf -v t 'p%04d%s' \$i \"\$e\"; mv -n -- \"\$f\" \"\$t\"; done" \
        -n "perl rename" \
        "cd '$folder' && find . -maxdepth 1 -type f -printf '%f\\0' | rename -0 'our \$i; my (\$e) = /(\\.[^.]*)\$/; \$_ = sprintf(\"p%04d%s\", ++\$i, \$e // \"\")'"
    echo
    cat "$scratch/peers.md"
fi

# Seconds that `$1` (a bash command) takes, to the microsecond (bash's own
# clock: no process is started to read it).
Seconds() {
    local start=$EPOCHREALTIME
    eval "$1" >/dev/null
    local end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
# The median of the numbers on stdin.
Median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The first and third quartiles of the numbers on stdin ("q1-q3"): how far
# the pairs' ratios wander on this machine.
Quartiles() {
    sort -g | awk '{ v[NR] = $1 } END { printf "%.2f-%.2f", v[int((NR + 3) / 4)], v[int((3 * NR + 3) / 4)] }'
}
# Times korimba-cli (`$2`) and the floor (`$3`) in pairs, one after the
# other, each on a folder made afresh by `$1` (none where empty), `runs`
# times; prints a row of the table: the medians and the median of the
# pairs' ratios, against the bound `$5`. The pairs share whatever the
# machine is doing at that moment, so their ratio holds where the times
# themselves wander.
Pairs() {
    local label=$1 prepare=$2 ours=$3 theirs=$4 bound=$5 i a b
    local times_a=() times_b=() ratios=()
    for ((i = 0; i <= runs; ++i)); do
        [[ -z $prepare ]] || eval "$prepare"
        a=$(Seconds "$ours")
        [[ -z $prepare ]] || eval "$prepare"
        b=$(Seconds "$theirs")
        ((i > 0)) || continue  # the first pair warms up
        times_a+=("$a")
        times_b+=("$b")
        ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }')")
    done
    printf '| %s | %.3f s | %.3f s | %.2f x | %s | %s |\n' "$label" \
        "$(printf '%s\n' "${times_a[@]}" | Median)" "$(printf '%s\n' "${times_b[@]}" | Median)" \
        "$(printf '%s\n' "${ratios[@]}" | Median)" "$(printf '%s\n' "${ratios[@]}" | Quartiles)" \
        "${bound:+$bound x}"
}

echo
echo "== korimba-cli against the floor (median of $runs interleaved pairs) =="
echo
echo "| what | korimba-cli | floor | ratio | middle half of the ratios | bound |"
echo "|---|---|---|---|---|---|"
IFS=, read -r -a sizes <<<"$run_files"
for n in "${sizes[@]}"; do
    bound=1.1
    ((n > 1000)) || bound=1.25
    Pairs "--execute, $n files (floor: readdir, statx, sort, renameat2)" "$(fresh "$n")" \
        "'$cli' --name p --execute '$folder'" "'$floor' rename '$folder'" "$bound"
    # The same run without its undo record (no state folder to keep it in):
    # what the state folder, the lock, the record and its one sync cost.
    Pairs "--execute, $n files, not recorded for undo" "$(fresh "$n")" \
        "XDG_STATE_HOME=/proc/korimba-none '$cli' --name p --execute '$folder' 2>/dev/null" \
        "'$floor' rename '$folder'" ""
done
rm -rf "$folder" && "$floor" make "$folder" "$preview_files" && sync -f "$scratch"
Pairs "preview, $preview_files files (floor: readdir, statx, sort, a line a file)" "" \
    "'$cli' --name p '$folder'" "'$floor' preview '$folder'" 1.3

echo
echo "== Peak memory, $preview_files files =="
echo
if [[ -x /usr/bin/time ]]; then
    echo "| what | peak RSS | bound |"
    echo "|---|---|---|"
    for what in "preview::160" "--renumber:--renumber:200" "--json:--json:200" \
        "floor preview::"; do
        IFS=: read -r label option bound <<<"$what"
        if [[ $label == floor* ]]; then
            command=("$floor" preview "$folder")
        else
            command=("$cli" --name p ${option:+"$option"} "$folder")
        fi
        kb=$(/usr/bin/time -f %M "${command[@]}" 2>&1 >/dev/null | tail -n 1)
        printf '| %s | %d MB | %s |\n' "$label" "$((kb / 1024))" "${bound:+< $bound MB}"
    done
else
    echo "(skipped: /usr/bin/time is missing; Debian package time)"
fi
rm -rf "$folder"

# The capture-time order: korimba-cli's preview by `taken` against the exiv2
# command reading just that tag of the same files, and against exiftool's
# own ordering by it. The files stay in the page cache: what is timed is the
# work on them, not the disk.
echo
if ((photo_files == 0)); then
    :
elif ! command -v exiv2 >/dev/null || ! command -v exiftool >/dev/null; then
    echo "== Capture-time order: skipped, needs the exiv2 command and exiftool =="
else
    echo "== Ordering $photo_files photos by when they were taken =="
    echo
    cc -O2 -o "$scratch/photos" bench/photos.c
    photos="$scratch/photo-folder"
    "$scratch/photos" jpeg "$scratch/template.jpg"
    exiv2 -M"set Exif.Image.Make Korimba Camera" -M"set Exif.Image.Model K-1 Mark II" \
        -M"set Exif.Image.DateTime 2023:06:01 00:00:00" -M"set Exif.Photo.ExposureTime 1/125" \
        -M"set Exif.Photo.FNumber 28/10" -M"set Exif.Photo.ISOSpeedRatings 200" \
        -M"set Exif.Photo.DateTimeOriginal 2000:01:01 00:00:00" \
        -M"set Exif.Photo.DateTimeDigitized 2023:06:01 00:00:00" \
        -M"set Exif.Photo.SubSecTimeOriginal 25" -M"set Exif.Photo.OffsetTimeOriginal +09:00" \
        -M"set Exif.Photo.FocalLength 50/1" -M"set Exif.Photo.LensModel 50mm F1.8" \
        "$scratch/template.jpg"
    "$scratch/photos" make "$photos" "$photo_files" "$scratch/template.jpg"
    hyperfine --shell bash --runs "$runs" --warmup 1 --style basic \
        --export-markdown "$scratch/taken.md" \
        -n "korimba-cli --sort taken (preview)" "'$cli' --sort taken --name p '$photos' >/dev/null" \
        -n "exiv2 -g Exif.Photo.DateTimeOriginal -Pv" \
        "exiv2 -g Exif.Photo.DateTimeOriginal -Pv '$photos'/* >/dev/null" \
        -n "exiftool -fast2 -fileOrder DateTimeOriginal" \
        "exiftool -fast2 -p '\$FileName' -fileOrder DateTimeOriginal '$photos' >/dev/null"
    echo
    cat "$scratch/taken.md"
    echo "(bound: korimba-cli no slower than exiv2, and at least 50 x faster than exiftool)"
    rm -rf "$photos"
fi

# An SD card or USB stick: exFAT through exfat-fuse, which takes only a block
# device, so a small image goes on a loop device. Needs root and /dev/fuse.
echo
if ((peer_files == 0)); then
    :
elif [[ $(id -u) -ne 0 || ! -w /dev/fuse ]] || ! command -v mkfs.exfat >/dev/null ||
    ! command -v mount.exfat-fuse >/dev/null; then
    echo "== exFAT (exfat-fuse): skipped, needs root, /dev/fuse, exfatprogs and exfat-fuse =="
else
    echo "== exFAT through exfat-fuse, $peer_files files =="
    echo
    truncate -s 256M "$scratch/exfat.img"
    mkfs.exfat "$scratch/exfat.img" >/dev/null
    loop_device="$(losetup -f --show "$scratch/exfat.img")"
    mkdir -p "$scratch/exfat"
    mount.exfat-fuse "$loop_device" "$scratch/exfat"
    card="$scratch/exfat/DCIM"
    card_fresh="rm -rf '$card' && '$floor' make '$card' $peer_files"
    hyperfine --shell bash --runs "$runs" --warmup 1 --style basic \
        --prepare "$card_fresh" \
        --export-markdown "$scratch/exfat.md" \
        -n "korimba-cli --execute (exFAT)" "'$cli' --name p --execute '$card' >/dev/null" \
        -n "floor: readdir + check + renameat loop (exFAT)" "'$floor' checkrename '$card'"
    echo
    cat "$scratch/exfat.md"
fi
