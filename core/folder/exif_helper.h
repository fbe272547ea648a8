// exiv2, for the Exif that our own readers cannot reach, in a helper process
// of Korimba's own (korimba-exif, in the folder of Korimba's modules): never
// inside Korimba's process, so that a file that tricks exiv2 into a loop, a
// runaway allocation or a write past its buffers can hurt only the helper.
//
// The helper is confined before it reads anything (platform/sandbox.h: it
// ends with Korimba, its memory is bounded, a seccomp filter lets it do
// little more than read its requests and write its answers, TZ=UTC0) and is
// handed bytes, never a file. Korimba gives each request a deadline (the
// watchdog, about 2 s) and replaces a helper that overran it, died, or gave
// an answer that is not one: that file "could not be read".
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/folder/exif_fields.h"
#include "core/run_control.h"
#include "platform/helper_process.h"
#include "platform/result.h"

namespace korimba {

// What became of one request.
struct ExifReading {
    enum class Outcome {
        Decoded,      // exiv2 decoded the bytes: `fields` holds what it found
        NotDecoded,   // exiv2 could not (not an image it reads, damaged)
        CouldNotRead  // the helper overran its time, died, lied or could not be
                      // started; or a stop was asked for
    };
    Outcome outcome = Outcome::NotDecoded;
    ExifTimeFields fields;
};

// What decodes Exif that our own readers cannot: the helper, or in the
// tests of what runs in Korimba's own process, a stand-in.
class ExifDecoder {
  public:
    virtual ~ExifDecoder() = default;
    virtual ExifReading Decode(ExifInput input, std::string_view bytes) = 0;
};

// The helper program's path, or why it cannot be run (ENOENT: not found
// where Korimba's modules are; EACCES: not executable).
platform::Result<std::string> ExifHelperPath();

// One helper process, started on the first request and kept for the next:
// one per thread that reads a folder, for as long as it reads.
class ExifHelper final : public ExifDecoder {
  public:
    // The watchdog: how long one request may take (about 2 s).
    static std::chrono::milliseconds Watchdog();

    // A stop asked for of `control` ends a request within a fraction of a
    // second, whatever the helper is doing.
    explicit ExifHelper(const RunControl* control = nullptr);
    ExifReading Decode(ExifInput input, std::string_view bytes) override;

    // Whether a helper is running now, and which (for tests).
    const platform::HelperProcess* process() const { return process_ ? &*process_ : nullptr; }

  private:
    bool Start();

    const RunControl* control_;
    std::optional<platform::HelperProcess> process_;
    bool cannotStart_ = false;  // a start failed: not tried again by this object
};

// For tests: run `program` instead of the installed helper (empty: the
// installed one again), and give each request `watchdog` instead of the
// usual (zero: the usual).
void SetExifHelperForTesting(std::string program, std::chrono::milliseconds watchdog);

}  // namespace korimba
