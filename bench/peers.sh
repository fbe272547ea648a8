#!/usr/bin/env bash
# Times korimba-cli against what people use instead, each on the same fresh
# folder of files, with hyperfine; then korimba-cli against the bare system
# calls it cannot do without.
#
#   bench/peers.sh [build-dir] [peer-files] [bound-files] [photo-files]
#
# build-dir    where korimba-cli was built (default: build); it is built there
#              if missing (scripts/build.sh)
# peer-files   files in each folder for the peer table (default: 10000; the
#              mv loop starts one process per file, so it is slow past that)
# bound-files  files for the bounds (default: 100000)
# photo-files  generated JPEGs for the capture-time order (default: 3000)
#
# Needs hyperfine, Debian's perl rename, and for the capture-time order the
# exiv2 command and exiftool: bash scripts/setup.sh --peers.
# Every folder is made afresh before each timed run (hyperfine --prepare), in
# one scratch folder on the file system of $TMPDIR (default /tmp), removed at
# the end. korimba-cli keeps its undo records in the scratch folder too.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
peer_files="${2:-10000}"
bound_files="${3:-100000}"
photo_files="${4:-3000}"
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

# The helpers: making a folder of N empty files, and the bare loops that any
# renamer has to do: read the names (readdir) and rename each without
# replacing (renameat2 RENAME_NOREPLACE); read the names and look at each
# (readdir + statx), the least a preview can do.
cat >"$scratch/bare.c" <<'EOF'
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char** names;
static size_t count;

static void ReadNames(DIR* dir) {
    size_t capacity = 1024;
    names = malloc(capacity * sizeof *names);
    struct dirent* d;
    while ((d = readdir(dir)) != NULL) {
        if (d->d_name[0] == '.' && (d->d_name[1] == 0 || (d->d_name[1] == '.' && !d->d_name[2])))
            continue;
        if (count == capacity)
            names = realloc(names, (capacity *= 2) * sizeof *names);
        names[count++] = strdup(d->d_name);
    }
}

/* A 16 x 16 grey baseline JPEG: SOI, a quantisation table of ones, the
   frame, Huffman tables of one code each, the scan, EOI. */
static void WriteJpeg(FILE* out) {
    static const unsigned char kFrame[] = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10,
                                           0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11,
                                           0x00};
    static const unsigned char kScan[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x00,
                                          0x03, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x0F, 0xFF, 0xD9};
    fwrite("\xFF\xD8\xFF\xDB\x00\x43\x00", 1, 7, out);
    for (int i = 0; i < 64; ++i)
        fputc(1, out);
    fwrite(kFrame, 1, sizeof kFrame, out);
    fwrite("\xFF\xC4\x00\x26", 1, 4, out);
    for (int table = 0; table < 2; ++table) {
        fputc(table == 0 ? 0x00 : 0x10, out); /* DC 0, then AC 0 */
        fputc(1, out);                        /* one code of one bit */
        for (int i = 0; i < 16; ++i)
            fputc(0, out); /* no longer codes; the symbol 0 */
    }
    fwrite(kScan, 1, sizeof kScan, out);
}

/* `n` photos in `folder` from `template`, each taken a second apart in an
   order unlike the names': the template's DateTimeOriginal, 2000:01:01
   00:00:00, is replaced, and the file is padded to the 72 KiB a reader of
   a camera's photo reads at least. */
