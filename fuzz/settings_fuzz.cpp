// Feeds arbitrary bytes to CRenameSettings::Load as korimba.ini and checks
// that what it loads is always usable.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/rename_settings.h"

namespace {

// An in-memory file, so that every input is read through the real file path
// without touching the disk.
class MemoryFile {
  public:
    MemoryFile() : fd_(memfd_create("korimba.ini", MFD_CLOEXEC)) {}
    ~MemoryFile() {
        if (fd_ >= 0)
            close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool Fill(const std::uint8_t* data, std::size_t size) {
        if (fd_ < 0)
            return false;
        while (size > 0) {
            const ssize_t n = write(fd_, data, size);
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  private:
    int fd_;
};

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "settings invariant broken: %s\n", what);
    std::abort();
}

// A loaded value never holds a byte that ends a line or the file.
bool HoldsLineBreak(std::string_view value) {
    return value.find_first_of(std::string_view("\n\x1a\0", 3)) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFile file;
    if (!file.Fill(data, size))
        Broken("cannot make the in-memory file");

    korimba::CRenameSettings settings;
    settings.Load(file.path());

    if (settings.dataLength < 1 || settings.dataLength > 10)
        Broken("digits outside 1..10");
    if (settings.sort != korimba::IDC_ASCENDING && settings.sort != korimba::IDC_DESCENDING) {
        Broken("sort neither ascending nor descending");
    }
    if (settings.executeFolder.empty())
        Broken("empty folder");
    if (HoldsLineBreak(settings.executeFolder))
        Broken("line break in the folder");
    if (HoldsLineBreak(settings.addFileName))
        Broken("line break in the added name");
    return 0;
}
