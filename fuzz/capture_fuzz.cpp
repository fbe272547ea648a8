// Feeds arbitrary bytes to what reads capture times in Korimba's own
// process: the box walk of a movie, HEIF or CR3 file, the movie header and
// the creationdate item, the JPEG and TIFF block finders, our IFD reader,
// the choice of what the Exif helper would be handed, the Exif and movie
// time texts, and the order a listing decides from the times found.
// (exiv2 runs only in the helper, never in Korimba's process: it is left
// out, and exif_helper_fuzz.cpp feeds the side that reads its answers.)
// Each reader must end, within its bounds, whatever the bytes; the order
// must be a strict one that --descending reverses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/folder/capture_reading.h"
#include "core/folder/capture_time.h"
#include "core/folder/exif_blocks.h"
#include "core/folder/extra_orders.h"
#include "core/folder/file_bytes.h"
#include "core/folder/file_list.h"
#include "core/folder/media_boxes.h"

namespace {

using namespace korimba;

void Check(bool holds) {
    if (!holds)
        std::abort();
}

// Stands in for the Exif helper: whatever it is handed must be within the
// bounds of a request.
class BoundsChecker final : public ExifDecoder {
  public:
    ExifReading Decode(ExifInput, std::string_view bytes) override {
        Check(bytes.size() <= kMaxExifRequestBytes);
        return {};
    }
};

// The fields of TIFF bytes: every one ends within its array.
void CheckFields(const std::optional<ExifTimeFields>& fields) {
    if (!fields)
        return;
    for (const ExifTimeFields::Field* field : fields->All())
        Check(FieldText(*field).size() < field->size());
}

// The readers over the bytes as a whole file.
std::optional<CaptureTime> ReadAsFile(std::string_view bytes) {
    FileBytes whole = FileBytes::InMemory(bytes);
    BoundsChecker helper;
    (void)ReadCaptureTime(whole, helper);
    CheckFields(ReadTiffTimeFields(bytes));
    CheckFields(ReadTiffTimeFields(bytes, true));
    FileBytes media = FileBytes::InMemory(bytes);
    const MediaBoxes boxes = ReadMediaBoxes(media);
    Check(media.reads() <= FileBytes::kMaxReads);
    if (boxes.exifItem) {
        const auto length = static_cast<std::size_t>(
            std::min<std::uint64_t>(boxes.exifItem->length, FileBytes::kMaxRangeBytes));
        if (const auto item = media.Bytes(boxes.exifItem->offset, length)) {
            if (const auto tiff = ExifItemTiff(*item))
                Check(tiff->size() <= item->size());
        }
    }
    FileBytes jpeg = FileBytes::InMemory(bytes);
    if (const auto tiff = JpegExifTiff(jpeg))
        Check(tiff->size() < bytes.size());
    FileBytes tiff = FileBytes::InMemory(bytes);
    if (const auto gathered = TiffExifBytes(tiff))
        Check(gathered->size() <= kMaxTiffBytes + FileBytes::kHeadBytes);
    return MovieCaptureTime(boxes);
}

// Up to eight files whose times come from pieces of the bytes read as each
// kind of time text; every order of them must be strict and reversible.
void CheckOrder(std::string_view bytes, const std::optional<CaptureTime>& movie) {
    std::vector<std::optional<CaptureTime>> times = {movie};
    for (std::size_t at = 0; at + 40 <= bytes.size() && times.size() < 8; at += 40) {
        const std::string_view piece = bytes.substr(at, 40);
        switch (static_cast<unsigned char>(piece[0]) % 4) {
            case 0:
                times.push_back(ExifCaptureTime(piece.substr(1, 20), piece.substr(21, 12),
                                                piece.substr(33, 7)));
                break;
            case 1:
                times.push_back(QuickTimeCreationDate(piece.substr(1)));
                break;
            case 2: {
                std::uint64_t seconds = 0;
                for (std::size_t i = 1; i < 9; ++i)
                    seconds = seconds << 8 | static_cast<unsigned char>(piece[i]);
                times.push_back(MovieHeaderTime(seconds));
                break;
            }
            default:
                times.push_back(std::nullopt);
                break;
        }
    }
    FileList list;
    CaptureTimes taken;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const std::string name = "f" + std::to_string(i);
        if (times[i]) {
            Check(!IsoText(*times[i]).empty());
            taken.Set(name, *times[i]);
        }
        list.Append(FileRow{name, 0, 0, static_cast<std::int64_t>(i % 3)});
    }
    const auto names = [&] {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list.Count(); ++i)
            out.emplace_back(list.Entry(i).name);
        return out;
    };
    SortListBy(list, SortOrder::Taken, SortDirection::Ascending, &taken);
    const std::vector<std::string> ascending = names();
    bool undatedSeen = false;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const bool dated = taken.Find(list.Entry(i).name) != nullptr;
        Check(!(dated && undatedSeen));  // every dated file before every other
        undatedSeen |= !dated;
        if (i > 0)
            Check(CompareTaken(list.Entry(i - 1), taken.Find(list.Entry(i - 1).name), list.Entry(i),
                               taken.Find(list.Entry(i).name), taken.Comparison()) < 0);
    }
    SortListBy(list, SortOrder::Taken, SortDirection::Descending, &taken);
    Check(names() == std::vector<std::string>(ascending.rbegin(), ascending.rend()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckOrder(bytes, ReadAsFile(bytes));
    return 0;
}
