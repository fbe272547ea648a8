/*
 * Gives each object a new folder of its own and removes the whole tree in the destructor. The
 * methods turn names into full paths with operator/ and leave reading and writing to ReadFileAt
 * and WriteFileAt. A failed write or mkdir throws, while a file that cannot be read gives an empty
 * string.
 */
#include "tests/support/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korimba::testing {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, so the string must
    // be writable.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/korimba-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Give back write access that a test may have taken away, then remove.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // chmod follows links, so a link is passed over to leave its target's mode alone. The
        // chmod comes before the increment, which has to open the folder to go into it.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            chmod(it->path().c_str(), 0700);
    }
    chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFileAt(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileAt(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void TempDir::MakeFile(const std::string& name, const std::string& content,
                       std::int64_t modTime) const {
    const std::string full = *this / name;
    WriteFileAt(full, content);
    if (modTime >= 0) {
        // Set after the write, which would itself change the modification time; the access time
        // gets the same whole second.
        const timespec times[2] = {{modTime, 0}, {modTime, 0}};
        utimensat(AT_FDCWD, full.c_str(), times, 0);
    }
}

void TempDir::MakeDir(const std::string& name) const {
    if (mkdir((*this / name).c_str(), 0755) != 0)
        throw std::runtime_error("mkdir failed");
}

bool TempDir::Exists(const std::string& name) const {
    struct stat st;
    // The link itself is looked at, so a dangling one exists too.
    return fstatat(AT_FDCWD, (*this / name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string TempDir::Read(const std::string& name) const {
    return ReadFileAt(*this / name);
}

std::vector<std::string> TempDir::Names() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path_.c_str())) {
        while (const dirent* d = readdir(dir)) {
            const std::string name = d->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace korimba::testing
