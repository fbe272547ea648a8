#include "core/folder/media_boxes.h"

#include <algorithm>
#include <array>

namespace korimba {
namespace {

constexpr std::uint32_t FourCc(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// Boxes visited in one file, at most; the reads of FileBytes are bounded too.
constexpr int kMaxBoxes = 4096;
// Bytes of a box's contents that are looked at, at most: the item lists and
// keys of a real file are far smaller.
constexpr std::size_t kMaxBoxBytes = 64 * 1024;
// The longest creationdate value taken.
constexpr std::size_t kMaxDateBytes = 64;

std::uint64_t BigEndian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Box {
    std::uint32_t type = 0;
    std::uint64_t payload = 0;  // where its contents start
    std::uint64_t end = 0;      // where it ends
    std::uint64_t Length() const { return end - payload; }
};

class Walker {
  public:
    explicit Walker(FileBytes& file) : file_(file) {}

    // Calls `visit(const Box&)` for each box in [begin, end) until it
    // returns false. Sizes of zero mean "to the end" only at the top level.
    // Returns false where a box lied about its size or could not be read.
    template <typename Visit>
    bool Walk(std::uint64_t begin, std::uint64_t end, bool topLevel, Visit&& visit) {
        std::uint64_t at = begin;
        while (end - at >= 8) {
            if (--boxesLeft_ < 0)
                return false;
            const auto header =
                file_.Bytes(at, static_cast<std::size_t>(std::min<std::uint64_t>(16, end - at)));
            if (!header)
                return false;
            std::uint64_t size = BigEndian(*header, 0, 4);
            const auto type = static_cast<std::uint32_t>(BigEndian(*header, 4, 4));
            std::uint64_t headerSize = 8;
            if (size == 1) {
                if (header->size() < 16)
                    return false;
                size = BigEndian(*header, 8, 8);
                headerSize = 16;
            } else if (size == 0) {
                if (!topLevel)
                    return false;
                size = end - at;
            }
            if (size < headerSize || size > end - at)
                return false;
            if (!visit(Box{type, at + headerSize, at + size}))
                return true;
            at += size;
        }
        return true;
    }

    // Up to kMaxBoxBytes of the contents of `box` from `skip` on, copied
    // (a later read may reuse the file's buffer).
    std::optional<std::string> Contents(const Box& box, std::uint64_t skip = 0) {
        if (skip > box.Length())
            return std::nullopt;
        const auto bytes = file_.Bytes(
            box.payload + skip,
            static_cast<std::size_t>(std::min<std::uint64_t>(box.Length() - skip, kMaxBoxBytes)));
        if (!bytes)
            return std::nullopt;
        return std::string(*bytes);
    }

    FileBytes& file() { return file_; }

  private:
    FileBytes& file_;
    int boxesLeft_ = kMaxBoxes;
};

bool IsStillImageBrand(std::uint32_t brand) {
    constexpr std::array kBrands = {FourCc("mif1"), FourCc("msf1"), FourCc("heic"),
                                    FourCc("heix"), FourCc("avif"), FourCc("crx ")};
    return std::find(kBrands.begin(), kBrands.end(), brand) != kBrands.end();
}

// ftyp: the major brand, the minor version, the compatible brands.
bool HasStillImageBrand(Walker& walker, const Box& ftyp) {
    const std::optional<std::string> brands = walker.Contents(ftyp);
    if (!brands)
        return false;
    for (std::size_t at = 0; at + 4 <= brands->size() && at < 4 * 16; at += 4) {
        if (at != 4 && IsStillImageBrand(static_cast<std::uint32_t>(BigEndian(*brands, at, 4))))
            return true;
    }
    return false;
}

// mvhd: version and flags, then the creation time (32 bits, or 64 from
// version 1 on).
void ReadMovieHeader(Walker& walker, const Box& mvhd, MediaBoxes& found) {
    const auto bytes = walker.file().Bytes(
        mvhd.payload, static_cast<std::size_t>(std::min<std::uint64_t>(mvhd.Length(), 12)));
    if (!bytes || bytes->size() < 8)
        return;
    if ((*bytes)[0] == 0)
        found.movieCreated = BigEndian(*bytes, 4, 4);
    else if (bytes->size() >= 12)
        found.movieCreated = BigEndian(*bytes, 4, 8);
}

// Where the children of a meta box start: ISO's meta is a full box
// (version and flags first), QuickTime's is not. Either way its first child
// is a hdlr.
std::uint64_t MetaChildren(Walker& walker, const Box& meta) {
    const auto bytes = walker.file().Bytes(
        meta.payload, static_cast<std::size_t>(std::min<std::uint64_t>(meta.Length(), 12)));
    if (bytes && bytes->size() >= 8 && bytes->substr(4, 4) == "hdlr")
        return meta.payload;
    return meta.payload + std::min<std::uint64_t>(4, meta.Length());
}

// keys: version and flags, a count, then entries of (size, namespace,
// name). The 1-based index of the creationdate key, or 0.
std::uint32_t CreationDateKey(Walker& walker, const Box& keys) {
    static constexpr std::string_view kKey = "com.apple.quicktime.creationdate";
    const std::optional<std::string> bytes = walker.Contents(keys);
    if (!bytes || bytes->size() < 8)
        return 0;
    const std::uint64_t count = BigEndian(*bytes, 4, 4);
    std::size_t at = 8;
    for (std::uint64_t index = 1; index <= count && bytes->size() - at >= 8; ++index) {
        const std::uint64_t size = BigEndian(*bytes, at, 4);
        if (size < 8 || size > bytes->size() - at)
            return 0;
        if (std::string_view(*bytes).substr(at + 8, static_cast<std::size_t>(size - 8)) == kKey)
            return static_cast<std::uint32_t>(index);
        at += static_cast<std::size_t>(size);
    }
    return 0;
}

// ilst: one box per item, of the key's index as its type, holding a data box
// (a type and a locale, then the value).
void ReadCreationDate(Walker& walker, const Box& ilst, std::uint32_t key, MediaBoxes& found) {
    found.damaged |= !walker.Walk(ilst.payload, ilst.end, false, [&](const Box& item) {
        if (item.type != key)
            return true;
        found.damaged |= !walker.Walk(item.payload, item.end, false, [&](const Box& data) {
            if (data.type != FourCc("data"))
                return true;
            const std::optional<std::string> value = walker.Contents(data, 8);
            if (value && value->size() <= kMaxDateBytes)
                found.creationDate = *value;
            return false;
        });
        return false;
    });
}

// A QuickTime meta box (in moov or in its udta): keys, then the items.
void ReadQuickTimeMeta(Walker& walker, const Box& meta, MediaBoxes& found) {
    std::optional<Box> keys, ilst;
    found.damaged |= !walker.Walk(MetaChildren(walker, meta), meta.end, false, [&](const Box& box) {
        if (box.type == FourCc("keys"))
            keys = box;
        else if (box.type == FourCc("ilst"))
            ilst = box;
        return true;
    });
    if (!keys || !ilst)
        return;
    if (const std::uint32_t key = CreationDateKey(walker, *keys); key != 0)
        ReadCreationDate(walker, *ilst, key, found);
}

// Canon's uuid box of a CR3 (its type after the box header), whose
// children hold the photo's metadata: CMT1 IFD0, CMT2 the Exif IFD, ...
constexpr std::string_view kCanonUuid =
    "\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48";

void ReadCanonMetadata(Walker& walker, const Box& uuid, MediaBoxes& found) {
    if (uuid.Length() < kCanonUuid.size())
        return;
    const auto type = walker.file().Bytes(uuid.payload, kCanonUuid.size());
    if (!type || *type != kCanonUuid)
        return;
    const std::uint64_t children = uuid.payload + kCanonUuid.size();
    found.damaged |= !walker.Walk(children, uuid.end, false, [&](const Box& box) {
        if (box.type != FourCc("CMT2"))
            return true;
        found.canonExif = ByteRange{box.payload, box.Length()};
        return false;
    });
}

void ReadMovie(Walker& walker, const Box& moov, MediaBoxes& found) {
    found.damaged |= !walker.Walk(moov.payload, moov.end, false, [&](const Box& box) {
        if (box.type == FourCc("mvhd")) {
            ReadMovieHeader(walker, box, found);
        } else if (box.type == FourCc("meta")) {
            ReadQuickTimeMeta(walker, box, found);
        } else if (box.type == FourCc("uuid")) {
            ReadCanonMetadata(walker, box, found);
        } else if (box.type == FourCc("udta")) {
            found.damaged |= !walker.Walk(box.payload, box.end, false, [&](const Box& child) {
                if (child.type == FourCc("meta"))
                    ReadQuickTimeMeta(walker, child, found);
                return true;
            });
        }
        return true;
    });
}

// iinf: the ID of the first item of type Exif, or nothing.
std::optional<std::uint32_t> ExifItemId(Walker& walker, const Box& iinf) {
    const auto head = walker.file().Bytes(
        iinf.payload, static_cast<std::size_t>(std::min<std::uint64_t>(iinf.Length(), 8)));
    if (!head || head->size() < 6)
        return std::nullopt;
    const std::uint64_t entries = iinf.payload + ((*head)[0] == 0 ? 6 : 8);
    if (entries > iinf.end)
        return std::nullopt;
    std::optional<std::uint32_t> id;
    // infe, from version 2 on: version and flags, the item's ID (16 bits, 32
    // from version 3), its protection index, its type.
    walker.Walk(entries, iinf.end, false, [&](const Box& infe) {
        if (infe.type != FourCc("infe"))
            return true;
        const std::optional<std::string> bytes = walker.Contents(infe);
        if (!bytes || bytes->empty())
            return true;
        const auto version = static_cast<unsigned char>((*bytes)[0]);
        const std::size_t idSize = version == 2 ? 2 : version == 3 ? 4 : 0;
        if (idSize == 0 || bytes->size() < 4 + idSize + 2 + 4)
            return true;
        if (bytes->substr(4 + idSize + 2, 4) == "Exif") {
            id = static_cast<std::uint32_t>(BigEndian(*bytes, 4, idSize));
            return false;
        }
        return true;
    });
    return id;
}

// iloc: where the item `id` lies, where it is one extent in this file.
std::optional<ByteRange> ItemLocation(Walker& walker, const Box& iloc, std::uint32_t id) {
    const std::optional<std::string> bytes = walker.Contents(iloc);
    if (!bytes || bytes->size() < 8)
        return std::nullopt;
    const std::string_view b = *bytes;
    const auto version = static_cast<unsigned char>(b[0]);
    if (version > 2)
        return std::nullopt;
    const auto sizes = static_cast<unsigned char>(b[4]), more = static_cast<unsigned char>(b[5]);
    const std::size_t offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4,
                      indexSize = version == 0 ? 0 : more & 15;
    const auto valid = [](std::size_t size) { return size == 0 || size == 4 || size == 8; };
    if (!valid(offsetSize) || !valid(lengthSize) || !valid(baseSize) || !valid(indexSize))
        return std::nullopt;
    std::size_t at = 6;
    // A field of `size` bytes at `at`, moving past it; false where the box
    // ends first.
    const auto field = [&](std::size_t size, std::uint64_t& value) {
        if (b.size() - at < size)
            return false;
        value = BigEndian(b, at, size);
        at += size;
        return true;
    };
    std::uint64_t count = 0;
    if (!field(version < 2 ? 2 : 4, count))
        return std::nullopt;
    for (std::uint64_t item = 0; item < count; ++item) {
        std::uint64_t itemId = 0, method = 0, reference = 0, base = 0, extents = 0;
        if (!field(version < 2 ? 2 : 4, itemId) || (version > 0 && !field(2, method)) ||
            !field(2, reference) || !field(baseSize, base) || !field(2, extents))
            return std::nullopt;
        std::optional<ByteRange> location;
        for (std::uint64_t extent = 0; extent < extents; ++extent) {
            std::uint64_t index = 0, offset = 0, length = 0;
            if (!field(indexSize, index) || !field(offsetSize, offset) ||
                !field(lengthSize, length))
                return std::nullopt;
            // In this file (not in idat, not in another file), one extent.
            if (itemId == id && (method & 15) == 0 && reference == 0 && extents == 1 &&
                offset <= UINT64_MAX - base)
                location = ByteRange{base + offset, length};
        }
        if (itemId == id)
            return location;
    }
    return std::nullopt;
}

// A HEIF file's meta box: iinf names the Exif item, iloc says where it is.
void ReadHeifMeta(Walker& walker, const Box& meta, MediaBoxes& found) {
    std::optional<Box> iinf, iloc;
    found.damaged |= !walker.Walk(MetaChildren(walker, meta), meta.end, false, [&](const Box& box) {
        if (box.type == FourCc("iinf"))
            iinf = box;
        else if (box.type == FourCc("iloc"))
            iloc = box;
        return true;
    });
    if (!iinf || !iloc)
        return;
    if (const std::optional<std::uint32_t> id = ExifItemId(walker, *iinf))
        found.exifItem = ItemLocation(walker, *iloc, *id);
}

}  // namespace

bool LooksLikeMediaBoxes(std::string_view head) {
    if (head.size() < 8)
        return false;
    const std::string_view type = head.substr(4, 4);
    for (const std::string_view first : {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"}) {
        if (type == first)
            return true;
    }
    return false;
}

MediaBoxes ReadMediaBoxes(FileBytes& file) {
    MediaBoxes found;
    Walker walker(file);
    found.damaged |= !walker.Walk(0, file.size(), true, [&](const Box& box) {
        switch (box.type) {
            case FourCc("ftyp"):
                found.stillImage = HasStillImageBrand(walker, box);
                return true;
            case FourCc("moov"):
                ReadMovie(walker, box, found);
                return false;  // all that is wanted is read
            case FourCc("meta"):
                ReadHeifMeta(walker, box, found);
                return false;
            default:
                return true;
        }
    });
    return found;
}

std::optional<std::string_view> ExifItemTiff(std::string_view item) {
    if (item.size() < 4)
        return std::nullopt;
    const std::uint64_t skip = BigEndian(item, 0, 4);
    if (skip > item.size() - 4)
        return std::nullopt;
    std::string_view tiff = item.substr(4 + static_cast<std::size_t>(skip));
    if (tiff.substr(0, 6) == std::string_view("Exif\0\0", 6))
        tiff.remove_prefix(6);
    if (tiff.substr(0, 4) != std::string_view("II*\0", 4) &&
        tiff.substr(0, 4) != std::string_view("MM\0*", 4))
        return std::nullopt;
    return tiff;
}

std::optional<CaptureTime> MovieCaptureTime(const MediaBoxes& boxes) {
    std::optional<CaptureTime> item;
    if (!boxes.creationDate.empty())
        item = QuickTimeCreationDate(boxes.creationDate);
    if (item && item->IsInstant())
        return item;
    if (boxes.movieCreated) {
        if (std::optional<CaptureTime> header = MovieHeaderTime(*boxes.movieCreated))
            return header;
    }
    return item;
}

}  // namespace korimba
