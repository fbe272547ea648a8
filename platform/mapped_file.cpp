/*
 * Maps a regular file read-only and passes the mapping on by moves, so that one object at a time
 * owns it and unmaps it. Open fills the object; Release, shared by the destructor and move
 * assignment, empties it again.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/unique_fd.h"

namespace korimba::platform {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        // The mapping held so far goes first: overwriting data_ would lose its address.
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedFile::~MappedFile() {
    Release();
}

void MappedFile::Release() {
    // munmap fails only for a range that is not mapped, which this one is.
    if (data_ != nullptr && size_ > 0)
        munmap(const_cast<char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

Result<MappedFile> MappedFile::Open(const std::string& path) {
    // O_NONBLOCK keeps open from waiting for a writer on a FIFO, so that the type check below is
    // reached.
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid())
        return Error::FromErrno("open");
    struct stat st;
    if (fstat(fd.get(), &st) != 0)
        return Error::FromErrno("fstat");
    if (!S_ISREG(st.st_mode))
        return Error(EINVAL, "fstat");
    MappedFile file;
    // mmap refuses a length of zero with EINVAL.
    if (st.st_size == 0)
        return file;  // nothing to map: an empty view
    void* map =
        mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd.get(), 0);
    if (map == MAP_FAILED)
        return Error::FromErrno("mmap");
    file.data_ = static_cast<const char*>(map);
    file.size_ = static_cast<std::size_t>(st.st_size);
    // The mapping stays valid after fd closes here.
    return file;
}

}  // namespace korimba::platform
