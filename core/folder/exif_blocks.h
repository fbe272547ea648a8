// Reading the Exif of a photo ourselves: the APP1 segment of a JPEG, the
// parts of a TIFF-based file (TIFF, most raw formats) that hold IFD0 and the
// Exif IFD, and the capture-time fields of those IFDs. Every walk is
// bounded, and a structure cut by the end of the file or pointing outside
// its bytes is damaged: it gives nothing (the Exif helper may then try).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/folder/exif_fields.h"
#include "core/folder/file_bytes.h"

namespace korimba {

// Whether `head` starts like a JPEG (SOI and a marker).
bool IsJpeg(std::string_view head);
// Whether `head` starts with a TIFF header, little- or big-endian.
bool IsTiff(std::string_view head);

// The TIFF bytes of a JPEG's Exif (its APP1 segment that starts with
// "Exif\0"): nothing where no such segment comes before the image data, or
// where the segments are damaged or cut by the end of the file. The view
// stays valid until `file` reads again.
std::optional<std::string_view> JpegExifTiff(FileBytes& file);

// What a TIFF-based file's Exif is read from: the head and, where
// IFD0 or the Exif IFD lies beyond it (a raw file's Exif further in), the
// bytes from there at their own offsets, zeros between. Never more than
// kMaxTiffBytes; nothing where `file` is not a TIFF.
inline constexpr std::size_t kMaxTiffBytes = 16 * 1024 * 1024;
std::optional<std::string> TiffExifBytes(FileBytes& file);

// The capture-time fields of TIFF bytes: DateTimeOriginal where IFD0 holds
// it, and the fields of the Exif IFD that IFD0 points to; with
// `firstIfdIsExif`, the first IFD is the Exif IFD itself (a CR3's Exif box).
// A field whose value lies outside the bytes is left empty; nothing where
// the bytes are damaged (no TIFF header, an IFD that lies outside them, a
// pointer to the Exif IFD of another shape).
std::optional<ExifTimeFields> ReadTiffTimeFields(std::string_view tiff,
                                                 bool firstIfdIsExif = false);

}  // namespace korimba
