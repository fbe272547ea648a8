// Finding the Exif of a photo before exiv2 decodes it: the APP1 segment of a
// JPEG, and the parts of a TIFF-based file (TIFF, most raw formats) that
// hold IFD0 and the Exif IFD. Only headers are read here; exiv2 reads the
// tags. Every walk is bounded, and a structure cut by the end of the file is
// damaged: it gives nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// What exiv2 needs of a TIFF-based file to find its Exif: the head and, where
// IFD0 or the Exif IFD lies beyond it (a raw file's Exif further in), the
// bytes from there at their own offsets, zeros between. Never more than
// kMaxTiffBytes; nothing where `file` is not a TIFF.
inline constexpr std::size_t kMaxTiffBytes = 16 * 1024 * 1024;
std::optional<std::string> TiffExifBytes(FileBytes& file);

}  // namespace korimba
