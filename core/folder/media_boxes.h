// A small reader of ISO base media files (MP4, MOV, M4V, 3GP, HEIF, AVIF,
// CR3): the boxes that say when a movie or a photo was taken.
//
// Only what the capture time needs is read: the brands, the movie header's
// creation time, the com.apple.quicktime.creationdate metadata item, and
// where a HEIF file keeps its Exif item, and a CR3 its Exif IFD. Every walk is bounded (boxes
// visited, depth, bytes read); a box whose size lies (smaller than its
// header, reaching past its parent or the file, zero inside another box) ends
// the walk of its level, and what lies beyond it is not looked at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/folder/capture_time.h"
#include "core/folder/file_bytes.h"

namespace korimba {

// Where some bytes lie in a file.
struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// What the walk found.
struct MediaBoxes {
    // The brands name a still image format (HEIF, AVIF, CR3), whose capture
    // time is its Exif's rather than a movie header's.
    bool stillImage = false;
    // The movie header's creation time: UTC seconds since 1904-01-01, as
    // recorded (0 and times before 1970 included).
    std::optional<std::uint64_t> movieCreated;
    // The value of the com.apple.quicktime.creationdate item; empty where none.
    std::string creationDate;
    // Where a HEIF file's Exif item lies, its 4-byte offset to the TIFF
    // header included.
    std::optional<ByteRange> exifItem;
    // Where a CR3 keeps its Exif IFD: the contents of its CMT2 box (a TIFF
    // header whose first IFD is the Exif IFD), in Canon's uuid box in moov.
    std::optional<ByteRange> canonExif;
    // A box that lies about its size was met: the walk stopped there.
    bool damaged = false;
};

// Whether `head` starts like an ISO base media file: an ftyp box, or one of
// the boxes an old QuickTime movie starts with.
bool LooksLikeMediaBoxes(std::string_view head);

// Walks the boxes of `file`.
MediaBoxes ReadMediaBoxes(FileBytes& file);

// The TIFF bytes in a HEIF Exif item's data: after its 4-byte offset to the
// TIFF header (and a leading "Exif\0\0" that some writers leave in);
// nothing where no TIFF header is found there.
std::optional<std::string_view> ExifItemTiff(std::string_view item);

// A movie's capture time: its creationdate item where that holds a local
// time with an offset, else the movie header's UTC time, else the item's
// local time alone; nothing where neither holds a time.
std::optional<CaptureTime> MovieCaptureTime(const MediaBoxes& boxes);

}  // namespace korimba
