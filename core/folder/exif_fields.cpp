/*
 * Carries the capture-time texts between two processes as blocks of fixed layout. A request is the
 * header from ExifRequestHeader followed by its bytes, and ReadExifRequest takes in both;
 * EncodeExifAnswer packs the answer and DecodeExifAnswer checks and unpacks it. Both walk the
 * fields through All(), so its order is the answer's layout.
 */
#include "core/folder/exif_fields.h"

#include <algorithm>
#include <cstring>

#include "platform/unique_fd.h"

namespace korimba {

ExifTimeFields::Field* ExifTimeFields::OfExifTag(std::uint16_t tag) {
    switch (tag) {
        case exif_tag::kDateTimeOriginal:
            return &original;
        case exif_tag::kDateTimeDigitized:
            return &digitized;
        case exif_tag::kOffsetTimeOriginal:
            return &offsetOriginal;
        case exif_tag::kOffsetTimeDigitized:
            return &offsetDigitized;
        case exif_tag::kSubSecTimeOriginal:
            return &subOriginal;
        case exif_tag::kSubSecTimeDigitized:
            return &subDigitized;
        default:
            return nullptr;
    }
}

// Both overloads must list the same order: encoding walks the const one, decoding this one, and a
// mismatch would swap fields silently.
std::array<ExifTimeFields::Field*, 7> ExifTimeFields::All() {
    return {&original,     &originalInIfd0, &digitized,      &subOriginal,
            &subDigitized, &offsetOriginal, &offsetDigitized};
}

std::array<const ExifTimeFields::Field*, 7> ExifTimeFields::All() const {
    return {&original,     &originalInIfd0, &digitized,      &subOriginal,
            &subDigitized, &offsetOriginal, &offsetDigitized};
}

// The view points into `field` and holds only while that lives unchanged.
std::string_view FieldText(const ExifTimeFields::Field& field) {
    const auto end = std::find(field.begin(), field.end(), '\0');
    return std::string_view(field.data(), static_cast<std::size_t>(end - field.begin()));
}

void SetField(ExifTimeFields::Field& field, std::string_view value) {
    value = value.substr(0, std::min(value.find('\0'), value.size()));
    // Clearing first leaves NULs after a shorter text and drops the old one where the new does not
    // fit: 63 bytes fit, 64 leave the field empty.
    field.fill('\0');
    if (value.size() < field.size())
        std::memcpy(field.data(), value.data(), value.size());
}

std::string ExifRequestHeader(ExifInput input, std::size_t length) {
    std::string header(kExifRequestHeaderBytes, '\0');
    header[0] = static_cast<char>(input);
    // Lowest byte first: 300 (0x12C) becomes 0x2C, 0x01, 0, 0.
    for (int i = 0; i < 4; ++i)
        header[1 + i] = static_cast<char>(length >> (8 * i) & 0xFF);
    return header;
}

std::optional<ExifInput> ReadExifRequest(int fd, std::string& bytes) {
    char header[kExifRequestHeaderBytes];
    if (!platform::ReadAll(fd, header, sizeof header))
        return std::nullopt;
    const auto input = static_cast<ExifInput>(header[0]);
    if (input != ExifInput::Tiff && input != ExifInput::Image)
        return std::nullopt;
    std::size_t length = 0;
    // From the highest byte down; the cast keeps bytes from 0x80 up from being sign-extended where
    // char is signed.
    for (int i = 3; i >= 0; --i)
        length = length << 8 | static_cast<unsigned char>(header[1 + i]);
    // Checked before the resize, so a header alone cannot demand a larger allocation.
    if (length > kMaxExifRequestBytes)
        return std::nullopt;
    bytes.resize(length);
    if (!platform::ReadAll(fd, bytes.data(), bytes.size()))
        return std::nullopt;
    return input;
}

ExifAnswerBytes EncodeExifAnswer(bool decoded, const ExifTimeFields& fields) {
    ExifAnswerBytes bytes{};
    bytes[0] = decoded ? '1' : '0';
    char* at = bytes.data() + 1;
    for (const ExifTimeFields::Field* field : fields.All()) {
        std::memcpy(at, field->data(), field->size());
        at += field->size();
    }
    return bytes;
}

std::optional<ExifAnswer> DecodeExifAnswer(std::string_view bytes) {
    // The exact size, 1 + 7 * 64 = 449, keeps each field's slice below at its full 64 bytes.
    if (bytes.size() != kExifAnswerBytes || (bytes[0] != '0' && bytes[0] != '1'))
        return std::nullopt;
    ExifAnswer answer;
    answer.decoded = bytes[0] == '1';
    std::size_t at = 1;
    for (ExifTimeFields::Field* field : answer.fields.All()) {
        const std::string_view held = bytes.substr(at, field->size());
        if (held.find('\0') == std::string_view::npos)
            return std::nullopt;
        std::memcpy(field->data(), held.data(), held.size());
        at += field->size();
    }
    return answer;
}

}  // namespace korimba
