// The preview made from copies (the window's): every line comes true when
// the run is made, and the renumbering's lines are the plan the job makes.
#include "core/rename/preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <string>
#include <utility>
#include <vector>

#include "core/folder/extra_orders.h"
#include "core/folder/listing.h"
#include "core/folder/ordering.h"
#include "core/job.h"
#include "platform/directory.h"
#include "tests/core/run_in_folder.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using testing::TempDir;

// Each line as "old -> new action error member", for comparing.
template <typename Rows>
std::vector<std::string> Lines(const Rows& rows) {
    std::vector<std::string> lines;
    for (const auto& row : rows)
        lines.push_back(row.oldName + " -> " + row.newName + " " +
                        std::to_string(static_cast<int>(row.action)) + " " +
                        std::to_string(row.error) + (row.member ? " member" : ""));
    return lines;
}

std::vector<std::string> Lines(const RunOutcome& outcome) {
    std::vector<RowOutcome> rows;
    outcome.ForEachRow([&](const RowOutcome& row) { rows.push_back(row); });
    return Lines(rows);
}

class PreviewTest : public ::testing::Test {
  protected:
    // The folder listed by name, every row selected but those named.
    void List(const std::vector<std::string>& unselected) {
        const platform::Directory dir = platform::Directory::Open(folder_.path()).value();
        snapshot_ = FolderSnapshot();
        ASSERT_TRUE(ListFolder(list_, dir, {SortDirection::Ascending, &snapshot_}).ok());
        SortListBy(list_, SortOrder::Name, SortDirection::Ascending);
        for (std::size_t i = 0; i < list_.Count(); ++i) {
            const std::string name(list_.Name(i));
            list_.SetSelected(
                i, std::find(unselected.begin(), unselected.end(), name) == unselected.end());
        }
    }

    std::unique_ptr<const Preview> Make(PreviewKind kind) const {
        PreviewRequest request;
        request.list = std::make_shared<const FileList>(list_);
        request.naming = kNaming;
        request.kind = kind;
        return Preview::Make(std::move(request), snapshot_, true);
    }

    // The job of the selected rows, as the window makes it (its outcome's
    // rows read from the job: it must live as long).
    JobRequest Request(JobMode mode, bool execute) const {
        JobRequest request;
        request.mode = mode;
        request.folder = folder_.path();
        request.execute = execute;
        request.naming = kNaming;
        request.handed = &list_;
        request.listedFrom = korimba::testing::ListedFrom(folder_.path());
        request.companions = true;
        request.stateFolder = state_.path();
        return request;
    }

    const Naming kNaming{"p", 4};
    TempDir folder_;
    TempDir state_;
    FileList list_;
    FolderSnapshot snapshot_;
};

// Held names, a group, a group that fails, a stop and the rows after it:
// the run makes every line of the preview come true.
TEST_F(PreviewTest, EveryLineComesTrue) {
    for (const char* name : {"c.cr2", "c.cr2.xmp", "c.jpg", "d.cr2", "d.jpg", "f.txt", "g.txt",
                             "h.txt", "p0002.jpg", "p0004.txt", "p0006.txt", "z.txt"})
        folder_.MakeFile(name, name);
    List({"p0002.jpg", "p0004.txt"});
    const std::unique_ptr<const Preview> preview = Make(PreviewKind::Run);
    const std::vector<std::string> foreseen = Lines(preview->run());
    EXPECT_EQ(foreseen, (std::vector<std::string>{
                            "c.cr2 -> p0001.cr2 0 0",
                            "c.cr2.xmp -> p0001.cr2.xmp 0 0 member",
                            "c.jpg -> p0001.jpg 0 0 member",
                            "d.cr2 -> p0002.cr2 1 " + std::to_string(kGroupHeldBack),
                            "d.jpg -> p0002.jpg 1 " + std::to_string(EEXIST) + " member",
                            "f.txt -> p0003.txt 0 0",
                            "g.txt -> p0004.txt 1 " + std::to_string(EEXIST),
                            "h.txt -> p0005.txt 0 0",
                            "p0006.txt -> p0006.txt 2 0",
                        }));
    EXPECT_EQ(preview->run().ending, RunEnding::StoppedAtSameName);
    // The selected row after the stop is a line not reached.
    EXPECT_EQ(preview->run().RowCount(), foreseen.size());
    ASSERT_EQ(preview->size(), foreseen.size() + 1);
    EXPECT_EQ(preview->NameAt(foreseen.size()), "z.txt");
    EXPECT_TRUE(preview->MemberAt(1));
    EXPECT_FALSE(preview->MemberAt(3));

    korimba::testing::TestJobObserver hooks(nullptr, nullptr);
    FolderJob job(Request(JobMode::Run, true), hooks);
    EXPECT_EQ(Lines(job.Run().run), foreseen);
    EXPECT_EQ(folder_.Read("p0001.cr2.xmp"), "c.cr2.xmp");
    EXPECT_EQ(folder_.Read("d.jpg"), "d.jpg");
    EXPECT_EQ(folder_.Read("z.txt"), "z.txt");
}

// The renumbering's lines are the plan the job makes (the one its
// confirmation counts): moves, a cycle, files already so named.
TEST_F(PreviewTest, TheRenumberingIsTheJobsPlan) {
    for (const char* name : {"p0001.txt", "p0002.CR2", "p0002.JPG", "p0003.txt", "x.txt"})
        folder_.MakeFile(name, name);
    List({});
    // Swapped: the group first.
    SortListBy(list_, SortOrder::Name, SortDirection::Descending);
    const std::unique_ptr<const Preview> preview = Make(PreviewKind::Renumber);
    korimba::testing::TestJobObserver hooks(nullptr, nullptr);
    FolderJob renumbering(Request(JobMode::Resequence, false), hooks);
    const JobOutcome& job = renumbering.Run();
    std::vector<std::string> planned;
    std::vector<std::string> foreseen;
    const auto line = [](const ResequenceRow& row) {
        return row.oldName + " -> " + row.newName + " " +
               std::to_string(static_cast<int>(row.action)) + (row.member ? " member" : "");
    };
    for (const ResequenceRow& row : job.resequence.rows)
        planned.push_back(line(row));
    for (const ResequenceRow& row : preview->renumbering().rows)
        foreseen.push_back(line(row));
    EXPECT_EQ(foreseen, planned);
    EXPECT_EQ(preview->renumbering().cycles, job.resequence.cycles);
    EXPECT_EQ(preview->renumbering().ending, ResequenceEnding::Completed);
}

}  // namespace
}  // namespace korimba
