// Reading the capture times of a folder of photos (--sort taken), on one and
// on two threads, beside the floor of reading the same heads bare; and of
// raw files that only exiv2 reads, through the Exif helpers.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "core/folder/capture_reading.h"
#include "core/folder/file_bytes.h"
#include "core/folder/listing.h"
#include "platform/directory.h"
#include "tests/support/sample_media.h"

namespace korimba::bench {
namespace {

constexpr const char* kDateMark = "2000:01:01 00:00:00";
// A photo's size here: its head is read whole, as for a camera's photo of
// a few MiB.
constexpr std::size_t kPhotoBytes = 72 * 1024;

// A camera's JPEG: Exif with the tags a camera writes, DateTimeOriginal
// still to be set, and image data after it.
const std::string& PhotoTemplate() {
    static const std::string photo = [] {
        std::string jpeg = testing::Jpeg(testing::ExifTiff({
            {"Exif.Image.Make", "Korimba Camera"},
            {"Exif.Image.Model", "K-1 Mark II"},
            {"Exif.Image.Orientation", "1"},
            {"Exif.Image.XResolution", "72/1"},
            {"Exif.Image.YResolution", "72/1"},
            {"Exif.Image.ResolutionUnit", "2"},
            {"Exif.Image.Software", "Firmware 1.02"},
            {"Exif.Image.DateTime", "2023:06:01 00:00:00"},
            {"Exif.Photo.ExposureTime", "1/125"},
            {"Exif.Photo.FNumber", "28/10"},
            {"Exif.Photo.ISOSpeedRatings", "200"},
            {"Exif.Photo.DateTimeOriginal", kDateMark},
            {"Exif.Photo.DateTimeDigitized", "2023:06:01 00:00:00"},
            {"Exif.Photo.SubSecTimeOriginal", "25"},
            {"Exif.Photo.OffsetTimeOriginal", "+09:00"},
            {"Exif.Photo.FocalLength", "50/1"},
            {"Exif.Photo.ColorSpace", "1"},
            {"Exif.Photo.PixelXDimension", "6000"},
            {"Exif.Photo.PixelYDimension", "4000"},
            {"Exif.Photo.LensModel", "50mm F1.8"},
        }));
        jpeg.resize(kPhotoBytes, '\x55');
        return jpeg;
    }();
    return photo;
}

// Photo `i` of `n`: taken a second apart, in an order unlike the names'.
std::pair<std::string, std::string> Photo(std::size_t i, std::size_t n) {
    std::string photo = PhotoTemplate();
    const auto second = static_cast<int>((i * 7919) % n % (28 * 86400));
    char date[64];
    std::snprintf(date, sizeof date, "2023:05:%02d %02d:%02d:%02d", 1 + second / 86400,
                  second / 3600 % 24, second / 60 % 60, second % 60);
    photo.replace(photo.find(kDateMark), 19, date);
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05zu.jpg", i);
    return {name, photo};
}

const BenchFolder& Photos(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<BenchFolder>> folders;
    auto& folder = folders[n];
    if (!folder)
        folder = std::make_unique<BenchFolder>(n, [n](std::size_t i) { return Photo(i, n); });
    return *folder;
}

// Reads the capture times of every file of `folder` on the case's threads,
// each time; every file must give one.
void ReadEveryTime(benchmark::State& state, const BenchFolder& folder) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    const platform::Directory dir = platform::Directory::Open(folder.path()).value();
    FileList list;
    (void)ListFolder(list, dir);
    std::size_t dated = 0;
    for (auto _ : state) {
        const std::optional<CaptureTimes> taken = ReadCaptureTimes(dir, list, nullptr, threads);
        dated = taken ? taken->size() : 0;
    }
    if (dated != n)
        state.SkipWithError("not every file gave its capture time");
    state.counters["files"] = static_cast<double>(n);
    state.counters["per_file"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_CaptureTimes(benchmark::State& state) {
    ReadEveryTime(state, Photos(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_CaptureTimes)
    ->ArgsProduct({{10000}, {1, 2}})
    ->ArgNames({"files", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Still images that only exiv2 reads, through the Exif helpers (one per
// thread, started once per reading): the cost of a file that crosses the
// socket, the helper's start included.
void BM_CaptureTimesThroughHelper(benchmark::State& state) {
    static const BenchFolder raws(static_cast<std::size_t>(state.range(0)), [](std::size_t i) {
        char name[32];
        std::snprintf(name, sizeof name, "CRW_%05zu.CRW", i);
        return std::pair<std::string, std::string>(
            name, testing::Crw(static_cast<std::uint32_t>(1'682'935'200 + (i * 7919) % 86400)));
    });
    ReadEveryTime(state, raws);
}
BENCHMARK(BM_CaptureTimesThroughHelper)
    ->ArgsProduct({{3000}, {1, 2}})
    ->ArgNames({"files", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: each file opened, its head read and closed, on one thread.
void BM_CaptureFloor(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const BenchFolder& folder = Photos(n);
    const std::vector<std::string> names = folder.Names();
    std::string head(FileBytes::kHeadBytes, '\0');
    for (auto _ : state) {
        const int dir = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
        std::size_t total = 0;
        for (const std::string& name : names) {
            const int fd = openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            const ssize_t got = pread(fd, head.data(), head.size(), 0);
            total += got > 0 ? static_cast<std::size_t>(got) : 0;
            close(fd);
        }
        close(dir);
        benchmark::DoNotOptimize(total);
    }
    state.counters["per_file"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_CaptureFloor)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korimba::bench
