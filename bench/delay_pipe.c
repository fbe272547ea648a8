/* A slow network in a pipe: connects to HOST:PORT and relays stdin to it and
   what comes back to stdout, each piece held for MS milliseconds on its way,
   in each direction. As ssh's ProxyCommand it makes every round trip of an
   sshfs mount on the loopback take 2 x MS more, as a NAS or a server across
   a network does.

     delay_pipe MS HOST PORT

   Built by the sshfs benchmark (bench/CMakeLists.txt). */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

/* Pieces on their way in one direction, oldest first. */
struct Piece {
    long long due; /* ms on the monotonic clock */
    size_t length;
    size_t sent;
    char* bytes;
    struct Piece* next;
};
struct Way {
    int from, to;
    int open; /* `from` has not ended */
    struct Piece *first, *last;
};

static long long NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static int Connect(const char* host, const char* port) {
    struct addrinfo hints = {0}, *found;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host, port, &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (struct addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

/* Reads what `way->from` has now into a piece due `delay` ms from now. */
static int Take(struct Way* way, long long delay) {
    char buffer[65536];
    const ssize_t n = read(way->from, buffer, sizeof buffer);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN ? 0 : -1;
    if (n == 0) {
        way->open = 0;
        return 0;
    }
    struct Piece* piece = calloc(1, sizeof *piece);
    piece->bytes = malloc((size_t)n);
    memcpy(piece->bytes, buffer, (size_t)n);
    piece->length = (size_t)n;
    piece->due = NowMs() + delay;
    if (way->last)
        way->last->next = piece;
    else
        way->first = piece;
    way->last = piece;
    return 0;
}

/* Writes the pieces that are due. */
static int Give(struct Way* way) {
    const long long now = NowMs();
    while (way->first && way->first->due <= now) {
        struct Piece* piece = way->first;
        const ssize_t n = write(way->to, piece->bytes + piece->sent, piece->length - piece->sent);
        if (n < 0)
            return errno == EINTR ? 0 : -1;
        piece->sent += (size_t)n;
        if (piece->sent < piece->length)
            continue;
        way->first = piece->next;
        if (!way->first)
            way->last = NULL;
        free(piece->bytes);
        free(piece);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: delay_pipe MS HOST PORT\n");
        return 2;
    }
    const long long delay = atoll(argv[1]);
    const int sock = Connect(argv[2], argv[3]);
    if (sock < 0) {
        perror("delay_pipe: connect");
        return 1;
    }
    struct Way up = {0, sock, 1, NULL, NULL};   /* stdin to the server */
    struct Way down = {sock, 1, 1, NULL, NULL}; /* the server to stdout */
    for (;;) {
        struct Way* ways[2] = {&up, &down};
        for (int i = 0; i < 2; ++i) {
            if (Give(ways[i]) != 0)
                return 1;
            if (!ways[i]->open && !ways[i]->first && ways[i]->to >= 0) {
                /* Its end has been passed on: say so to the other side. */
                if (ways[i]->to == sock)
                    shutdown(sock, SHUT_WR);
                else
                    close(ways[i]->to);
                ways[i]->to = -1;
            }
        }
        if (up.to < 0 && down.to < 0)
            return 0;
        struct pollfd watch[2];
        int watched = 0;
        if (up.open)
            watch[watched++] = (struct pollfd){up.from, POLLIN, 0};
        if (down.open)
            watch[watched++] = (struct pollfd){down.from, POLLIN, 0};
        long long wait = -1;
        for (int i = 0; i < 2; ++i) {
            if (ways[i]->first) {
                const long long left = ways[i]->first->due - NowMs();
                if (wait < 0 || left < wait)
                    wait = left < 0 ? 0 : left;
            }
        }
        if (poll(watch, (nfds_t)watched, (int)wait) < 0 && errno != EINTR)
            return 1;
        for (int i = 0; i < watched; ++i) {
            if (!(watch[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            struct Way* way = watch[i].fd == up.from ? &up : &down;
            if (Take(way, delay) != 0)
                way->open = 0;
        }
    }
}
