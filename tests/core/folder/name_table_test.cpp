#include "core/folder/name_table.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace korimba {
namespace {

// A table against a std::map doing the same: many names (the table grows
// and its names fill several blocks), some removed and set again, a name
// longer than a block; every name found with its value, no other.
TEST(NameTableTest, HoldsWhatAMapHoldsThroughGrowthAndRemovals) {
    NameTable<int> table;
    std::map<std::string, int> expected;
    auto set = [&](const std::string& name, int value) {
        table.Set(name, value);
        expected[name] = value;
    };
    for (int i = 0; i < 70000; ++i)
        set("IMG_" + std::to_string(i) + ".jpg", i);
    for (int i = 0; i < 70000; i += 3) {
        const std::string name = "IMG_" + std::to_string(i) + ".jpg";
        int removed = -1;
        ASSERT_TRUE(table.Remove(name, &removed));
        EXPECT_EQ(removed, i);
        EXPECT_FALSE(table.Remove(name));  // once only
        expected.erase(name);
    }
    for (int i = 0; i < 70000; i += 9)
        set("IMG_" + std::to_string(i) + ".jpg", -i);  // removed, then held again
    set(std::string(5000, 'x'), 7);
    set(std::string(UINT16_MAX, 'y'), 8);  // the longest name a table takes
    set("", 9);

    EXPECT_EQ(table.size(), expected.size());
    for (const auto& [name, value] : expected) {
        const int* found = table.Find(name);
        ASSERT_NE(found, nullptr) << name.size();
        EXPECT_EQ(*found, value) << name;
        EXPECT_EQ(table.HeldName(name), name);
    }
    EXPECT_EQ(table.Find("IMG_3.jpg"), nullptr);
    EXPECT_EQ(table.HeldName("IMG_3.jpg"), std::nullopt);
    EXPECT_EQ(table.Find("IMG_1.JPG"), nullptr);  // bytes, not case
    std::map<std::string, int> visited;
    table.ForEach([&](std::string_view name, int value) { visited[std::string(name)] = value; });
    EXPECT_EQ(visited, expected);
    EXPECT_THROW(table.Set(std::string(UINT16_MAX + 1, 'z'), 0), std::length_error);
}

TEST(NameTableTest, ACopyGoesItsOwnWay) {
    NameTable<int> table;
    table.Reserve(10);
    table.Set("a.jpg", 1);
    NameTable<int> copy = table;
    copy.Set("b.jpg", 2);
    copy.Remove("a.jpg");
    table.Set("a.jpg", 3);
    EXPECT_EQ(*table.Find("a.jpg"), 3);
    EXPECT_EQ(table.Find("b.jpg"), nullptr);
    EXPECT_EQ(copy.Find("a.jpg"), nullptr);
    EXPECT_EQ(*copy.Find("b.jpg"), 2);
    EXPECT_TRUE(NameTable<int>().empty());
}

}  // namespace
}  // namespace korimba
