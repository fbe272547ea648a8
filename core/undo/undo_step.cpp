#include "core/undo/undo_step.h"

#include <cerrno>

namespace korimba {
namespace {

// True where a look that failed with `error` leaves open whether the file
// is there: only ENOENT says that no entry has the name, and EISDIR that a
// folder has it.
bool LookFailed(const platform::Result<FileIdentity>& look) {
    return !look.ok() && look.error().code() != ENOENT && look.error().code() != EISDIR;
}

}  // namespace

std::optional<UndoStep> StepFor(UndoFolder& folder, const IdentityRule& rule,
                                const RecordedMove& move, bool begun) {
    const platform::Result<FileIdentity> atNew = folder.Identity(move.to);
    UndoStep step{move.to, move.from, UndoAction::MoveBack, 0, !move.result || begun, move.group};
    if (LookFailed(atNew)) {
        // Not knowing is no answer: the move stays to be undone.
        step.action = UndoAction::Fail;
        step.error = atNew.error().code();
        return step;
    }
    const bool newIsTheFile = atNew.ok() && rule.IsSameFile(move.file, *atNew);
    if (!move.result && !newIsTheFile)
        return std::nullopt;  // the run ended before this move, which never happened
    if (newIsTheFile) {
        platform::Result<void> moved = folder.Move(move.to, move.from);
        if (!moved && moved.error().code() == EEXIST && step.unconfirmed) {
            // A move cut off between its link and its unlink left one file
            // under both names: the second name goes, and the file is back.
            const platform::Result<bool> removed = folder.RemoveSecondName(move.to, move.from);
            if (!removed.ok())
                moved = removed.error();
            else if (*removed)
                moved = platform::Result<void>();
        }
        if (!moved) {
            step.action = UndoAction::Fail;
            step.error = moved.error().code();
        }
        return step;
    }
    // Another file under the new name or none: the file may be back
    // already, as after an earlier undo of this run that another file's move
    // back has followed into that name.
    const platform::Result<FileIdentity> atOld = folder.Identity(move.from);
    if (atOld.ok() && rule.IsSameFile(move.file, *atOld)) {
        step.action = UndoAction::AlreadyBack;
        return step;
    }
    if (atNew.ok()) {
        step.action = UndoAction::NotTheFile;
        return step;
    }
    if (LookFailed(atOld)) {
        step.action = UndoAction::Fail;
        step.error = atOld.error().code();
        return step;
    }
    step.action = UndoAction::Gone;
    step.error = atNew.error().code();
    return step;
}

}  // namespace korimba
