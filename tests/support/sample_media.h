// Photos and movies made in memory, byte for byte, for the tests and the
// benchmarks of the capture-time order: JPEGs and TIFFs with Exif, ISO base
// media boxes (MP4 movies, HEIF items). No tool outside the build is needed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korimba::testing {

// Exif tags by exiv2's key and value: {"Exif.Photo.DateTimeOriginal",
// "2023:05:01 10:00:00"}.
using ExifTags = std::vector<std::pair<std::string, std::string>>;

// A TIFF (header, IFD0, the Exif IFD) holding `tags`, as exiv2 writes it.
std::string ExifTiff(const ExifTags& tags, bool bigEndian = false);

// A 16 x 16 grey baseline JPEG that decoders can show; with `tiff`, its
// Exif APP1 segment ("Exif\0\0" and the TIFF bytes) follows SOI.
std::string Jpeg(std::string_view tiff = {});

// ISO base media boxes: a box of `type` around `contents`, and a full box
// (version and flags first).
std::string Box(std::string_view type, std::string_view contents);
std::string FullBox(std::string_view type, int version, std::string_view contents);
std::string BigEndian(std::uint64_t value, int bytes);
std::string LittleEndian(std::uint64_t value, int bytes);

// A movie's header box (mvhd) with `created` as its creation time (seconds
// since 1904; version 1, 64 bits, where it does not fit 32).
std::string MovieHeader(std::uint64_t created);
// A QuickTime meta box holding one item, com.apple.quicktime.creationdate.
std::string CreationDateMeta(std::string_view value);
// An MP4: ftyp (brand isom), then moov with `moovContents`, and an mdat of
// `mediaBytes` bytes; with `moovLast`, the mdat comes before the moov.
std::string Movie(std::string_view moovContents, std::size_t mediaBytes = 16,
                  bool moovLast = false);

// A Canon CRW (a CIFF heap) recording `wallClock` as its capture time: the
// camera's wall clock in seconds since 1970 on that clock, as CRWs keep it.
// Only exiv2 reads it (in the Exif helper).
std::string Crw(std::uint32_t wallClock);

}  // namespace korimba::testing
