// The judgement of one undo step: what a recorded move's names hold now,
// and whether the file goes back.
#pragma once

#include <optional>

#include "core/undo/undo.h"
#include "core/undo/undo_folder.h"
#include "core/undo/undo_record.h"

namespace korimba {

// Judges and, through `folder`, makes the undo step of one recorded move.
// `begun`: an earlier undo began moving this one back and did not confirm it.
std::optional<UndoStep> StepFor(UndoFolder& folder, const IdentityRule& rule,
                                const RecordedMove& move, bool begun);

}  // namespace korimba
