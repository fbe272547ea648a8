#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace korimba::platform {
namespace {

using Kind = CodePage::Kind;

int Sign(int v) {
    return (v > 0) - (v < 0);
}

struct CompareCase {
    Kind kind;
    std::string a;
    std::string b;
    int expected;  // sign
};

TEST(CodePageCompare, OrdersNamesCaseInsensitivelyPerCodePage) {
    const CompareCase cases[] = {
        // Common to every page.
        {Kind::Utf8, "readme.txt", "README.TXT", 0},
        {Kind::Utf8, "abc", "abc.txt", -1},
        {Kind::Utf8, "file_1", "fileA", -1},  // '_' sorts before letters
        {Kind::Utf8, "10.txt", "9.txt", -1},
        {Kind::Utf8, "", "", 0},
        {Kind::Utf8, "", "a", -1},
        {Kind::SingleByte, "readme.txt", "README.TXT", 0},
        {Kind::SingleByte, "file_1", "fileA", -1},
        {Kind::SingleByte, "\xE9", "\xC9", 1},  // no case beyond ASCII in a single-byte page
        {Kind::SingleByte, "z", "\xE9", -1},
        {Kind::Cp932, "readme.txt", "README.TXT", 0},
        {Kind::Cp932, "10.txt", "9.txt", -1},
        // UTF-8: every single-byte character before every multibyte one,
        // multibyte letters without regard to case.
        {Kind::Utf8, "z", "\xC3\xA9", -1},                          // z < é
        {Kind::Utf8, "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0},  // été = ÉTÉ
        {Kind::Utf8, "\xD1\x8F", "\xD0\xAF", 0},                    // я = Я
        {Kind::Utf8, "\xCF\x89", "\xCE\xA9", 0},                    // ω = Ω
        {Kind::Utf8, "\xEF\xBD\x81", "\xEF\xBC\xA1", 0},            // full-width a = A
        {Kind::Utf8, "\xEF\xBD\x81", "a", 1},                       // never the ASCII letter
        {Kind::Utf8, "\xE3\x81\x82", "\xE3\x81\x84", -1},           // あ < い
        {Kind::Utf8, "\xFF", "\xC3\xA9", -1},  // an invalid byte is single-byte
        {Kind::Utf8, "a\xFF", "A\xFF", 0},
        // CP932: half-width katakana before double-byte characters, full-width
        // letters fold, Greek and Cyrillic fold.
        {Kind::Cp932, "\xB1", "\x82\xA0", -1},
        {Kind::Cp932, "z", "\xB1", -1},
        {Kind::Cp932, "\x82\x81", "\x82\x60", 0},  // ａ = Ａ
        {Kind::Cp932, "\x82\x81", "a", 1},
        {Kind::Cp932, "\x83\xBF", "\x83\x9F", 0},  // α = Α
        {Kind::Cp932, "\x84\x70", "\x84\x40", 0},  // а = А
        {Kind::Cp932, "\x84\x91", "\x84\x60", 0},  // я = Я
        {Kind::Cp932, "\x84\x80", "\x84\x4F", 0},  // о = О (after the gap at 0x847F)
        {Kind::Cp932, "ab\x82", "ab", 0},          // a lead byte at the end ends the name
    };
    for (const CompareCase& c : cases) {
        const CodePage page(c.kind);
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << ": '" << c.a
                                        << "' vs '" << c.b << "'");
        EXPECT_EQ(Sign(page.CompareNoCase(c.a, c.b)), c.expected);
        EXPECT_EQ(Sign(page.CompareNoCase(c.b, c.a)), -c.expected);
    }
}

TEST(CodePageStepping, FindsSeparatorsOnlyOnCharacterBoundaries) {
    const CodePage cp932(Kind::Cp932);
    // ソ is 0x83 0x5C in CP932: its trail byte is a backslash.
    EXPECT_EQ(cp932.FindLast("\x83\x5C", '\\'), std::string::npos);
    EXPECT_EQ(cp932.FindLast("a\\\x83\x5C", '\\'), 1u);
    EXPECT_EQ(cp932.FindLast("\x83\x5C.txt", '.'), 2u);
    EXPECT_EQ(cp932.CharLength("\x83\x5C", 0), 2u);
    EXPECT_EQ(cp932.CharLength("\x83", 0), 1u);  // a lead byte at the end
    EXPECT_EQ(cp932.CharLength("\xB1", 0), 1u);  // half-width katakana
    EXPECT_TRUE(cp932.IsLeadByte(0x81));
    EXPECT_TRUE(cp932.IsLeadByte(0xFC));
    EXPECT_FALSE(cp932.IsLeadByte(0xA1));

    const CodePage utf8(Kind::Utf8);
    EXPECT_EQ(utf8.CharLength("\xE3\x81\x82", 0), 3u);
    EXPECT_EQ(utf8.CharLength("\xE3\x81", 0), 1u);  // cut short: invalid
    EXPECT_EQ(utf8.CharLength("\xC0\xAF", 0), 1u);  // overlong: invalid
    EXPECT_FALSE(utf8.IsLeadByte(0xE3));
    EXPECT_EQ(utf8.FindLast("a.b.c", '.'), 3u);
}

// Outside CP932 the last separator is the last such byte, wherever it lies
// in a name of any length (the search goes eight bytes at a time), next to
// bytes of any value.
TEST(CodePageStepping, FindsTheLastByteInNamesOfAnyLength) {
    const std::string neighbours = {'a', '\x2F', '\x2D', '\x6E', '\xAE', '\xEE', '\0', '\xFF'};
    for (const Kind kind : {Kind::Utf8, Kind::SingleByte}) {
        const CodePage page(kind);
        for (std::size_t size = 0; size <= 40; ++size) {
            for (const char fill : neighbours) {
                std::string name(size, fill);
                SCOPED_TRACE(testing::Message() << "size " << size << " fill " << int(fill));
                EXPECT_EQ(page.FindLast(name, '.'), std::string::npos);
                for (std::size_t first = 0; first < size; ++first) {
                    name[first] = '.';
                    EXPECT_EQ(page.FindLast(name, '.'), first);
                    for (std::size_t second = first + 1; second < size; ++second) {
                        name[second] = '.';
                        EXPECT_EQ(page.FindLast(name, '.'), second);
                        name[second] = fill;
                    }
                    name[first] = fill;
                }
            }
        }
    }
}

TEST(CodePageChoice, FollowsTheLocaleCharset) {
    const struct {
        const char* charset;
        Kind kind;
    } cases[] = {
        {"UTF-8", Kind::Utf8},          {"utf8", Kind::Utf8},
        {"ANSI_X3.4-1968", Kind::Utf8},  // the C/POSIX locale
        {"SHIFT_JIS", Kind::Cp932},     {"CP932", Kind::Cp932},
        {"WINDOWS-31J", Kind::Cp932},   {"ISO-8859-1", Kind::SingleByte},
        {"KOI8-R", Kind::SingleByte},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodePage::KindForCharset(c.charset), c.kind) << c.charset;
    }
}

