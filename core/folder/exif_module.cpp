// korimba-exif.so: exiv2's Exif decoding, loaded only where capture times are
// read (core/folder/capture_reading.cpp loads it).
#include <cstdint>
#include <cstring>
#include <string>

#include "core/folder/exif_module.h"

// exiv2 0.27 names std::auto_ptr in its headers and return types.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace korimba {
namespace {

// Exif tags of the capture time.
constexpr std::uint16_t kDateTimeOriginal = 0x9003;
constexpr std::uint16_t kDateTimeDigitized = 0x9004;
constexpr std::uint16_t kOffsetTimeOriginal = 0x9011;
constexpr std::uint16_t kOffsetTimeDigitized = 0x9012;
constexpr std::uint16_t kSubSecTimeOriginal = 0x9291;
constexpr std::uint16_t kSubSecTimeDigitized = 0x9292;

// Keeps `value` in `field`, or leaves the field empty where it does not fit
// (no valid time, fraction or offset is that long).
void Put(ExifTimeFields::Field& field, const std::string& value) {
    if (value.size() >= sizeof field)
        return;
    std::memcpy(field, value.c_str(), value.size() + 1);
}

// The capture-time fields of decoded Exif: those of the Exif IFD, and
// DateTimeOriginal where a raw file keeps it in IFD0.
void FillFields(const Exiv2::ExifData& exif, ExifTimeFields& fields) {
    fields = ExifTimeFields{};
    for (const Exiv2::Exifdatum& datum : exif) {
        // The IFD by its name ("IFD0", "Exif"): exiv2 0.27 keeps its numbers
        // to itself.
        const std::string_view ifd = datum.ifdName();
        const std::uint16_t tag = datum.tag();
        if (ifd == "IFD0" && tag == kDateTimeOriginal) {
            Put(fields.originalInIfd0, datum.toString());
            continue;
        }
        if (ifd != "Exif")
            continue;
        switch (tag) {
            case kDateTimeOriginal:
                Put(fields.original, datum.toString());
                break;
            case kDateTimeDigitized:
                Put(fields.digitized, datum.toString());
                break;
            case kOffsetTimeOriginal:
                Put(fields.offsetOriginal, datum.toString());
                break;
            case kOffsetTimeDigitized:
                Put(fields.offsetDigitized, datum.toString());
                break;
            case kSubSecTimeOriginal:
                Put(fields.subOriginal, datum.toString());
                break;
            case kSubSecTimeDigitized:
                Put(fields.subDigitized, datum.toString());
                break;
            default:
                break;
        }
    }
}

const Exiv2::byte* Data(std::string_view bytes) {
    return reinterpret_cast<const Exiv2::byte*>(bytes.data());
}

bool FieldsOfTiff(std::string_view tiff, ExifTimeFields& fields) {
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, Data(tiff), static_cast<std::uint32_t>(tiff.size()));
        FillFields(exif, fields);
        return true;
    } catch (...) {
        // Damaged or hostile. (Exiv2::AnyError, and std::bad_alloc for an
        // absurd count it believed.)
        return false;
    }
}

bool FieldsOfImage(std::string_view bytes, ExifTimeFields& fields) {
    try {
        const Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(Data(bytes), static_cast<long>(bytes.size()));
        if (image.get() == nullptr)
            return false;
        image->readMetadata();
        FillFields(image->exifData(), fields);
        return true;
    } catch (...) {
        return false;  // not an image exiv2 knows, or a damaged one
    }
}

}  // namespace
}  // namespace korimba

// exiv2 sets up its XMP toolkit and its table of image formats (with its HEIF
// reader, which is off by default, switched on) without any lock, so that is
// done once here, before the entry points are handed out; its log, which
// would print a warning on stderr for every odd file, is silenced.
extern "C" __attribute__((visibility("default"))) const korimba::ExifModule* korimba_exif_module() {
    static const korimba::ExifModule module = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(nullptr);
        Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
        return korimba::ExifModule{korimba::FieldsOfTiff, korimba::FieldsOfImage};
    }();
    return &module;
}

#pragma GCC diagnostic pop
