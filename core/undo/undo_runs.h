// The runs in a folder's history as undo sees them: each record described
// with the progress of its undo, walked newest first.
#pragma once

#include <string>

#include "core/undo/undo.h"
#include "core/undo/undo_history.h"
#include "core/undo/undo_record.h"
#include "platform/directory.h"

namespace korimba {

// The key of a folder in the history: its absolute path.
std::string FolderKey(const platform::Directory& dir);

// The run recorded at `recordPath`, read through `view`, with what its
// undo's progress says.
RecordedRun DescribeRun(const std::string& recordPath, const RecordView& view);

// A record that holds no move its run made: a run killed before its first
// move. It hides nothing.
bool IsEmpty(const RecordSummary& summary);

// Walks the folder's records newest first, read one at a time, until
// `visit` returns false. Records of another folder (a hash shared by two
// paths) and empty ones are passed over.
template <typename Visit>
void ForEachRecord(const FolderHistory& history, const std::string& key, Visit&& visit) {
    for (const std::string& path : history.Records()) {
        platform::Result<RecordFile> file = RecordFile::Open(path);
        RecordedRun run;
        if (!file) {
            run.recordPath = path;
            run.summary.problem = "it cannot be read: " + file.error().Message();
            if (!visit(run, nullptr))
                return;
            continue;
        }
        const RecordView view(*file);
        if (IsEmpty(view.summary()))
            continue;
        if (view.summary().state != RecordState::Damaged && view.summary().folder.path != key)
            continue;
        run = DescribeRun(path, view);
        if (!visit(run, &view))
            return;
    }
}

}  // namespace korimba
