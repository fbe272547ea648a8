// The record of one run, as undo reads it: what the folder was, when the run
// began, each move with the identity of the file it moved, and how many
// moves the run made, written when the run closes its record.
//
// The text of version 4, line by line (a name is "<length> <bytes>", so it
// may hold any byte, a newline included; every line ends in the CRC-32 of
// what comes before it on the line, as 8 hex digits, so that a flipped byte
// is found before undo acts on it):
//
//   korimba-undo 4 C
//   folder <length> <absolute path> C
//   fs <type> <fsid> <device> <inode> <inodes stable: 0|1> <birth times kept: 0|1> C
//   time <seconds since 1970> C
//   m <group> <size> <mtime s> <mtime ns> <inode> <birth time ns> <length> <old> <length> <new> C
//   r <errno, 4 digits> <length of the m line, 8 hex digits> C
//   ...
//   end <moves made> [<files renamed> <groups renamed>] C
//
// A move's group is 0 for a file on its own, else a number the run gave the
// group (a photo and its companion files) that the file moved with. The
// end line counts the files and groups where the run told them.
//
// Version 3 had no groups and no counts; version 2 no checksums, no birth
// times and no "kept" flag either. Their records are still read and undone
// by the rules they were written under.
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
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/action_count.h"
#include "platform/read_only_file.h"
#include "platform/result.h"

namespace korimba {

struct KnownFile;

namespace platform {
class Directory;
}

// The version new records are written in.
inline constexpr int kRecordVersion = 4;

// What tells a file from another one of the same name (see IdentityRule).
struct FileIdentity {
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::uint32_t mtimeNanoseconds = 0;
    std::uint64_t inode = 0;     // 0: not known or not stable
    std::int64_t birthTime = 0;  // nanoseconds since 1970; meaningful where the folder
                                 // keeps birth times

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the name `name` in `dir` (a link is not followed): EISDIR
// for a folder, ENOENT where no entry has that name, another errno where it
// cannot be looked at. The inode is left 0 unless `inodesStable`.
platform::Result<FileIdentity> IdentityOfName(const platform::Directory& dir,
                                              const std::string& name, bool inodesStable);

// The identity of a file as a row of the list holds it (see KnownFile).
FileIdentity IdentityAsListed(const KnownFile& file, bool inodesStable);

// How undo decides that the file it finds is the one the run moved.
//  - Where inodes are stable: the inode, and the birth time where the file
//    system keeps one. A photo edited in place after the run is still that
//    file; a file put in its place under that name is another one.
//  - Where they are not (FUSE, FAT, exFAT, SMB): size and modification time.
//  - Records of version 2: size and modification time, and the inode where
//    both know it, as they were written.
struct IdentityRule {
    int version = kRecordVersion;
    bool inodesStable = false;
    bool birthTimesKept = false;

    bool IsSameFile(const FileIdentity& recorded, const FileIdentity& now) const;
};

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
    bool birthTimesKept = false;  // version 3 on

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

// The CRC-32 that ends each line of a version 3 record and undo progress.
std::uint32_t LineChecksum(std::string_view bytes);
// Appends " <8 hex digits of LineChecksum(line)>\n" to `line`.
void EndLineWithChecksum(std::string& line);
// Where `line` (its newline included) ends in a checksum that matches what
// comes before it, that part; else nullopt.
std::optional<std::string_view> CheckedLine(std::string_view line);

// Writing a record, piece by piece (in kRecordVersion unless told another,
// which tests use to write records of an earlier version).
std::string RecordHeader(const RecordedFolder& folder, std::int64_t time,
                         int version = kRecordVersion);
// The "m" line of a move (of the group `group`, 0 for none; versions
// before 4 keep no groups).
std::string MoveLine(std::string_view from, std::string_view to, const FileIdentity& file,
                     int version = kRecordVersion, std::uint64_t group = 0);
void AppendMoveLine(std::string& out, std::string_view from, std::string_view to,
                    const FileIdentity& file, int version = kRecordVersion,
                    std::uint64_t group = 0);
// The "r" line of a move whose "m" line was `moveLineLength` bytes long.
std::string ResultLine(int error, std::size_t moveLineLength, int version = kRecordVersion);
void AppendResultLine(std::string& out, int error, std::size_t moveLineLength,
                      int version = kRecordVersion);
// The end line: how many moves the run made, and from version 4 what it
// renamed, where the run tells.
std::string EndLine(std::uint64_t movesMade, int version = kRecordVersion,
                    const std::optional<RunTally>& tally = std::nullopt);
// The longest end line.
std::size_t EndLineRoom();
// The room the lines of one move take at most: its two names and 200 bytes.
constexpr std::size_t MoveRoom(std::size_t fromLength, std::size_t toLength) {
    return 200 + fromLength + toLength;
}

// One move as the record holds it.
struct RecordedMove {
    std::uint64_t index = 0;  // from 0, in the order of the run
    std::string from;         // the name before the run
    std::string to;           // the name the run gave it
    FileIdentity file;
    std::optional<int> result;  // 0 or errno; none where the run ended before it was known
    std::uint64_t group = 0;    // the group it moved with; 0 for none (and before version 4)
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
    int version = kRecordVersion;
    RecordedFolder folder;
    std::int64_t time = 0;
    std::uint64_t recorded = 0;         // moves in the record
    std::uint64_t covered = 0;          // of them: moves made, or whose result is not known
    std::optional<std::uint64_t> made;  // as the run closed the record with
    std::optional<RunTally> tally;      // the files and groups renamed, where the run told
    bool lastUnconfirmed = false;       // the last move was begun, its result never written

