#include "core/folder/capture_reading.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/folder/exif_blocks.h"
#include "core/folder/media_boxes.h"
#include "platform/directory.h"
#include "platform/read_only_file.h"

// exiv2 0.27 names std::auto_ptr in its headers and return types.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace korimba {
namespace {

// Exif tags of the capture time.
constexpr std::uint16_t kDateTimeOriginal = 0x9003;
constexpr std::uint16_t kDateTimeDigitized = 0x9004;
constexpr std::uint16_t kOffsetTimeOriginal = 0x9011;
constexpr std::uint16_t kOffsetTimeDigitized = 0x9012;
constexpr std::uint16_t kSubSecTimeOriginal = 0x9291;
constexpr std::uint16_t kSubSecTimeDigitized = 0x9292;

// The capture time of decoded Exif: DateTimeOriginal in the Exif IFD (or,
// where a raw file keeps it there, in IFD0), else DateTimeDigitized, each
// with its own fraction and offset.
std::optional<CaptureTime> TimeOfExif(const Exiv2::ExifData& exif) {
    std::string original, originalInIfd0, digitized, subOriginal, subDigitized, offsetOriginal,
        offsetDigitized;
    for (const Exiv2::Exifdatum& datum : exif) {
        // The IFD by its name ("IFD0", "Exif"): exiv2 0.27 keeps its numbers
        // to itself.
        const std::string_view ifd = datum.ifdName();
        const std::uint16_t tag = datum.tag();
        if (ifd == "IFD0" && tag == kDateTimeOriginal) {
            originalInIfd0 = datum.toString();
            continue;
        }
        if (ifd != "Exif")
            continue;
        switch (tag) {
            case kDateTimeOriginal:
                original = datum.toString();
                break;
            case kDateTimeDigitized:
                digitized = datum.toString();
                break;
            case kOffsetTimeOriginal:
                offsetOriginal = datum.toString();
                break;
            case kOffsetTimeDigitized:
                offsetDigitized = datum.toString();
                break;
            case kSubSecTimeOriginal:
                subOriginal = datum.toString();
                break;
            case kSubSecTimeDigitized:
                subDigitized = datum.toString();
                break;
            default:
                break;
        }
    }
    if (auto time = ExifCaptureTime(original, subOriginal, offsetOriginal))
        return time;
    if (auto time = ExifCaptureTime(originalInIfd0, subOriginal, offsetOriginal))
        return time;
    return ExifCaptureTime(digitized, subDigitized, offsetDigitized);
}

const Exiv2::byte* Data(std::string_view bytes) {
    return reinterpret_cast<const Exiv2::byte*>(bytes.data());
}

// TIFF bytes (a TIFF header, then IFDs) through exiv2's Exif decoder.
std::optional<CaptureTime> TimeOfTiff(std::string_view tiff) {
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, Data(tiff), static_cast<std::uint32_t>(tiff.size()));
        return TimeOfExif(exif);
    } catch (...) {
        // Damaged or hostile: no capture time. (Exiv2::AnyError, and
        // std::bad_alloc for an absurd count it believed.)
        return std::nullopt;
    }
}

// Any format exiv2 knows, from bytes in memory.
std::optional<CaptureTime> TimeOfImage(std::string_view bytes) {
    try {
        const Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(Data(bytes), static_cast<long>(bytes.size()));
        if (image.get() == nullptr)
            return std::nullopt;
        image->readMetadata();
        return TimeOfExif(image->exifData());
    } catch (...) {
        return std::nullopt;  // not an image exiv2 knows, or a damaged one
    }
}

