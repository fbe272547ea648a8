#include "platform/durable_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "platform/file_system.h"

namespace korimba::platform {
namespace {

// The folder a file stands in, for creating files beside it.
std::string FolderOf(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return file.substr(0, slash);
}

// A fresh file beside its target with an unused name, opened for writing
// with the usual mode (0666 less the umask). It is removed again when this
// object goes out of scope, unless it has been renamed into place.
class TempFile {
  public:
    TempFile() = default;
    ~TempFile() {
        // Only a temporary that is given up gets here open: what it holds is
        // not wanted.
        (void)fd_.Close();
        if (!path_.empty())
            (void)RemoveFile(path_);  // nothing else can be done about it
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates the file beside `target`.
    Result<void> Create(const std::string& target) {
        // A hidden name in the same folder: ".korimba.ini." and ten hex digits.
        const std::size_t nameStart = target.rfind('/') + 1;  // 0 where there is no '/'
        const std::string stem = target.substr(0, nameStart) + "." + target.substr(nameStart) + ".";
        // The names need only be unlikely to be taken: O_EXCL makes the
        // creation safe, and a name in use is simply passed over.
        std::uint64_t state = static_cast<std::uint64_t>(
                                  std::chrono::steady_clock::now().time_since_epoch().count()) ^
                              (static_cast<std::uint64_t>(getpid()) << 32);
        for (int attempt = 0; attempt < 100; ++attempt) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            static constexpr char kHex[] = "0123456789abcdef";
            std::string name = stem;
            for (int shift = 60; shift >= 28; shift -= 4)
                name += kHex[(state >> shift) & 0xF];
            const int fd =
                open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd >= 0) {
                fd_ = UniqueFd(fd);
                path_ = std::move(name);
                return {};
            }
            if (errno != EEXIST)
                return Error::FromErrno("open");
        }
        return Error(EEXIST, "open");
    }

    // Gives the file the mode, owner and group of `old`, as far as the
    // process may: the owner and group only where allowed (root; a group of
    // the user's own), else the file is the user's, like any file they make.
    Result<void> TakeOwnerAndMode(const PathStatus& old) {
        if (fchmod(fd_.get(), old.permissions) != 0)
            return Error::FromErrno("fchmod");
        if (old.owner != geteuid() || old.group != getegid()) [[maybe_unused]]
            const int ignored = fchown(fd_.get(), old.owner, old.group);
        return {};
    }

    Result<void> Write(std::string_view bytes) { return WriteAll(fd_.get(), bytes); }

    Result<void> SyncAndClose() {
        if (fsync(fd_.get()) != 0)
            return Error::FromErrno("fsync");
        return fd_.Close();
    }

    // Puts the file in place of `target` in one step; the old file stays
    // whole until then.
    Result<void> RenameTo(const std::string& target) {
        if (rename(path_.c_str(), target.c_str()) != 0)
            return Error::FromErrno("rename");
        path_.clear();
        return {};
    }

