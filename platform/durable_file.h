// Files the program writes to keep: written so that a crash, a full disk or
// a kill at any point leaves either the old contents or the new ones, never
// a mix the program would misread.
//
//   WriteFileDurably  the settings file: whole new contents in place of the
//                     old (a temporary beside it, synced, renamed over it,
//                     the folder synced), or written where it stands where
//                     its folder takes no new file;
//   AppendFile        the progress of an undo: one line per write, appended;
//   MappedFile        the record of a run: room set aside before the run and
//                     written through a map, cut to length and synced once,
//                     when the run ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/fault_hook.h"
#include "platform/result.h"
#include "platform/unique_fd.h"

namespace korimba::platform {

// What WriteFileDurably did.
enum class DurableWrite {
    Replaced,   // a new file took the old one's place in one step
    InPlace,    // the file was written where it stands (its folder takes no new file)
    LeftAlone,  // the file is not the process's to write, or not a regular file
};

// Writes `bytes` as the file `path`. A link stays a link: the file it points
// to is written (a dangling link makes nothing: ENOENT). A file the process
// may not write is left exactly as it is, for replacing it by a rename would
// get round its read-only mode; so is anything that is not a regular file.
// Otherwise the bytes go to a hidden file beside the target, reach the disk,
// and only then take its place (keeping its mode, and its owner and group
// where the process may give them): a failure at any point leaves the old
// file whole and no temporary behind. Where no new file can be made in the
// folder, an existing file is written in place: room for longer contents is
// taken first, so that a full disk leaves the old contents whole.
Result<DurableWrite> WriteFileDurably(const std::string& path, std::string_view bytes);

// A file appended to, one write per piece, so that each piece outlives the
// process once written.
class AppendFile {
  public:
    AppendFile() = default;

    // Opens `path` for appending, making it (mode 0600) where it is missing;
    // a link is never followed.
    static Result<AppendFile> Open(const std::string& path);

    // Appends `bytes` with one write (more only after a short write).
    Result<void> Append(std::string_view bytes);
    // Makes what was appended survive a crash (fsync).
    Result<void> Sync();

  private:
    explicit AppendFile(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

// A new file written through a shared map of room set aside first: a full
// disk shows as an error of Reserve or of Append, never as a fault on a page
// of the map. Nothing is synced until Finish.
class MappedFile {
  public:
    MappedFile() = default;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    // Unmaps and closes; what was appended stays in the file unsynced.
    ~MappedFile();

    // Makes the file `path` (mode 0600, open for reading and writing); fails
    // with EEXIST where the name is taken.
    static Result<MappedFile> CreateNew(const std::string& path);

    // Sets room aside for `capacity` bytes and maps it.
    Result<void> Reserve(std::size_t capacity);
    bool mapped() const { return map_ != nullptr; }

    // Copies `bytes` after what was appended before, setting more room aside
    // where they do not fit (twice as much, or as much as they need).
    Result<void> Append(std::string_view bytes) {
        if (const int injected = InjectedFault(FaultPoint::RecordWrite))
            return Error(injected, "write");
        if (used_ + bytes.size() > capacity_) {
            if (const Result<void> grown = Grow(used_ + bytes.size()); !grown)
                return grown;
        }
        if (used_ + bytes.size() > populated_)
            PopulateAhead();
        std::copy(bytes.begin(), bytes.end(), map_ + used_);
        used_ += bytes.size();
        return {};
    }

    // Unmaps, cuts the file to what was appended, syncs its bytes and length
    // together (fdatasync) and closes it: one sync for the whole file.
    Result<void> Finish();

  private:
    explicit MappedFile(UniqueFd fd) : fd_(std::move(fd)) {}
    Result<void> Grow(std::size_t needed);
    // Has the next stretch of the map's pages made present and writable in
    // one call, instead of one fault per page as the lines reach them.
    void PopulateAhead();
    void Unmap();

    UniqueFd fd_;
    char* map_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::size_t populated_ = 0;  // the pages below are present
};

}  // namespace korimba::platform
