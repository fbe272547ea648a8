#include "core/undo/run_journal.h"

#include <cerrno>
#include <ctime>

#include "platform/directory.h"
#include "platform/file_system.h"

namespace korimba {

RunJournal::RunJournal(const platform::Directory& folder, MoveObserver* next,
                       std::string stateFolder)
    : folder_(folder),
      next_(next),
      history_(stateFolder, folder.AbsolutePath()),
      stateFolder_(std::move(stateFolder)) {}

RunJournal::~RunJournal() {
    (void)Close();
}

platform::Result<void> RunJournal::Open(std::size_t reserve) {
    opened_ = true;
    const platform::Result<RecordedFolder> folder = RecordedFolderOf(folder_);
    const RecordedFolder recorded = folder ? *folder : RecordedFolder{};
    platform::Result<void> made = folder ? platform::Result<void>() : folder.error();
    if (made && stateFolder_.empty())
        made = platform::Error(ENOENT, "mkdir");  // no home folder to keep records in
    if (made && (folder_.IsAt(stateFolder_) || folder_.IsAt(history_.path())))
        made = platform::Error(EBUSY, "open");  // the record would be one of the files renamed
    if (made) {
        platform::Result<FolderHistory::NewRecordFile> record = history_.NewRecord();
        if (record) {
            file_ = std::move(record->file);
            recordPath_ = std::move(record->path);
        } else {
            made = record.error();
        }
    }
    if (made) {
        const std::string header = RecordHeader(recorded, std::time(nullptr));
        made = file_.Reserve(header.size() + reserve + EndLineRoom());
        if (made)
            made = Append(header);
    }
    if (!made) {
        // Nothing of this run is kept; the earlier records stay as they were.
        // An empty record left behind (the unlink failed) hides nothing: undo
        // passes over records without moves.
        file_ = platform::MappedFile();
        if (!recordPath_.empty())
            (void)platform::RemoveFile(recordPath_);
        recordPath_.clear();
        error_ = made.error();
    }
    inodesStable_ = recorded.inodesStable;
    BeforeRun(platform::ErrnoOf(made));
    return made;
}

void RunJournal::BeforeRun(int unrecorded) {
    if (next_)
        next_->BeforeRun(unrecorded);
}

platform::Result<void> RunJournal::Append(std::string_view bytes) {
    if (!file_.mapped())
        return error_ ? *error_ : platform::Error(EBADF, "write");
    return file_.Append(bytes);
}

void RunJournal::Fail(const platform::Error& error) {
    // The moves so far stay recorded, and the end line will say how many
    // the run made; the rest of the run goes on unrecorded.
    if (!error_)
        error_ = error;
}

void RunJournal::BeforeMove(const std::string& from, const std::string& to,
                            const KnownFile* listed) {
    if (!opened_)
        (void)Open(MoveRoom(from.size(), to.size()));
    moveLineLength_ = 0;
    if (file_.mapped() && !error_) {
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
        AppendMoveLine(line_, from, to, file, kRecordVersion, group_);
        if (const platform::Result<void> written = Append(line_); !written)
            Fail(written.error());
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
        if (const platform::Result<void> written = Append(line_); !written)
            Fail(written.error());
        moveLineLength_ = 0;
    }
    if (next_)
        next_->AfterMove(from, to, error);
}

platform::Result<void> RunJournal::Closed() const {
    if (made_ > 0 && error_)
        return *error_;
    return {};
}

platform::Result<void> RunJournal::Close(const std::optional<RunTally>& tally) {
    if (closed_ || !file_.mapped()) {
        closed_ = true;
        return Closed();
    }
    closed_ = true;
    if (made_ == 0) {
        // Nothing to undo in this run: it leaves no record, and the last
        // run that moved files stays the one that undo reverses.
        file_ = platform::MappedFile();
        // Left behind, an empty record hides nothing (see Open).
        (void)platform::RemoveFile(recordPath_);
        recordPath_.clear();
        return {};
    }
    // One sync, when the run ends: the record's bytes and length reach the
    // disk together (its name was made before the first move).
    platform::Result<void> finished = Append(EndLine(made_, kRecordVersion, tally));
    if (finished)
        finished = file_.Finish();
    file_ = platform::MappedFile();
    history_.Prune(std::time(nullptr));
    if (!finished)
        Fail(finished.error());
    return Closed();
}

}  // namespace korimba
