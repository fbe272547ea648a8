/*
 * Checks that a Result carries either a value or an Error, and that an Error keeps the errno and
 * the name of the call that failed. Both convert into a Result implicitly, which lets a function
 * return either one directly. The last test shows the price of skipping the check: value() on a
 * failure ends the process.
 */
#include "platform/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

namespace korimba::platform {
namespace {

TEST(ErrorTest, KeepsTheErrnoAndTheCallAndReadsAsTheSystemSaysIt) {
    errno = EACCES;
    const Error error = Error::FromErrno("openat");
    errno = 0;  // taken when made, not when read
    EXPECT_EQ(error.code(), EACCES);
    EXPECT_STREQ(error.call(), "openat");
    EXPECT_EQ(error.Message(), "Permission denied");
    EXPECT_EQ(Error(EEXIST, "renameat2").Message(), "File exists");
}

TEST(ResultTest, HoldsAValueOrTheFailure) {
    Result<std::unique_ptr<int>> held = std::make_unique<int>(7);
    ASSERT_TRUE(held);
    EXPECT_EQ(ErrnoOf(held), 0);
    // value() is called on an rvalue here because a unique_ptr cannot be copied out.
    const std::unique_ptr<int> taken = std::move(held).value();  // a value that only moves
    EXPECT_EQ(*taken, 7);

    const Result<std::string> failed = Error(ENOENT, "open");
    ASSERT_FALSE(failed);
    EXPECT_EQ(ErrnoOf(failed), ENOENT);
    EXPECT_STREQ(failed.error().call(), "open");

    // A held false is no failure.
    const Result<bool> no = false;
    // Tested through ok(), since the Result's own truth means success and says nothing about the
    // bool inside.
    EXPECT_TRUE(no.ok());
    EXPECT_FALSE(no.value());

    EXPECT_TRUE(Result<void>{});
    EXPECT_EQ(ErrnoOf(Result<void>(Error(EIO, "readdir"))), EIO);
}

// Handing a failure on unchanged: what a caller does with a failed step.
Result<int> Halved(const Result<int>& number) {
    // The check comes first, as only a success has a number to halve.
    if (!number)
        return number.error();
    return *number / 2;
}

TEST(ResultTest, AFailureHandedOnKeepsItsCall) {
    EXPECT_EQ(Halved(8).value(), 4);
    const Result<int> failed = Halved(Error(EINVAL, "fstat"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code(), EINVAL);
    EXPECT_STREQ(failed.error().call(), "fstat");
}

TEST(ResultDeathTest, TheValueOfAFailedCallEndsTheProgramNamingTheFailure) {
    const Result<int> failed = Error(ENOENT, "open");
    EXPECT_DEATH((void)failed.value(), "open: No such file or directory");
}

}  // namespace
}  // namespace korimba::platform
