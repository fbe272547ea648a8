#include "core/undo/undo_history.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>

#include "platform/file_system.h"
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
    platform::Result<std::vector<std::string>> all = platform::NamesIn(folder);
    if (!all && all.error().code() == ENOENT)
        return names;
    if (!all)
        return all.error();
    for (std::string& name : *all) {
        if (IsRecordName(name))
            names.push_back(std::move(name));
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
        platform::Result<platform::MappedFile> file = platform::MappedFile::CreateNew(path);
        if (file)
            return NewRecordFile{std::move(file).value(), path};
        if (file.error().code() != EEXIST)
            return file.error();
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
        const platform::Result<platform::PathStatus> status = platform::StatusOfPath(path);
        const bool old = status && status->modifiedSeconds < now - kRunsKeptSeconds;
        // One that cannot be removed now is tried again by the next run.
        if (i >= kRunsKept || old)
            (void)RemoveRecord(path);
    }
}

platform::Result<void> FolderHistory::RemoveRecord(const std::string& recordPath) {
    const platform::Result<void> record = platform::RemoveFile(recordPath);
    const platform::Result<void> progress = platform::RemoveFile(ProgressPath(recordPath));
    if (!record && record.error().code() != ENOENT)
        return record;
    if (!progress && progress.error().code() != ENOENT)
        return progress;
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
    platform::Result<platform::UniqueFd> fd = platform::OpenLockFile(history.path() + "/lock");
    if (!fd)
        return fd.error();
    if (const platform::Result<void> locked = platform::LockExclusive(*fd, false); !locked) {
        if (locked.error().code() != EWOULDBLOCK)
            return locked;
        if (wait == Wait::No)
            return locked;
        if (waiting)
            waiting();
        if (stop == nullptr) {
            if (const platform::Result<void> waited = platform::LockExclusive(*fd, true); !waited)
                return waited;
        } else {
            // A signal that sets `stop` just before a blocking flock would
            // be lost, so the lock is tried again now and then instead.
            for (;;) {
                if (stop->StopRequested())
                    return Error(EINTR, "flock");
                const platform::Result<void> again = platform::LockExclusive(*fd, false);
                if (again)
                    break;
                if (again.error().code() != EWOULDBLOCK)
                    return again;
                const timespec pause{0, 50'000'000};
                (void)nanosleep(&pause, nullptr);  // a signal only shortens the pause
            }
        }
    }
    fd_ = std::move(fd).value();
    return {};
}

}  // namespace korimba
