#include "core/folder/exif_blocks.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace korimba {
namespace {

// JPEG segments looked at before the Exif, at most.
constexpr int kMaxSegments = 256;
// Bytes read around an IFD that lies beyond the head: the IFD and the values
// that follow it.
constexpr std::size_t kIfdWindowBytes = 64 * 1024;
// Entries of one IFD looked at, at most (a real IFD has a few dozen).
constexpr std::uint32_t kMaxIfdEntries = 1024;
// TIFF value types a text may be recorded as: BYTE, ASCII, UNDEFINED.
constexpr std::uint32_t kTypeByte = 1, kTypeAscii = 2, kTypeUndefined = 7;
// TIFF value types an IFD pointer is recorded as: LONG, IFD.
constexpr std::uint32_t kTypeLong = 4, kTypeIfd = 13;

unsigned Byte(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

// A TIFF: its byte order, and the bytes gathered so far with the ranges of
// them that were read (the rest is zeros).
class TiffGatherer {
  public:
    TiffGatherer(FileBytes& file, std::string_view head, bool bigEndian)
        : file_(file), bytes_(head), bigEndian_(bigEndian) {
        read_.emplace_back(0, head.size());
    }

    // Makes the window at `offset` present; false where it cannot be.
    bool Gather(std::uint64_t offset) {
        if (offset >= file_.size())
            return false;
        const std::size_t length = static_cast<std::size_t>(
            std::min<std::uint64_t>(kIfdWindowBytes, file_.size() - offset));
        if (Holds(offset, length))
            return true;
        if (offset + length > kMaxTiffBytes)
            return false;
        const auto window = file_.Bytes(offset, length);
        if (!window)
            return false;
        const auto at = static_cast<std::size_t>(offset);
        if (bytes_.size() < at + length)
            bytes_.resize(at + length, '\0');
        bytes_.replace(at, length, *window);
        read_.emplace_back(at, length);
        return true;
    }

    // The value of `count` bytes at `at` in the file's byte order; nothing
    // where they were not read.
    std::optional<std::uint32_t> Number(std::uint64_t at, std::size_t count) const {
        if (!Holds(at, count))
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t index =
                static_cast<std::size_t>(at) + (bigEndian_ ? i : count - 1 - i);
            value = value << 8 | Byte(bytes_, index);
        }
        return value;
    }

    std::string Take() && { return std::move(bytes_); }

  private:
    bool Holds(std::uint64_t at, std::size_t length) const {
        return std::any_of(read_.begin(), read_.end(), [&](const auto& range) {
            return at >= range.first && at - range.first + length <= range.second;
        });
    }

    FileBytes& file_;
    std::string bytes_;
    std::vector<std::pair<std::uint64_t, std::size_t>> read_;
    bool bigEndian_;
};

// TIFF bytes read in their byte order; every read is checked against their
// end.
class TiffView {
  public:
    explicit TiffView(std::string_view bytes) : bytes_(bytes), big_(bytes.substr(0, 1) == "M") {}

    std::optional<std::uint32_t> Number(std::uint64_t at, std::size_t count) const {
        if (at > bytes_.size() || bytes_.size() - at < count)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const auto index = static_cast<std::size_t>(at) + (big_ ? i : count - 1 - i);
            value = value << 8 | Byte(bytes_, index);
        }
        return value;
    }

    // The value of an IFD entry at `entry` of `length` bytes: held in the
    // entry where it fits in four bytes, else where the entry points;
    // nothing where it lies outside the bytes.
    std::optional<std::string_view> Value(std::uint64_t entry, std::uint32_t length) const {
        if (length <= 4)
            return bytes_.substr(static_cast<std::size_t>(entry) + 8, length);
        const std::optional<std::uint32_t> at = Number(entry + 8, 4);
        if (!at || *at > bytes_.size() || bytes_.size() - *at < length)
            return std::nullopt;
        return bytes_.substr(*at, length);
    }

    // Calls `visit(entry, tag, type, count)` for each entry of the IFD at
    // `offset`; false where the IFD does not lie within the bytes.
    template <typename Visit>
    bool Entries(std::uint32_t offset, Visit&& visit) const {
        const std::optional<std::uint32_t> count = Number(offset, 2);
        if (offset < 8 || !count || *count > kMaxIfdEntries ||
            bytes_.size() - offset - 2 < 12 * std::uint64_t{*count})
            return false;
        for (std::uint32_t i = 0; i < *count; ++i) {
            const std::uint64_t entry = std::uint64_t{offset} + 2 + 12 * std::uint64_t{i};
            visit(entry, *Number(entry, 2), *Number(entry + 2, 2), *Number(entry + 4, 4));
        }
        return true;
    }

  private:
    std::string_view bytes_;
    bool big_;
};

