// The run as the window makes it, for the tests of the core: the folder
// opened, the selected rows walked against it as it is now and recorded for
// undo, and the list rebuilt where the run completed or was stopped on
// request (a stop at a name that would not change keeps the rows and their
// selection).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/listing.h"
#include "core/run.h"
#include "core/run_journal.h"
#include "core/undo_history.h"
#include "platform/directory.h"

namespace korimba::testing {

// Opens `folder` and hands it to `walk`; a folder that cannot be opened ends
// the run before anything happens.
template <typename Walk>
RunOutcome InFolder(const std::string& folder, Walk&& walk) {
    const platform::Result<platform::Directory> dir = platform::Directory::Open(folder);
    if (!dir) {
        RunOutcome outcome;
        outcome.ending = RunEnding::FolderNotEntered;
        outcome.folderError = dir.error().code();
        return outcome;
    }
    return walk(*dir);
}

inline RunOutcome RunInFolder(FileList& list, const std::string& folder, std::string_view addedName,
                              int digits, MoveObserver* observer = nullptr,
                              RunControl* control = nullptr,
                              const std::string& stateFolder = UndoStateFolder()) {
    return InFolder(folder, [&](const platform::Directory& dir) {
        const RowSelection rows = SelectedRows(list);
        RunJournal journal(dir, observer, stateFolder);
        RunOutcome outcome = ExecuteRun(rows, dir, FolderSnapshot::Take(dir),
                                        Naming{std::string(addedName), digits}, journal, control);
        // The outcome tells of the moves; a rebuild cut short by a read error
        // still shows every file it read, as a listing does.
        if (outcome.ending == RunEnding::Completed || outcome.ending == RunEnding::Cancelled)
            (void)RefreshFileList(list, dir, SortDirection::Ascending);
        return outcome;
    });
}

// The same run walked against a simulated copy of the folder.
inline RunOutcome PreviewInFolder(const FileList& list, const std::string& folder,
                                  std::string_view addedName, int digits) {
    return InFolder(folder, [&](const platform::Directory& dir) {
        return PreviewRun(SelectedRows(list), dir, FolderSnapshot::Take(dir),
                          Naming{std::string(addedName), digits});
    });
}

}  // namespace korimba::testing
