/* Sample photos for bench/peers.sh's capture-time row.
 *
 *   photos jpeg FILE                 a 16 x 16 grey baseline JPEG
 *   photos make FOLDER N TEMPLATE    N copies of TEMPLATE (a JPEG whose
 *                                    DateTimeOriginal is 2000:01:01 00:00:00),
 *                                    each taken a second apart in an order
 *                                    unlike the names' */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* SOI, a quantisation table of ones, the frame, Huffman tables of one code
   each, the scan, EOI. */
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

/* The file is padded to the 72 KiB a reader of a camera's photo reads at
   least. */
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
    if (argc >= 3 && strcmp(argv[1], "jpeg") == 0) {
        FILE* out = fopen(argv[2], "wb");
        if (!out)
            return 1;
        WriteJpeg(out);
        return fclose(out) == 0 ? 0 : 1;
    }
    if (argc >= 5 && strcmp(argv[1], "make") == 0)
        return MakePhotos(argv[2], atol(argv[3]), argv[4]);
    return 2;
}