// An ISO base media file: a movie's header and metadata, or a still image's
// Exif (exiv2's HEIF reader first, then the Exif item found by our boxes).
std::optional<CaptureTime> TimeOfMediaBoxes(FileBytes& file, std::string_view head) {
    const MediaBoxes boxes = ReadMediaBoxes(file);
    const bool movie = boxes.movieCreated.has_value() || !boxes.creationDate.empty();
    if (movie && !boxes.stillImage)
        return MovieCaptureTime(boxes);
    if (auto time = TimeOfImage(head))
        return time;
    if (boxes.exifItem) {
        const std::size_t length = static_cast<std::size_t>(
            std::min<std::uint64_t>(boxes.exifItem->length, FileBytes::kMaxRangeBytes));
        if (const auto item = file.Bytes(boxes.exifItem->offset, length)) {
            if (const auto tiff = ExifItemTiff(*item)) {
                if (auto time = TimeOfTiff(*tiff))
                    return time;
            }
        }
    }
    return MovieCaptureTime(boxes);
}

}  // namespace

void PrepareCaptureTimeReading() {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::LogMsg::setHandler(nullptr);
    Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
    Exiv2::enableBMFF(true);
#endif
}

std::optional<CaptureTime> ReadCaptureTime(FileBytes& file) {
    // The head stays where it is while further reads come and go.
    const std::optional<std::string_view> head = file.Head();
    if (!head || head->empty())
        return std::nullopt;
    if (IsJpeg(*head)) {
        const std::optional<std::string_view> tiff = JpegExifTiff(file);
        return tiff ? TimeOfTiff(*tiff) : std::nullopt;
    }
    if (IsTiff(*head)) {
        const std::optional<std::string> tiff = TiffExifBytes(file);
        return tiff ? TimeOfTiff(*tiff) : std::nullopt;
    }
    if (LooksLikeMediaBoxes(*head))
        return TimeOfMediaBoxes(file, *head);
    return TimeOfImage(*head);
}

unsigned DefaultReaderThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
}

std::optional<CaptureTimes> ReadCaptureTimes(const platform::Directory& folder,
                                             const FileList& list, RunControl* control,
                                             unsigned threads) {
    const std::size_t count = list.Count();
    std::vector<std::optional<CaptureTime>> times(count);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    // Each worker takes the next row until none is left or a stop is asked
    // for; each writes only the times of the rows it took, and reads every
    // file into the same buffers.
    const auto work = [&] {
        FileBytes bytes;
        for (;;) {
            if (control && control->StopRequested())
                return;
            const std::size_t row = next.fetch_add(1, std::memory_order_relaxed);
            if (row >= count)
                return;
            const std::string_view name = list.Name(row);  // held with its NUL
            if (platform::Result<platform::ReadOnlyFile> opened =
                    platform::ReadOnlyFile::Open(folder, name.data())) {
                const platform::ReadOnlyFile& file = *opened;
                bytes.Reset(file.size(),
                            [&file](std::uint64_t offset, char* into,
                                    std::size_t length) -> std::optional<std::size_t> {
                                const platform::Result<std::size_t> read =
                                    file.ReadAt(offset, into, length);
                                return read ? std::optional<std::size_t>(*read) : std::nullopt;
                            });
                try {
                    times[row] = ReadCaptureTime(bytes);
                } catch (const std::bad_alloc&) {
                    // A file the readers could not hold: no capture time.
                }
            }
            const std::size_t finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
            if (control)
                control->Report(finished, count, name);
        }
    };
    if (threads > count)
        threads = static_cast<unsigned>(count);  // a thread for every file at most
    threads = std::max(threads, 1u);
    {
        std::vector<std::jthread> pool;
        for (unsigned i = 1; i < threads; ++i) {
            try {
                pool.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // no more threads to be had: those there do the work
            }
        }
        work();
    }  // every worker joined
    if (control && control->StopRequested())
        return std::nullopt;
    CaptureTimes taken;
    for (std::size_t row = 0; row < count; ++row) {
        if (times[row])
            taken.Set(list.Entry(row).name, *times[row]);
    }
    return taken;
}

}  // namespace korimba

#pragma GCC diagnostic pop
