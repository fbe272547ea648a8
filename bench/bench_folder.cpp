/*
 * Makes a uniquely named temporary folder, fills it with files from a callback and deletes it
 * again on destruction. The constructor that takes only a count delegates to the other with
 * realistic names and empty contents. Names reads the directory afresh at each call, so it reports
 * what is there and not what was asked for.
 */
#include "bench/bench_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace korimba::bench {

std::string RealisticName(std::size_t i) {
    static const char* const kPatterns[] = {
        "IMG_%05zu.jpg", "DSC%05zu.JPG",       "report-%zu.pdf", "clip %zu.mp4",
        "notes_%zu.txt", "scan%zu.png",        "song %zu.flac",  "archive-%zu.tar.gz",
        "README%zu",     "Screenshot %zu.png",
    };
    char buffer[64];
    // The number picks the pattern and also appears in the name, so different numbers give
    // different names: 13 takes pattern 3 and gives "clip 13.mp4".
    std::snprintf(buffer, sizeof buffer, kPatterns[i % std::size(kPatterns)], i);
    return buffer;
}

BenchFolder::BenchFolder(std::size_t files)
    : BenchFolder(files,
                  [](std::size_t i) { return std::make_pair(RealisticName(i), std::string()); }) {}

BenchFolder::BenchFolder(std::size_t files, const FileMaker& make) {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/korimba-bench-XXXXXX";
    // mkdtemp overwrites the X's in place, so `pattern` then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    const int dir = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    for (std::size_t i = 0; i < files; ++i) {
        const auto [name, content] = make(i);
        const int fd = openat(dir, name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        // A file that cannot be created is skipped, leaving fewer than `files`.
        if (fd < 0)
            continue;
        if (!content.empty() &&
            write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
            throw std::runtime_error("cannot write " + name);
        close(fd);
    }
    close(dir);
}

BenchFolder::~BenchFolder() {
    std::error_code ec;
    // The error code overload reports a failed removal without throwing, and the result is
    // ignored.
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> BenchFolder::Names() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path_.c_str())) {
        while (const dirent* d = readdir(dir)) {
            // Skips exactly "." and ".."; other names with a leading dot are kept.
            if (d->d_name[0] == '.' &&
                (d->d_name[1] == '\0' || (d->d_name[1] == '.' && d->d_name[2] == '\0'))) {
                continue;
            }
            names.emplace_back(d->d_name);
        }
        closedir(dir);
    }
    return names;
}

}  // namespace korimba::bench
