// Reading when each photo or movie of a folder was taken: Exif through
// exiv2, movie headers and HEIF items through our own box reader, on a small
// pool of threads.
#pragma once

#include <optional>

#include "core/folder/capture_time.h"
#include "core/folder/file_bytes.h"
#include "core/folder/file_list.h"
#include "core/run_control.h"
#include "platform/result.h"

namespace korimba {

namespace platform {
class Directory;
}

// Loads exiv2 for reading capture times, in its own library (the Exif
// module, korimba-exif.so) so that programs and runs that never read them
// start without it; or says why it could not be loaded (ENOENT: not found;
// ELIBBAD: found but unusable). It is loaded once, by whichever caller or
// reader comes first, and readied before any reading; a front end asks for
// the outcome before it reads, to say why the capture times cannot be had.
// Without the module, ReadCaptureTime finds the capture times of movies only
// (their headers are read by our own box reader).
platform::Result<void> PrepareCaptureTimeReading();

// The capture time that `file` records, or nothing (none recorded, not a
// photo or movie, unreadable, damaged). Exiv2 is handed only bytes in memory
// (never a file to map), at most a head or kMaxTiffBytes, and any exception
// it throws means "no capture time".
std::optional<CaptureTime> ReadCaptureTime(FileBytes& file);

// Threads that read a folder: enough to keep a card or a share busy while
// exiv2 decodes, few enough for a small machine.
unsigned DefaultReaderThreads();

// Reads the capture time of the file of every row of `list` in `folder`, on
// `threads` threads (1: on the calling thread), each file once. With a
// `control`, the count of files read so far is reported (of the list's
// count) with the name of one just read, and a stop asked for ends the
// reading: then nothing is returned.
std::optional<CaptureTimes> ReadCaptureTimes(const platform::Directory& folder,
                                             const FileList& list, RunControl* control = nullptr,
                                             unsigned threads = DefaultReaderThreads());

}  // namespace korimba