  private:
    UniqueFd fd_{-1};
    std::string path_;
};

// Makes a rename in `folder` survive a crash.
Result<void> SyncFolder(const std::string& folder) {
    UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return Error::FromErrno("open");
    if (fsync(dir.get()) != 0)
        return Error::FromErrno("fsync");
    return {};
}

// Writes `bytes` over the regular file `path` where it stands. Room for
// longer contents is taken first, so that a full disk leaves the old
// contents whole; the file keeps its inode, owner and mode.
Result<void> WriteInPlace(const std::string& path, std::string_view bytes) {
    UniqueFd file(open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    if (!file.valid())
        return Error::FromErrno("open");
    struct stat st;
    if (fstat(file.get(), &st) != 0)
        return Error::FromErrno("fstat");
    if (!S_ISREG(st.st_mode))
        return Error(EINVAL, "fstat");
    const auto size = static_cast<off_t>(bytes.size());
    if (size > st.st_size && fallocate(file.get(), 0, 0, size) != 0 && errno != EOPNOTSUPP)
        return Error::FromErrno("fallocate");  // no room: nothing has been touched
    if (const Result<void> written = WriteAll(file.get(), bytes); !written)
        return written;
    if (ftruncate(file.get(), size) != 0)
        return Error::FromErrno("ftruncate");
    if (fsync(file.get()) != 0)
        return Error::FromErrno("fsync");
    return file.Close();
}

}  // namespace

Result<DurableWrite> WriteFileDurably(const std::string& path, std::string_view bytes) {
    std::string target = path;
    if (const Result<PathStatus> link = StatusOfPath(path, Links::DoNotFollow);
        link && link->type == PathStatus::Type::Link) {
        Result<std::string> real = RealPath(path);
        if (!real)
            return real.error();
        target = std::move(real).value();
    }

    Result<PathStatus> old = StatusOfPath(target);
    if (old) {
        if (old->type != PathStatus::Type::File || !CheckWritable(target))
            return DurableWrite::LeftAlone;
    } else if (old.error().code() != ENOENT) {
        return old.error();
    }

    const std::string folder = FolderOf(target);
    if (const Result<void> writable = CheckWritable(folder); !writable) {
        if (!old)
            return writable.error();
        if (const Result<void> written = WriteInPlace(target, bytes); !written)
            return written.error();
        return DurableWrite::InPlace;
    }

    TempFile temp;
    Result<void> step = temp.Create(target);
    if (step && old)
        step = temp.TakeOwnerAndMode(*old);
    if (step)
        step = temp.Write(bytes);
    if (step)
        step = temp.SyncAndClose();
    if (step)
        step = temp.RenameTo(target);
    if (step)
        step = SyncFolder(folder);
    if (!step)
        return step.error();
    return DurableWrite::Replaced;
}

Result<AppendFile> AppendFile::Open(const std::string& path) {
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return Error::FromErrno("open");
    return AppendFile(std::move(fd));
}

Result<void> AppendFile::Append(std::string_view bytes) {
    if (const int injected = InjectedFault(FaultPoint::RecordWrite))
        return Error(injected, "write");
    return WriteAll(fd_.get(), bytes);
}

Result<void> AppendFile::Sync() {
    if (fsync(fd_.get()) != 0)
        return Error::FromErrno("fsync");
    return {};
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      map_(std::exchange(other.map_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      used_(std::exchange(other.used_, 0)),
      populated_(std::exchange(other.populated_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        Unmap();
        fd_ = std::move(other.fd_);
        map_ = std::exchange(other.map_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        used_ = std::exchange(other.used_, 0);
        populated_ = std::exchange(other.populated_, 0);
    }
    return *this;
}

MappedFile::~MappedFile() {
    Unmap();
}

void MappedFile::Unmap() {
    // munmap only fails for a range that is not mapped; what was written to
    // the map reaches the file all the same.
    if (map_ != nullptr)
        munmap(map_, capacity_);
    map_ = nullptr;
    capacity_ = 0;
    populated_ = 0;
}

Result<MappedFile> MappedFile::CreateNew(const std::string& path) {
    UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return Error::FromErrno("open");
    return MappedFile(std::move(fd));
}

Result<void> MappedFile::Reserve(std::size_t capacity) {
    if (map_ != nullptr)
        return Grow(capacity);
    if (const int error = posix_fallocate(fd_.get(), 0, static_cast<off_t>(capacity)); error != 0)
        return Error(error, "posix_fallocate");
    void* map = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), 0);
    if (map == MAP_FAILED)
        return Error::FromErrno("mmap");
    map_ = static_cast<char*>(map);
    capacity_ = capacity;
    return {};
}

Result<void> MappedFile::Grow(std::size_t needed) {
    if (map_ == nullptr)
        return Error(EBADF, "write");
    const std::size_t capacity = std::max(capacity_ * 2, needed);
    // The file grows first, so that a full disk shows here as an error and
    // never as a fault on a page of the map.
    if (const int error = posix_fallocate(fd_.get(), 0, static_cast<off_t>(capacity)); error != 0)
        return Error(error, "posix_fallocate");
    void* map = mremap(map_, capacity_, capacity, MREMAP_MAYMOVE);
    if (map == MAP_FAILED)
        return Error::FromErrno("mremap");
    map_ = static_cast<char*>(map);
    capacity_ = capacity;
    return {};
}

void MappedFile::PopulateAhead() {
    // A stretch at a time: a fault for every page of a long record costs
    // more than the lines it holds. Only a hint: where the kernel cannot
    // (before Linux 5.14, or short of memory) the pages fault in as before,
    // and the room set aside already holds, so no write can fail for it.
    constexpr std::size_t kStretch = 256 * 1024;
    const std::size_t from = populated_ & ~std::size_t{4095};
    const std::size_t to = std::min(capacity_, std::max(used_, populated_) + kStretch);
    if (to > from)
        (void)madvise(map_ + from, to - from, MADV_POPULATE_WRITE);
    populated_ = to;
}

Result<void> MappedFile::Finish() {
    Unmap();
    if (ftruncate(fd_.get(), static_cast<off_t>(used_)) != 0) {
        const Error error = Error::FromErrno("ftruncate");
        fd_.Reset();
        return error;
    }
    if (fdatasync(fd_.get()) != 0) {
        const Error error = Error::FromErrno("fdatasync");
        fd_.Reset();
        return error;
    }
    return fd_.Close();
}

}  // namespace korimba::platform
