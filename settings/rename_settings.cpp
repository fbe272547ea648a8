#include "settings/rename_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/current_directory.h"
#include "platform/unique_fd.h"
#include "platform/user_folders.h"
#include "settings/settings_location.h"

namespace korimba {

namespace {

constexpr std::string_view kHeaderLine = "[KorimbaINI]";
constexpr std::string_view kFolderKey = "ExecuteFolder=";
constexpr std::string_view kAddNameKey = "AddFileName=";
constexpr std::string_view kDigitsKey = "DataLength=";
constexpr std::string_view kSortKey = "Sort=";
constexpr std::string_view kAscendingLine = "Sort=UPPER";
constexpr std::string_view kDescendingLine = "Sort=LOWER";
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kEndOfFileByte = '\x1a';

constexpr int kMinDigits = 1;
constexpr int kMaxDigits = 10;

using platform::Error;
using platform::Result;
using platform::UniqueFd;
using platform::WriteAll;

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// The folder a settings file stands in, for creating files beside it.
std::string FolderOf(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return file.substr(0, slash);
}

// The folder to use where the settings name none: the current directory.
// Linux has no drive roots, so "/" stays "/". A current directory that can no
// longer be named (removed while we stood in it) gives "/", so that the
// folder is never empty.
std::string DefaultFolder() {
    std::string folder = platform::CurrentDirectory();
    return folder.empty() ? std::string("/") : folder;
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atol in the C locale: leading white space, an optional sign, decimal digits
// up to the first other byte; no digits give 0. Numbers beyond the range of
// long saturate at LONG_MAX / LONG_MIN instead of being undefined.
long SaturatingAtol(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsCSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const long limit = negative ? LONG_MIN : LONG_MAX;
    long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        const int digit = text[pos] - '0';
        // Accumulate towards the sign so that LONG_MIN itself is reachable.
        if (negative) {
            if (value < (LONG_MIN + digit) / 10)
                return limit;
            value = value * 10 - digit;
        } else {
            if (value > (LONG_MAX - digit) / 10)
                return limit;
            value = value * 10 + digit;
        }
    }
    return value;
}

int ClampDigits(long value) {
    if (value < kMinDigits)
        return kMinDigits;
    if (value > kMaxDigits)
        return kMaxDigits;
    return static_cast<int>(value);
}

bool Holds(std::string_view line, std::string_view key) {
    return line.find(key) != std::string_view::npos;
}

// Splits a file into lines the way a text-mode reader does: CR LF and a bare
// LF end a line, a CR not followed by LF stays in the line, and a 0x1A byte
// ends the file. Lines may be of any length. Each complete line goes to
// `onLine` without its line end, as soon as it is read; a read error stops the
// reading and drops the line it interrupted.
template <typename OnLine>
void ReadTextLines(int fd, OnLine&& onLine) {
    std::vector<char> buffer(64 * 1024);
    std::string line;
    bool pendingCr = false;
    bool endOfFile = false;
    while (!endOfFile) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer[static_cast<std::size_t>(i)];
            if (pendingCr) {
                pendingCr = false;
                if (c == '\n') {
                    onLine(std::string_view(line));
                    line.clear();
                    continue;
                }
                line += '\r';
            }
            if (c == kEndOfFileByte) {
                endOfFile = true;
                break;
            }
            if (c == '\r') {
                pendingCr = true;
            } else if (c == '\n') {
                onLine(std::string_view(line));
                line.clear();
            } else {
                line += c;
            }
        }
    }
    if (pendingCr)
        line += '\r';
    if (!line.empty())
        onLine(std::string_view(line));
}

// A value is written as held unless it holds a byte that the file cannot
// carry inside a value (a line feed or 0x1A would cut it and lose the lines
// after it; a NUL ends it on reading). Such a value is written empty, so that
// the next Load takes its default and keeps the other settings.
std::string_view Storable(std::string_view value) {
    return value.find_first_of(std::string_view("\n\x1a\0", 3)) == std::string_view::npos
               ? value
               : std::string_view();
}

