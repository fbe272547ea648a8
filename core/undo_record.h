// The record of one run, as undo reads it: what the folder was, when the run
// began, each move with the identity of the file it moved, and how many
// moves the run made, written when the run closes its record.
//
// The text, line by line (a name is "<length> <bytes>", so it may hold any
// byte, a newline included):
//
//   korimba-undo 2
//   folder <length> <absolute path>
//   fs <type> <fsid> <device> <inode> <inodes stable: 0|1>
//   time <seconds since 1970>
//   m <size> <mtime s> <mtime ns> <inode> <length> <old name> <length> <new name>
//   r <errno, 4 digits> <length of the m line, 8 hex digits>
//   ...
//   end <moves made>
//
// Each "m" line is written before its move and its "r" line right after, so
// a run that is killed leaves every move it made. The "r" line has a fixed
// width and names the length of its "m" line: the moves can be read last
// first straight from the end, without holding them in memory. Space not yet
// written reads as NUL bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace korimba {

struct KnownFile;

namespace platform {
class Directory;
}

// What tells a file from another one of the same name: size and modification
// time always, the inode only where the file system keeps inodes stable.
struct FileIdentity {
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::uint32_t mtimeNanoseconds = 0;
    std::uint64_t inode = 0;  // 0: not known or not stable

    bool operator==(const FileIdentity&) const = default;
};

// The identity of `name` in the open folder `dirFd` (the name itself, a link
// is not followed); EISDIR for a folder. The inode is left 0 unless
// `inodesStable`.
platform::Result<FileIdentity> IdentityOfName(int dirFd, const std::string& name,
                                              bool inodesStable);

// The identity of a file as a row of the list holds it (see KnownFile).
FileIdentity IdentityAsListed(const KnownFile& file, bool inodesStable);

// True where the file now found (`now`) is the one recorded: same size and
// modification time, and the same inode where both know it.
bool IsSameFile(const FileIdentity& recorded, const FileIdentity& now);

// The folder a record belongs to. Records are found by the folder's path;
// the rest tells whether the folder found there is still the one recorded.
// Where inodes are stable that is the inode on the same file system (its
// fsid where the file system gives one, which survives a re-mount, else the
// device). Where they are not (FUSE, FAT, exFAT, SMB) the device number and
// the inode change when a stick is plugged in again, so the path and the
// file system type are all that is compared; each file's size and time then
// tell whether it is the one that was moved.
struct RecordedFolder {
    std::string path;  // resolved absolute path; "/" for the root
    std::uint64_t fsType = 0;
    std::uint64_t fsid = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool inodesStable = false;

    bool operator==(const RecordedFolder&) const = default;
};

// What the record says of the open folder `dir`.
platform::Result<RecordedFolder> RecordedFolderOf(const platform::Directory& dir);

// True where `now` is the folder that `recorded` describes.
bool IsSameFolder(const RecordedFolder& recorded, const RecordedFolder& now);

// Longest name the record takes; a longer one is damage.
inline constexpr std::size_t kMaxRecordedName = 4096;

// True where `name` can be a name in a folder: not empty, not "." or "..",
// without '/' or NUL.
bool IsPlainName(std::string_view name);

// Writing a record, piece by piece.
std::string RecordHeader(const RecordedFolder& folder, std::int64_t time);
// The "m" line of a move.
std::string MoveLine(std::string_view from, std::string_view to, const FileIdentity& file);
void AppendMoveLine(std::string& out, std::string_view from, std::string_view to,
                    const FileIdentity& file);
// The "r" line of a move whose "m" line was `moveLineLength` bytes long.
std::string ResultLine(int error, std::size_t moveLineLength);
void AppendResultLine(std::string& out, int error, std::size_t moveLineLength);
std::string EndLine(std::uint64_t movesMade);
// Room that the lines of one move take at most, beyond its two names.
inline constexpr std::size_t kMoveOverhead = 160;

// One move as the record holds it.
struct RecordedMove {
    std::uint64_t index = 0;  // from 0, in the order of the run
    std::string from;         // the name before the run
    std::string to;           // the name the run gave it
    FileIdentity file;
    std::optional<int> result;  // 0 or errno; none where the run ended before it was known
};

enum class RecordState {
    Complete,  // closed by its run, every move made is in it
    Cut,       // its run ended without closing it (killed): holds every move it made
    Partial,   // closed, but fewer moves are in it than the run made
    Damaged,   // cannot be read (see `problem`)
};

struct RecordSummary {
    RecordState state = RecordState::Damaged;
    std::string problem;  // for Damaged: what is wrong, in words
    RecordedFolder folder;
    std::int64_t time = 0;
    std::uint64_t recorded = 0;         // moves in the record
    std::uint64_t covered = 0;          // of them: moves made, or whose result is not known
    std::optional<std::uint64_t> made;  // as the run closed the record with
};

// A record's bytes (a mapped file, or a string in tests), which must outlive
// the view. The summary is worked out at once, in one pass that holds
// nothing per move.
class RecordView {
  public:
    explicit RecordView(std::string_view bytes);
    explicit RecordView(std::string&&) = delete;  // the bytes would be gone

    const RecordSummary& summary() const { return summary_; }

    // Calls `visit` for each move, last first, until it returns false. Does
    // nothing for a Damaged record.
    void ForEachLastFirst(const std::function<bool(const RecordedMove&)>& visit) const;

  private:
    std::string_view bytes_;
    RecordSummary summary_;
    std::size_t firstMove_ = 0;           // offset of the first "m" line
    std::size_t endOfDone_ = 0;           // end of the last move with its "r" line
    std::optional<std::size_t> pending_;  // offset of a last "m" line without its "r" line
};

}  // namespace korimba
