// The Exif fields a capture time is made of, as our own IFD reader
// (exif_blocks.h) and the Exif helper (exiv2 in a process of its own,
// exif_helper.h) hand them back; and how the helper and Korimba speak:
// a request of bytes, an answer of fields, both of fixed shape, so that
// nothing the helper says can make the parent read or allocate beyond it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korimba {

// Exif tags of the capture time.
namespace exif_tag {
inline constexpr std::uint16_t kDateTimeOriginal = 0x9003;
inline constexpr std::uint16_t kDateTimeDigitized = 0x9004;
inline constexpr std::uint16_t kOffsetTimeOriginal = 0x9011;
inline constexpr std::uint16_t kOffsetTimeDigitized = 0x9012;
inline constexpr std::uint16_t kSubSecTimeOriginal = 0x9291;
inline constexpr std::uint16_t kSubSecTimeDigitized = 0x9292;
inline constexpr std::uint16_t kExifIfd = 0x8769;  // IFD0's pointer to the Exif IFD
}  // namespace exif_tag

// The texts of the fields, as recorded, each ending in a NUL; empty where a
// field is missing or longer than any valid one can be.
struct ExifTimeFields {
    static constexpr std::size_t kFieldBytes = 64;
    using Field = std::array<char, kFieldBytes>;

    Field original{};         // DateTimeOriginal in the Exif IFD
    Field originalInIfd0{};   // DateTimeOriginal where a raw file keeps it in IFD0
    Field digitized{};        // DateTimeDigitized
    Field subOriginal{};      // SubSecTimeOriginal
    Field subDigitized{};     // SubSecTimeDigitized
    Field offsetOriginal{};   // OffsetTimeOriginal
    Field offsetDigitized{};  // OffsetTimeDigitized

    // The field of a tag of the Exif IFD (kDateTimeOriginal ...), or
    // nullptr for any other tag.
    Field* OfExifTag(std::uint16_t tag);
    // Every field, in the order above.
    std::array<Field*, 7> All();
    std::array<const Field*, 7> All() const;
};

// The text of `field`, up to its NUL.
std::string_view FieldText(const ExifTimeFields::Field& field);
// Keeps `value` (up to a NUL it may hold) in `field`, or leaves the field
// empty where it does not fit: no valid time, fraction or offset is that
// long.
void SetField(ExifTimeFields::Field& field, std::string_view value);

// The helper's program, in the folder of Korimba's own modules.
inline constexpr char kExifHelperProgram[] = "korimba-exif";

// What the helper says once it is ready to read (confined, exiv2 readied).
inline constexpr std::string_view kExifHelperHello = "korimba-exif 1\n";

// What a request's bytes are: TIFF bytes (a TIFF header, then IFDs: the
// Exif of a JPEG or a TIFF-based raw whose IFDs our own reader found
// damaged), or the head of a still image of another format exiv2 reads.
enum class ExifInput : char { Tiff = 'T', Image = 'I' };

// A request: its kind (one byte), the length of its bytes (4 bytes,
// little-endian), then the bytes, at most kMaxExifRequestBytes of them.
inline constexpr std::size_t kExifRequestHeaderBytes = 5;
inline constexpr std::size_t kMaxExifRequestBytes = 16 * 1024 * 1024;
std::string ExifRequestHeader(ExifInput input, std::size_t length);
// The helper's side: reads the next request from `fd`, its bytes into
// `bytes`; its kind, or nothing at the end of the input or where what came
// is not a request (an unknown kind, a length above the most, bytes cut
// short).
std::optional<ExifInput> ReadExifRequest(int fd, std::string& bytes);

// An answer: one byte, '1' where exiv2 decoded the bytes (the fields
// follow) or '0' where it could not (the fields follow, empty), then every
// field's kFieldBytes.
inline constexpr std::size_t kExifAnswerBytes = 1 + 7 * ExifTimeFields::kFieldBytes;
using ExifAnswerBytes = std::array<char, kExifAnswerBytes>;
ExifAnswerBytes EncodeExifAnswer(bool decoded, const ExifTimeFields& fields);
// What an answer says: decoded or not, with the fields; nothing where the
// bytes are not an answer (a first byte of another value, a field without
// its NUL): a helper that lies is not believed.
struct ExifAnswer {
    bool decoded = false;
    ExifTimeFields fields;
};
std::optional<ExifAnswer> DecodeExifAnswer(std::string_view bytes);

}  // namespace korimba
