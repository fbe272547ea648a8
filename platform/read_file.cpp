/*
 * Opens a regular file and hands out ranges of it through pread, which takes its own offset, so no
 * ReadAt depends on where an earlier one stopped. The size comes from fstat on the descriptor
 * already open, so it belongs to the very file being read.
 */
#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korimba::platform {

Result<ReadFile> ReadFile::Open(const std::string& path) {
    ReadFile file;
    file.fd_ = UniqueFd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file.fd_.valid())
        return Error::FromErrno("open");
    struct stat st;
    if (fstat(file.fd_.get(), &st) != 0)
        return Error::FromErrno("fstat");
    if (!S_ISREG(st.st_mode))
        return Error(EINVAL, "fstat");
    file.size_ = static_cast<std::uint64_t>(st.st_size);
    return file;
}

Result<void> ReadFile::ReadAt(std::uint64_t offset, std::size_t length, std::string& out) const {
    out.resize(length);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n =
            pread(fd_.get(), out.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.clear();
            return Error::FromErrno("pread");
        }
        if (n == 0)
            break;  // the end of the file
        got += static_cast<std::size_t>(n);
    }
    // Cuts off the part no read filled: 100 bytes asked where 30 remain leave 30.
    out.resize(got);
    return {};
}

}  // namespace korimba::platform