static int MakePhotos(const char* folder, long n, const char* template) {
    static const char kMark[] = "2000:01:01 00:00:00";
    static char photo[72 * 1024];
    FILE* in = fopen(template, "rb");
    if (!in)
        return 1;
    const size_t size = fread(photo, 1, sizeof photo, in);
    fclose(in);
    char* mark = memmem(photo, size, kMark, sizeof kMark - 1);
    if (!mark)
        return 1;
    mkdir(folder, 0755);
    const int dir = open(folder, O_RDONLY | O_DIRECTORY);
    char name[64];
    for (long i = 0; i < n; ++i) {
        const long second = (i * 7919) % n;
        char date[32];
        snprintf(date, sizeof date, "2023:05:%02ld %02ld:%02ld:%02ld", 1 + second / 86400 % 28,
                 second / 3600 % 24, second / 60 % 60, second % 60);
        memcpy(mark, date, sizeof kMark - 1);
        snprintf(name, sizeof name, "IMG_%05ld.jpg", i);
        const int fd = openat(dir, name, O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, photo, sizeof photo) != (ssize_t)sizeof photo)
            return 1;
        close(fd);
    }
    close(dir);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    if (strcmp(argv[1], "jpeg") == 0) {
        FILE* out = fopen(argv[2], "wb");
        if (!out)
            return 1;
        WriteJpeg(out);
        return fclose(out) == 0 ? 0 : 1;
    }
    if (strcmp(argv[1], "photos") == 0)
        return argc < 5 ? 2 : MakePhotos(argv[2], atol(argv[3]), argv[4]);
    if (strcmp(argv[1], "make") == 0) {
        mkdir(argv[2], 0755);
        const int dir = open(argv[2], O_RDONLY | O_DIRECTORY);
        const long n = atol(argv[3]);
        char name[64];
        for (long i = 0; i < n; ++i) {
            snprintf(name, sizeof name, "IMG_%07ld.jpg", i);
            const int fd = openat(dir, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0)
                return 1;
            close(fd);
        }
        return 0;
    }
    DIR* dir = opendir(argv[2]);
    if (!dir)
        return 1;
    const int fd = dirfd(dir);
    if (strcmp(argv[1], "checkrename") == 0) {
        /* What a file system without renameat2's flag and without hard
           links (exFAT) allows: look whether the target exists, then rename. */
        ReadNames(dir);
        char to[300];
        struct stat st;
        for (size_t i = 0; i < count; ++i) {
            const char* dot = strrchr(names[i], '.');
            snprintf(to, sizeof to, "p%04zu%s", i + 1, dot ? dot : "");
            if (fstatat(fd, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
                fprintf(stderr, "%s: exists\n", to);
            else if (renameat(fd, names[i], fd, to) != 0)
                perror(names[i]);
        }
    } else if (strcmp(argv[1], "rename") == 0) {
        ReadNames(dir);
        char to[300];
        for (size_t i = 0; i < count; ++i) {
            const char* dot = strrchr(names[i], '.');
            snprintf(to, sizeof to, "p%04zu%s", i + 1, dot ? dot : "");
            if (renameat2(fd, names[i], fd, to, RENAME_NOREPLACE) != 0)
                perror(names[i]);
        }
    } else if (strcmp(argv[1], "list") == 0) {
        struct dirent* d;
        struct statx sx;
        unsigned long long total = 0;
        while ((d = readdir(dir)) != NULL) {
            if (statx(fd, d->d_name, AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE | STATX_BTIME,
                      &sx) == 0)
                total += sx.stx_size;
        }
        printf("%llu\n", total);
    }
    closedir(dir);
    return 0;
}
EOF
cc -O2 -o "$scratch/bare" "$scratch/bare.c"
bare="$scratch/bare"
folder="$scratch/folder"
fresh() { echo "rm -rf '$folder' && '$bare' make '$folder' $1"; }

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

echo
echo "== The bounds, $bound_files files =="
echo
hyperfine --shell bash --runs "$runs" --warmup 1 --style basic \
    --prepare "$(fresh "$bound_files")" \
    --export-markdown "$scratch/run.md" \
    -n "korimba-cli --execute" "'$cli' --name p --execute '$folder' >/dev/null" \
    -n "bare readdir + renameat2 loop" "'$bare' rename '$folder'"
echo
cat "$scratch/run.md"
echo "(bound: korimba-cli --execute at most 1.3 x the bare loop)"

echo
rm -rf "$folder" && "$bare" make "$folder" "$bound_files"
hyperfine --shell bash --runs "$runs" --warmup 2 --style basic \
    --export-markdown "$scratch/preview.md" \
    -n "korimba-cli preview" "'$cli' --name p '$folder' >/dev/null" \
    -n "bare readdir + statx loop" "'$bare' list '$folder'"
echo
cat "$scratch/preview.md"
echo "(bound: the preview at most 2 x the bare loop)"

# The capture-time order: korimba-cli's preview by `taken` against the exiv2
# command reading just that tag of the same files, and against exiftool's
# own ordering by it. The files stay in the page cache: what is timed is the
# work on them, not the disk.
echo
if ! command -v exiv2 >/dev/null || ! command -v exiftool >/dev/null; then
    echo "== Capture-time order: skipped, needs the exiv2 command and exiftool =="
else
    echo "== Ordering $photo_files photos by when they were taken =="
    echo
    photos="$scratch/photos"
    "$bare" jpeg "$scratch/template.jpg"
    exiv2 -M"set Exif.Image.Make Korimba Camera" -M"set Exif.Image.Model K-1 Mark II" \
        -M"set Exif.Image.DateTime 2023:06:01 00:00:00" -M"set Exif.Photo.ExposureTime 1/125" \
        -M"set Exif.Photo.FNumber 28/10" -M"set Exif.Photo.ISOSpeedRatings 200" \
        -M"set Exif.Photo.DateTimeOriginal 2000:01:01 00:00:00" \
        -M"set Exif.Photo.DateTimeDigitized 2023:06:01 00:00:00" \
        -M"set Exif.Photo.SubSecTimeOriginal 25" -M"set Exif.Photo.OffsetTimeOriginal +09:00" \
        -M"set Exif.Photo.FocalLength 50/1" -M"set Exif.Photo.LensModel 50mm F1.8" \
        "$scratch/template.jpg"
    "$bare" photos "$photos" "$photo_files" "$scratch/template.jpg"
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
fi

# An SD card or USB stick: exFAT through exfat-fuse, which takes only a block
# device, so a small image goes on a loop device. Needs root and /dev/fuse.
echo
if [[ $(id -u) -ne 0 || ! -w /dev/fuse ]] || ! command -v mkfs.exfat >/dev/null ||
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
    card_fresh="rm -rf '$card' && '$bare' make '$card' $peer_files"
    hyperfine --shell bash --runs "$runs" --warmup 1 --style basic \
        --prepare "$card_fresh" \
        --export-markdown "$scratch/exfat.md" \
        -n "korimba-cli --execute (exFAT)" "'$cli' --name p --execute '$card' >/dev/null" \
        -n "bare readdir + check + renameat loop (exFAT)" "'$bare' checkrename '$card'"
    echo
    cat "$scratch/exfat.md"
fi
