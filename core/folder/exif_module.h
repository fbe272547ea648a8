// What the Exif module hands back: exiv2 lives in a library of its own
// (korimba-exif.so), loaded only where capture times are read, so that a run
// that never reads them starts without loading exiv2 and its tables.
// Nothing allocated on one side is freed on the other (korimba-cli carries
// its own C++ runtime; the module uses the system's): the fields are fixed
// arrays of bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace korimba {

// The texts of the Exif fields a capture time is made of, as recorded, each
// ending in a NUL; empty where a field is missing or longer than any valid
// one can be.
struct ExifTimeFields {
    static constexpr std::size_t kFieldBytes = 64;
    using Field = char[kFieldBytes];

    Field original{};         // DateTimeOriginal in the Exif IFD
    Field originalInIfd0{};   // DateTimeOriginal where a raw file keeps it in IFD0
    Field digitized{};        // DateTimeDigitized
    Field subOriginal{};      // SubSecTimeOriginal
    Field subDigitized{};     // SubSecTimeDigitized
    Field offsetOriginal{};   // OffsetTimeOriginal
    Field offsetDigitized{};  // OffsetTimeDigitized
};

// The module's entry points. Each takes bytes in memory (never a file to
// map) and gives false where exiv2 could not decode them (damaged, hostile,
// not a format it knows); any exception exiv2 throws stays inside.
struct ExifModule {
    // TIFF bytes: a TIFF header, then IFDs (the Exif block of a JPEG, a
    // TIFF's own header and IFDs, an HEIF's Exif item).
    bool (*fieldsOfTiff)(std::string_view tiff, ExifTimeFields& fields);
    // A whole file's head, of any format exiv2 knows.
    bool (*fieldsOfImage)(std::string_view bytes, ExifTimeFields& fields);
};

// The module's file name, and the one symbol it exports: a function taking
// nothing that readies exiv2 (once: call it before any reading) and returns
// the module's entry points.
inline constexpr char kExifModuleFile[] = "korimba-exif.so";
inline constexpr char kExifModuleEntry[] = "korimba_exif_module";
using ExifModuleEntry = const ExifModule* (*)();

}  // namespace korimba
