// Feeds the side of Korimba that speaks with the Exif helper with any bytes
// a helper could send: a stand-in helper (a small script) says it is ready,
// sends the input as all its answers, then either ends (a helper that died)
// or stays silent (one that hangs until the watchdog). The first byte of the
// input chooses which; the rest is what it says. Whatever it says, each request must end
// with an answer the parent believes only where it is well formed, or with
// "could not be read", and nothing the helper says may reach past the
// answer's fixed size.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "core/folder/exif_helper.h"

namespace {

using namespace korimba;

void Check(bool holds) {
    if (!holds)
        std::abort();
}

// A folder of the target's own: the script, and the bytes it sends.
struct Stage {
    std::string folder;
    std::string script;
    std::string reply;
    std::string silent;  // where it is, the helper hangs after its reply

    Stage() {
        char pattern[] = "/tmp/korimba-exif-fuzz-XXXXXX";
        Check(mkdtemp(pattern) != nullptr);
        folder = pattern;
        script = folder + "/helper";
        reply = folder + "/reply";
        silent = folder + "/silent";
        std::ofstream(script) << "#!/bin/sh\nprintf '" << kExifHelperHello.substr(0, 14)
                              << "\\n'\n/bin/cat '" << reply << "'\n[ -e '" << silent
                              << "' ] && exec /bin/sleep 5\nexit 0\n";
        Check(chmod(script.c_str(), 0700) == 0);
        SetExifHelperForTesting(script, std::chrono::milliseconds(20));
    }
};

const Stage& TheStage() {
    static const Stage stage;
    return stage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Stage& stage = TheStage();
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::ofstream(stage.reply, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (data[0] & 1)
        std::ofstream(stage.silent).put('s');
    else
        unlink(stage.silent.c_str());

    ExifHelper helper;
    for (const ExifInput input : {ExifInput::Tiff, ExifInput::Image}) {
        const ExifReading reading = helper.Decode(input, "II*\0\x08\0\0\0");
        if (reading.outcome == ExifReading::Outcome::CouldNotRead)
            continue;
        for (const ExifTimeFields::Field* field : reading.fields.All())
            Check(FieldText(*field).size() < field->size());
    }
    return 0;
}
