// The job: one run, renumbering or undo in one folder, from the folder's path
// to its outcome, in the one order every front end follows:
//
//   open the folder -> take its turn (FolderLock) -> finish a move an earlier
//   run was cut off in -> the rows (handed in, or listed and chosen) -> plan
//   -> preview or execute (the record for undo opened and closed here) ->
//   the list rebuilt afresh.
//
// The window, korimba-cli, the tests and the benchmarks make a FolderJob and
// show its outcome; none of them opens, locks, lists for a run or records by
// itself. What a front end decides (wait for another run, go on unrecorded,
// carry out a plan, undo a run) it decides in a JobObserver hook; the long
// part of the job runs through JobObserver::Work, so the window runs it on a
// thread of its own while the hooks that ask the user stay on its thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/folder/capture_time.h"
#include "core/folder/file_list.h"
#include "core/folder/groups.h"
#include "core/folder/listing.h"
#include "core/folder/ordering.h"
#include "core/rename/resequence.h"
#include "core/rename/run.h"
#include "core/run_control.h"
#include "core/undo/run_journal.h"
#include "core/undo/undo.h"
#include "core/undo/undo_history.h"
#include "platform/directory.h"
#include "platform/folder_identity.h"
#include "platform/result.h"

namespace korimba {

enum class JobMode {
    Run,         // the plain run: numbered from the naming's start, top row first
    Resequence,  // --renumber: planned as a whole, then carried out
    Undo,        // the folder's newest run not yet undone, moved back
    History,     // the runs recorded for the folder, newest first
    Forget,      // the folder's newest record dropped (the way out of a damaged one)
};

// The pieces of a job a front end may show progress for.
enum class JobStep { Waiting, Listing, Renaming, Resequencing, Undoing };

// What a front end is told and asked while its job goes. Every hook has a
// default that goes on; korimba-cli and the tests keep most of them.
class JobObserver : public MoveObserver {
  public:
    // Runs `work`, a long part of the job (waiting, listing, moving, the
    // rebuild), and returns once it has ended; false where it could not run
    // (the job then ends as Declined). Inline by default.
    virtual bool Work(const std::function<void()>& work) {
        work();
        return true;
    }
    // A piece of the work begins: the control it reports its steps to and
    // looks at for a stop, or nullptr for none.
    virtual RunControl* Begin(JobStep /*step*/) { return nullptr; }

    // Another run or undo holds the folder's turn: wait for it (true), or
    // give up (the job ends as TurnNotTaken).
    virtual bool KeepWaiting() { return true; }
    // A move an earlier run was cut off in could not be finished: one file
    // may have both names.
    virtual void InterruptedMoveLeft(const InterruptedMove& /*move*/) {}
    // A file that a renumbering cut off left parked was brought to a free
    // name, or could not be (ParkedFile::placedAt empty).
    virtual void ParkedFileFound(const ParkedFile& /*file*/) {}
    // The folder listed for the job holds files under Korimba's temporary
    // name that no record places, left out of its rows (`names`).
    virtual void ParkedFilesListed(const std::vector<std::string>& /*names*/) {}
    // The folder listed for the job (rows not handed in): order it and
    // select the rows to walk, within Work. False ends the job
    // (RowsNotChosen).
    virtual bool ChooseRows(FileList& /*list*/, const platform::Directory& /*dir*/) { return true; }
    // The capture times the rows were ordered by, where they were (korimba-cli's
    // --sort taken): main files of one stem taken far apart are not grouped.
    virtual const CaptureTimes* CaptureTimesRead() const { return nullptr; }
    // The run cannot be recorded for undo (`error`, an errno): go on
    // unrecorded (true), or end the job before anything moves (Declined).
    virtual bool GoOnUnrecorded(int /*error*/) { return true; }
    // The resequencing's plan (--renumber, 番号を振り直す), before anything moves: carry it out
    // (true)?
    virtual bool ConfirmPlan(const ResequencePlan& /*plan*/) { return true; }
    // The run an executed undo is about to move back (or a damaged record
    // that stops it): undo it (true)?
    virtual bool ConfirmUndo(const RecordedRun& /*run*/) { return true; }

