/*
 * Joins what a run's record says with what the progress of its undo says, so that the walk in
 * ForEachRecord can hand its visitor one description per run and pass over records that hold
 * nothing to undo.
 */
#include "core/undo/undo_runs.h"

#include <algorithm>

#include "core/undo/undo_progress.h"

namespace korimba {

std::string FolderKey(const platform::Directory& dir) {
    return dir.AbsolutePath();
}

RecordedRun DescribeRun(const std::string& recordPath, const RecordView& view) {
    RecordedRun run;
    run.recordPath = recordPath;
    run.summary = view.summary();
    if (run.summary.state == RecordState::Damaged)
        return run;
    const Progress progress = ProgressOf(recordPath, run.summary);
    if (!progress.problem.empty()) {
        // Undo cannot know which moves are back: it moves nothing.
        run.summary.state = RecordState::Damaged;
        run.summary.problem = "the progress of its undo (" +
                              FolderHistory::ProgressPath(recordPath) +
                              ") is damaged: " + progress.problem;
        return run;
    }
    run.undoStarted = progress.started;
    // An open pass or a single failed move keeps the run on offer to UndoLastRun.
    run.undone = progress.started && !progress.passOpen && progress.lastFailed == 0;
    run.undoFailed = progress.lastFailed;
    // Without a stored count, 10 covered moves with 3 failed give 7 back; the min stops the result
    // at 0.
    run.undoBack = progress.lastBack.value_or(run.summary.covered -
                                              std::min(run.summary.covered, progress.lastFailed));
    return run;
}

// Failed moves do not add to covered, but one move without a result does.
bool IsEmpty(const RecordSummary& summary) {
    return summary.state == RecordState::Cut && summary.covered == 0;
}

}  // namespace korimba
