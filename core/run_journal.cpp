#include "core/run_journal.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/directory.h"
#include "platform/fault_hook.h"

namespace korimba {
RunJournal::RunJournal(const platform::Directory& folder, MoveObserver* next,
                       std::string stateFolder)
    : folder_(folder),
      next_(next),
      history_(stateFolder, folder.AbsolutePath()),
      stateFolder_(std::move(stateFolder)) {}

RunJournal::~RunJournal() {
    Close();
}

int RunJournal::Open(std::size_t reserve) {
    opened_ = true;
    const platform::Result<RecordedFolder> folder = RecordedFolderOf(folder_);
    const RecordedFolder recorded = folder ? *folder : RecordedFolder{};
    int error = platform::ErrnoOf(folder);
    if (error == 0 && stateFolder_.empty())
        error = ENOENT;  // no home folder to keep records in
    if (error == 0 && (folder_.IsAt(stateFolder_) || folder_.IsAt(history_.path())))
        error = EBUSY;  // the record would be one of the files being renamed
    platform::UniqueFd fd;
    if (error == 0) {
        platform::Result<FolderHistory::NewRecordFile> record = history_.NewRecord();
        error = platform::ErrnoOf(record);
        if (record) {
            fd = std::move(record->fd);
            recordPath_ = std::move(record->path);
        }
    }
    const std::string header = error == 0 ? RecordHeader(recorded, std::time(nullptr)) : "";
    const std::size_t capacity = header.size() + reserve + EndLine(~0ull).size();
    if (error == 0)
        error = posix_fallocate(fd.get(), 0, static_cast<off_t>(capacity));
    if (error == 0) {
        void* map = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
        if (map == MAP_FAILED) {
            error = errno;
        } else {
            map_ = static_cast<char*>(map);
            capacity_ = capacity;
            fd_ = std::move(fd);
        }
    }
    if (error == 0)
        error = Append(header);
    if (error != 0) {
        // Nothing of this run is kept; the earlier records stay as they were.
        // An empty record left behind (the unlink failed) hides nothing: undo
        // passes over records without moves.
        if (map_ != nullptr)
            munmap(map_, capacity_);
        map_ = nullptr;
        fd_.Reset();
        fd.Reset();
        if (!recordPath_.empty())
            (void)unlink(recordPath_.c_str());
        recordPath_.clear();
        error_ = error;
    }
    inodesStable_ = recorded.inodesStable;
    BeforeRun(error);
    return error;
}

void RunJournal::BeforeRun(int unrecorded) {
    if (next_)
        next_->BeforeRun(unrecorded);
}

int RunJournal::Append(std::string_view bytes) {
    if (map_ == nullptr)
        return error_ != 0 ? error_ : EBADF;
    if (const int injected = platform::InjectedFault(platform::FaultPoint::RecordWrite))
        return injected;
    if (used_ + bytes.size() > capacity_) {
        // More than was set aside: the file grows first, so that a full disk
        // shows here as an error and never as a fault on a page of the map.
        std::size_t capacity = std::max<std::size_t>(capacity_ * 2, used_ + bytes.size());
        if (const int error = posix_fallocate(fd_.get(), 0, static_cast<off_t>(capacity));
            error != 0)
            return error;
        void* map = mremap(map_, capacity_, capacity, MREMAP_MAYMOVE);
        if (map == MAP_FAILED)
            return errno;
        map_ = static_cast<char*>(map);
        capacity_ = capacity;
    }
    std::copy(bytes.begin(), bytes.end(), map_ + used_);
    used_ += bytes.size();
    return 0;
}

void RunJournal::Fail(int error) {
    // The moves so far stay recorded, and the end line will say how many
    // the run made; the rest of the run goes on unrecorded.
    if (error_ == 0)
        error_ = error;
}

void RunJournal::BeforeMove(const std::string& from, const std::string& to,
                            const KnownFile* listed) {
    if (!opened_)
        Open(MoveRoom(from.size(), to.size()));
    moveLineLength_ = 0;
    if (map_ != nullptr && error_ == 0) {
        FileIdentity file;
        if (listed) {
            file = IdentityAsListed(*listed, inodesStable_);
        } else if (const platform::Result<FileIdentity> found =
                       IdentityOfName(folder_, from, inodesStable_)) {
            file = *found;
        }
        // A file that cannot be looked at is recorded with an identity of
        // zeros: its move fails too, or undo takes it for another file and
        // leaves it where it is; it never moves a file the run did not.
        line_.clear();
        AppendMoveLine(line_, from, to, file);
        if (const int error = Append(line_); error != 0)
            Fail(error);
        else
            moveLineLength_ = line_.size();
    }
    if (next_)
        next_->BeforeMove(from, to, listed);
}

void RunJournal::AfterMove(const std::string& from, const std::string& to, int error) {
    if (error == 0)
        ++made_;
    if (moveLineLength_ != 0) {
        line_.clear();
        AppendResultLine(line_, error, moveLineLength_);
        if (const int writeError = Append(line_); writeError != 0)
            Fail(writeError);
        moveLineLength_ = 0;
    }
    if (next_)
        next_->AfterMove(from, to, error);
}

int RunJournal::Close() {
    if (closed_)
        return made_ > 0 ? error_ : 0;
    closed_ = true;
    if (map_ == nullptr)
        return made_ > 0 ? error_ : 0;
    int error = made_ > 0 ? Append(EndLine(made_)) : 0;
    // munmap only fails for a range that is not mapped; what was written to
    // the map reaches the file with the fdatasync below.
    munmap(map_, capacity_);
    map_ = nullptr;
    if (made_ == 0) {
        // Nothing to undo in this run: it leaves no record, and the last
        // run that moved files stays the one that undo reverses.
        fd_.Reset();
        // Left behind, an empty record hides nothing (see Open).
        (void)unlink(recordPath_.c_str());
        recordPath_.clear();
        return 0;
    }
    if (error == 0 && ftruncate(fd_.get(), static_cast<off_t>(used_)) != 0)
        error = errno;
    // One sync, when the run ends: the record's bytes and length reach the
    // disk together (its name was made before the first move).
    if (error == 0 && fdatasync(fd_.get()) != 0)
        error = errno;
    if (const platform::Result<void> closed = fd_.Close(); error == 0)
        error = platform::ErrnoOf(closed);
    history_.Prune(std::time(nullptr));
    if (error_ == 0)
        error_ = error;
    return error_;
}

}  // namespace korimba
