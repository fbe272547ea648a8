/*
 * Writes the text record of a run and reads it back for undo. A record is a header naming the
 * folder, then an "m" line for each move followed by an "r" line with its result, and last an
 * "end" line with a count. RecordView parses it once from the front, settles its state and notes
 * where the moves lie; ForEachLastFirst relies on those offsets to walk the same bytes backwards.
 * The identities of files and folders taken here let a later undo tell whether a name still holds
 * what was recorded.
 */
#include "core/undo_record.h"

#include "core/listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/directory.h"
#include "platform/folder_identity.h"

namespace korimba {
namespace {

constexpr std::string_view kMagic = "korimba-undo 2\n";
// The fixed length lets the backward walk find a result line from its end alone: 2 bytes of "r ",
// 4 digits, a space, 8 hex digits and a newline.
constexpr std::size_t kResultLineLength = 16;  // "r EEEE LLLLLLLL\n"

void AppendNumber(std::string& out, std::uint64_t value) {
    // The longest 64-bit value takes 20 characters, so to_chars cannot run out of room.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void AppendSigned(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// The length goes first so that a name may itself hold spaces or newlines: "a b" is written as "3
// a b".
void AppendField(std::string& out, std::string_view bytes) {
    AppendNumber(out, bytes.size());
    out.push_back(' ');
    out.append(bytes);
}

// Reads the record's text piece by piece; every call that fails leaves the
// position where it was not, so the caller gives up on the line.
class Reader {
  public:
    Reader(std::string_view bytes, std::size_t pos) : bytes_(bytes), pos_(pos) {}
    std::size_t pos() const { return pos_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }

    // True where a check failed only because the bytes ended: more of them
    // could have made the text whole.
    bool ranOut() const { return ranOut_; }

    // With "end " expected, a text that stops after "en" sets ranOut_, while "ex" does not: the
    // first could have gone on rightly, the second is simply something else.
    bool Literal(std::string_view text) {
        const std::string_view here = bytes_.substr(pos_, text.size());
        if (here != text) {
            ranOut_ = here.size() < text.size() && text.substr(0, here.size()) == here;
            return false;
        }
        pos_ += text.size();
        return true;
    }
    // Digits that reach the end of the bytes are accepted as they stand; the literal expected
    // after the number then finds that the bytes ran out. The check of the first character keeps
    // from_chars to the forms that the writers use.
    template <typename T>
    bool Number(T& value, int base = 10) {
        const char* first = bytes_.data() + pos_;
        const char* last = bytes_.data() + bytes_.size();
        if (first == last)
            ranOut_ = true;
        if (first == last || !((*first >= '0' && *first <= '9') || *first == '-' ||
                               (base == 16 && *first >= 'a' && *first <= 'f')))
            return false;
        const auto [ptr, ec] = std::from_chars(first, last, value, base);
        if (ec != std::errc())
            return false;
        pos_ += static_cast<std::size_t>(ptr - first);
        return true;
    }
    bool Field(std::string& out, std::size_t maxLength) {
        std::size_t length = 0;
        if (!Number(length) || length > maxLength || !Literal(" "))
            return false;
        // Comparing with what is left, rather than adding length to pos_, cannot overflow, as pos_
        // never passes the end.
        if (bytes_.size() - pos_ < length) {
            ranOut_ = true;
            return false;
        }
        out.assign(bytes_.substr(pos_, length));
        pos_ += length;
        return true;
    }

  private:
    std::string_view bytes_;
    std::size_t pos_;
    bool ranOut_ = false;
};

// Reads an "m" line at `pos`. False where it is not one, whole.
bool ReadMoveLine(std::string_view bytes, std::size_t& pos, RecordedMove& move,
                  bool* ranOut = nullptr) {
    // The line is read through a Reader of its own, so the caller's pos moves only past a whole
    // line. A failed read may still have filled part of move.
    Reader in(bytes, pos);
    const auto fail = [&] {
        if (ranOut)
            *ranOut = in.ranOut();
        return false;
    };
    if (!in.Literal("m ") || !in.Number(move.file.size) || !in.Literal(" ") ||
        !in.Number(move.file.mtimeSeconds) || !in.Literal(" ") ||
        !in.Number(move.file.mtimeNanoseconds) || !in.Literal(" ") || !in.Number(move.file.inode) ||
        !in.Literal(" ") || !in.Field(move.from, kMaxRecordedName) || !in.Literal(" ") ||
        !in.Field(move.to, kMaxRecordedName) || !in.Literal("\n"))
        return fail();
    pos = in.pos();
    return true;
}

// Reads an "r" line at `pos` that belongs to an "m" line of `moveLength`
// bytes. False where it is not one, whole.
bool ReadResultLine(std::string_view bytes, std::size_t& pos, int& error, std::size_t& moveLength,
                    bool* ranOut = nullptr) {
    // Fewer than 16 bytes left count as a line cut short, whatever they hold.
    if (bytes.size() - pos < kResultLineLength) {
        if (ranOut)
            *ranOut = true;
        return false;
    }
    const std::string_view line = bytes.substr(pos, kResultLineLength);
    if (line.substr(0, 2) != "r " || line[6] != ' ' || line[15] != '\n')
        return false;
    // from_chars would stop quietly at the first odd character and accept the rest of the column
    // as missing, so each column is checked in full first.
    const auto digitsOk = [](std::string_view s, bool hex) {
        return std::all_of(s.begin(), s.end(), [hex](char c) {
            return (c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f');
        });
    };
    if (!digitsOk(line.substr(2, 4), false) || !digitsOk(line.substr(7, 8), true))
        return false;
    std::from_chars(line.data() + 2, line.data() + 6, error);
    std::from_chars(line.data() + 7, line.data() + 15, moveLength, 16);
    pos += kResultLineLength;
    return true;
}

bool OnlyNulsFrom(std::string_view bytes, std::size_t pos) {
    // The min keeps the start inside the bytes; nothing left at all also counts as only NULs.
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(pos, bytes.size())),
                       bytes.end(), [](char c) { return c == '\0'; });
}

// What was written of the record from `pos` on: up to the first NUL (room
// set aside but not written, for nothing written holds a NUL).
std::string_view WrittenFrom(std::string_view bytes, std::size_t pos) {
    const std::size_t nul = bytes.find('\0', pos);
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

// Indexes start at 0 and messages at 1, so index 0 reads "move 1".
std::string MoveNumber(std::uint64_t index) {
    return "move " + std::to_string(index + 1);
}

}  // namespace

// A symbolic link is described itself, not its target. A folder under the name gives EISDIR, which
// the undo step takes as a definite answer, unlike a look that failed.
platform::Result<FileIdentity> IdentityOfName(int dirFd, const std::string& name,
                                              bool inodesStable) {
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return platform::Error::FromErrno("fstatat");
    if (S_ISDIR(st.st_mode))
        return platform::Error(EISDIR, "fstatat");
    FileIdentity identity;
    identity.size = static_cast<std::uint64_t>(st.st_size);
    identity.mtimeSeconds = st.st_mtim.tv_sec;
    identity.mtimeNanoseconds = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
    // 0 stands for an unknown inode, which IsSameFile leaves out of the comparison.
    identity.inode = inodesStable ? st.st_ino : 0;
    return identity;
}

FileIdentity IdentityAsListed(const KnownFile& file, bool inodesStable) {
    constexpr std::int64_t kNanoseconds = 1000000000;
    // Division rounds towards zero, so a time before 1970 needs a borrow to match the form fstatat
    // gives: -1 ns becomes 0 and -1 here, then second -1 with 999999999 ns.
    std::int64_t seconds = file.modified / kNanoseconds;
    std::int64_t nanoseconds = file.modified % kNanoseconds;
    if (nanoseconds < 0) {  // before 1970
        nanoseconds += kNanoseconds;
        --seconds;
    }
    return FileIdentity{file.size, seconds, static_cast<std::uint32_t>(nanoseconds),
                        inodesStable ? file.inode : 0};
}

bool IsSameFile(const FileIdentity& recorded, const FileIdentity& now) {
    if (recorded.size != now.size || recorded.mtimeSeconds != now.mtimeSeconds ||
        recorded.mtimeNanoseconds != now.mtimeNanoseconds)
        return false;
    // An inode missing on either side cannot speak against the match; size and modification time
    // have then decided it.
    return recorded.inode == 0 || now.inode == 0 || recorded.inode == now.inode;
}

platform::Result<RecordedFolder> RecordedFolderOf(const platform::Directory& dir) {
    const platform::Result<platform::FolderIdentity> identity = platform::IdentityOf(dir);
    if (!identity)
        return identity.error();
    struct statfs fs;
    if (fstatfs(dir.fd(), &fs) != 0)
        return platform::Error::FromErrno("fstatfs");
    RecordedFolder folder;
    std::string path = dir.AbsolutePath();
    folder.path = path.empty() ? std::string(1, '/') : std::move(path);
    folder.fsType = static_cast<std::uint64_t>(fs.f_type);
    std::uint64_t fsid = 0;
    // The id is copied as raw bytes into a zeroed integer, so it is good only for comparing with
    // another one taken the same way. The assertion keeps the copy within the integer.
    static_assert(sizeof fs.f_fsid <= sizeof fsid);
    std::memcpy(&fsid, &fs.f_fsid, sizeof fs.f_fsid);
    folder.fsid = fsid;
    folder.device = identity->device;
    folder.inode = identity->inode;
    folder.inodesStable = identity->inode != 0;
    return folder;
}

bool IsSameFolder(const RecordedFolder& recorded, const RecordedFolder& now) {
    if (recorded.path != now.path || recorded.fsType != now.fsType ||
        recorded.inodesStable != now.inodesStable)
        return false;
    // Without stable inodes there is nothing firmer to compare than the path and the file system
    // type.
    if (!recorded.inodesStable)
        return true;
    if (recorded.inode != now.inode)
        return false;
    // The file system id is preferred, and the device number stands in only where the recorded id
    // is 0: with id 0 and device 42 recorded, device 42 is needed now.
    return recorded.fsid != 0 ? recorded.fsid == now.fsid : recorded.device == now.device;
}

// Holds a recorded name to an entry of the folder itself: a slash or ".." would lead a move
// elsewhere, and a NUL would cut the name short in a system call.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string RecordHeader(const RecordedFolder& folder, std::int64_t time) {
    // The pieces and their order must match the header check in the RecordView constructor, which
    // accepts no other spacing.
    std::string out(kMagic);
    out += "folder ";
    AppendField(out, folder.path);
    out += "\nfs ";
    AppendNumber(out, folder.fsType);
    out += ' ';
    AppendNumber(out, folder.fsid);
    out += ' ';
    AppendNumber(out, folder.device);
    out += ' ';
    AppendNumber(out, folder.inode);
    out += folder.inodesStable ? " 1" : " 0";
    out += "\ntime ";
    AppendSigned(out, time);
    out += '\n';
    return out;
}

// Writes `value` in decimal and a space at `at` (room for 21 bytes); returns
// where the next piece goes.
template <typename Number>
char* PutNumber(char* at, Number value) {
    // 20 characters hold both the largest unsigned 64-bit value and the smallest signed one with
    // its minus, so the conversion fits and the space is the 21st byte.
    char* const end = std::to_chars(at, at + 20, value).ptr;
    *end = ' ';
    return end + 1;
}

void AppendMoveLine(std::string& out, std::string_view from, std::string_view to,
                    const FileIdentity& file) {
    // "m SIZE SECONDS NANOSECONDS INODE LENGTH FROM LENGTH TO\n", the numbers
    // written in place and each piece appended once: a run writes one a file.
    std::array<char, 128> numbers;
    // Two bytes for "m " and five numbers of at most 21 bytes each come to 107, within the 128 of
    // the array.
    char* at = numbers.data();
    *at++ = 'm';
    *at++ = ' ';
    at = PutNumber(at, file.size);
    at = PutNumber(at, file.mtimeSeconds);
    at = PutNumber(at, file.mtimeNanoseconds);
    at = PutNumber(at, file.inode);
    at = PutNumber(at, from.size());
    const auto head = static_cast<std::size_t>(at - numbers.data());
    out.reserve(out.size() + head + from.size() + 22 + to.size());
    out.append(numbers.data(), head);
    out.append(from);
    // The array can be used again because its first contents have already been appended to out.
    numbers[0] = ' ';
    at = PutNumber(numbers.data() + 1, to.size());
    out.append(numbers.data(), static_cast<std::size_t>(at - numbers.data()));
    out.append(to);
    out += '\n';
}

std::string MoveLine(std::string_view from, std::string_view to, const FileIdentity& file) {
    std::string out;
    out.reserve(from.size() + to.size() + kMoveOverhead);
    AppendMoveLine(out, from, to, file);
    return out;
}

// Error 2 after a move line of 75 bytes gives "r 0002 0000004b". The length must be that of the
// whole "m" line with its newline, since the reader compares it with what it measured.
void AppendResultLine(std::string& out, int error, std::size_t moveLineLength) {
    char line[kResultLineLength];
    line[0] = 'r';
    line[1] = ' ';
    // The clamp keeps the error within its four columns; a fifth digit would break the fixed
    // length.
    int e = std::clamp(error, 0, 9999);
    // Digits are filled in from the right, which leaves leading zeros in the unused columns.
    for (int i = 5; i >= 2; --i, e /= 10)
        line[i] = static_cast<char>('0' + e % 10);
    line[6] = ' ';
    std::size_t n = moveLineLength & 0xffffffffu;
    for (int i = 14; i >= 7; --i, n >>= 4)
        line[i] = "0123456789abcdef"[n & 0xf];
    line[15] = '\n';
    out.append(line, kResultLineLength);
}

std::string ResultLine(int error, std::size_t moveLineLength) {
    std::string out;
    AppendResultLine(out, error, moveLineLength);
    return out;
}

// The reader weighs this count against the moves it found with success, which tells a complete
// record from a partial one.
std::string EndLine(std::uint64_t movesMade) {
    std::string out = "end ";
    AppendNumber(out, movesMade);
    out += '\n';
    return out;
}

RecordView::RecordView(std::string_view bytes) : bytes_(bytes) {
    RecordSummary& s = summary_;
    // What was written ends at the first NUL (no line holds one); after it
    // there may be only the NULs of room set aside. A line that the end of
    // what was written cuts short is a run killed while writing it.
    const std::string_view written = WrittenFrom(bytes, 0);
    // Tells a killed run from damage: a text that stops early is Cut only if nothing but NULs
    // follows it.
    const bool restIsRoom = OnlyNulsFrom(bytes, written.size());
    Reader in(written, 0);
    std::string path;
    int stable = 0;
    if (!in.Literal(kMagic) || !in.Literal("folder ") || !in.Field(path, 1 << 16) ||
        !in.Literal("\nfs ") || !in.Number(s.folder.fsType) || !in.Literal(" ") ||
        !in.Number(s.folder.fsid) || !in.Literal(" ") || !in.Number(s.folder.device) ||
        !in.Literal(" ") || !in.Number(s.folder.inode) || !in.Literal(" ") || !in.Number(stable) ||
        stable > 1 || !in.Literal("\ntime ") || !in.Number(s.time) || !in.Literal("\n") ||
        path.empty() || path[0] != '/') {
        if ((in.ranOut() || written.empty()) && restIsRoom) {
            // Killed before its header was written in full: no move in it.
            s.state = RecordState::Cut;
            return;
        }
        s.problem = written.substr(0, kMagic.size()) == kMagic
                        ? "its header is damaged"
                        : "it is not an undo record of this version";
        return;
    }
    s.folder.path = std::move(path);
    s.folder.inodesStable = stable == 1;

    std::size_t pos = in.pos();
    firstMove_ = pos;
    // endOfDone_ moves on only past a move with a whole result, so the backward walk can count on
    // a result line ending there.
    endOfDone_ = pos;
    RecordedMove move;
    for (;;) {
        // Even when all lines are whole, a record without its end line is Cut, as nothing shows
        // that the run finished.
        if (pos == written.size()) {
            if (!restIsRoom) {
                s.problem = "bytes that are no record follow " + MoveNumber(s.recorded);
                return;
            }
            s.state = RecordState::Cut;
            return;
        }
        const std::size_t lineStart = pos;
        // A reader of its own tries for the end line, so pos still stands at the start of the line
        // when it turns out to be a move.
        Reader end(written, pos);
        if (end.Literal("end ")) {
            std::uint64_t made = 0;
            if (!end.Number(made) || !end.Literal("\n") || end.pos() != written.size() ||
                !restIsRoom) {
                if (end.ranOut() && restIsRoom) {
                    s.state = RecordState::Cut;
                    return;
                }
                s.problem = "its last line is damaged";
                return;
            }
            s.made = made;
            // With 3 moves covered, a count of 3 is Complete and 5 is Partial, while 2 contradicts
            // the lines already read.
            if (made < s.covered) {
                s.problem = "it counts fewer moves than it holds";
                return;
            }
            s.state = made == s.covered ? RecordState::Complete : RecordState::Partial;
            return;
        }
        if (end.ranOut() && restIsRoom) {
            s.state = RecordState::Cut;  // "en", then nothing
            return;
        }
        bool ranOut = false;
        if (!ReadMoveLine(written, pos, move, &ranOut)) {
            if (ranOut && restIsRoom) {
                s.state = RecordState::Cut;
                return;
            }
            s.problem = MoveNumber(s.recorded) + " is damaged";
            return;
        }
        // Checked while parsing, so no move of a record with such a name reaches a visitor: the
        // walk refuses damaged records.
        if (!IsPlainName(move.from) || !IsPlainName(move.to)) {
            s.problem = "a name in " + MoveNumber(s.recorded) + " is not a plain file name";
            return;
        }
        const std::size_t moveLength = pos - lineStart;
        ++s.recorded;
        int error = 0;
        std::size_t named = 0;
        ranOut = false;
        // The length named in the result is the only way back to the start of the move line, so
        // one that differs from the measured length would send the backward walk astray.
        if (!ReadResultLine(written, pos, error, named, &ranOut) || named != moveLength) {
            if (ranOut && restIsRoom) {
                pending_ = lineStart;  // the run ended before the move's result
                // The file may have been moved just before the run was killed, so the move counts
                // as covered and undo has to look at both names.
                ++s.covered;
                s.state = RecordState::Cut;
                return;
            }
            s.problem = "the result of " + MoveNumber(s.recorded - 1) + " is damaged";
            return;
        }
        // A failed move is recorded but not covered: results 0, 17 and 0 give 3 recorded and 2
        // covered.
        if (error == 0)
            ++s.covered;
        endOfDone_ = pos;
    }
}

// The constructor has already checked these lines in full, so the results of the readers are not
// tested again here. Failed moves are visited too, with their error in result, and it is for the
// visitor to skip them.
void RecordView::ForEachLastFirst(const std::function<bool(const RecordedMove&)>& visit) const {
    if (summary_.state == RecordState::Damaged)
        return;
    RecordedMove move;
    // Counting down from the number recorded gives each move its place in the file: 3 moves are
    // visited as 2, 1, 0. The undo progress refers to moves by these indexes, so skipped ones must
    // keep theirs.
    std::uint64_t index = summary_.recorded;
    // The move without a result is the last in the record and lies beyond endOfDone_, so it is
    // visited before the others.
    if (pending_) {
        std::size_t pos = *pending_;
        ReadMoveLine(bytes_, pos, move);
        move.index = --index;
        move.result.reset();
        if (!visit(move))
            return;
    }
    std::size_t end = endOfDone_;
    while (end > firstMove_) {
        std::size_t pos = end - kResultLineLength;
        int error = 0;
        std::size_t moveLength = 0;
        ReadResultLine(bytes_, pos, error, moveLength);
        // With end at 200 and a move line of 60 bytes, the result line starts at 184 and the move
        // line at 124, where the pair before it ends.
        const std::size_t start = end - kResultLineLength - moveLength;
        pos = start;
        ReadMoveLine(bytes_, pos, move);
        move.index = --index;
        move.result = error;
        if (!visit(move))
            return;
        // The next step starts from start, not pos, because ReadMoveLine has moved pos to the end
        // of the line.
        end = start;
    }
}

}  // namespace korimba
