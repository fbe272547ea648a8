#include "core/undo.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/directory.h"
#include "platform/unique_fd.h"

namespace korimba {
namespace {

constexpr std::string_view kMagic = "korimba-undo 1\n";
constexpr std::string_view kRecordSuffix = ".undo";
constexpr std::string_view kPreviousSuffix = ".undo.prev";
// Longest name or path a record may hold; anything longer is damage.
constexpr std::size_t kMaxField = 1 << 16;

using Fd = platform::UniqueFd;
using platform::WriteAll;

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd pw;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

// Makes `path` and the folders above it (mode 0700 for the ones it makes).
int MakeFolders(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (const int error = MakeFolders(path.substr(0, slash)); error != 0)
            return error;
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// The folder's absolute path as the record keys it: "/" for the root.
std::string RecordKey(const platform::Directory& dir) {
    std::string path = dir.AbsolutePath();
    if (!path.empty())
        return path;
    struct stat root, self;
    if (stat("/", &root) == 0 && fstat(dir.fd(), &self) == 0 && root.st_dev == self.st_dev &&
        root.st_ino == self.st_ino)
        return "/";
    return std::string();
}

bool SameFolder(const platform::Directory& dir, const std::string& path) {
    struct stat a, b;
    return fstat(dir.fd(), &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

void AppendNumber(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// "<length> <bytes>": a field that may hold any byte, newlines included.
void AppendField(std::string& out, std::string_view bytes) {
    AppendNumber(out, static_cast<std::int64_t>(bytes.size()));
    out.push_back(' ');
    out.append(bytes);
}

std::string IntentLine(std::string_view from, std::string_view to) {
    std::string line;
    line.reserve(from.size() + to.size() + 16);
    line.append("m ");
    AppendField(line, from);
    line.push_back(' ');
    AppendField(line, to);
    line.push_back('\n');
    return line;
}

std::string ResultLine(int error) {
    std::string line = "= ";
    AppendNumber(line, error);
    line.push_back('\n');
    return line;
}

std::string HeaderLines(std::string_view folder, std::int64_t time) {
    std::string header(kMagic);
    header.append("folder ");
    AppendField(header, folder);
    header.append("\ntime ");
    AppendNumber(header, time);
    header.push_back('\n');
    return header;
}

// Reads a record's text field by field; any damage ends the reading.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool AtEnd() const { return pos_ >= bytes_.size() || bytes_[pos_] == '\0'; }
    bool Literal(std::string_view text) {
        if (bytes_.substr(pos_, text.size()) != text)
            return false;
        pos_ += text.size();
        return true;
    }
    bool Number(std::int64_t& value) {
        const char* first = bytes_.data() + pos_;
        const char* last = bytes_.data() + bytes_.size();
        if (first == last || !((*first >= '0' && *first <= '9') || *first == '-'))
            return false;
        const auto [ptr, ec] = std::from_chars(first, last, value);
        if (ec != std::errc())
            return false;
        pos_ += static_cast<std::size_t>(ptr - first);
        return true;
    }
    // "<length> <bytes>"; the bytes never hold a NUL (a record cut short by
    // a crash reads as NULs where it was not yet written).
    bool Field(std::string& out) {
        std::int64_t length = 0;
        if (!Number(length) || length < 0 || static_cast<std::size_t>(length) > kMaxField ||
            !Literal(" "))
            return false;
        const std::size_t n = static_cast<std::size_t>(length);
        if (bytes_.size() - pos_ < n)
            return false;
        const std::string_view field = bytes_.substr(pos_, n);
        if (field.find('\0') != std::string_view::npos)
            return false;
        out.assign(field);
        pos_ += n;
        return true;
    }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

int ReadWholeFile(const std::string& path, std::string& out) {
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    out.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Replaces the record at `path` (our own file) by `bytes` in one step: a
// reader sees the old record or the new one, never half of either.
int ReplaceRecordFile(const std::string& path, std::string_view bytes) {
    std::string temp = path + ".XXXXXX";
    Fd fd(mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    int error = WriteAll(fd.get(), bytes);
    if (error == 0 && fsync(fd.get()) != 0)
        error = errno;
    if (const int closeError = fd.Close(); error == 0)
        error = closeError;
    if (error == 0 && rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        unlink(temp.c_str());
    return error;
}

int RemoveIfThere(const std::string& path) {
    return unlink(path.c_str()) != 0 && errno != ENOENT ? errno : 0;
}

}  // namespace

std::string UndoStateFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        return std::string(state) + "/korimba";
    const std::string home = HomeFolder();
    return home.empty() ? home : home + "/.local/state/korimba";
}

std::string RunRecordPath(const std::string& stateFolder, std::string_view absolutePath) {
    // FNV-1a, 64 bits: names the file; the path inside it decides.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : absolutePath) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return stateFolder + "/" + hex + std::string(kRecordSuffix);
}

std::string FormatRunRecord(const RunRecord& record) {
    std::string out = HeaderLines(record.folder, record.time);
    for (const RecordedMove& move : record.moves) {
        out.append(IntentLine(move.from, move.to));
        if (move.result)
            out.append(ResultLine(*move.result));
    }
    return out;
}

std::optional<RunRecord> ParseRunRecord(std::string_view bytes) {
    Reader in(bytes);
    RunRecord record;
    if (!in.Literal(kMagic) || !in.Literal("folder ") || !in.Field(record.folder) ||
        !in.Literal("\ntime ") || !in.Number(record.time) || !in.Literal("\n"))
        return std::nullopt;
    while (!in.AtEnd()) {
        if (in.Literal("m ")) {
            RecordedMove move;
            if (!in.Field(move.from) || !in.Literal(" ") || !in.Field(move.to) || !in.Literal("\n"))
                break;
            record.moves.push_back(std::move(move));
        } else if (in.Literal("= ")) {
            std::int64_t error = 0;
            if (record.moves.empty() || record.moves.back().result || !in.Number(error) ||
                error < 0 || error > 4095 || !in.Literal("\n"))
                break;
            record.moves.back().result = static_cast<int>(error);
        } else {
            break;
        }
    }
    return record;
}

// The record file being written. Lines go into a shared mapping of the file:
// once copied there they belong to the kernel's page cache, so they outlive
// the process however it ends, and no system call is spent per move. Space is
// reserved ahead (posix_fallocate), so a full disk shows as an error here and
// never as a fault on a page of the mapping.
class RunRecorder::Journal {
  public:
    // Makes a new file from `pattern` (ending in XXXXXX, replaced by the
    // name chosen).
    static std::unique_ptr<Journal> Create(std::string& pattern, int& error) {
        Fd fd(mkostemp(pattern.data(), O_CLOEXEC));
        if (fd.get() < 0) {
            error = errno;
            return nullptr;
        }
        return std::make_unique<Journal>(std::move(fd));
    }
    explicit Journal(Fd fd) : fd_(std::move(fd)) {}
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    ~Journal() { Close(); }

    int Append(std::string_view bytes) {
        if (used_ + bytes.size() > capacity_) {
            if (const int error = Grow(used_ + bytes.size()); error != 0)
                return error;
        }
        std::copy(bytes.begin(), bytes.end(), map_ + used_);
        used_ += bytes.size();
        return 0;
    }

    // Unmaps and cuts the file to what was written. Returns 0 or an errno.
    int Close() {
        if (fd_.get() < 0)
            return 0;
        int error = 0;
        if (map_ != nullptr) {
            munmap(map_, capacity_);
            map_ = nullptr;
        }
        if (ftruncate(fd_.get(), static_cast<off_t>(used_)) != 0)
            error = errno;
        if (const int closeError = fd_.Close(); error == 0)
            error = closeError;
        return error;
    }

  private:
    int Grow(std::size_t needed) {
        std::size_t capacity = std::max<std::size_t>(capacity_, 1 << 16);
        while (capacity < needed)
            capacity *= 2;
        if (const int error = posix_fallocate(fd_.get(), 0, static_cast<off_t>(capacity));
            error != 0)
            return error;
        void* map = map_ == nullptr
                        ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), 0)
                        : mremap(map_, capacity_, capacity, MREMAP_MAYMOVE);
        if (map == MAP_FAILED)
            return errno;
        map_ = static_cast<char*>(map);
        capacity_ = capacity;
        return 0;
    }

    Fd fd_;
    char* map_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

RunRecorder::RunRecorder(const platform::Directory& folder, MoveObserver* next,
                         std::string stateFolder)
    : folder_(folder), next_(next), stateFolder_(std::move(stateFolder)) {}

RunRecorder::~RunRecorder() {
    Finish();
}

bool RunRecorder::Start() {
    const std::string key = RecordKey(folder_);
    if (key.empty()) {
        error_ = ENOENT;
        return false;
    }
    if (stateFolder_.empty()) {
        error_ = ENOENT;  // no home folder to keep records in
        return false;
    }
    if (SameFolder(folder_, stateFolder_)) {
        error_ = EBUSY;  // the record would be one of the files being renamed
        return false;
    }
    if (const int error = MakeFolders(stateFolder_); error != 0) {
        error_ = error;
        return false;
    }
    const std::string path = RunRecordPath(stateFolder_, key);
    std::string temp = path + ".XXXXXX";
    int error = 0;
    std::unique_ptr<Journal> journal = Journal::Create(temp, error);
    if (!journal) {
        error_ = error;
        return false;
    }
    error = journal->Append(HeaderLines(key, static_cast<std::int64_t>(std::time(nullptr))));
    // The record is complete up to here before it takes its place; the
    // folder's previous record waits aside until this run has moved a file.
    const std::string previous =
        path.substr(0, path.size() - kRecordSuffix.size()) + std::string(kPreviousSuffix);
    if (error == 0) {
        if (rename(path.c_str(), previous.c_str()) == 0)
            keptPrevious_ = true;
        else if (errno != ENOENT)
            error = errno;
    }
    if (error == 0 && rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
        if (keptPrevious_)
            rename(previous.c_str(), path.c_str());
        keptPrevious_ = false;
    }
    if (error != 0) {
        journal.reset();
        unlink(temp.c_str());
        error_ = error;
        return false;
    }
    path_ = path;
    journal_ = std::move(journal);
    return true;
}

void RunRecorder::BeforeMove(const std::string& from, const std::string& to) {
    if (!started_) {
        started_ = true;
        Start();
    }
    if (journal_) {
        if (const int error = journal_->Append(IntentLine(from, to)); error != 0) {
            // The moves so far stay recorded; the rest of the run goes on
            // without a record.
            error_ = error;
            journal_->Close();
            journal_.reset();
        }
    }
    if (next_)
        next_->BeforeMove(from, to);
}

void RunRecorder::AfterMove(const std::string& from, const std::string& to, int error) {
    if (error == 0)
        anyMoved_ = true;
    if (journal_) {
        if (const int writeError = journal_->Append(ResultLine(error)); writeError != 0) {
            error_ = writeError;
            journal_->Close();
            journal_.reset();
        }
    }
    if (next_)
        next_->AfterMove(from, to, error);
}

int RunRecorder::Finish() {
    if (finished_)
        return anyMoved_ ? error_ : 0;
    finished_ = true;
    if (journal_) {
        if (const int error = journal_->Close(); error != 0 && error_ == 0)
            error_ = error;
        journal_.reset();
    }
    if (!path_.empty()) {
        const std::string previous =
            path_.substr(0, path_.size() - kRecordSuffix.size()) + std::string(kPreviousSuffix);
        if (!anyMoved_) {
            // Nothing to undo in this run: the last run that moved files
            // stays the one that undo reverses.
            if (keptPrevious_)
                rename(previous.c_str(), path_.c_str());
            else
                unlink(path_.c_str());
        } else if (keptPrevious_) {
            unlink(previous.c_str());
        }
    }
    // A run that moved nothing needs no record, so it lacks nothing.
    return anyMoved_ ? error_ : 0;
}

std::size_t UndoOutcome::Count(UndoAction action) const {
    return static_cast<std::size_t>(std::count_if(
        steps.begin(), steps.end(), [action](const UndoStep& s) { return s.action == action; }));
}

std::vector<UndoStep> WalkUndo(FolderView& view, const RunRecord& record, RunControl* control,
                               std::size_t* unreached) {
    std::vector<UndoStep> steps;
    if (unreached)
        *unreached = 0;
    const std::size_t total = record.moves.size();
    for (auto it = record.moves.rbegin(); it != record.moves.rend(); ++it) {
        const RecordedMove& move = *it;
        if (control) {
            const std::size_t done = static_cast<std::size_t>(it - record.moves.rbegin());
            if (control->StopRequested()) {
                if (unreached)
                    *unreached = total - done;
                break;
            }
            control->Report(done, total, move.to);
        }
        bool unconfirmed = false;
        if (!move.result) {
            // The run ended between this move and its result: the folder
            // tells whether it happened.
            if (view.KindOf(move.from) != EntryKind::Missing ||
                view.KindOf(move.to) != EntryKind::File)
                continue;
            unconfirmed = true;
        } else if (*move.result != 0) {
            continue;  // the run never moved this one
        }
        UndoStep step{move.to, move.from, UndoAction::MoveBack, 0, unconfirmed};
        switch (view.KindOf(move.to)) {
            case EntryKind::Missing:
                if (view.KindOf(move.from) == EntryKind::File) {
                    step.action = UndoAction::AlreadyBack;
                } else {
                    step.action = UndoAction::Gone;
                    step.error = ENOENT;
                }
                break;
            case EntryKind::Directory:
                step.action = UndoAction::Gone;
                step.error = EISDIR;
                break;
            case EntryKind::File:
                if (const int error = view.Move(move.to, move.from); error != 0) {
                    step.action = UndoAction::Fail;
                    step.error = error;
                }
                break;
        }
        steps.push_back(std::move(step));
    }
    if (control && (unreached == nullptr || *unreached == 0))
        control->Report(total, total, {});
    return steps;
}

UndoOutcome UndoLastRun(const std::string& folder, bool execute, const std::string& stateFolder,
                        RunControl* control) {
    UndoOutcome outcome;
    int error = 0;
    const platform::Directory dir = platform::Directory::Open(folder, error);
    if (!dir.isOpen()) {
        outcome.ending = UndoEnding::FolderNotEntered;
        outcome.error = error;
        return outcome;
    }
    outcome.folderPath = dir.AbsolutePath();
    const std::string key = RecordKey(dir);
    if (key.empty() || stateFolder.empty())
        return outcome;  // nothing can have been recorded for it
    const std::string path = RunRecordPath(stateFolder, key);

    std::string bytes;
    if (error = ReadWholeFile(path, bytes); error != 0) {
        if (error != ENOENT) {
            outcome.ending = UndoEnding::RecordUnreadable;
            outcome.error = error;
        }
        return outcome;
    }
    std::optional<RunRecord> record = ParseRunRecord(bytes);
    if (!record) {
        outcome.ending = UndoEnding::RecordUnreadable;
        outcome.error = EBADMSG;
        return outcome;
    }
    if (record->folder != key)
        return outcome;  // another folder's record under the same hash
    outcome.runTime = record->time;

    std::size_t unreached = 0;
    if (!execute) {
        SimulatedFolderView view = SimulatedFolderView::Snapshot(dir);
        outcome.steps = WalkUndo(view, *record, control, &unreached);
    } else {
        RealFolderView view(dir);  // no recorder: an undo is not itself undone
        outcome.steps = WalkUndo(view, *record, control, &unreached);

        // Keep what could not be moved back, so that undo can try it again,
        // and what a stop left unreached, as the run recorded it.
        RunRecord rest{record->folder, record->time, {}};
        rest.moves.assign(record->moves.begin(),
                          record->moves.begin() + static_cast<std::ptrdiff_t>(unreached));
        for (auto it = outcome.steps.rbegin(); it != outcome.steps.rend(); ++it) {
            if (it->action == UndoAction::Fail)
                rest.moves.push_back({it->oldName, it->name, 0});
        }
        const std::string previous =
            path.substr(0, path.size() - kRecordSuffix.size()) + std::string(kPreviousSuffix);
        if (rest.moves.empty()) {
            outcome.recordError = RemoveIfThere(path);
            if (const int e = RemoveIfThere(previous); outcome.recordError == 0)
                outcome.recordError = e;
        } else {
            outcome.recordError = ReplaceRecordFile(path, FormatRunRecord(rest));
        }
    }
    if (unreached > 0)
        outcome.ending = UndoEnding::Cancelled;
    else
        outcome.ending = outcome.steps.empty() ? UndoEnding::NothingToUndo : UndoEnding::Done;
    return outcome;
}

UndoOutcome PlanUndo(const std::string& folder, const std::string& stateFolder) {
    return UndoLastRun(folder, false, stateFolder);
}

bool HasUndoRecord(const std::string& folder, const std::string& stateFolder) {
    int error = 0;
    const platform::Directory dir = platform::Directory::Open(folder, error);
    if (!dir.isOpen() || stateFolder.empty())
        return false;
    const std::string key = RecordKey(dir);
    if (key.empty())
        return false;
    struct stat st;
    return stat(RunRecordPath(stateFolder, key).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace korimba