// A text field's value into `field`, where it is recorded as text.
void TakeText(const TiffView& tiff, std::uint64_t entry, std::uint32_t type, std::uint32_t count,
              ExifTimeFields::Field& field) {
    if (type != kTypeAscii && type != kTypeByte && type != kTypeUndefined)
        return;
    if (count >= field.size())
        return;  // longer than any valid time, fraction or offset
    if (const std::optional<std::string_view> value = tiff.Value(entry, count))
        SetField(field, *value);
}

}  // namespace

bool IsJpeg(std::string_view head) {
    return head.size() >= 3 && Byte(head, 0) == 0xFF && Byte(head, 1) == 0xD8 &&
           Byte(head, 2) == 0xFF;
}

bool IsTiff(std::string_view head) {
    return head.substr(0, 4) == std::string_view("II*\0", 4) ||
           head.substr(0, 4) == std::string_view("MM\0*", 4);
}

std::optional<std::string_view> JpegExifTiff(FileBytes& file) {
    std::uint64_t at = 2;  // past SOI
    for (int segment = 0; segment < kMaxSegments; ++segment) {
        const auto marker = file.Bytes(at, 2);
        if (!marker || Byte(*marker, 0) != 0xFF)
            return std::nullopt;
        const unsigned code = Byte(*marker, 1);
        if (code == 0xFF) {  // a fill byte before the marker
            ++at;
            continue;
        }
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD8)) {  // markers without a length
            at += 2;
            continue;
        }
        if (code == 0xD9 || code == 0xDA)  // the end, or the image data: no Exif before it
            return std::nullopt;
        const auto lengthBytes = file.Bytes(at + 2, 2);
        if (!lengthBytes)
            return std::nullopt;
        const std::uint64_t length = Byte(*lengthBytes, 0) << 8 | Byte(*lengthBytes, 1);
        if (length < 2 || length > file.size() - (at + 2))
            return std::nullopt;  // a segment cut by the end of the file
        if (code == 0xE1 && length >= 8) {
            const auto signature = file.Bytes(at + 4, 5);
            if (signature && *signature == std::string_view("Exif\0", 5))
                return file.Bytes(at + 10, static_cast<std::size_t>(length - 8));
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<std::string> TiffExifBytes(FileBytes& file) {
    const auto head = file.Head();
    if (!head || !IsTiff(*head) || head->size() < 8)
        return std::nullopt;
    TiffGatherer tiff(file, *head, (*head)[0] == 'M');
    // IFD0: a count, then entries of tag, type, count and value; the Exif
    // IFD's offset is the value of its tag.
    const std::optional<std::uint32_t> ifd0 = tiff.Number(4, 4);
    if (ifd0 && tiff.Gather(*ifd0)) {
        const std::uint32_t entries = tiff.Number(*ifd0, 2).value_or(0);
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint64_t entry = std::uint64_t{*ifd0} + 2 + 12 * std::uint64_t{i};
            const std::optional<std::uint32_t> tag = tiff.Number(entry, 2);
            if (!tag)
                break;
            if (*tag == exif_tag::kExifIfd) {
                if (const std::optional<std::uint32_t> exifIfd = tiff.Number(entry + 8, 4))
                    tiff.Gather(*exifIfd);
                break;
            }
        }
    }
    return std::move(tiff).Take();
}

std::optional<ExifTimeFields> ReadTiffTimeFields(std::string_view tiff, bool firstIfdIsExif) {
    if (!IsTiff(tiff) || tiff.size() < 8)
        return std::nullopt;
    const TiffView view(tiff);
    ExifTimeFields fields;
    const auto exifEntry = [&](std::uint64_t entry, std::uint32_t tag, std::uint32_t type,
                               std::uint32_t count) {
        if (ExifTimeFields::Field* field = fields.OfExifTag(static_cast<std::uint16_t>(tag)))
            TakeText(view, entry, type, count, *field);
    };
    const std::uint32_t first = *view.Number(4, 4);
    if (firstIfdIsExif)
        return view.Entries(first, exifEntry) ? std::optional(fields) : std::nullopt;

    std::optional<std::uint32_t> exifIfd;
    bool pointerOfAnotherShape = false;
    const bool ifd0 = view.Entries(first, [&](std::uint64_t entry, std::uint32_t tag,
                                              std::uint32_t type, std::uint32_t count) {
        if (tag == exif_tag::kDateTimeOriginal) {
            TakeText(view, entry, type, count, fields.originalInIfd0);
        } else if (tag == exif_tag::kExifIfd && !exifIfd) {
            if ((type == kTypeLong || type == kTypeIfd) && count == 1)
                exifIfd = view.Number(entry + 8, 4);
            else
                pointerOfAnotherShape = true;
        }
    });
    if (!ifd0 || pointerOfAnotherShape)
        return std::nullopt;
    if (exifIfd && !view.Entries(*exifIfd, exifEntry))
        return std::nullopt;
    return fields;
}

}  // namespace korimba