TEST(CodePageUtf8, TellsValidFromInvalidNames) {
    EXPECT_TRUE(CodePage::IsValidUtf8(""));
    EXPECT_TRUE(CodePage::IsValidUtf8("photo\xE5\x86\x99\xE7\x9C\x9F.jpg"));
    EXPECT_FALSE(CodePage::IsValidUtf8("\x83\x5C.jpg"));      // Shift-JIS bytes
    EXPECT_FALSE(CodePage::IsValidUtf8("\xED\xA0\x80"));      // a surrogate
    EXPECT_FALSE(CodePage::IsValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
}

}  // namespace
}  // namespace korimba::platform

namespace korimba::platform {
namespace {

TEST(CodePagePrefix, NeverDisagreesWithTheComparison) {
    // Random names over pieces that matter: both cases, digits, '_' and '.',
    // multibyte characters, invalid bytes and CP932 lead bytes (also last).
    const std::string pieces[] = {
        "a",    "A",        "z",        "Z",        "0",        "9",
        "_",    ".",        "~",        "\xC3\xA9", "\xC3\x89", "\xE3\x81\x82",
        "\xFF", "\x82\x81", "\x82\x60", "\xB1",     "\x83"};
    std::mt19937 random(11);
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) {
        std::string name;
        const int length = static_cast<int>(random() % 24);
        for (int j = 0; j < length; ++j)
            name += pieces[random() % std::size(pieces)];
        names.push_back(name);
    }
    for (const auto kind :
         {CodePage::Kind::Utf8, CodePage::Kind::Cp932, CodePage::Kind::SingleByte}) {
        const CodePage page(kind);
        for (const std::string& a : names) {
            for (const std::string& b : names) {
                const auto pa = page.CollationPrefix(a);
                const auto pb = page.CollationPrefix(b);
                if (pa.first == pb.first && pa.second == pb.second)
                    continue;
                const bool before =
                    pa.first != pb.first ? pa.first < pb.first : pa.second < pb.second;
                ASSERT_EQ(before, page.CompareNoCase(a, b) < 0)
                    << "kind " << static_cast<int>(kind) << ": '" << a << "' vs '" << b << "'";
            }
        }
    }
}

TEST(CodePagePrefix, HoldsTheFirstSixteenCharactersInLowerCase) {
    struct Case {
        const char* name;
        std::uint64_t first;
        std::uint64_t second;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"Ab", 0x6162000000000000u, 0},
        {"@AZ[`az{", 0x40617a5b60617a7bu, 0},  // the bytes around A-Z and a-z
        {"IMG_0001.JPG", 0x696d675f30303031u, 0x2e6a706700000000u},
        {"ABCDEFGHIJKLMNOPQRS", 0x6162636465666768u, 0x696a6b6c6d6e6f70u},
        {"ab\xC3\xA9", 0x6162ff0000000000u, 0},  // past ASCII: 0xFF, then nothing
    };
    for (const auto kind : {CodePage::Kind::Utf8, CodePage::Kind::SingleByte}) {
        const CodePage page(kind);
        for (const Case& c : cases) {
            const auto prefix = page.CollationPrefix(c.name);
            EXPECT_EQ(prefix.first, c.first) << c.name;
            EXPECT_EQ(prefix.second, c.second) << c.name;
        }
    }
    // A NUL ends the name for the comparison, and so for its prefix.
    const auto withNul =
        CodePage(CodePage::Kind::Utf8).CollationPrefix(std::string_view("ab\0cd", 5));
    EXPECT_EQ(withNul.first, 0x6162000000000000u);
}

}  // namespace
}  // namespace korimba::platform
