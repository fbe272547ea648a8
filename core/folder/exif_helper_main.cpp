// korimba-exif: exiv2's Exif decoding in a process of its own, so that a
// file that trips exiv2 up (a loop, a runaway allocation, a write past a
// buffer) cannot reach Korimba (core/folder/exif_helper.h starts it, keeps a
// watchdog over each request and replaces it when it fails).
//
// It readies exiv2, then confines itself before it reads any request: it
// ends with its parent, its address space is bounded, no new privileges, a
// seccomp filter lets it do little more than read its standard input and
// write its standard output, and its time zone is UTC (so that a time that
// exiv2 converts to local time, a CRW's, stays the camera's wall clock).
// Builds with sanitizers leave out the address limit and the filter, which
// the sanitizers' own machinery cannot work under.
//
// It reads only still images: exiv2's readers of movies and sound (RIFF,
// QuickTime, ASF, Matroska) and of sidecars are never run.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "core/folder/exif_fields.h"
#include "platform/sandbox.h"
#include "platform/unique_fd.h"

// exiv2 0.27 names std::auto_ptr in its headers and return types.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

namespace korimba {
namespace {

#ifndef KORIMBA_SANITIZED
// The most address space the helper may use: exiv2 and its libraries, a
// request of at most 16 MiB and what exiv2 makes of it, with room to spare.
// (A sanitized build maps far more than it uses and runs unbounded.)
constexpr std::uint64_t kAddressSpaceBytes = std::uint64_t{512} << 20;
#endif

// The capture-time fields of decoded Exif: those of the Exif IFD, and
// DateTimeOriginal where a raw file keeps it in IFD0.
void FillFields(const Exiv2::ExifData& exif, ExifTimeFields& fields) {
    fields = ExifTimeFields{};
    for (const Exiv2::Exifdatum& datum : exif) {
        // The IFD by its name ("IFD0", "Exif"): exiv2 0.27 keeps its numbers
        // to itself.
        const std::string_view ifd = datum.ifdName();
        if (ifd == "IFD0" && datum.tag() == exif_tag::kDateTimeOriginal) {
            SetField(fields.originalInIfd0, datum.toString());
        } else if (ifd == "Exif") {
            if (ExifTimeFields::Field* field = fields.OfExifTag(datum.tag()))
                SetField(*field, datum.toString());
        }
    }
}

const Exiv2::byte* Data(std::string_view bytes) {
    return reinterpret_cast<const Exiv2::byte*>(bytes.data());
}

bool FieldsOfTiff(std::string_view tiff, ExifTimeFields& fields) {
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, Data(tiff), static_cast<std::uint32_t>(tiff.size()));
    FillFields(exif, fields);
    return true;
}

// The still-image formats whose readers exiv2 may run.
bool IsStillImageType(int type) {
    namespace T = Exiv2::ImageType;
    for (const int still : {T::jpeg, T::cr2, T::crw, T::tiff, T::mrw, T::orf, T::png, T::raf,
                            T::rw2, T::webp, T::bmff, T::psd, T::jp2, T::pgf}) {
        if (type == still)
            return true;
    }
    return false;
}

bool FieldsOfImage(std::string_view bytes, ExifTimeFields& fields) {
    const long size = static_cast<long>(bytes.size());
    if (!IsStillImageType(Exiv2::ImageFactory::getType(Data(bytes), size)))
        return false;
    const Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(Data(bytes), size);
    if (image.get() == nullptr)
        return false;
    image->readMetadata();
    FillFields(image->exifData(), fields);
    return true;
}

// The answer to one request: decoded or not, and the fields.
ExifAnswerBytes Answer(ExifInput input, std::string_view bytes) {
    ExifTimeFields fields;
    bool decoded = false;
    try {
        decoded =
            input == ExifInput::Tiff ? FieldsOfTiff(bytes, fields) : FieldsOfImage(bytes, fields);
    } catch (...) {
        // Damaged or hostile (Exiv2::AnyError; std::bad_alloc for an absurd
        // count it believed, beyond the address limit).
        decoded = false;
        fields = ExifTimeFields{};
    }
    return EncodeExifAnswer(decoded, fields);
}

// exiv2 sets up its XMP toolkit and its table of image formats (with its HEIF
// reader, which is off by default, switched on) once, before the filter; its
// log, which would print a warning for every odd file, is silenced. The
// first error it meets looks for its translations (where the program is,
// the current folder): that is done here too, by a request that fails.
void ReadyExiv2() {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::LogMsg::setHandler(nullptr);
    Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
    Exiv2::enableBMFF(true);
#endif
    (void)Answer(ExifInput::Image, "\x89PNG\r\n\x1a\n");
    (void)Answer(ExifInput::Tiff, "II*\0");
}

int Serve(pid_t parent) {
    if (!platform::EndWithParent(parent))
        return 1;
    if (setenv("TZ", "UTC0", 1) != 0)
        return 1;
    tzset();
    ReadyExiv2();
#ifdef KORIMBA_SANITIZED
    if (!platform::LimitResources(0) || !platform::ForbidNewPrivileges())
        return 1;
#else
    if (!platform::LimitResources(kAddressSpaceBytes))
        return 1;
    // Where the system offers no filter (or refuses this one), the helper
    // runs with the watchdog and the limits alone.
    if (!platform::ConfineToStandardStreams() && !platform::ForbidNewPrivileges())
        return 1;
#endif
    if (!platform::WriteAll(STDOUT_FILENO, kExifHelperHello))
        return 1;
    // Until Korimba is done with it (or sends what is not a request).
    std::string bytes;
    while (const std::optional<ExifInput> input = ReadExifRequest(STDIN_FILENO, bytes)) {
        const ExifAnswerBytes answer = Answer(*input, bytes);
        if (!platform::WriteAll(STDOUT_FILENO, std::string_view(answer.data(), answer.size())))
            return 1;
    }
    return 0;
}

}  // namespace
}  // namespace korimba

#pragma GCC diagnostic pop

// Started with the parent's process ID as its one argument.
int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const long parent = std::strtol(argv[1], nullptr, 10);
    if (parent <= 1)
        return 2;
    return korimba::Serve(static_cast<pid_t>(parent));
}
