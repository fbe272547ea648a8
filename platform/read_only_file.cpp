/*
 * Opens regular files by path or by name within a folder, and reads ranges of them into memory.
 * Both ways of opening check the type on the open descriptor, not on the name, so the file checked
 * is the file read. The string form of ReadAt sizes its buffer and leaves the reading to the other
 * form.
 */
#include "platform/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/directory.h"
#include "platform/fault_hook.h"

namespace korimba::platform {

namespace {

// The regular file open as `fd`, or why it is none.
Result<std::uint64_t> RegularFileSize(const UniqueFd& fd) {
    struct stat st;
    if (fstat(fd.get(), &st) != 0)
        return Error::FromErrno("fstat");
    if (!S_ISREG(st.st_mode))
        return Error(EINVAL, "fstat");
    return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

Result<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path, Links links) {
    // O_NONBLOCK lets the open of a fifo return without waiting for a writer, so that the type
    // check below gets to refuse it.
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                                       (links == Links::Follow ? 0 : O_NOFOLLOW)));
    if (!fd.valid())
        return Error::FromErrno("open");
    const Result<std::uint64_t> size = RegularFileSize(fd);
    if (!size)
        return size.error();
    return ReadOnlyFile(std::move(fd), *size);
}

Result<ReadOnlyFile> ReadOnlyFile::Open(const Directory& folder, const char* name) {
    // A nonzero result takes the place of the errno openat would have set, and nothing is opened.
    if (const int injected = InjectedFault(FaultPoint::OpenFile))
        return Error(injected, "openat");
    UniqueFd fd(openat(folder.fd(), name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid())
        return Error::FromErrno("openat");
    struct stat st;
    if (fstat(fd.get(), &st) != 0)
        return Error::FromErrno("fstat");
    if (!S_ISREG(st.st_mode))
        return Error(EINVAL, "fstat");
    return ReadOnlyFile(std::move(fd), static_cast<std::uint64_t>(st.st_size));
}

Result<std::size_t> ReadOnlyFile::ReadAt(std::uint64_t offset, char* into,
                                         std::size_t length) const {
    constexpr std::uint64_t kLast = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > kLast)
        return Error(EINVAL, "pread");
    // Written as a subtraction because offset + length could wrap around. With offset at kLast -
    // 10 and a length of 100, 10 bytes are asked for, and the cast to off_t below stays in range.
    if (length > kLast - offset)
        length = static_cast<std::size_t>(kLast - offset);  // no file reaches past off_t
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n =
            pread(fd_.get(), into + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Error::FromErrno("pread");
        }
        if (n == 0)
            break;  // the end of the file
        got += static_cast<std::size_t>(n);
    }
    return got;
}

Result<std::string> ReadOnlyFile::ReadAt(std::uint64_t offset, std::size_t length) const {
    std::string bytes(length, '\0');
    const Result<std::size_t> got = ReadAt(offset, bytes.data(), length);
    if (!got)
        return got.error();
    // The string began as `length` zero bytes; those past the end of the file go.
    bytes.resize(*got);
    return bytes;
}

}  // namespace korimba::platform
