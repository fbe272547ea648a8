/*
 * Checks that ModulePath turns a bare module name into the path of a file this process may
 * execute, and answers ENOENT for a name without one.
 */
#include "platform/module_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

namespace korimba::platform {
namespace {

TEST(ModulePathTest, FindsTheProgramsOwnModulesBelowItsPrefix) {
    const Result<std::string> exif = ModulePath("korimba-exif");
    ASSERT_TRUE(exif.ok()) << exif.error().Message();
    EXPECT_EQ(access(exif->c_str(), X_OK), 0) << *exif;
    const Result<std::string> none = ModulePath("korimba-no-such-module");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().code(), ENOENT);
}

}  // namespace
}  // namespace korimba::platform
