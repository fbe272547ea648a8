#include "platform/case_fold.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/directory.h"
#include "tests/support/temp_dir.h"

namespace korimba::platform {
namespace {

TEST(CaseFoldTest, FoldsAsFileSystemsThatIgnoreCaseCompare) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Photo0001.JPG", "photo0001.jpg", true},
        {"été.jpg", "ÉTÉ.JPG", true},                    // Latin-1 letters
        {"\xEF\xBC\xA1.txt", "\xEF\xBD\x81.txt", true},  // full-width Ａ and ａ
        {"ΣΊΣΥΦΟΣ", "σίσυφος", true},                    // Greek, final sigma
        {"ПРИВЕТ", "привет", true},                      // Cyrillic
        {"\xE2\x84\xAA", "k", true},                     // Kelvin sign folds to k
        {"straße", "STRASSE", false},                    // simple folding: ß stays one letter
        {"\xE1\xBA\x9E", "ß", true},                     // capital sharp s
        {"a.jpg", "b.jpg", false},
        {"\xFF.jpg", "\xFF.JPG", true},  // invalid bytes kept, letters folded
        {"\xFF", "\xDF", false},         // invalid bytes match only themselves
        {"\xC3", "\xC3\xA9", false},     // a cut sequence is bytes
        {"ｶ", "カ", false},              // half-width kana are not case
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(CaseFoldTest, SwapsOnlyAsciiLetters) {
    EXPECT_EQ(SwapAsciiCase("Photo_01.é"), "pHOTO_01.é");
}

TEST(CaseFoldTest, LearnsThatThisFolderHeedsCase) {
    korimba::testing::TempDir tmp;
    tmp.MakeFile("Photo.jpg");
    tmp.MakeFile("123");
    const Directory dir = Directory::Open(tmp.path()).value();
    ASSERT_TRUE(dir.isOpen());
    EXPECT_EQ(FindsWithCaseSwapped(dir, "Photo.jpg"), std::optional<bool>(false));
    EXPECT_EQ(FindsWithCaseSwapped(dir, "123"), std::nullopt);  // nothing to swap
    EXPECT_FALSE(FileSystemIgnoresCase(dir));
}

}  // namespace
}  // namespace korimba::platform
