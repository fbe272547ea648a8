/* The floor korimba-cli is measured against: what any renamer of a folder
   must do, as a bare C loop with nothing around it.

     floor make DIR N        make DIR with N empty files IMG_0000000.jpg up
     floor rename DIR        readdir, statx each name, sort by birth time then
                             name, renameat2 RENAME_NOREPLACE each to p0001.ext up
     floor checkrename DIR   readdir, then per file a look whether the new name
                             exists and a plain renameat (what exFAT allows)
     floor list DIR          readdir, statx each name
     floor preview DIR       readdir, statx each name, sort as `rename` does,
                             and one line per file on stdout ("  move    'old'
                             -> 'new'"), as many lines as the preview writes

   Built by bench/peers.sh with cc -O2. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

struct File {
    char* name;
    int64_t birth;
};

static struct File* files;
static size_t count;

static int IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

/* Reads every name; with `look`, looks at each (statx: type, size, times). */
static void ReadNames(DIR* dir, int look) {
    const int fd = dirfd(dir);
    size_t capacity = 1024;
    files = malloc(capacity * sizeof *files);
    struct dirent* d;
    struct statx sx;
    while ((d = readdir(dir)) != NULL) {
        if (IsDotOrDotDot(d->d_name))
            continue;
        int64_t birth = 0;
        if (look) {
            if (statx(fd, d->d_name, AT_NO_AUTOMOUNT,
                      STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME | STATX_INO, &sx) != 0)
                continue;
            if (S_ISDIR(sx.stx_mode))
                continue;
            birth = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
        }
        if (count == capacity)
            files = realloc(files, (capacity *= 2) * sizeof *files);
        files[count].name = strdup(d->d_name);
        files[count].birth = birth;
        ++count;
    }
}

static int ByBirthThenName(const void* a, const void* b) {
    const struct File* x = a;
    const struct File* y = b;
    if (x->birth != y->birth)
        return x->birth < y->birth ? -1 : 1;
    return strcmp(x->name, y->name);
}

static void NewName(char* to, size_t size, size_t i) {
    const char* dot = strrchr(files[i].name, '.');
    snprintf(to, size, "p%04zu%s", i + 1, dot ? dot : "");
}

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    if (strcmp(argv[1], "make") == 0) {
        if (argc < 4)
            return 2;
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
    char to[300];
    if (strcmp(argv[1], "checkrename") == 0) {
        ReadNames(dir, 0);
        struct stat st;
        for (size_t i = 0; i < count; ++i) {
            NewName(to, sizeof to, i);
            if (fstatat(fd, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
                fprintf(stderr, "%s: exists\n", to);
            else if (renameat(fd, files[i].name, fd, to) != 0)
                perror(files[i].name);
        }
    } else if (strcmp(argv[1], "rename") == 0) {
        ReadNames(dir, 1);
        qsort(files, count, sizeof *files, ByBirthThenName);
        for (size_t i = 0; i < count; ++i) {
            NewName(to, sizeof to, i);
            if (renameat2(fd, files[i].name, fd, to, RENAME_NOREPLACE) != 0)
                perror(files[i].name);
        }
    } else if (strcmp(argv[1], "list") == 0) {
        ReadNames(dir, 1);
        printf("%zu\n", count);
    } else if (strcmp(argv[1], "preview") == 0) {
        ReadNames(dir, 1);
        qsort(files, count, sizeof *files, ByBirthThenName);
        for (size_t i = 0; i < count; ++i) {
            NewName(to, sizeof to, i);
            printf("  move    '%s' -> '%s'\n", files[i].name, to);
        }
    } else {
        return 2;
    }
    closedir(dir);
    return 0;
}
