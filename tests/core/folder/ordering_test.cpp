/*
 * Checks where SortByColumn puts the rows of a FileList, and the two comparisons that describe
 * that order: CompareFileEntries, which looks at one column and may call rows equal, and
 * CompareListOrder, which also decides between different names. Short hand-written lists are
 * sorted and their names read back. The last test sorts 3000 generated rows through SortByColumn
 * and again with std::stable_sort, and wants the same rows in the same places.
 */
#include "core/folder/ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace korimba {
namespace {

// The tests rely on the sign of a comparison alone, so any positive result becomes 1 and any
// negative one -1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Rows are appended in the order of the entries, so a test controls the order a sort starts from.
FileList ListOf(const std::vector<FileEntry>& entries) {
    FileList list;
    for (const FileEntry& e : entries)
        list.Append(e);
    return list;
}

// Column 0 is the name. The texts are copied, so a result taken before a second sort can be
// compared with the list after it.
std::vector<std::string> Names(const FileList& list) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.Count(); ++i)
        names.emplace_back(list.Text(i, 0));
    return names;
}

class OrderingTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so a direction set in one test does not carry
    // over to the next.
    SortDirection direction_ = SortDirection::Ascending;
};

TEST_F(OrderingTest, ComparisonByColumnAndDirection) {
    // Several pairs break under a simpler comparison. "file_1" comes before "fileA" only when
    // letters are folded to lower case: '_' is 0x5F, 'a' 0x61, but 'A' 0x41. "10.txt" comes before
    // "9.txt" because digits compare as characters. Cut to 32 bits, the size 5000000000 would
    // become 705032704 and fall below 4294967295, and the date 2208988800 would turn negative in a
    // signed field. The date -1 must stay below 0, so dates are signed.
    const struct {
        FileEntry a;
        FileEntry b;
        int column;
        int ascending;  // sign when ascending; descending is the opposite
    } cases[] = {
        {{"readme.txt", 0, 0}, {"README.TXT", 0, 0}, kColumnFile, 0},
        {{"abc", 0, 0}, {"abc.txt", 0, 0}, kColumnFile, -1},
        {{"file_1", 0, 0}, {"fileA", 0, 0}, kColumnFile, -1},
        {{"10.txt", 0, 0}, {"9.txt", 0, 0}, kColumnFile, -1},
        {{"a", 0, 4294967295ULL}, {"b", 0, 5000000000ULL}, kColumnSize, -1},
        {{"a", 0, 1}, {"b", 0, 4294967295ULL}, kColumnSize, -1},
        {{"a", 0, 7}, {"b", 0, 7}, kColumnSize, 0},
        {{"a", -1, 0}, {"b", 0, 0}, kColumnDate, -1},
        {{"a", 0, 0}, {"b", 1, 0}, kColumnDate, -1},
        {{"a", 2147483647, 0}, {"b", 2208988800, 0}, kColumnDate, -1},  // past 2038
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.name + " / " + c.b.name + " column " + std::to_string(c.column));
        direction_ = SortDirection::Ascending;
        EXPECT_EQ(Sign(CompareFileEntries(c.a, c.b, c.column, direction_)), c.ascending);
        direction_ = SortDirection::Descending;
        // Negating 0 leaves 0: rows equal in a column are equal in both directions.
        EXPECT_EQ(Sign(CompareFileEntries(c.a, c.b, c.column, direction_)), -c.ascending);
    }
}

TEST_F(OrderingTest, SortKeepsEachRowsSelection) {
    FileList list = ListOf({{"c", 3, 30}, {"a", 1, 10}, {"b", 2, 20}});
    // "c" is row 0 now and row 2 after the sort; the selection has to move with it and not stay at
    // the index.
    list.SetSelected(0, true);  // "c"
    SortByColumn(list, kColumnFile, direction_);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(list.IsSelected(0));
    EXPECT_FALSE(list.IsSelected(1));
    EXPECT_TRUE(list.IsSelected(2));
    EXPECT_EQ(list.Text(2, 1), "30");  // the fields travel with their row
}

TEST_F(OrderingTest, SameHeaderTwiceSortsTheSameWay) {
    FileList list = ListOf({{"b", 2, 0}, {"c", 3, 0}, {"a", 1, 0}});
    direction_ = SortDirection::Descending;
    SortByColumn(list, kColumnDate, direction_);
    const auto once = Names(list);
    // The direction is the caller's to change: a repeated call with the same one must not turn the
    // rows round.
    SortByColumn(list, kColumnDate, direction_);
    EXPECT_EQ(Names(list), once);
    EXPECT_EQ(once, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(OrderingTest, DirectionChangeAloneMovesNoRow) {
    FileList list = ListOf({{"a", 1, 0}, {"b", 2, 0}});
    SortByColumn(list, kColumnDate, direction_);
    // Only the variable changes here. The rows must stay as they are until the next SortByColumn
    // is given the new direction.
    direction_ = SortDirection::Descending;
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b"}));
    SortByColumn(list, kColumnDate, direction_);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "a"}));
}

