// Listing with several looks at files in flight against one at a time
// (ListFolder's lookupsInFlight), on the file systems where it may matter:
// sshfs to an sshd of the benchmark's own, through a pipe that holds every
// piece 2 ms each way (as a NAS across a network does), with sshfs's caches
// and without them (where each look at a file is a round trip); sshfs with
// no delay; exFAT and NTFS through FUSE; and the local folder of $TMPDIR.
// Needs root, /dev/fuse, openssh-server and sshfs for the mounts; a case
// whose mount cannot be made says why and is skipped.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "core/folder/listing.h"
#include "platform/directory.h"
#include "tests/support/mounted_image.h"

namespace korimba::bench {
namespace {

using testing::ImageKind;
using testing::MountedImage;

enum Place : int {
    kLocal,
    kSshfsSlowNoCache,  // 2 ms each way, no caches: each look a round trip
    kSshfsSlow,         // 2 ms each way, sshfs's own caches
    kSshfsNoCache,      // the loopback as it is, no caches
    kExfat,
    kNtfs,
};

const char* NameOf(Place place) {
    switch (place) {
        case kLocal:
            return "local";
        case kSshfsSlowNoCache:
            return "sshfs, 2 ms each way, no caches";
        case kSshfsSlow:
            return "sshfs, 2 ms each way, its caches";
        case kSshfsNoCache:
            return "sshfs, no delay, no caches";
        case kExfat:
            return "exFAT (exfat-fuse)";
        case kNtfs:
            return "NTFS (ntfs-3g)";
    }
    return "?";
}

// Makes `count` empty files IMG_0000000.jpg up in `folder`.
void MakeFiles(const std::string& folder, std::size_t count) {
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%07zu.jpg", i);
        const int fd = openat(dir, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            close(fd);
    }
    close(dir);
}

// A folder of `count` files at `place`, made once and kept for the run.
struct Folder {
    std::unique_ptr<MountedImage> mount;
    std::unique_ptr<BenchFolder> local;
    std::string path;
    std::string why;  // where it could not be made
};

const Folder& FolderAt(Place place, std::size_t count) {
    static std::map<std::pair<int, std::size_t>, Folder> folders;
    Folder& folder = folders[{place, count}];
    if (!folder.path.empty() || !folder.why.empty())
        return folder;
    if (place == kLocal) {
        folder.local = std::make_unique<BenchFolder>(count);
        folder.path = folder.local->path();
        return folder;
    }
    const std::string delay = std::string(KORIMBA_DELAY_PIPE) + " 2 %h %p";
    const std::vector<std::string> noCaches = {"-o", "dir_cache=no,entry_timeout=0,attr_timeout=0"};
    std::vector<std::string> options;
    if (place == kSshfsSlowNoCache || place == kSshfsSlow)
        options = {"-o", "ProxyCommand=" + delay};
    if (place == kSshfsSlowNoCache || place == kSshfsNoCache)
        options.insert(options.end(), noCaches.begin(), noCaches.end());
    const ImageKind kind = place == kExfat  ? ImageKind::ExfatFuse
                           : place == kNtfs ? ImageKind::NtfsFuse
                                            : ImageKind::Sshfs;
    folder.mount = std::make_unique<MountedImage>(kind, 64, options);
    if (!folder.mount->mounted()) {
        folder.why = folder.mount->why();
        return folder;
    }
    if (kind == ImageKind::Sshfs) {
        // Made on the server's side: the mount reads them as they are.
        MakeFiles(folder.mount->served(), count);
        folder.path = folder.mount->path();
    } else {
        folder.path = folder.mount->path() + "/DCIM";
        if (mkdir(folder.path.c_str(), 0755) != 0) {
            folder.why = "cannot make the folder";
            return folder;
        }
        MakeFiles(folder.path, count);
    }
    return folder;
}

// Args: place, files, lookups in flight.
void BM_Listing(benchmark::State& state) {
    const auto place = static_cast<Place>(state.range(0));
    const auto count = static_cast<std::size_t>(state.range(1));
    const auto lookups = static_cast<std::size_t>(state.range(2));
    state.SetLabel(NameOf(place));
    const Folder& folder = FolderAt(place, count);
    if (!folder.why.empty()) {
        state.SkipWithError(folder.why.c_str());
        return;
    }
    const platform::Directory dir = platform::Directory::Open(folder.path).value();
    for (auto _ : state) {
        FileList list;
        const int error =
            platform::ErrnoOf(ListFolder(list, dir, {std::nullopt, nullptr, nullptr, lookups}));
        if (error != 0 || list.Count() != count)
            state.SkipWithError("the listing did not list every file");
        benchmark::DoNotOptimize(list);
    }
    state.counters["files"] = static_cast<double>(count);
    state.counters["as_the_folder_suits"] = static_cast<double>(LookupsInFlightFor(dir));
}

void Cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"place", "files", "lookups"});
    for (const int lookups : {1, 4, 8, 16}) {
        b->Args({kSshfsSlowNoCache, 300, lookups});
        b->Args({kSshfsNoCache, 2000, lookups});
    }
    for (const int lookups : {1, 8}) {
        b->Args({kSshfsSlow, 2000, lookups});
        b->Args({kExfat, 2000, lookups});
        b->Args({kNtfs, 2000, lookups});
        b->Args({kLocal, 100000, lookups});
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Listing)->Apply(Cases);

}  // namespace
}  // namespace korimba::bench

BENCHMARK_MAIN();