// The five lines of the settings file, each ending in CR LF.
std::string SettingsText(const CRenameSettings& s) {
    std::string text;
    const auto line = [&text](std::initializer_list<std::string_view> parts) {
        for (const std::string_view part : parts)
            text += part;
        text += kLineEnd;
    };
    line({kHeaderLine});
    line({kFolderKey, Storable(s.executeFolder)});
    line({kAddNameKey, Storable(s.addFileName)});
    line({kDigitsKey, std::to_string(s.dataLength)});
    line({s.sort == IDC_ASCENDING ? kAscendingLine : kDescendingLine});
    return text;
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
            (void)unlink(path_.c_str());  // nothing else can be done about it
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

    int fd() const { return fd_.get(); }
    Result<void> CloseFile() { return fd_.Close(); }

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

// Writes `text` over the regular file `path` where it stands, for a file
// whose folder takes no new file. Room for a longer text is taken first, so
// that a full disk leaves the old contents whole; the file keeps its inode,
// owner and mode.
Result<void> WriteInPlace(const std::string& path, std::string_view text) {
    UniqueFd file(open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    if (!file.valid())
        return Error::FromErrno("open");
    struct stat st;
    if (fstat(file.get(), &st) != 0)
        return Error::FromErrno("fstat");
    if (!S_ISREG(st.st_mode))
        return Error(EINVAL, "fstat");
    const auto size = static_cast<off_t>(text.size());
    if (size > st.st_size && fallocate(file.get(), 0, 0, size) != 0 && errno != EOPNOTSUPP)
        return Error::FromErrno("fallocate");  // no room: nothing has been touched
    if (const Result<void> written = WriteAll(file.get(), text); !written)
        return written;
    if (ftruncate(file.get(), size) != 0)
        return Error::FromErrno("ftruncate");
    if (fsync(file.get()) != 0)
        return Error::FromErrno("fsync");
    return file.Close();
}

// Writes `text` as the settings file `iniPath`; see CRenameSettings::Save.
// A file left alone on purpose (not the user's to write, not a regular file)
// is no failure.
Result<void> WriteSettingsFile(const std::string& iniPath, const std::string& text) {
    // A settings file that is a symbolic link stays one: the file it points
    // to is replaced. A dangling link creates nothing.
    std::string target = iniPath;
    struct stat st;
    if (lstat(iniPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const std::unique_ptr<char, FreeDeleter> real(realpath(iniPath.c_str(), nullptr));
        if (!real)
            return Error::FromErrno("realpath");
        target = real.get();
    }

    // A file the user may not write is left exactly as it is; replacing it by
    // a rename would otherwise get round its read-only mode.
    bool exists = false;
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return {};
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return {};
        exists = true;
    } else if (errno != ENOENT) {
        return Error::FromErrno("stat");
    }

    const std::string folder = FolderOf(target);
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) {
        // No new file can be made beside it; a file that exists and may be
        // written is written where it stands.
        if (exists)
            return WriteInPlace(target, text);
        return Error::FromErrno("faccessat");
    }

    // The new contents go to a file of their own, reach the disk, and only
    // then take the old file's place: a crash or a full disk at any point
    // leaves the old file whole, and no failure leaves the temporary behind.
    TempFile temp;
    if (const Result<void> created = temp.Create(target); !created)
        return created;
    if (exists) {
        if (fchmod(temp.fd(), st.st_mode & 07777) != 0)
            return Error::FromErrno("fchmod");
        if (st.st_uid != geteuid() || st.st_gid != getegid()) {
            // Where allowed (root; a group of the user's own) the file keeps
            // its owner and group; otherwise it is the user's, like any file
            // they create.
            [[maybe_unused]] const int ignored = fchown(temp.fd(), st.st_uid, st.st_gid);
        }
    }
    if (const Result<void> written = WriteAll(temp.fd(), text); !written)
        return written;
    if (fsync(temp.fd()) != 0)
        return Error::FromErrno("fsync");
    if (const Result<void> closed = temp.CloseFile(); !closed)
        return closed;
    if (const Result<void> renamed = temp.RenameTo(target); !renamed)
        return renamed;
    return SyncFolder(folder);
}

// Where this executable keeps its settings.
settings::SettingsLocation CurrentLocation() {
    const std::string exe = platform::ExecutablePath();
    std::optional<std::string> exeDir;
    if (!exe.empty())
        exeDir = settings::DirectoryOf(exe);
    return settings::LocateSettingsFile(exeDir, platform::UserConfigHome());
}

}  // namespace

CRenameSettings::~CRenameSettings() = default;

void CRenameSettings::Load() {
    Load(SettingsFilePath());
}

void CRenameSettings::Save() {
    Save(CurrentLocation());
}

void CRenameSettings::Save(const settings::SettingsLocation& location) {
    if (location.path.empty())
        return;
    // The config folder is made only when there is something to write in it.
    // One that cannot be made shows as the file not being written.
    if (!location.createFolder.empty())
        (void)platform::MakePrivateFolders(location.createFolder);
    Save(location.path);
}

void CRenameSettings::Load(const std::string& iniPath) {
    const std::string defaultFolder = DefaultFolder();
    executeFolder = defaultFolder;
    addFileName.clear();
    dataLength = 4;
    sort = IDC_ASCENDING;

    if (iniPath.empty())
        return;
    // Non-blocking, so that a FIFO in the file's place cannot hang the start.
    UniqueFd file(open(iniPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.valid())
        return;
    struct stat st;
    if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;

    ReadTextLines(file.get(), [&](std::string_view line) {
        // Every test is a substring search over the line as a C string, so a
        // NUL byte ends the line; it never reaches a value.
        line = line.substr(0, line.find('\0'));
        // Every line is tested for every key. The key may stand anywhere in
        // the line, but its value is taken from the key's length counted from
        // the start of the line, and the last matching line wins.
        if (Holds(line, kFolderKey)) {
            const std::string_view value = line.substr(kFolderKey.size());
            executeFolder = value.empty() ? defaultFolder : std::string(value);
        }
        if (Holds(line, kAddNameKey))
            addFileName = line.substr(kAddNameKey.size());
        if (Holds(line, kDigitsKey)) {
            dataLength = ClampDigits(SaturatingAtol(line.substr(kDigitsKey.size())));
        }
        if (Holds(line, kSortKey)) {
            sort = Holds(line, kAscendingLine) ? IDC_ASCENDING : IDC_DESCENDING;
        }
    });
}

void CRenameSettings::Save(const std::string& iniPath) {
    if (iniPath.empty())
        return;
    // Settings that cannot be written leave the old file as it was; there is
    // no one to tell while the window closes.
    (void)WriteSettingsFile(iniPath, SettingsText(*this));
}

std::string CRenameSettings::GetExeDirectory() {
    return settings::DirectoryOf(platform::ExecutablePath());
}

std::string CRenameSettings::SettingsFilePath() {
    return CurrentLocation().path;
}

settings::SettingsLocation CRenameSettings::SettingsFileLocation() {
    return CurrentLocation();
}

}  // namespace korimba
