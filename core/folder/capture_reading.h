// Reading when each photo or movie of a folder was taken, on a small pool of
// threads: our own readers for the Exif of JPEG and TIFF-based files, HEIF
// items, CR3 boxes and movie headers; exiv2, in a helper process of its own
// (exif_helper.h), for the still images ours do not read.
#pragma once

#include <optional>

#include "core/folder/capture_time.h"
#include "core/folder/exif_helper.h"
#include "core/folder/file_bytes.h"
#include "core/folder/file_list.h"
#include "core/run_control.h"
#include "platform/result.h"

namespace korimba {

namespace platform {
class Directory;
}

// Finds the Exif helper (korimba-exif, among Korimba's modules), or says why
// it cannot be run (ENOENT: not found; EACCES: not executable). A front end
// asks before it reads, to say why the capture times cannot be had.
platform::Result<void> PrepareCaptureTimeReading();

// What reading one file gave: its capture time, or none; or that it "could
// not be read" (the Exif helper overran its time on it, died, or could not
// be started): then it is undated too, and the front ends say why.
struct CaptureReading {
    std::optional<CaptureTime> time;
    bool couldNotRead = false;
};

// The capture time that `file` records, or nothing (none recorded, not a
// photo or movie, damaged). JPEG and TIFF Exif, HEIF Exif items, a CR3's
// Exif and movie headers are read by our own readers; `exif` (the helper) is
// handed only bytes in memory (a head, an Exif block our readers found
// damaged, at most kMaxTiffBytes), and only of still images: never a movie,
// a sound or a container of another kind.
CaptureReading ReadCaptureTime(FileBytes& file, ExifDecoder& exif);

// Threads that read a folder: enough to keep a card or a share busy while
// exiv2 decodes, few enough for a small machine.
unsigned DefaultReaderThreads();

// Reads the capture time of the file of every row of `list` in `folder`, on
// `threads` threads (1: on the calling thread), each file once; companion
// files (companions.h) are never read. Each thread starts an Exif helper of
// its own the first time it needs one and keeps it until the reading ends.
// With a `control`, the count of files read so far is reported (of the
// list's count) with the name of one just read, and a stop asked for ends
// the reading within a fraction of a second, whatever a helper is doing:
// then nothing is returned.
std::optional<CaptureTimes> ReadCaptureTimes(const platform::Directory& folder,
                                             const FileList& list, RunControl* control = nullptr,
                                             unsigned threads = DefaultReaderThreads());

}  // namespace korimba
