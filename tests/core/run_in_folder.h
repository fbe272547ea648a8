// The run as the window makes it, for the tests of the core: a FolderJob of
// the selected rows of a list of `folder`, recorded for undo, and the list
// rebuilt where the run completed or was stopped on request (a stop at a
// name that would not change keeps the rows and their selection).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/folder/listing.h"
#include "core/job.h"
#include "core/rename/run.h"
#include "core/undo/undo_history.h"
#include "platform/directory.h"
#include "platform/folder_identity.h"

namespace korimba::testing {

// A test's side of a job: each move passed on to `moves`, the run reporting
// to and stopped by `control`.
class TestJobObserver final : public JobObserver {
  public:
    TestJobObserver(MoveObserver* moves, RunControl* control) : moves_(moves), control_(control) {}
    RunControl* Begin(JobStep step) override {
        return step == JobStep::Waiting || step == JobStep::Listing ? nullptr : control_;
    }
    void BeforeRun(int unrecorded) override {
        if (moves_)
            moves_->BeforeRun(unrecorded);
    }
    void BeforeMove(const std::string& from, const std::string& to,
                    const KnownFile* listed) override {
        if (moves_)
            moves_->BeforeMove(from, to, listed);
    }
    void AfterMove(const std::string& from, const std::string& to, int error) override {
        if (moves_)
            moves_->AfterMove(from, to, error);
    }

  private:
    MoveObserver* moves_;
    RunControl* control_;
};

// The folder the test listed its rows from: the one `folder` leads to now.
inline std::optional<platform::FolderIdentity> ListedFrom(const std::string& folder) {
    const platform::Result<platform::Directory> dir = platform::Directory::Open(folder);
    if (!dir)
        return std::nullopt;
    const platform::Result<platform::FolderIdentity> identity = platform::IdentityOf(*dir);
    return identity ? std::optional(*identity) : std::nullopt;
}

// The job of the selected rows of `list` in `folder`: executed (and `list`
// replaced by the rebuilt one) or previewed.
inline JobOutcome RunJobInFolder(FileList& list, const std::string& folder,
                                 std::string_view addedName, int digits, bool execute,
                                 MoveObserver* observer = nullptr, RunControl* control = nullptr,
                                 const std::string& stateFolder = UndoStateFolder(),
                                 JobMode mode = JobMode::Run) {
    TestJobObserver hooks(observer, control);
    JobRequest request;
    request.mode = mode;
    request.folder = folder;
    request.execute = execute;
    request.naming = Naming{std::string(addedName), digits};
    request.handed = &list;
    request.listedFrom = ListedFrom(folder);
    request.rebuild = execute;
    request.stateFolder = stateFolder;
    FolderJob job(std::move(request), hooks);
    JobOutcome outcome = std::move(job.Run());
    // The outcome tells of the moves; a rebuild cut short by a read error
    // still shows every file it read, as a listing does.
    if (outcome.rebuilt)
        list = std::move(*outcome.rebuilt);
    return outcome;
}

inline RunOutcome RunInFolder(FileList& list, const std::string& folder, std::string_view addedName,
                              int digits, MoveObserver* observer = nullptr,
                              RunControl* control = nullptr,
                              const std::string& stateFolder = UndoStateFolder()) {
    return RunJobInFolder(list, folder, addedName, digits, true, observer, control, stateFolder)
        .run;
}

// The same run walked against a simulated copy of the folder.
inline RunOutcome PreviewInFolder(FileList& list, const std::string& folder,
                                  std::string_view addedName, int digits) {
    return RunJobInFolder(list, folder, addedName, digits, false).run;
}

// The undo of `folder`'s newest run not yet undone, as korimba-cli makes it
// (no list to rebuild); `mode` History or Forget for those jobs.
inline JobOutcome UndoJobInFolder(const std::string& folder, bool execute,
                                  RunControl* control = nullptr,
                                  const std::string& stateFolder = UndoStateFolder(),
                                  JobMode mode = JobMode::Undo) {
    TestJobObserver hooks(nullptr, control);
    JobRequest request;
    request.mode = mode;
    request.folder = folder;
    request.execute = execute;
    request.stateFolder = stateFolder;
    FolderJob job(std::move(request), hooks);
    return std::move(job.Run());
}

inline UndoOutcome UndoInFolder(const std::string& folder, bool execute,
                                RunControl* control = nullptr,
                                const std::string& stateFolder = UndoStateFolder()) {
    return UndoJobInFolder(folder, execute, control, stateFolder).undo;
}

inline std::vector<RecordedRun> HistoryIn(const std::string& folder,
                                          const std::string& stateFolder = UndoStateFolder()) {
    return UndoJobInFolder(folder, false, nullptr, stateFolder, JobMode::History).history;
}

inline ForgetOutcome ForgetIn(const std::string& folder,
                              const std::string& stateFolder = UndoStateFolder()) {
    return UndoJobInFolder(folder, true, nullptr, stateFolder, JobMode::Forget).forget;
}

}  // namespace korimba::testing
