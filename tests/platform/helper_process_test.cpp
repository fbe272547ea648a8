// A helper process: what it gets of the parent (its socket, nothing else),
// and every way an exchange with it ends: an answer, a deadline, a stop
// asked for, a helper that is gone.
#include "platform/helper_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace korimba::platform {
namespace {

using namespace std::chrono_literals;
using Clock = HelperProcess::Clock;

// The one variable given here is the helper's whole environment, and
// GetsItsSocketAndNothingElseOfTheParent reads it back, so the two must change together.
HelperProcess StartOrFail(const std::string& program, const std::vector<std::string>& args = {}) {
    Result<HelperProcess> started = HelperProcess::Start(program, args, {"TZ=UTC0"});
    if (!started)
        ADD_FAILURE() << program << ": " << started.error().Message();
    return std::move(started).value();
}

// Gives the descriptor numbers as text. A process that is gone or may not be read yields an empty
// set, which fails the comparison instead of passing it.
std::set<std::string> OpenDescriptors(pid_t pid) {
    std::set<std::string> fds;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                fds.insert(entry->d_name);
        }
        closedir(dir);
    }
    return fds;
}

// Streams the file to its end because /proc reports no useful size. Null bytes inside are kept,
// and a file that cannot be opened gives an empty string.
std::string ProcFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HelperProcessTest, GetsItsSocketAndNothingElseOfTheParent) {
    // A descriptor the parent left inheritable is not handed on either.
    const int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    HelperProcess cat = StartOrFail("/bin/cat");
    // Closed only after the start, so the descriptor was there to be inherited when the helper was
    // made.
    close(leaked);
    const auto deadline = Clock::now() + 10s;
    ASSERT_TRUE(cat.Send("ready\n", deadline, nullptr).ok());
    char echo[6];
    // The echo proves that cat itself is running by now. Looking into /proc earlier could show the
    // child before it became cat.
    ASSERT_TRUE(cat.Receive(echo, sizeof echo, deadline, nullptr).ok());
    EXPECT_EQ(std::string(echo, sizeof echo), "ready\n");

    EXPECT_EQ(OpenDescriptors(cat.pid()), (std::set<std::string>{"0", "1", "2"}));
    // The length is given because the entry ends in a null byte that a plain literal would lose:
    // seven characters and the null make 8.
    EXPECT_EQ(ProcFile(cat.pid(), "environ"), std::string("TZ=UTC0\0", 8));
    // A signal sent to the parent's group, such as Ctrl-C in a terminal, therefore does not reach
    // the helper.
    EXPECT_EQ(getpgid(cat.pid()), cat.pid()) << "in a process group of its own";
    // readlink adds no terminator; the zeroed buffer and the size less one provide it.
    char target[64] = {};
    ASSERT_GT(readlink(("/proc/" + std::to_string(cat.pid()) + "/fd/2").c_str(), target,
                       sizeof target - 1),
              0);
    EXPECT_STREQ(target, "/dev/null");
}

// The last case sends two of the four bytes asked for and then ends, which must be an error and
// not a short success. "exec" makes the shell become sleep, so the helper's pid is that of the
// sleeper.
TEST(HelperProcessTest, EveryExchangeEndsByItsDeadlineOrAStop) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // of /bin/sh
        bool stop;
        int error;
    };
    const Case cases[] = {
        {"a helper that never answers", {"-c", "exec sleep 60"}, false, ETIMEDOUT},
        {"a stop asked for while it spins", {"-c", "while :; do :; done"}, true, ECANCELED},
        {"a helper that ended", {"-c", "exit 0"}, false, EPIPE},
        {"a helper that ended half way", {"-c", "printf ab"}, false, EPIPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HelperProcess helper = StartOrFail("/bin/sh", c.args);
        int looks = 0;
        // Says stop at the third look, so Receive has to ask repeatedly while it waits, and to do
        // so three times within the 300 ms, or the answer would be ETIMEDOUT.
        const HelperProcess::StopAsked stop = [&] { return c.stop && ++looks > 2; };
        char answer[4];
        const Result<void> received =
            helper.Receive(answer, sizeof answer, Clock::now() + 300ms, stop);
        ASSERT_FALSE(received.ok());
        EXPECT_EQ(received.error().code(), c.error) << received.error().Message();
    }
}

TEST(HelperProcessTest, WritingToAHelperThatIsGoneFailsWithoutASignal) {
    HelperProcess gone = StartOrFail("/bin/sh", {"-c", "exit 0"});
    // More than a socket's buffer holds, so the write cannot end before the
    // helper has.
    const std::string bytes(8 << 20, 'x');
    // An unhandled SIGPIPE would end the whole test program here, so the failure has to arrive as
    // EPIPE alone.
    const Result<void> sent = gone.Send(bytes, Clock::now() + 10s, nullptr);
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error().code(), EPIPE) << sent.error().Message();
}

TEST(HelperProcessTest, AHelperThatTakesNothingInHoldsAWriteOnlyUntilItsDeadline) {
    HelperProcess sleeper = StartOrFail("/bin/sh", {"-c", "exec sleep 60"});
    const std::string bytes(8 << 20, 'x');
    const Result<void> sent = sleeper.Send(bytes, Clock::now() + 200ms, nullptr);
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error().code(), ETIMEDOUT);
}

TEST(HelperProcessTest, ItIsKilledWithItsObject) {
    pid_t pid = -1;
    {
        HelperProcess sleeper = StartOrFail("/bin/sh", {"-c", "exec sleep 60"});
        pid = sleeper.pid();
        HelperProcess moved = std::move(sleeper);  // the moved-from object kills nothing
        EXPECT_EQ(kill(pid, 0), 0);
    }
    // Signal 0 only asks whether the pid exists. A killed child nobody waited for would still
    // exist, so ESRCH shows that the destructor also reaped it.
    EXPECT_EQ(kill(pid, 0), -1) << "reaped, so gone";
    EXPECT_EQ(errno, ESRCH);
}

TEST(HelperProcessTest, AProgramThatCannotBeStartedSaysWhy) {
    const Result<HelperProcess> started =
        HelperProcess::Start("/nonexistent/korimba-helper", {}, {});
    ASSERT_FALSE(started.ok());
    // Start itself reports the reason; the caller does not get a helper that fails at its first
    // exchange.
    EXPECT_EQ(started.error().code(), ENOENT);
}

}  // namespace
}  // namespace korimba::platform