    // The moves the run is known to have made: as it closed the record
    // with, else the covered ones whose result was written.
    std::uint64_t MovesKnown() const { return made.value_or(covered - (lastUnconfirmed ? 1 : 0)); }

    IdentityRule rule() const { return {version, folder.inodesStable, folder.birthTimesKept}; }
};

// Where a record's bytes come from: a file read in pieces (RecordFile), or a
// string in tests (RecordString).
class RecordBytes {
  public:
    virtual ~RecordBytes() = default;
    virtual std::uint64_t size() const = 0;
    // The bytes from `offset` on: `length` of them, fewer only where the
    // record ends first. Valid until the next call.
    virtual platform::Result<std::string_view> At(std::uint64_t offset, std::size_t length) = 0;
};

class RecordString final : public RecordBytes {
  public:
    explicit RecordString(std::string_view bytes) : bytes_(bytes) {}
    explicit RecordString(std::string&&) = delete;  // the bytes would be gone
    std::uint64_t size() const override { return bytes_.size(); }
    platform::Result<std::string_view> At(std::uint64_t offset, std::size_t length) override;

  private:
    std::string_view bytes_;
};

// A record file, read with plain reads through a buffer of bounded size: a
// run that shrinks its record as it closes it shortens what is read, and
// never kills the reader.
class RecordFile final : public RecordBytes {
  public:
    static platform::Result<RecordFile> Open(const std::string& path);
    std::uint64_t size() const override { return file_.size(); }
    platform::Result<std::string_view> At(std::uint64_t offset, std::size_t length) override;

  private:
    platform::ReadOnlyFile file_;
    std::string buffer_;
    std::uint64_t bufferStart_ = 0;
    bool bufferAtEnd_ = false;  // the buffer reaches the end of the file
};

// What the first lines of a record say, read without the rest of it.
struct RecordHead {
    bool readable = false;  // a header of a known version, whole
    std::string folderPath;
    bool hasMove = false;  // a move line follows the header
};
RecordHead ReadRecordHead(RecordBytes& bytes);

// The header, and whether the record ends in its run's end line after a
// whole move and its result: the run closed it, so no move of it waits for
// its result. Read from the first and the last bytes alone: a record of a
// million moves costs no more than one of ten. A record killed before its
// end line was written, one that ends in the room set aside (NULs), and
// one whose last lines are damaged are not closed.
struct RecordTail {
    RecordHead head;
    bool closed = false;
};
RecordTail ReadRecordTail(RecordBytes& bytes);

// A record's bytes, which must outlive the view. The summary is worked out
// at once, in one pass that holds nothing per move.
class RecordView {
  public:
    explicit RecordView(RecordBytes& bytes);

    const RecordSummary& summary() const { return summary_; }

    // Calls `visit` for each move, last first, until it returns false. Does
    // nothing for a Damaged record. Fails where the bytes cannot be read
    // again as they were (EIO, or EBADMSG: they changed since).
    platform::Result<void> ForEachLastFirst(
        const std::function<bool(const RecordedMove&)>& visit) const;

  private:
    void Summarise();

    RecordBytes& bytes_;
    RecordSummary summary_;
    std::uint64_t firstMove_ = 0;           // offset of the first "m" line
    std::uint64_t endOfDone_ = 0;           // end of the last move with its "r" line
    std::optional<std::uint64_t> pending_;  // offset of a last "m" line without its "r" line
};

}  // namespace korimba
