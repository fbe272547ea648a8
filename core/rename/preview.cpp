/*
 * Foresees a run or a renumbering without moving real files: Make selects the rows, grouped where
 * asked, carries the moves out on a simulated folder and keeps the outcome. The accessors then
 * read a run's lines from the selected rows and a renumbering's from its outcome.
 */
#include "core/rename/preview.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace korimba {

std::unique_ptr<const Preview> Preview::Make(PreviewRequest request, const FolderSnapshot& folder,
                                             bool writable, const Preview* previous) {
    auto preview = std::make_unique<Preview>();
    Preview& p = *preview;
    p.kind_ = request.kind;
    p.list_ = std::move(request.list);
    p.taken_ = std::move(request.taken);
    p.companions_ = request.companions;
    p.ignoresCase_ = folder.IgnoresCase();
    // Pointers are compared, not contents, so only a request sharing the same list and capture
    // times takes over the groups; the kind may differ.
    if (previous != nullptr && previous->list_ == p.list_ && previous->taken_ == p.taken_ &&
        previous->companions_ == p.companions_ && previous->ignoresCase_ == p.ignoresCase_) {
        // The same rows grouped the same way: only the naming changed.
        p.groups_ = previous->groups_;
        // The rows refer to the list and groups, which this preview now owns jointly, so they can
        // outlive `previous`.
        p.rows_ = previous->rows_;
    } else if (p.companions_) {
        p.groups_ = std::make_shared<const FileGroups>(
            FileGroups::Find(*p.list_, {p.ignoresCase_, p.taken_.get()}));
        p.rows_ = RowSelection(*p.list_, *p.groups_);
    } else {
        p.rows_ = RowSelection(*p.list_);
    }
    const Naming& naming = request.naming;
    if (p.kind_ == PreviewKind::Run) {
        SimulatedFolderView view(folder, writable);
        p.run_ = WalkRun(view, p.rows_, naming, nullptr, KeptRows::Compact);
    } else if (IsAddedNameRefused(naming.addedName)) {
        // Nothing is planned, so the outcome has no rows and size() gives 0.
        p.renumbering_.ending = ResequenceEnding::AddedNameRefused;
    } else {
        // The plan is made from the untouched `folder`; the moves change only the view.
        SimulatedFolderView view(folder, writable);
        p.renumbering_ = CarryOutResequence(
            PlanResequence(folder, p.rows_, naming.addedName, naming.digits, naming.start), view);
    }
    return preview;
}

std::size_t Preview::size() const {
    return kind_ == PreviewKind::Run ? rows_.size() : renumbering_.rows.size();
}

bool Preview::MemberAt(std::size_t i) const {
    return kind_ == PreviewKind::Run ? rows_.ContinuesGroup(i) : renumbering_.rows.MemberAt(i);
}

std::string_view Preview::NameAt(std::size_t i) const {
    return kind_ == PreviewKind::Run ? rows_.Name(i) : renumbering_.rows.OldNameAt(i);
}

}  // namespace korimba
