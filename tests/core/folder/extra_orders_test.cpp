/*
 * Checks the natural name order and the sorting of a listed folder by name and by modification
 * time. The table test calls CompareNatural directly, while the fixture tests make files in a
 * temporary folder, fill a FileList through ListPath and then reorder its rows with SortListBy.
 * The list has to be filled first; a later SortListBy in the other direction works on the same
 * rows without reading the folder again.
 */
#include "core/folder/extra_orders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/folder/listing.h"
#include "core/folder/ordering.h"
#include "tests/core/folder/list_order.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using korimba::testing::TempDir;
using Names = std::vector<std::string>;

// Reduces a comparison result to -1, 0 or 1, so the table fixes only its sign and not its size: -7
// gives 0 - 1 = -1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

Names NamesOf(const FileList& list) {
    Names names;
    for (std::size_t i = 0; i < list.Count(); ++i)
        names.emplace_back(list.Text(i, kColumnFile));
    return names;
}

TEST(NaturalOrderTest, DigitRunsByValueTheRestByTheNameOrderTiesByBytes) {
    const struct {
        const char* a;
        const char* b;
        int order;  // sign of CompareNatural(a, b)
    } cases[] = {
        {"img2.jpg", "img10.jpg", -1},
        {"photo 9", "photo 10", -1},
        {"10.txt", "9.txt", 1},
        {"x10y2", "x10y10", -1},
        {"img02.jpg", "img2.jpg", -1},  // the same value: the bytes decide
        {"img002.jpg", "img1.jpg", 1},  // leading zeros do not count
        {"a0000000000000000000001", "a2", -1},
        {"a123456789012345678901234567890", "a99", 1},  // past 64 bits
        {"IMG_5.jpg", "img_5.jpg", -1},                 // equal but for case: bytes
        {"img_5.jpg", "IMG_6.jpg", -1},                 // case does not count before that
        {"a", "a1", -1},
        {"a1", "ab", -1},
        {"file_1", "fileA", -1},  // the name order: '_' before letters
        {"\xE5\x86\x99\xE7\x9C\x9F"
         "2.jpg",
         "\xE5\x86\x99\xE7\x9C\x9F"
         "10.jpg",
         -1},
        {"a.jpg", "a.jpg", 0},
        {"", "a", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(CompareNatural(c.a, c.b)), c.order) << c.a << " | " << c.b;
        // The swapped call has to give the opposite sign, and 0 for equal names; a sort needs a
        // comparison that agrees with itself both ways.
        EXPECT_EQ(Sign(CompareNatural(c.b, c.a)), -c.order) << c.b << " | " << c.a;
    }
}

class ExtraOrderTest : public ::testing::Test {
  protected:
    SortDirection direction_ = SortDirection::Ascending;
    TempDir tmp_;
    FileList list_;
};

TEST_F(ExtraOrderTest, SortsAListNaturallyInEitherDirection) {
    // IMG1.jpg and img1.jpg are two files only where the file system heeds case.
    for (const char* name : {"img10.jpg", "img9.jpg", "IMG1.jpg", "img1.jpg", "cover.png"})
        tmp_.MakeFile(name);
    direction_ = SortDirection::Ascending;
    ASSERT_EQ(korimba::testing::ListPath(list_, tmp_.path(), direction_), 0);
    SortListBy(list_, SortOrder::Natural, direction_);
    EXPECT_EQ(NamesOf(list_),
              (Names{"cover.png", "IMG1.jpg", "img1.jpg", "img9.jpg", "img10.jpg"}));
    direction_ = SortDirection::Descending;
    SortListBy(list_, SortOrder::Natural, direction_);
    // Descending is the exact reverse, ties included: img1.jpg now precedes IMG1.jpg, which the
    // bytes put first when ascending.
    EXPECT_EQ(NamesOf(list_),
              (Names{"img10.jpg", "img9.jpg", "img1.jpg", "IMG1.jpg", "cover.png"}));
}

TEST_F(ExtraOrderTest, SortsByModificationTimeWithTiesByName) {
    const struct {
        const char* name;
        std::int64_t modified;
    } files[] = {{"c.jpg", 100}, {"a.jpg", 300}, {"d.jpg", 200}, {"b.jpg", 200}, {"B.jpg", 200}};
    // Three files share the time 200 and are made in the order d, b, B, so the expected B, b, d
    // comes from the tie rule and not from the order of making.
    for (const auto& f : files)
        tmp_.MakeFile(f.name, "", f.modified);
    direction_ = SortDirection::Ascending;
    ASSERT_EQ(korimba::testing::ListPath(list_, tmp_.path(), direction_), 0);
    SortListBy(list_, SortOrder::Modified, direction_);
    EXPECT_EQ(NamesOf(list_), (Names{"c.jpg", "B.jpg", "b.jpg", "d.jpg", "a.jpg"}));
    // MakeFile takes seconds but the row holds nanoseconds, so 100 becomes 100000000000, which
    // needs 64 bits. Row 0 is c.jpg only until the descending sort below.
    EXPECT_EQ(list_.Entry(0).modified, 100 * std::int64_t{1000000000});
    direction_ = SortDirection::Descending;
    SortListBy(list_, SortOrder::Modified, direction_);
    EXPECT_EQ(NamesOf(list_), (Names{"a.jpg", "d.jpg", "b.jpg", "B.jpg", "c.jpg"}));
}

TEST_F(ExtraOrderTest, TheModificationTimeKeepsItsNanoseconds) {
    tmp_.MakeFile("early.jpg");
    tmp_.MakeFile("late.jpg");
    // utimensat takes the access time first and the modification time second; the two files share
    // second 500 and lie 2 ns apart.
    const timespec early[2] = {{500, 7}, {500, 7}};
    const timespec late[2] = {{500, 9}, {500, 9}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp_ / "late.jpg").c_str(), late, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp_ / "early.jpg").c_str(), early, 0), 0);
    direction_ = SortDirection::Descending;
    ASSERT_EQ(korimba::testing::ListPath(list_, tmp_.path(), direction_), 0);
    direction_ = SortDirection::Ascending;
    SortListBy(list_, SortOrder::Modified, direction_);
    EXPECT_EQ(NamesOf(list_), (Names{"early.jpg", "late.jpg"}));
}

}  // namespace
}  // namespace korimba
