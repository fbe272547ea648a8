#include "core/folder/capture_reading.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/folder/exif_blocks.h"
#include "core/folder/exif_module.h"
#include "core/folder/media_boxes.h"
#include "platform/directory.h"
#include "platform/read_only_file.h"
#include "platform/shared_library.h"

namespace korimba {
namespace {

// The Exif module, loaded on first use: its entry points, or why it could
// not be loaded.
struct LoadedExifModule {
    std::optional<platform::SharedLibrary> library;
    const ExifModule* module = nullptr;
    std::optional<platform::Error> error;
};

LoadedExifModule LoadExifModule() {
    LoadedExifModule loaded;
    platform::Result<platform::SharedLibrary> opened =
        platform::SharedLibrary::OpenModule(kExifModuleFile);
    if (!opened) {
        loaded.error = opened.error();
        return loaded;
    }
    loaded.library = std::move(opened).value();
    const auto entry = reinterpret_cast<ExifModuleEntry>(loaded.library->Symbol(kExifModuleEntry));
    if (entry == nullptr)
        loaded.error = platform::Error(ELIBBAD, "dlsym");
    else
        loaded.module = entry();
    return loaded;
}

// Loaded once, whichever thread asks first; every other waits for it.
const LoadedExifModule& Exif() {
    static const LoadedExifModule loaded = LoadExifModule();
    return loaded;
}

// The capture time of the Exif fields: DateTimeOriginal in the Exif IFD (or,
// where a raw file keeps it there, in IFD0), else DateTimeDigitized, each
// with its own fraction and offset.
std::optional<CaptureTime> TimeOfFields(const ExifTimeFields& fields) {
    if (auto time = ExifCaptureTime(fields.original, fields.subOriginal, fields.offsetOriginal))
        return time;
    if (auto time =
            ExifCaptureTime(fields.originalInIfd0, fields.subOriginal, fields.offsetOriginal))
        return time;
    return ExifCaptureTime(fields.digitized, fields.subDigitized, fields.offsetDigitized);
}

// TIFF bytes (a TIFF header, then IFDs) through exiv2's Exif decoder.
std::optional<CaptureTime> TimeOfTiff(std::string_view tiff) {
    const ExifModule* exif = Exif().module;
    ExifTimeFields fields;
    if (exif == nullptr || !exif->fieldsOfTiff(tiff, fields))
        return std::nullopt;
    return TimeOfFields(fields);
}

// Any format exiv2 knows, from bytes in memory.
std::optional<CaptureTime> TimeOfImage(std::string_view bytes) {
    const ExifModule* exif = Exif().module;
    ExifTimeFields fields;
    if (exif == nullptr || !exif->fieldsOfImage(bytes, fields))
        return std::nullopt;
    return TimeOfFields(fields);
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

platform::Result<void> PrepareCaptureTimeReading() {
    const LoadedExifModule& loaded = Exif();
    if (loaded.error)
        return *loaded.error;
    return {};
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
