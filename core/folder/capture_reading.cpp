#include "core/folder/capture_reading.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/folder/companions.h"
#include "core/folder/exif_blocks.h"
#include "core/folder/media_boxes.h"
#include "platform/directory.h"
#include "platform/read_only_file.h"

namespace korimba {
namespace {

// The capture time of the Exif fields: DateTimeOriginal in the Exif IFD (or,
// where a raw file keeps it there, in IFD0), else DateTimeDigitized, each
// with its own fraction and offset.
std::optional<CaptureTime> TimeOfFields(const ExifTimeFields& fields) {
    const std::string_view sub = FieldText(fields.subOriginal);
    const std::string_view offset = FieldText(fields.offsetOriginal);
    if (auto time = ExifCaptureTime(FieldText(fields.original), sub, offset))
        return time;
    if (auto time = ExifCaptureTime(FieldText(fields.originalInIfd0), sub, offset))
        return time;
    return ExifCaptureTime(FieldText(fields.digitized), FieldText(fields.subDigitized),
                           FieldText(fields.offsetDigitized));
}

// Bytes handed to the Exif helper.
CaptureReading ByHelper(ExifDecoder& exif, ExifInput input, std::string_view bytes) {
    const ExifReading reading = exif.Decode(input, bytes);
    switch (reading.outcome) {
        case ExifReading::Outcome::Decoded:
            return {TimeOfFields(reading.fields)};
        case ExifReading::Outcome::NotDecoded:
            return {};
        case ExifReading::Outcome::CouldNotRead:
            break;
    }
    return {std::nullopt, true};
}

// TIFF bytes (a TIFF header, then IFDs): our own reader, and the helper
// where ours finds them damaged.
CaptureReading TimeOfTiff(ExifDecoder& exif, std::string_view tiff) {
    if (const std::optional<ExifTimeFields> fields = ReadTiffTimeFields(tiff))
        return {TimeOfFields(*fields)};
    return ByHelper(exif, ExifInput::Tiff, tiff);
}

// Still images of formats that exiv2 reads and ours do not, by their first
// bytes. Movies, sound and other containers (AVI, WAV, ASF, Matroska) are
// not among them: they stay undated.
bool IsStillImageForExiv2(std::string_view head) {
    using namespace std::string_view_literals;
    // Whether `head` holds `magic` at `at` (nothing past its end).
    const auto holds = [&](std::size_t at, std::string_view magic) {
        return head.size() >= at && head.substr(at).starts_with(magic);
    };
    return holds(0, "\x89PNG\r\n\x1a\n"sv) || (holds(0, "RIFF"sv) && holds(8, "WEBP"sv)) ||
           (holds(0, "II"sv) && holds(6, "HEAPCCDR"sv)) ||                    // CRW
           holds(0, "FUJIFILMCCD-RAW"sv) ||                                   // RAF
           holds(0, "\0MRM"sv) ||                                             // MRW
           holds(0, "IIRO"sv) || holds(0, "IIRS"sv) || holds(0, "MMOR"sv) ||  // ORF
           holds(0, "IIU\0"sv) ||                                             // RW2
           holds(0, "8BPS"sv) ||                                              // PSD
           holds(0, "\0\0\0\x0cjP  \r\n\x87\n"sv) ||                          // JPEG 2000
           holds(0, "PGF"sv);
}

// The bytes of `range` in `file`, no more than one read may hold.
std::optional<std::string_view> BytesOf(FileBytes& file, const ByteRange& range) {
    return file.Bytes(range.offset, static_cast<std::size_t>(std::min<std::uint64_t>(
                                        range.length, FileBytes::kMaxRangeBytes)));
}

// An ISO base media file. A movie's time is its header's, never exiv2's.
// A still image's (HEIF, AVIF, CR3) is its Exif: the HEIF Exif item or the
// CR3's Exif box through our own reader, else exiv2's reader of such files
// handed the head; a CR3 without a time in its Exif falls back to its movie
// header.
CaptureReading TimeOfMediaBoxes(FileBytes& file, std::string_view head, ExifDecoder& exif) {
    const MediaBoxes boxes = ReadMediaBoxes(file);
    if (!boxes.stillImage)
        return {MovieCaptureTime(boxes)};
    bool exifFound = false;
    if (boxes.exifItem) {
        if (const auto item = BytesOf(file, *boxes.exifItem)) {
            if (const auto tiff = ExifItemTiff(*item)) {
                exifFound = true;
                CaptureReading reading = TimeOfTiff(exif, *tiff);
                if (reading.time || reading.couldNotRead)
                    return reading;
            }
        }
    }
    if (boxes.canonExif && !exifFound) {
        if (const auto box = BytesOf(file, *boxes.canonExif)) {
            if (const auto fields = ReadTiffTimeFields(*box, /*firstIfdIsExif=*/true)) {
                exifFound = true;
                if (std::optional<CaptureTime> time = TimeOfFields(*fields))
                    return {time};
            }
        }
    }
    if (!exifFound) {
        CaptureReading reading = ByHelper(exif, ExifInput::Image, head);
        if (reading.time || reading.couldNotRead)
            return reading;
    }
    return {MovieCaptureTime(boxes)};
}

}  // namespace

platform::Result<void> PrepareCaptureTimeReading() {
    const platform::Result<std::string> path = ExifHelperPath();
    if (!path)
        return path.error();
    return {};
}

CaptureReading ReadCaptureTime(FileBytes& file, ExifDecoder& exif) {
    // The head stays where it is while further reads come and go.
    const std::optional<std::string_view> head = file.Head();
    if (!head || head->empty())
        return {};
    if (IsJpeg(*head)) {
        const std::optional<std::string_view> tiff = JpegExifTiff(file);
        return tiff ? TimeOfTiff(exif, *tiff) : CaptureReading{};
    }
    if (IsTiff(*head)) {
        const std::optional<std::string> tiff = TiffExifBytes(file);
        return tiff ? TimeOfTiff(exif, *tiff) : CaptureReading{};
    }
    if (LooksLikeMediaBoxes(*head))
        return TimeOfMediaBoxes(file, *head, exif);
    if (IsStillImageForExiv2(*head))
        return ByHelper(exif, ExifInput::Image, *head);
    return {};
}

unsigned DefaultReaderThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
}

std::optional<CaptureTimes> ReadCaptureTimes(const platform::Directory& folder,
                                             const FileList& list, RunControl* control,
                                             unsigned threads) {
    const std::size_t count = list.Count();
    std::vector<CaptureReading> readings(count);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    // Each worker takes the next row until none is left or a stop is asked
    // for; each writes only the times of the rows it took, and reads every
    // file into the same buffers.
    const auto work = [&] {
        FileBytes bytes;
        ExifHelper exif(control);
        for (;;) {
            if (control && control->StopRequested())
                return;
            const std::size_t row = next.fetch_add(1, std::memory_order_relaxed);
            if (row >= count)
                return;
            const std::string_view name = list.Name(row);  // held with its NUL
            if (HasCompanionExtension(name)) {
                // never dated, whatever it holds
            } else if (platform::Result<platform::ReadOnlyFile> opened =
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
                    readings[row] = ReadCaptureTime(bytes, exif);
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
        if (readings[row].time)
            taken.Set(list.Entry(row).name, *readings[row].time);
        else if (readings[row].couldNotRead)
            taken.SetCouldNotRead(list.Entry(row).name);
    }
    return taken;
}

}  // namespace korimba
