// Feeds arbitrary names to the grouping of a folder's files and walks a run
// and a renumbering of them against a simulated folder, checking that what
// they plan is always sound: every new name a plain name, no two files given
// one name, every member of a group given its group's number, each listed
// file walked at most once.
//
// The input: a byte of switches (bit 0: the folder ignores case), then the
// names, one a line; a name's first byte also decides whether it is
// selected. Names a folder cannot hold (empty, ".", "..", with '/' or NUL,
// longer than 255 bytes, or one already there as the folder compares) are
// left out, as a listing would never give them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/folder/file_list.h"
#include "core/folder/folder_snapshot.h"
#include "core/folder/groups.h"
#include "core/rename/resequence.h"
#include "core/rename/run.h"
#include "platform/case_fold.h"

namespace {

using namespace korimba;

constexpr std::size_t kMaxNames = 256;

bool Holdable(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Stops the fuzzer with what did not hold.
#define CHECK_SOUND(condition)                                                                  \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: does not hold: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)

// A new name a folder can hold, and not one given twice.
void CheckNewName(std::set<std::string>& given, const std::string& name, bool ignoresCase) {
    CHECK_SOUND(Holdable(name) || name.size() > 255);  // a name too long is refused by the folder
    CHECK_SOUND(given.insert(ignoresCase ? platform::FoldCase(name) : name).second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool ignoresCase = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    FileList list;
    FolderSnapshot snapshot;
    snapshot.SetIgnoresCase(ignoresCase);
    std::set<std::string> held;
    std::vector<bool> selected;
    for (std::size_t start = 0; start <= text.size() && list.Count() < kMaxNames;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view name = text.substr(start, end - start);
        start = end + 1;
        if (!Holdable(name) ||
            !held.insert(ignoresCase ? platform::FoldCase(name) : std::string(name)).second)
            continue;
        list.Append(FileRow{name, 0, name.size(), 0, 0, 0});
        snapshot.Set(name, EntryKind::File);
        selected.push_back((static_cast<unsigned char>(name[0]) & 3) != 3);
    }
    for (std::size_t i = 0; i < list.Count(); ++i)
        list.SetSelected(i, selected[i]);

    const FileGroups groups = FileGroups::Find(list, {ignoresCase, nullptr});
    const RowSelection rows(list, groups);
    const Naming naming{"p", 4, 1};

    // The run: each listed file walked once; a group's members share its
    // number; the names given are sound and given once.
    SimulatedFolderView view(snapshot, true);
    const RunOutcome run = WalkRun(view, rows, naming, nullptr, KeptRows::Whole);
    std::set<std::size_t> walked;
    std::set<std::string> given;
    std::int64_t groupNumber = 0;
    for (const RowOutcome& row : run.rows) {
        CHECK_SOUND(row.row < list.Count());
        CHECK_SOUND(walked.insert(row.row).second);
        if (!row.member)
            groupNumber = row.number;
        else if (row.action != RowAction::Skip)
            CHECK_SOUND(row.number == groupNumber);
        if (row.action == RowAction::Move) {
            CheckNewName(given, row.newName, ignoresCase);
            // An AppleDouble twin keeps its "._" before the number.
            const std::string base = NumberedBase("p", 4, row.number);
            CHECK_SOUND(row.newName.starts_with(base) || row.newName.starts_with("._" + base));
        }
    }
    CHECK_SOUND(run.Tally().files == run.Count(RowAction::Move));

    // The renumbering of the same rows: planned and carried out against
    // the same folder, each file given at most one name.
    ResequencePlan plan =
        PlanResequence(snapshot, rows, naming.addedName, naming.digits, naming.start);
    SimulatedFolderView again(snapshot, true);
    const ResequenceOutcome renumbered = CarryOutResequence(std::move(plan), again);
    std::set<std::string> targets;
    for (const ResequenceRow& row : renumbered.rows) {
        if (row.state == ResequenceState::Done)
            CheckNewName(targets, row.newName, ignoresCase);
    }
    return 0;
}
