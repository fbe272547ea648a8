// The Exif helper as Korimba drives it: the real one's confinement, seen
// from outside, and a stand-in that spins, crashes, lies or is killed
// (tests/support/fake_exif_helper.cpp), in a folder read as usual around it.
#include "core/folder/exif_helper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/folder/capture_reading.h"
#include "core/folder/exif_blocks.h"
#include "core/folder/listing.h"
#include "platform/directory.h"
#include "tests/core/folder/listed_folder.h"
#include "tests/support/sample_media.h"
#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::TempDir;

// Holds no NUL byte before its end, so adding it to a string keeps the whole signature.
constexpr char kPng[] = "\x89PNG\r\n\x1a\n";

// Copies the file whole, with the NUL bytes that environ holds. A process that is gone gives an
// empty text, on which the checks below fail.
std::string ProcFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stand-in helper for the length of a test, with `watchdog`.
class FakeHelper {
  public:
    // The setting is not tied to one ExifHelper, so those made in this scope take it up without
    // being handed anything.
    explicit FakeHelper(std::chrono::milliseconds watchdog) {
        SetExifHelperForTesting(KORIMBA_FAKE_EXIF_HELPER, watchdog);
    }
    ~FakeHelper() { SetExifHelperForTesting("", 0ms); }
    // A copy's destructor would end the setting while the original still needs it.
    FakeHelper(const FakeHelper&) = delete;
    FakeHelper& operator=(const FakeHelper&) = delete;
};

TEST(ExifHelperTest, TheRealHelperIsConfinedBeforeItReadsAnything) {
    ExifHelper helper;
    // A damaged PNG: exiv2 cannot decode it, and says so.
    EXPECT_EQ(helper.Decode(ExifInput::Image, kPng + "\0\0\0\0IEND"s).outcome,
              ExifReading::Outcome::NotDecoded);
    // NotDecoded is an answer, not a failure of the helper, so its process is still there to be
    // looked at.
    ASSERT_NE(helper.process(), nullptr);
    const pid_t pid = helper.process()->pid();
    const std::string status = ProcFile(pid, "status");
    EXPECT_NE(status.find("NoNewPrivs:\t1"), std::string::npos) << status;
    // Eight bytes are the seven characters and the closing NUL. Comparing the whole text shows
    // that no other variable is passed on.
    EXPECT_EQ(ProcFile(pid, "environ"), std::string("TZ=UTC0\0", 8));
#ifndef KORIMBA_SANITIZED
    // 2 is seccomp's filter mode. The address space checked below is 512 MiB (512 * 1024 * 1024 =
    // 536870912).
    EXPECT_NE(status.find("Seccomp:\t2"), std::string::npos) << status;
    const std::string limits = ProcFile(pid, "limits");
    EXPECT_NE(limits.find("Max address space         536870912"), std::string::npos) << limits;
#endif
    EXPECT_NE(ProcFile(pid, "limits").find("Max core file size        0"), std::string::npos);
}

TEST(ExifHelperTest, AHelperThatSpinsCrashesOrLiesIsReplacedAndItsFileCouldNotBeRead) {
    const FakeHelper fake(1s);
    ExifHelper helper;
    // Gives back the date, or "-" where nothing was decoded, so that a failure cannot pass for a
    // date.
    const auto date = [&](const std::string& request) {
        const ExifReading reading = helper.Decode(ExifInput::Image, request);
        return reading.outcome == ExifReading::Outcome::Decoded
                   ? std::string(FieldText(reading.fields.original))
                   : std::string("-");
    };
    ASSERT_EQ(date("DATE=2023:05:01 10:00:00"), "2023:05:01 10:00:00");
    const pid_t first = helper.process()->pid();
    for (const char* misbehaviour : {"SPIN", "CRASH", "LIE"}) {
        SCOPED_TRACE(misbehaviour);
        EXPECT_EQ(helper.Decode(ExifInput::Image, misbehaviour).outcome,
                  ExifReading::Outcome::CouldNotRead);
        EXPECT_EQ(helper.process(), nullptr) << "not asked again";
        EXPECT_EQ(date("DATE=2023:05:01 11:00:00"), "2023:05:01 11:00:00") << "a new one reads";
    }
    EXPECT_NE(helper.process()->pid(), first);
    // Signal 0 only asks whether the process exists. An ended child that nobody has waited for
    // would still be found, so -1 shows that it was reaped as well.
    EXPECT_EQ(kill(first, 0), -1) << "the helper that spun is gone";
}

