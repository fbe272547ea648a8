// The undo walk: the run to undo chosen, then its moves walked last first,
// each judged (undo_step.h) and made through the real or the simulated
// folder (undo_folder.h), its progress written as it goes (undo_progress.h).
#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "core/action_count.h"
#include "core/undo/undo.h"
#include "core/undo/undo_folder.h"
#include "core/undo/undo_progress.h"
#include "core/undo/undo_runs.h"
#include "core/undo/undo_step.h"
#include "platform/directory.h"

namespace korimba {

std::size_t UndoOutcome::Count(UndoAction action) const {
    return CountAction(steps, action);
}

RunTally UndoOutcome::Back() const {
    RunTally back;
    std::unordered_set<std::uint64_t> groups;
    for (const UndoStep& step : steps) {
        if (step.action != UndoAction::MoveBack && step.action != UndoAction::AlreadyBack)
            continue;
        ++back.files;
        if (step.group != 0)
            groups.insert(step.group);
    }
    back.groups = groups.size();
    return back;
}

UndoOutcome UndoLastRun(const platform::Directory& dir, bool execute, RunControl* control,
                        const std::string& stateFolder) {
    UndoOutcome outcome;
    const std::string key = FolderKey(dir);
    outcome.folderPath = key;
    const FolderHistory history(stateFolder, key);

    // The newest run not yet undone; a damaged record stops the search.
    std::optional<std::string> chosen;
    ForEachRecord(history, key, [&](const RecordedRun& run, const RecordView*) {
        if (run.summary.state == RecordState::Damaged) {
            outcome.ending = UndoEnding::RecordUnreadable;
            outcome.error = EBADMSG;
            outcome.run = run;
            return false;
        }
        if (run.undone)
            return true;
        chosen = run.recordPath;
        return false;
    });
    if (!chosen)
        return outcome;

    platform::Result<RecordFile> file = RecordFile::Open(*chosen);
    if (!file) {
        outcome.ending = UndoEnding::RecordUnreadable;
        outcome.error = file.error().code();
        outcome.run.recordPath = *chosen;
        outcome.run.summary.problem = "it cannot be read: " + file.error().Message();
        return outcome;
    }
    const RecordView view(*file);
    outcome.run = DescribeRun(*chosen, view);
    const RecordSummary& summary = view.summary();
    if (outcome.run.summary.state == RecordState::Damaged) {
        // Damaged since it was chosen, or its undo's progress is.
        outcome.ending = UndoEnding::RecordUnreadable;
        outcome.error = EBADMSG;
        return outcome;
    }

    const platform::Result<RecordedFolder> found = RecordedFolderOf(dir);
    if (!found) {
        outcome.ending = UndoEnding::FolderNotEntered;
        outcome.error = found.error().code();
        return outcome;
    }
    const RecordedFolder& now = *found;
    if (!IsSameFolder(summary.folder, now)) {
        outcome.ending = UndoEnding::NotTheFolder;
        return outcome;
    }

    const std::string progressPath = FolderHistory::ProgressPath(*chosen);
    const Progress progress = ProgressOf(*chosen, summary);
    // An undo cut short goes on where it was; a finished one that left some
    // moves behind is tried again from the last move.
    const std::optional<std::uint64_t> resumeAt =
        progress.passOpen ? progress.resumeAt : std::nullopt;
    const std::optional<std::uint64_t> begun = progress.passOpen ? progress.begun : std::nullopt;

    ProgressWriter writer(summary.version);
    if (execute) {
        platform::Result<void> opened = writer.Open(progressPath);
        if (opened && !progress.passOpen)
            opened = writer.Line("pass");
        if (!opened) {
            // Without a way to keep its progress an undo could not be exact
            // after a crash: it moves nothing.
            outcome.recordError = opened.error().code();
            outcome.ending = UndoEnding::Done;
            return outcome;
        }
    }
    RealUndoFolder real(dir, now.inodesStable);
    SimulatedUndoFolder simulated(dir, now.inodesStable);
    UndoFolder& target = execute ? static_cast<UndoFolder&>(real) : simulated;
    const IdentityRule rule = summary.rule();

    outcome.ending = UndoEnding::Done;
    std::uint64_t failed = progress.passOpen ? progress.openFailed : 0;
    std::uint64_t back = progress.passOpen ? progress.openBack : 0;
    const std::size_t total = static_cast<std::size_t>(summary.covered);
    std::size_t done = 0;
    const platform::Result<void> walked = view.ForEachLastFirst([&](const RecordedMove& move) {
        if (resumeAt && move.index >= *resumeAt)
            return true;  // done before the undo was cut short
        if (move.result && *move.result != 0)
            return true;  // the run never moved this one
        if (control) {
            // Between two moves: the one before has ended, the next has not
            // begun.
            if (control->StopRequested()) {
                outcome.ending = UndoEnding::Cancelled;
                return false;
            }
            control->Report(done++, total, move.to);
        }
        const std::string index = std::to_string(move.index);
        if (execute) {
            if (const platform::Result<void> written = writer.Line("b " + index); !written) {
                outcome.recordError = written.error().code();
                outcome.ending = UndoEnding::Cancelled;
                return false;
            }
        }
        std::optional<UndoStep> step = StepFor(target, rule, move, begun == move.index);
        const UndoAction action = step ? step->action : UndoAction::AlreadyBack;
        const int error = step ? step->error : 0;
        if (action == UndoAction::Fail)
            ++failed;
        if (action == UndoAction::MoveBack || action == UndoAction::AlreadyBack)
            ++back;
        if (step)
            outcome.steps.push_back(std::move(*step));
        if (execute) {
            const std::string line = "a " + index + " " + std::to_string(static_cast<int>(action)) +
                                     " " + std::to_string(error);
            if (const platform::Result<void> written = writer.Line(line); !written) {
                outcome.recordError = written.error().code();
                outcome.ending = UndoEnding::Cancelled;
                return false;
            }
        }
        if (action == UndoAction::Fail && platform::IsFolderLost(error)) {
            // Every further look would fail the same way and count files as
            // failed that are merely out of reach.
            outcome.ending = UndoEnding::FolderLost;
            return false;
        }
        return true;
    });
    if (!walked) {
        // The record changed under the undo or could no longer be read: the
        // steps so far stand, the rest waits for the next undo.
        outcome.ending = UndoEnding::RecordUnreadable;
        outcome.error = walked.error().code();
        outcome.run.summary.problem = "it cannot be read: " + walked.error().Message();
        ++failed;
    }
    const bool passEnds = outcome.ending == UndoEnding::Done ||
                          outcome.ending == UndoEnding::FolderLost ||
                          outcome.ending == UndoEnding::RecordUnreadable;
    if (execute && passEnds) {
        // A pass that could not finish ends all the same, counted as failed:
        // the next undo walks the run again from its last move, and finds
        // the files that are back already as they are.
        const platform::Result<void> written = writer.Done(failed, back);
        if (!written) {
            outcome.recordError = written.error().code();
        } else {
            // Unsynced, the done line is lost only in a crash, and an undo
            // run again then finds every file back already.
            (void)writer.Sync();
        }
        outcome.run.undone = failed == 0 && outcome.recordError == 0;
        outcome.run.undoStarted = true;
        outcome.run.undoFailed = failed;
        outcome.run.undoBack = back;
    }
    return outcome;
}

UndoOutcome PlanUndo(const platform::Directory& dir, const std::string& stateFolder) {
    return UndoLastRun(dir, false, nullptr, stateFolder);
}

}  // namespace korimba
