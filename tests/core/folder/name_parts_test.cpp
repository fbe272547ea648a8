// The parts of a name the grouping goes by: the extension, and short texts
// compared without regard to case, one by one or packed into a number.
#include "core/folder/name_parts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace korimba {
namespace {

TEST(NamePartsTest, TheExtensionRunsFromTheLastDot) {
    EXPECT_EQ(ExtensionOf("IMG_0001.CR2.xmp"), ".xmp");
    EXPECT_EQ(ExtensionOf("IMG_0001.JPG"), ".JPG");
    EXPECT_EQ(ExtensionOf("a.b"), ".b");
    EXPECT_EQ(ExtensionOf(".hidden"), ".hidden");
    EXPECT_EQ(ExtensionOf("name."), ".");
    EXPECT_EQ(ExtensionOf("noext"), "");
    EXPECT_EQ(ExtensionOf(""), "");
}

TEST(NamePartsTest, ShortTextsCompareWithoutRegardToCase) {
    EXPECT_TRUE(IsLowerCaseOf(".XmP", ".xmp"));
    EXPECT_TRUE(IsLowerCaseOf("Thumbs.DB", "thumbs.db"));
    EXPECT_FALSE(IsLowerCaseOf(".xmpp", ".xmp"));
    EXPECT_FALSE(IsLowerCaseOf(".xm", ".xmp"));
    EXPECT_FALSE(IsLowerCaseOf("\xC3\x89", "\xC3\xA9"));  // É is no ASCII letter

    EXPECT_EQ(PackedLowerCase(".CR2"), PackedLowerCase(".cr2"));
    EXPECT_EQ(PackedLowerCase(".JpEg"), PackedLowerCase(".jpeg"));
    EXPECT_NE(PackedLowerCase(".jpg"), PackedLowerCase(".jpeg"));
    EXPECT_NE(PackedLowerCase(".jpg"),
              PackedLowerCase(std::string_view(".jpg\0", 5)));  // the length counts
    EXPECT_NE(PackedLowerCase(".\xC3\x89"), PackedLowerCase(".\xC3\xA9"));
    EXPECT_NE(PackedLowerCase(".@"), PackedLowerCase(".`"));  // next to A and a
    EXPECT_NE(PackedLowerCase(".["), PackedLowerCase(".{"));  // next to Z and z
    EXPECT_NE(PackedLowerCase(".abcdef"), 0u);
    EXPECT_EQ(PackedLowerCase(".abcdefg"), 0u);  // longer than 7 bytes
    EXPECT_EQ(PackedLowerCase(""), 0u);
}

// Every byte packs in every place as its lower case: a name made at run
// time packs as the lists made at compile time do.
TEST(NamePartsTest, EveryBytePacksAsItsLowerCase) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 'a' - 'A') : c;
        for (std::size_t size = 1; size <= 7; ++size) {
            for (std::size_t at = 0; at < size; ++at) {
                std::string text(size, '.');
                std::string expected = text;
                text[at] = c;
                expected[at] = lower;
                SCOPED_TRACE(testing::Message()
                             << "byte " << byte << " at " << at << " of " << size);
                EXPECT_EQ(PackedLowerCase(text), PackedLowerCase(expected));
                EXPECT_EQ(IsLowerCaseOf(text, expected), true);
                std::uint64_t packed = std::uint64_t{size} << 56;
                for (std::size_t i = 0; i < size; ++i)
                    packed |= std::uint64_t{static_cast<unsigned char>(expected[i])} << (8 * i);
                EXPECT_EQ(PackedLowerCase(text), packed);
            }
        }
    }
}

}  // namespace
}  // namespace korimba