TEST(ExifHelperTest, AHelperKilledWhileItReadsCostsOnlyThatFile) {
    // Far longer than the 200 ms before the kill, so that the failure comes from the kill and not
    // from the watchdog.
    const FakeHelper fake(10s);
    ExifHelper helper;
    // Starts the process, so that its pid is known before the thread begins. The thread takes a
    // copy of it and does not touch helper while Decode is using it.
    ASSERT_EQ(helper.Decode(ExifInput::Image, "none").outcome, ExifReading::Outcome::NotDecoded);
    const pid_t pid = helper.process()->pid();
    std::jthread killer([pid] {
        std::this_thread::sleep_for(200ms);
        kill(pid, SIGKILL);
    });
    EXPECT_EQ(helper.Decode(ExifInput::Image, "SLEEP").outcome, ExifReading::Outcome::CouldNotRead);
    EXPECT_EQ(helper.Decode(ExifInput::Image, "DATE=2023:05:01 10:00:00").outcome,
              ExifReading::Outcome::Decoded);
}

TEST(ExifHelperTest, AHelperThatCannotBeStartedIsNotTriedForEveryFile) {
    SetExifHelperForTesting("/nonexistent/korimba-exif", 0ms);
    ExifHelper helper;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(helper.Decode(ExifInput::Image, "x").outcome, ExifReading::Outcome::CouldNotRead);
    EXPECT_FALSE(PrepareCaptureTimeReading().ok());
    // No FakeHelper ends the setting here, so it is done by hand. The check after it shows that an
    // earlier failure to start is not held against a helper that can be started.
    SetExifHelperForTesting("", 0ms);
    EXPECT_TRUE(PrepareCaptureTimeReading().ok());
}

// A folder with files the helper spins, crashes and lies on: each of those
// "could not be read"; every other file is read as usual, on any number of
// threads.
TEST(ExifHelperTest, AFolderIsReadAroundFilesTheHelperFailsOn) {
    const FakeHelper fake(1s);
    TempDir folder;
    folder.MakeFile("a.png", kPng + "DATE=2023:05:01 10:00:00"s);
    folder.MakeFile(
        "b.jpg",
        testing::Jpeg(testing::ExifTiff({{"Exif.Photo.DateTimeOriginal", "2023:05:01 11:00:00"}})));
    folder.MakeFile("c.png", kPng + "DATE=2023:05:01 12:00:00"s);
    for (const char* misbehaviour : {"SPIN", "CRASH", "LIE"})
        folder.MakeFile(misbehaviour + ".png"s, kPng + std::string(misbehaviour));
    // Made after the files, so that the listing can hold all six.
    testing::ListedFolder listed(folder.path());
    const platform::Directory& dir = listed.dir;
    FileList& list = listed.list;
    // With one thread, the files after a failure depend on that same thread going on; with three,
    // the failing files can occupy every thread at once.
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        const std::optional<CaptureTimes> taken = ReadCaptureTimes(dir, list, nullptr, threads);
        ASSERT_TRUE(taken.has_value());
        for (const char* dated : {"a.png", "b.jpg", "c.png"})
            EXPECT_NE(taken->Find(dated), nullptr) << dated;
        // A failed file has no time, just like one that carries none, so the count and the mark
        // are what tell the two apart.
        EXPECT_EQ(taken->CouldNotReadCount(), 3u);
        for (const char* failed : {"SPIN.png", "CRASH.png", "LIE.png"}) {
            EXPECT_EQ(taken->Find(failed), nullptr) << failed;
            EXPECT_TRUE(taken->CouldNotRead(failed)) << failed;
        }
    }
}

// A stop asked for while a helper spins ends the reading at once, not when
// the watchdog would (here far beyond any test's patience).
TEST(ExifHelperTest, AStopEndsTheReadingWhateverTheHelperIsDoing) {
    const FakeHelper fake(std::chrono::hours(1));
    TempDir folder;
    folder.MakeFile("SPIN.png", kPng + "SPIN"s);
    folder.MakeFile("a.png", kPng + "DATE=2023:05:01 10:00:00"s);
    testing::ListedFolder listed(folder.path());
    const platform::Directory& dir = listed.dir;
    FileList& list = listed.list;
    // Declared before the thread, which is therefore joined first at the end of the test and
    // cannot use a control that is gone.
    RunControl control;
    std::jthread stopper([&control] {
        std::this_thread::sleep_for(300ms);
        control.RequestStop();
    });
    // Two threads let a.png be read while the other file spins, yet a stopped reading gives
    // nothing rather than the times found so far.
    EXPECT_EQ(ReadCaptureTimes(dir, list, &control, 2), std::nullopt);
}

}  // namespace
}  // namespace korimba
