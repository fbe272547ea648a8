#include "core/undo_history.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

#include "platform/user_folders.h"

namespace korimba {
namespace {

constexpr std::string_view kRecordSuffix = ".run";
constexpr std::string_view kProgressSuffix = ".undo";
constexpr std::size_t kNumberDigits = 10;

// "<10 digits>.run"
bool IsRecordName(std::string_view name) {
    return name.size() == kNumberDigits + kRecordSuffix.size() &&
           name.substr(kNumberDigits) == kRecordSuffix &&
           std::all_of(name.begin(), name.begin() + kNumberDigits,
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::string RecordName(std::uint64_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "%010llu", static_cast<unsigned long long>(number));
    return std::string(name) + std::string(kRecordSuffix);
}

// The names of the records in `folder`, newest first; none where the folder
// does not exist yet.
platform::Result<std::vector<std::string>> RecordNames(const std::string& folder) {
    std::vector<std::string> names;
    if (folder.empty())
        return names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), &closedir);
    if (!dir) {
        if (errno == ENOENT)
            return names;
        return platform::Error::FromErrno("opendir");
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0)
                return platform::Error::FromErrno("readdir");
            break;
        }
        if (IsRecordName(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

}  // namespace

std::string UndoStateFolder() {
    const std::string state = platform::UserStateHome();
    return state.empty() ? state : state + "/korimba";
}

FolderHistory::FolderHistory(std::string stateFolder, std::string_view folderPath) {
    if (stateFolder.empty())
        return;
    // FNV-1a, 64 bits: names the folder; the path inside each record decides.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : folderPath) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    path_ = std::move(stateFolder) + "/" + hex;
}

std::vector<std::string> FolderHistory::Records() const {
    std::vector<std::string> paths;
    // A history that cannot be read shows no runs (nothing to undo), never a
    // part of them that would leave out the newest.
    const platform::Result<std::vector<std::string>> names = RecordNames(path_);
    if (!names)
        return paths;
    for (const std::string& name : *names)
        paths.push_back(path_ + "/" + name);
    return paths;
}

platform::Result<FolderHistory::NewRecordFile> FolderHistory::NewRecord() const {
    if (path_.empty())
        return platform::Error(ENOENT, "mkdir");  // no home to keep records in
    if (const platform::Result<void> made = platform::MakePrivateFolders(path_); !made)
        return made.error();
    // The new record must come after every other: without all their names
    // its number cannot be known.
    const platform::Result<std::vector<std::string>> names = RecordNames(path_);
    if (!names)
        return names.error();
    std::uint64_t number = 1;
    if (!names->empty()) {
        // A record's name starts with its ten digits (IsRecordName).
        const std::string& newest = names->front();
        std::from_chars(newest.data(), newest.data() + kNumberDigits, number);
        ++number;
    }
    for (int attempt = 0; attempt < 100; ++attempt, ++number) {
        const std::string path = path_ + "/" + RecordName(number);
        platform::UniqueFd fd(
            open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.valid())
            return NewRecordFile{std::move(fd), path};
        if (errno != EEXIST)
            return platform::Error::FromErrno("open");
    }
    return platform::Error(EEXIST, "open");
}

void FolderHistory::Prune(std::time_t now) const {
    // Pruning is housekeeping: a history that cannot be read now is pruned by
    // a later run.
    const platform::Result<std::vector<std::string>> names = RecordNames(path_);
    if (!names)
        return;
    for (std::size_t i = 0; i < names->size(); ++i) {
        const std::string path = path_ + "/" + (*names)[i];
        struct stat st;
        const bool old = stat(path.c_str(), &st) == 0 && st.st_mtime < now - kRunsKeptSeconds;
        // One that cannot be removed now is tried again by the next run.
        if (i >= kRunsKept || old)
            (void)RemoveRecord(path);
    }
}

platform::Result<void> FolderHistory::RemoveRecord(const std::string& recordPath) {
    std::optional<platform::Error> error;
    if (unlink(recordPath.c_str()) != 0 && errno != ENOENT)
        error = platform::Error::FromErrno("unlink");
    if (unlink(ProgressPath(recordPath).c_str()) != 0 && errno != ENOENT && !error)
        error = platform::Error::FromErrno("unlink");
    if (error)
        return *error;
    return {};
}

std::string FolderHistory::ProgressPath(const std::string& recordPath) {
    return recordPath.substr(0, recordPath.size() - kRecordSuffix.size()) +
           std::string(kProgressSuffix);
}

platform::Result<void> FolderLock::Acquire(const FolderHistory& history, Wait wait,
                                           const std::function<void()>& waiting,
                                           const RunControl* stop) {
    using platform::Error;
    fd_.Reset();
    if (history.path().empty())
        return Error(ENOENT, "mkdir");
    if (const platform::Result<void> made = platform::MakePrivateFolders(history.path()); !made)
        return made.error();
    const std::string path = history.path() + "/lock";
    platform::UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return Error::FromErrno("open");
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return Error::FromErrno("flock");
        if (wait == Wait::No)
            return Error(EWOULDBLOCK, "flock");
        if (waiting)
            waiting();
        if (stop == nullptr) {
            if (flock(fd.get(), LOCK_EX) != 0)
                return Error::FromErrno("flock");
        } else {
            // A signal that sets `stop` just before a blocking flock would
            // be lost, so the lock is tried again now and then instead.
            for (;;) {
                if (stop->StopRequested())
                    return Error(EINTR, "flock");
                if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
                    break;
                if (errno != EWOULDBLOCK)
                    return Error::FromErrno("flock");
                const timespec pause{0, 50'000'000};
                (void)nanosleep(&pause, nullptr);  // a signal only shortens the pause
            }
        }
    }
    fd_ = std::move(fd);
    return {};
}

}  // namespace korimba
