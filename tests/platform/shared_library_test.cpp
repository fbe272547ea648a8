#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/temp_dir.h"

namespace korimba::platform {
namespace {

TEST(SharedLibraryTest, FindsALibraryAndItsSymbols) {
    const Result<SharedLibrary> libc = SharedLibrary::Open("libc.so.6");
    ASSERT_TRUE(libc) << libc.error().Message();
    EXPECT_NE(libc->Symbol("getpid"), nullptr);
    EXPECT_EQ(libc->Symbol("korimba_no_such_symbol"), nullptr);
}

// Why a library could not be loaded: none there, or a file there that is no
// library.
TEST(SharedLibraryTest, SaysWhyALibraryCannotBeLoaded) {
    korimba::testing::TempDir folder;
    folder.MakeFile("not-a-library.so", "plain text, not ELF\n");
    const struct {
        std::string name;
        int error;
    } cases[] = {
        {"korimba-no-such-module.so", ENOENT},
        {folder / "no-such-module.so", ENOENT},
        {folder / "not-a-library.so", ELIBBAD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<SharedLibrary> opened = SharedLibrary::Open(c.name.c_str());
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().code(), c.error);
        EXPECT_STREQ(opened.error().call(), "dlopen");
    }
}

// The program's own modules: found below the build folder while built (the
// Exif module is built before any test), and none by a name never built.
TEST(SharedLibraryTest, FindsTheProgramsOwnModulesBelowItsPrefix) {
    const Result<SharedLibrary> exif = SharedLibrary::OpenModule("korimba-exif.so");
    ASSERT_TRUE(exif) << exif.error().Message();
    EXPECT_NE(exif->Symbol("korimba_exif_module"), nullptr);
    const Result<SharedLibrary> none = SharedLibrary::OpenModule("korimba-no-such-module.so");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code(), ENOENT);
}

}  // namespace
}  // namespace korimba::platform
