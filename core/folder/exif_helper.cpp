#include "core/folder/exif_helper.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/module_path.h"

namespace korimba {
namespace {

using Clock = platform::HelperProcess::Clock;

constexpr std::chrono::milliseconds kWatchdog{2000};
// How long a helper may take to start and say it is ready: loading exiv2
// and its tables, longer on a loaded machine or under a sanitizer; a stop
// asked for ends the wait as it ends a request.
constexpr std::chrono::seconds kStartDeadline{10};

// The tests' stand-ins, set before any reading starts.
struct TestSettings {
    std::mutex mutex;
    std::string program;
    std::chrono::milliseconds watchdog{0};
};
TestSettings& ForTesting() {
    static TestSettings settings;
    return settings;
}

}  // namespace

platform::Result<std::string> ExifHelperPath() {
    std::string program;
    {
        TestSettings& test = ForTesting();
        const std::lock_guard lock(test.mutex);
        program = test.program;
    }
    platform::Result<std::string> path =
        program.empty() ? platform::ModulePath(kExifHelperProgram) : std::move(program);
    if (path && access(path->c_str(), X_OK) != 0)
        return platform::Error::FromErrno("access");
    return path;
}

std::chrono::milliseconds ExifHelper::Watchdog() {
    TestSettings& test = ForTesting();
    const std::lock_guard lock(test.mutex);
    return test.watchdog.count() > 0 ? test.watchdog : kWatchdog;
}

void SetExifHelperForTesting(std::string program, std::chrono::milliseconds watchdog) {
    TestSettings& test = ForTesting();
    const std::lock_guard lock(test.mutex);
    test.program = std::move(program);
    test.watchdog = watchdog;
}

ExifHelper::ExifHelper(const RunControl* control) : control_(control) {}

bool ExifHelper::Start() {
    if (cannotStart_)
        return false;
    const platform::Result<std::string> path = ExifHelperPath();
    platform::Result<platform::HelperProcess> started =
        path ? platform::HelperProcess::Start(*path, {std::to_string(getpid())}, {"TZ=UTC0"})
             : platform::Result<platform::HelperProcess>(path.error());
    if (!started) {
        cannotStart_ = true;
        return false;
    }
    process_.emplace(std::move(started).value());
    // Ready once it says so: confined, exiv2 readied.
    std::string hello(kExifHelperHello.size(), '\0');
    const platform::Result<void> said =
        process_->Receive(hello.data(), hello.size(), Clock::now() + kStartDeadline,
                          [this] { return control_ && control_->StopRequested(); });
    if (!said || hello != kExifHelperHello) {
        // One that cannot get as far as that (a missing library, a system
        // that will not run it) will not on the next file either; a stop
        // only ends this start.
        cannotStart_ = said.ok() || said.error().code() != ECANCELED;
        process_.reset();
        return false;
    }
    return true;
}

ExifReading ExifHelper::Decode(ExifInput input, std::string_view bytes) {
    ExifReading reading;
    reading.outcome = ExifReading::Outcome::CouldNotRead;
    if (bytes.size() > kMaxExifRequestBytes)
        return reading;
    if (!process_ && !Start())
        return reading;
    const Clock::time_point deadline = Clock::now() + Watchdog();
    const auto stopAsked = [this] { return control_ && control_->StopRequested(); };
    ExifAnswerBytes answer{};
    const bool exchanged =
        process_->Send(ExifRequestHeader(input, bytes.size()), deadline, stopAsked).ok() &&
        process_->Send(bytes, deadline, stopAsked).ok() &&
        process_->Receive(answer.data(), answer.size(), deadline, stopAsked).ok();
    const std::optional<ExifAnswer> said =
        exchanged ? DecodeExifAnswer(std::string_view(answer.data(), answer.size())) : std::nullopt;
    if (!said) {
        // It overran, died, or said what is not an answer: it is not asked
        // again. The next request starts another.
        process_.reset();
        return reading;
    }
    reading.outcome =
        said->decoded ? ExifReading::Outcome::Decoded : ExifReading::Outcome::NotDecoded;
    reading.fields = said->fields;
    return reading;
}

}  // namespace korimba