TEST_F(OrderingTest, RowsEqualInTheColumnGoByNameThenBytes) {
    // Listed in a shuffled order (as a file system's hash order gives them);
    // equal keys in the sorted column.
    const std::vector<FileEntry> rows = {
        {"IMG_10.jpg", 5, 7}, {"img_2.jpg", 5, 7}, {"IMG_2.JPG", 5, 7}, {"IMG_1.jpg", 5, 7},
        {"b.jpg", 4, 9},      {"img_2.JPG", 5, 7}, {"Img_2.jpg", 5, 7},
    };
    // The expected names give the complete order, ties included, so each column and direction has
    // exactly one right answer.
    struct Case {
        int column;
        SortDirection direction;
        std::vector<std::string> expected;
    };
    // Same name apart from case: by bytes ("I" 0x49 before "i" 0x69).
    const std::vector<std::string> byName = {"IMG_1.jpg", "IMG_10.jpg", "IMG_2.JPG",
                                             "Img_2.jpg", "img_2.JPG",  "img_2.jpg"};
    // Only b.jpg differs from the other rows in date and size: its date 4 is below their 5, so it
    // goes first, and its size 9 is above their 7, so it goes last. The vector is taken by value,
    // which leaves byName unchanged for the next case.
    auto with = [](std::vector<std::string> names, const std::string& name, bool first) {
        names.insert(first ? names.begin() : names.end(), name);
        return names;
    };
    // Descending is the exact reverse of ascending, ties included: rows with equal dates run
    // backwards by name too.
    auto reversed = [](std::vector<std::string> names) {
        std::reverse(names.begin(), names.end());
        return names;
    };
    // In byName, IMG_1.jpg precedes IMG_10.jpg because '.' (0x2E) is below '0' (0x30), and
    // IMG_2.JPG precedes Img_2.jpg because 'M' (0x4D) is below 'm' (0x6D).
    const Case cases[] = {
        {kColumnDate, SortDirection::Ascending, with(byName, "b.jpg", true)},
        {kColumnDate, SortDirection::Descending, reversed(with(byName, "b.jpg", true))},
        {kColumnSize, SortDirection::Ascending, with(byName, "b.jpg", false)},
        {kColumnSize, SortDirection::Descending, reversed(with(byName, "b.jpg", false))},
        {kColumnFile,
         SortDirection::Ascending,
         {"b.jpg", "IMG_1.jpg", "IMG_10.jpg", "IMG_2.JPG", "Img_2.jpg", "img_2.JPG", "img_2.jpg"}},
    };
    for (const Case& c : cases) {
        direction_ = c.direction;
        // The rows are rotated by 0, 2 and 4 places. A sort that left ties in the order they came
        // in would give different results for these starts.
        for (int start = 0; start < 3; ++start) {
            std::vector<FileEntry> shuffled = rows;
            std::rotate(shuffled.begin(), shuffled.begin() + start * 2, shuffled.end());
            FileList list = ListOf(shuffled);
            SortByColumn(list, c.column, direction_);
            EXPECT_EQ(Names(list), c.expected)
                << "column " << c.column << " descending "
                << (c.direction == SortDirection::Descending) << " start " << start;
        }
    }
    // The comparison itself still calls such names equal.
    EXPECT_EQ(CompareFileEntries(rows[2], rows[5], kColumnFile, direction_), 0);
}

TEST_F(OrderingTest, AnEmptyListSorts) {
    FileList empty;
    SortByColumn(empty, kColumnFile, direction_);
    EXPECT_EQ(empty.Count(), 0u);
}

TEST_F(OrderingTest, TheSortKeysGiveTheComparisonsOrder) {
    // Many rows with shared prefixes, equal keys and every column and
    // direction: the fast sort must equal a plain sort by the list's order,
    // which agrees with the column's comparison wherever that decides.
    std::mt19937 random(5);
    // The stems share long beginnings, differ only in case, hold bytes above 0x7F or are empty.
    // Dates run from -10 to 39 and sizes from 0 to 39, so 3000 rows give many ties and some
    // negative dates. The fixed seed lets a failure be repeated.
    std::vector<FileEntry> entries;
    const char* stems[] = {"IMG_000", "img_000", "DSC", "\xE5\x86\x99\xE7\x9C\x9F", "a", ""};
    for (int i = 0; i < 3000; ++i) {
        const std::string name = std::string(stems[random() % 6]) + std::to_string(random() % 700) +
                                 (random() % 2 ? ".jpg" : ".JPG");
        const auto created = static_cast<std::int64_t>(random() % 50) - 10;
        entries.push_back({name, created, random() % 40});
    }
    for (const SortDirection direction : {SortDirection::Ascending, SortDirection::Descending}) {
        direction_ = direction;
        for (const int column : {kColumnFile, kColumnSize, kColumnDate}) {
            FileList list = ListOf(entries);
            SortByColumn(list, column, direction_);
            std::vector<FileEntry> expected = entries;
            // Where CompareListOrder calls two rows equal, the stable sort keeps them in the order
            // of entries. The checks of size and date below then ask the same of SortByColumn.
            std::stable_sort(expected.begin(), expected.end(),
                             [column, this](const FileEntry& a, const FileEntry& b) {
                                 return CompareListOrder(a, b, column, direction_) < 0;
                             });
            for (std::size_t i = 1; i < expected.size(); ++i) {
                ASSERT_LE(CompareFileEntries(expected[i - 1], expected[i], column, direction_), 0);
                // Rows with the same name may compare equal, but different names must be strictly
                // ordered, or their places would depend on the order they came in.
                if (expected[i - 1].name != expected[i].name) {
                    ASSERT_LT(CompareListOrder(expected[i - 1], expected[i], column, direction_),
                              0);
                }
            }
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(list.Entry(i).name, expected[i].name)
                    << "column " << column << " descending "
                    << (direction == SortDirection::Descending) << " row " << i;
                ASSERT_EQ(list.Entry(i).size, expected[i].size);
                ASSERT_EQ(list.Entry(i).created, expected[i].created);
            }
        }
    }
}

}  // namespace
}  // namespace korimba
