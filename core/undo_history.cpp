#include "core/undo_history.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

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

// The names of the records in `folder`, newest first.
std::vector<std::string> RecordNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = readdir(dir)) {
        if (IsRecordName(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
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
    for (const std::string& name : RecordNames(path_))
        paths.push_back(path_ + "/" + name);
    return paths;
}

platform::UniqueFd FolderHistory::NewRecord(std::string& recordPath, int& error) const {
    if (path_.empty()) {
        error = ENOENT;  // no home to keep records in
        return platform::UniqueFd();
    }
    if (error = platform::MakePrivateFolders(path_); error != 0)
        return platform::UniqueFd();
    const std::vector<std::string> names = RecordNames(path_);
    std::uint64_t number =
        names.empty() ? 1 : std::stoull(names.front().substr(0, kNumberDigits)) + 1;
    for (int attempt = 0; attempt < 100; ++attempt, ++number) {
        const std::string path = path_ + "/" + RecordName(number);
        platform::UniqueFd fd(
            open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.valid()) {
            recordPath = path;
            error = 0;
            return fd;
        }
        if (errno != EEXIST) {
            error = errno;
            return platform::UniqueFd();
        }
    }
    error = EEXIST;
    return platform::UniqueFd();
}

void FolderHistory::Prune(std::time_t now) const {
    const std::vector<std::string> names = RecordNames(path_);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string path = path_ + "/" + names[i];
        struct stat st;
        const bool old = stat(path.c_str(), &st) == 0 && st.st_mtime < now - kRunsKeptSeconds;
        if (i >= kRunsKept || old)
            RemoveRecord(path);
    }
}

int FolderHistory::RemoveRecord(const std::string& recordPath) {
    int error = 0;
    if (unlink(recordPath.c_str()) != 0 && errno != ENOENT)
        error = errno;
    if (unlink(ProgressPath(recordPath).c_str()) != 0 && errno != ENOENT && error == 0)
        error = errno;
    return error;
}

std::string FolderHistory::ProgressPath(const std::string& recordPath) {
    return recordPath.substr(0, recordPath.size() - kRecordSuffix.size()) +
           std::string(kProgressSuffix);
}

int FolderLock::Acquire(const FolderHistory& history, Wait wait,
                        const std::function<void()>& waiting, const RunControl* stop) {
    fd_.Reset();
    if (history.path().empty())
        return ENOENT;
    if (const int error = platform::MakePrivateFolders(history.path()); error != 0)
        return error;
    const std::string path = history.path() + "/lock";
    platform::UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return errno;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return errno;
        if (wait == Wait::No)
            return EWOULDBLOCK;
        if (waiting)
            waiting();
        if (stop == nullptr) {
            if (flock(fd.get(), LOCK_EX) != 0)
                return errno;
        } else {
            // A signal that sets `stop` just before a blocking flock would
            // be lost, so the lock is tried again now and then instead.
            for (;;) {
                if (stop->StopRequested())
                    return EINTR;
                if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
                    break;
                if (errno != EWOULDBLOCK)
                    return errno;
                const timespec pause{0, 50'000'000};
                nanosleep(&pause, nullptr);
            }
        }
    }
    fd_ = std::move(fd);
    return 0;
}

}  // namespace korimba
