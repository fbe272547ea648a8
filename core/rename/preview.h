// A preview of a run or a renumbering of the selected rows of a list, made
// from copies of all it needs (the list, the capture times it was ordered
// by, the folder's snapshot), so that it can be made on a thread of its own
// while the list it came from changes under it: the window's preview.
//
// It walks the very same steps as the run it foresees (PreviewRun's walker,
// the renumbering's planner), against a simulated copy of the folder.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/folder/capture_time.h"
#include "core/folder/file_list.h"
#include "core/folder/folder_snapshot.h"
#include "core/folder/groups.h"
#include "core/rename/resequence.h"
#include "core/rename/run.h"

namespace korimba {

enum class PreviewKind {
    Run,       // 実行: the run of the selected rows
    Renumber,  // 番号を振り直す: the renumbering's plan of them
};

struct PreviewRequest {
    // The list, its rows in its order and its selected flags set; shared
    // from one request to the next while it stays the same (a change of the
    // added name or the digits only), so that its groups are found once.
    std::shared_ptr<const FileList> list;
    Naming naming;
    PreviewKind kind = PreviewKind::Run;
    bool companions = true;                     // walked with their groups
    std::shared_ptr<const CaptureTimes> taken;  // what the list was ordered by, or none
};

// What a preview found. Made once, only read after: one may be shown on one
// thread while the next is made on another.
class Preview {
  public:
    // The preview of `request` against `folder` (copied: the simulated moves
    // change the copy), in a folder that `writable` tells whether the
    // process may change. Where `previous` was made from the same list the
    // same way, its groups and selected rows are taken over.
    static std::unique_ptr<const Preview> Make(PreviewRequest request, const FolderSnapshot& folder,
                                               bool writable, const Preview* previous = nullptr);

    PreviewKind kind() const { return kind_; }
    const FileList& list() const { return *list_; }
    // The run's rows (kind Run), kept compact: each made when asked for.
    const RunOutcome& run() const { return run_; }
    // The renumbering's rows (kind Renumber).
    const ResequenceOutcome& renumbering() const { return renumbering_; }
    // How many lines the preview has: one a selected row (and a further
    // member of a group walked with it). A run's lines past its RowCount()
    // are not reached (it stops before them).
    std::size_t size() const;
    // Whether line `i` is a further member of the group of the lines before it.
    bool MemberAt(std::size_t i) const;
    // Line `i`'s name, without the rest of its line.
    std::string_view NameAt(std::size_t i) const;

    Preview() = default;
    Preview(const Preview&) = delete;  // the rows refer to the list and the groups
    Preview& operator=(const Preview&) = delete;

  private:
    PreviewKind kind_ = PreviewKind::Run;
    std::shared_ptr<const FileList> list_;
    std::shared_ptr<const CaptureTimes> taken_;
    bool companions_ = false;
    bool ignoresCase_ = false;
    std::shared_ptr<const FileGroups> groups_;
    RowSelection rows_;
    RunOutcome run_;
    ResequenceOutcome renumbering_;
};

}  // namespace korimba