    // Every move of an executed run, through its record for undo (and,
    // as MoveObserver::BeforeRun, whether it is recorded).
    void BeforeMove(const std::string& /*from*/, const std::string& /*to*/,
                    const KnownFile* /*listed*/) override {}
    void AfterMove(const std::string& /*from*/, const std::string& /*to*/, int /*error*/) override {
    }
};

struct JobRequest {
    JobMode mode = JobMode::Run;
    std::string folder;    // as the user gave it
    bool execute = false;  // false: a preview, which changes nothing and takes no turn
                           // (Forget always takes it, History never)
    Naming naming;         // Run and Resequence
    // The order of a listing made for the job and of the list rebuilt after.
    SortDirection direction = SortDirection::Ascending;
    KeptRows kept = KeptRows::Whole;  // how a plain run keeps its rows
    // A run or renumbering walks the rows with their groups (a photo and its
    // companion files take one number, core/folder/groups.h); without, every
    // file takes a number of its own.
    bool companions = false;
    // The capture times the handed rows were ordered by, where they were.
    const CaptureTimes* taken = nullptr;
    // The rows the user selected in this list, walked as they are and never
    // listed again, listed from `listedFrom` (the window). nullptr: the job
    // lists the folder and JobObserver::ChooseRows selects (korimba-cli).
    const FileList* handed = nullptr;
    std::optional<platform::FolderIdentity> listedFrom;
    // Where the folder changed (an executed run, renumbering or undo), list
    // it afresh into JobOutcome::list.
    bool rebuild = false;
    std::string stateFolder = UndoStateFolder();
};

enum class JobEnding {
    Done,                 // the run, renumbering or undo went its way: see its outcome
    FolderNotOpened,      // `error`: nothing happened
    TurnNotTaken,         // the wait for another run or undo was given up or stopped:
                          // nothing happened
    ChangedWhileWaiting,  // rows were handed in, and another run or undo had the folder
                          // first: nothing moved
    FolderReplaced,       // rows were handed in, and the path now leads to another folder
                          // than the one they were listed from (or none was): nothing moved
    NotListed,            // `error`: the folder could not be read to its end: nothing moved
    RowsNotChosen,        // ChooseRows gave up: nothing moved
    Declined,             // a hook said no (to going on unrecorded, the plan, the undo):
                          // nothing moved
};

struct JobOutcome {
    JobEnding ending = JobEnding::Done;
    std::optional<platform::Error> error;  // FolderNotOpened, NotListed
    // The folder for a report: its resolved path, unless that no longer leads
    // to it (a file system unmounted lazily): then the path the user gave.
    std::string folderPath;
    RunOutcome run;                    // JobMode::Run
    ResequenceOutcome resequence;      // JobMode::Resequence
    UndoOutcome undo;                  // JobMode::Undo
    std::vector<RecordedRun> history;  // JobMode::History
    ForgetOutcome forget;              // JobMode::Forget
    // The folder as the job listed and ordered it, rows not handed in
    // (korimba-cli): the rows of `run` and `resequence` refer to it.
    FileList listed;
    // With `rebuild`, where the folder changed: the folder listed afresh by
    // date, no row selected; `rebuildError` says why it lacks rows (ECANCELED:
    // the listing was stopped, and holds none).
    std::optional<FileList> rebuilt;
    std::optional<platform::Error> rebuildError;
    // Which folder the rebuilt list came from (the window runs its next job
    // only there).
    std::optional<platform::FolderIdentity> identity;
};

// One job: made, run once, and kept while its outcome is shown (the rows of
// a korimba-cli run refer to its list).
class FolderJob {
  public:
    FolderJob(JobRequest request, JobObserver& observer)
        : request_(std::move(request)), observer_(observer) {}
    FolderJob(const FolderJob&) = delete;
    FolderJob& operator=(const FolderJob&) = delete;

    // Runs the job; the outcome is the front end's to show (and to take the
    // rebuilt list from).
    JobOutcome& Run();

  private:
    bool Open();
    bool TakeTurn();
    bool Rows();
    // The rows of `list` the job walks: the selected ones, with their groups
    // where the request asks for them.
    void SelectRows(const FileList& list, bool ignoresCase, const CaptureTimes* taken);
    void RunRows();
    void Resequence();
    void Undo();
    // Opens the record for undo with `room`; true where the run cannot be
    // recorded and the front end declined to go on without.
    bool DeclinedUnrecorded(std::size_t room);
    void Rebuild();

    JobRequest request_;
    JobObserver& observer_;
    JobOutcome outcome_;
    std::optional<platform::Directory> dir_;
    FolderLock lock_;
    bool waited_ = false;
    std::optional<FileGroups> groups_;  // before rows_, which refer to them
    RowSelection rows_;
    FolderSnapshot snapshot_;
    // A move an earlier run or undo was cut off in, as found before the rows.
    std::optional<InterruptedMove> interrupted_;
    std::optional<RunJournal> journal_;
};

// Lists the folder at `path` by date in `direction` into `list`, with the
// identity of the folder listed: the window's listing at start-up and after
// a change of folder.
struct FolderListed {
    platform::Result<void> listed;  // as ListFolder; a folder not opened lists no rows
    std::optional<platform::FolderIdentity> identity;
    std::vector<std::string> parked;  // files left out as parked (ListOptions::parked) that
                                      // no record places
};
FolderListed ListFolderAt(FileList& list, const std::string& path, SortDirection direction,
                          RunControl* control = nullptr);

}  // namespace korimba
