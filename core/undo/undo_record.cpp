#include "core/undo/undo_record.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/folder/listing.h"
#include "platform/directory.h"
#include "platform/folder_identity.h"
#include "platform/number_text.h"

namespace korimba {
namespace {

constexpr std::string_view kMagic2 = "korimba-undo 2\n";
constexpr std::string_view kMagic3 = "korimba-undo 3";
constexpr std::string_view kMagic4 = "korimba-undo 4";
// No line is longer: a header's path is at most 64 KiB, a move's names
// kMaxRecordedName each.
constexpr std::size_t kLineWindow = (1 << 16) + 2 * kMaxRecordedName + 512;
// What the first pass reads at a time.
constexpr std::size_t kChunk = 1 << 16;
constexpr std::uint32_t kNanosecondsPerSecond = 1000000000;

// "r EEEE LLLLLLLL\n", and " CCCCCCCC" before the newline from version 3.
constexpr std::size_t ResultLineLength(int version) {
    return version >= 3 ? 25 : 16;
}

template <typename Number>
void AppendNumber(std::string& out, Number value) {
    char buffer[platform::kDecimalRoom];
    out.append(buffer, platform::PutDecimal(buffer, value));
}

void AppendField(std::string& out, std::string_view bytes) {
    AppendNumber(out, bytes.size());
    out.push_back(' ');
    out.append(bytes);
}

// Ends a line begun at `lineStart` of `out`: a newline, after the line's
// checksum from version 3.
void EndLine(std::string& out, std::size_t lineStart, int version) {
    if (version < 3) {
        out += '\n';
        return;
    }
    char hex[8];
    platform::PutHex8(hex, LineChecksum(std::string_view(out).substr(lineStart)));
    out += ' ';
    out.append(hex, sizeof hex);
    out += '\n';
}

// CRC-32 (the reflected polynomial 0xEDB88320), eight bytes a step: table
// k gives the CRC of a byte followed by k zero bytes, so the eight bytes of a
// step are looked up at once instead of one after another.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeCrcTables() {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::uint32_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xff];
    }
    return tables;
}
constexpr std::array<std::array<std::uint32_t, 256>, 8> kCrcTables = MakeCrcTables();

// Reads a line's text piece by piece; every call that fails leaves the
// position where it was not, so the caller gives up on the line.
class Reader {
  public:
    Reader(std::string_view bytes, std::size_t pos) : bytes_(bytes), pos_(pos) {}
    std::size_t pos() const { return pos_; }

    // True where a check failed only because the bytes ended: more of them
    // could have made the text whole.
    bool ranOut() const { return ranOut_; }
    // True where a line was whole but did not match its checksum.
    bool badChecksum() const { return badChecksum_; }

    bool Literal(std::string_view text) {
        const std::string_view here = bytes_.substr(std::min(pos_, bytes_.size()), text.size());
        if (here != text) {
            ranOut_ = here.size() < text.size() && text.substr(0, here.size()) == here;
            return false;
        }
        pos_ += text.size();
        return true;
    }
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
        // Out of range is damage, never a number of its own choosing.
        if (ec != std::errc())
            return false;
        pos_ += static_cast<std::size_t>(ptr - first);
        return true;
    }
    bool Field(std::string& out, std::size_t maxLength) {
        std::size_t length = 0;
        if (!Number(length) || length > maxLength || !Literal(" "))
            return false;
        if (bytes_.size() - pos_ < length) {
            ranOut_ = true;
            return false;
        }
        out.assign(bytes_.substr(pos_, length));
        pos_ += length;
        return true;
    }
    // The end of a line that began at `lineStart`: its checksum (version 3
    // on) and newline.
    bool EndOfLine(std::size_t lineStart, int version) {
        if (version < 3)
            return Literal("\n");
        const std::size_t end = pos_;
        if (!Literal(" "))
            return false;
        const std::string_view hex = bytes_.substr(pos_, 8);
        if (hex.size() < 8) {
            ranOut_ = true;
            return false;
        }
        std::uint32_t sum = 0;
        const auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + 8, sum, 16);
        if (ec != std::errc() || ptr != hex.data() + 8 ||
            !std::all_of(hex.begin(), hex.end(),
                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
            return false;
        pos_ += 8;
        if (!Literal("\n"))
            return false;
        if (sum != LineChecksum(bytes_.substr(lineStart, end - lineStart))) {
            badChecksum_ = true;
            return false;
        }
        return true;
    }

  private:
    std::string_view bytes_;
    std::size_t pos_;
    bool ranOut_ = false;
    bool badChecksum_ = false;
};

// How reading one line went.
enum class LineRead { Whole, RanOut, BadChecksum, Damaged };

LineRead Outcome(const Reader& in) {
    if (in.badChecksum())
        return LineRead::BadChecksum;
    return in.ranOut() ? LineRead::RanOut : LineRead::Damaged;
}

// Reads an "m" line at the start of `bytes`; its length goes to `length`.
LineRead ReadMoveLine(std::string_view bytes, int version, RecordedMove& move,
                      std::size_t& length) {
    Reader in(bytes, 0);
    move.file.birthTime = 0;
    move.group = 0;
    if (!in.Literal("m ") || (version >= 4 && (!in.Number(move.group) || !in.Literal(" "))) ||
        !in.Number(move.file.size) || !in.Literal(" ") || !in.Number(move.file.mtimeSeconds) ||
        !in.Literal(" ") || !in.Number(move.file.mtimeNanoseconds) || !in.Literal(" ") ||
        !in.Number(move.file.inode) || !in.Literal(" ") ||
        (version >= 3 && (!in.Number(move.file.birthTime) || !in.Literal(" "))) ||
        !in.Field(move.from, kMaxRecordedName) || !in.Literal(" ") ||
        !in.Field(move.to, kMaxRecordedName) || !in.EndOfLine(0, version))
        return Outcome(in);
    if (move.file.mtimeNanoseconds >= kNanosecondsPerSecond)
        return LineRead::Damaged;
    length = in.pos();
    return LineRead::Whole;
}

// Reads an "r" line at the start of `bytes`.
LineRead ReadResultLine(std::string_view bytes, int version, int& error, std::size_t& moveLength) {
    const std::size_t length = ResultLineLength(version);
    if (bytes.size() < length)
        return LineRead::RanOut;
    const std::string_view line = bytes.substr(0, length);
    if (line.substr(0, 2) != "r " || line[6] != ' ')
        return LineRead::Damaged;
    const auto digitsOk = [](std::string_view s, bool hex) {
        return std::all_of(s.begin(), s.end(), [hex](char c) {
            return (c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f');
        });
    };
    if (!digitsOk(line.substr(2, 4), false) || !digitsOk(line.substr(7, 8), true))
        return LineRead::Damaged;
    if (version >= 3) {
        Reader in(line, 15);
        if (!in.EndOfLine(0, version))
            return in.badChecksum() ? LineRead::BadChecksum : LineRead::Damaged;
    } else if (line[15] != '\n') {
        return LineRead::Damaged;
    }
    std::from_chars(line.data() + 2, line.data() + 6, error);
    std::from_chars(line.data() + 7, line.data() + 15, moveLength, 16);
    return LineRead::Whole;
}

// Reads the rest of an end line after its "end ": the moves made and, from
// version 4, what the run renamed where it told; then the line's end.
bool ReadEndCounts(Reader& in, std::size_t lineStart, int version, std::uint64_t& made,
                   std::optional<RunTally>& tally) {
    if (!in.Number(made))
        return false;
    if (version >= 4) {
        Reader counts = in;
        RunTally told;
        if (counts.Literal(" ") && counts.Number(told.files) && counts.Literal(" ") &&
            counts.Number(told.groups) && counts.EndOfLine(lineStart, version)) {
            in = counts;
            tally = told;
            return true;
        }
        if (counts.ranOut() || counts.badChecksum()) {
            in = counts;  // cut short while written, or damaged: as the line says
            return false;
        }
    }
    return in.EndOfLine(lineStart, version);
}

std::string MoveNumber(std::uint64_t index) {
    return "move " + std::to_string(index + 1);
}

std::string LineNumber(std::uint64_t line) {
    return "line " + std::to_string(line);
}

// Reads the header at the start of `bytes` into `s` (version, folder,
// time); `end` receives where it ends, `line` the number of the line read
// last. Where it is not Whole, `s.problem` says what is wrong.
LineRead ReadHeader(std::string_view bytes, RecordSummary& s, std::size_t& end,
                    std::uint64_t& line) {
    line = 1;
    Reader two(bytes, 0);
    Reader three(bytes, 0);
    Reader four(bytes, 0);
    Reader* matched = nullptr;
    if (two.Literal(kMagic2)) {
        s.version = 2;
        matched = &two;
    } else if (three.Literal(kMagic3) && three.EndOfLine(0, 3)) {
        s.version = 3;
        matched = &three;
    } else if (four.Literal(kMagic4) && four.EndOfLine(0, 4)) {
        s.version = 4;
        matched = &four;
    } else {
        s.problem = bytes.substr(0, kMagic4.size()) == kMagic4 ||
                            bytes.substr(0, kMagic3.size()) == kMagic3 ||
                            bytes.substr(0, kMagic2.size()) == kMagic2
                        ? "its header is damaged"
                        : "it is not an undo record of this version";
        if (three.badChecksum() || four.badChecksum())
            return LineRead::BadChecksum;
        return two.ranOut() || three.ranOut() || four.ranOut() ? LineRead::RanOut
                                                               : LineRead::Damaged;
    }
    Reader& in = *matched;
    const int version = s.version;
    int stable = 0;
    int kept = 0;
    std::string path;
    std::size_t lineStart = in.pos();
    bool ok = (++line, in.Literal("folder ")) && in.Field(path, 1 << 16) &&
              in.EndOfLine(lineStart, version);
    lineStart = in.pos();
    ok = ok && (++line, in.Literal("fs ")) && in.Number(s.folder.fsType) && in.Literal(" ") &&
         in.Number(s.folder.fsid) && in.Literal(" ") && in.Number(s.folder.device) &&
         in.Literal(" ") && in.Number(s.folder.inode) && in.Literal(" ") && in.Number(stable) &&
         stable >= 0 && stable <= 1 &&
         (version < 3 || (in.Literal(" ") && in.Number(kept) && kept >= 0 && kept <= 1)) &&
         in.EndOfLine(lineStart, version);
    lineStart = in.pos();
    ok = ok && (++line, in.Literal("time ")) && in.Number(s.time) &&
         in.EndOfLine(lineStart, version);
    if (!ok) {
        s.problem = "its header is damaged";
        return Outcome(in);
    }
    if (path.empty() || path[0] != '/') {
        s.problem = "its header is damaged";
        return LineRead::Damaged;
    }
    s.folder.path = std::move(path);
    s.folder.inodesStable = stable == 1;
    s.folder.birthTimesKept = kept == 1;
    end = in.pos();
    return LineRead::Whole;
}

}  // namespace

std::uint32_t LineChecksum(std::string_view bytes) {
    const auto& t = kCrcTables;
    std::uint32_t c = 0xFFFFFFFFu;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    for (; left >= 8; left -= 8, p += 8) {
        // The first four bytes as a little-endian word, whatever the machine.
        const std::uint32_t low = c ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                       std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
        c = t[7][low & 0xff] ^ t[6][(low >> 8) & 0xff] ^ t[5][(low >> 16) & 0xff] ^
            t[4][low >> 24] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; left > 0; --left, ++p)
        c = t[0][(c ^ *p) & 0xff] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void EndLineWithChecksum(std::string& line) {
    EndLine(line, 0, 3);
}

std::optional<std::string_view> CheckedLine(std::string_view line) {
    if (line.size() < 10 || line.back() != '\n')
        return std::nullopt;
    const std::string_view body = line.substr(0, line.size() - 10);
    Reader in(line, body.size());
    if (!in.EndOfLine(0, 3))
        return std::nullopt;
    return body;
}

platform::Result<FileIdentity> IdentityOfName(const platform::Directory& dir,
                                              const std::string& name, bool inodesStable) {
    const platform::Result<platform::Directory::Identity> found = dir.IdentityOf(name);
    if (!found)
        return found.error();
    if (found->isDirectory)
        return platform::Error(EISDIR, "statx");
    FileIdentity identity;
    identity.size = found->size;
    identity.mtimeSeconds = found->modifiedSeconds;
    identity.mtimeNanoseconds = found->modifiedNanoseconds;
    identity.inode = inodesStable ? found->inode : 0;
    identity.birthTime = found->hasBirthTime ? found->birthTime : 0;
    return identity;
}

FileIdentity IdentityAsListed(const KnownFile& file, bool inodesStable) {
    constexpr std::int64_t kNanoseconds = 1000000000;
    std::int64_t seconds = file.modified / kNanoseconds;
    std::int64_t nanoseconds = file.modified % kNanoseconds;
    if (nanoseconds < 0) {  // before 1970
        nanoseconds += kNanoseconds;
        --seconds;
    }
    return FileIdentity{file.size, seconds, static_cast<std::uint32_t>(nanoseconds),
                        inodesStable ? file.inode : 0,
                        file.birthTime * kNanoseconds + file.birthNanoseconds};
}

bool IdentityRule::IsSameFile(const FileIdentity& recorded, const FileIdentity& now) const {
    const bool sameSizeAndTime = recorded.size == now.size &&
                                 recorded.mtimeSeconds == now.mtimeSeconds &&
                                 recorded.mtimeNanoseconds == now.mtimeNanoseconds;
    if (version < 3) {
        return sameSizeAndTime &&
               (recorded.inode == 0 || now.inode == 0 || recorded.inode == now.inode);
    }
    if (!inodesStable)
        return sameSizeAndTime;
    // An inode number is given to a new file once the old one is gone, even
    // within the same second; the birth time to the nanosecond tells the two
    // apart where the file system keeps it.
    if (recorded.inode == 0 || recorded.inode != now.inode)
        return false;
    return !birthTimesKept || recorded.birthTime == now.birthTime;
}

platform::Result<RecordedFolder> RecordedFolderOf(const platform::Directory& dir) {
    const platform::Result<platform::FolderIdentity> identity = platform::IdentityOf(dir);
    if (!identity)
        return identity.error();
    const platform::Result<platform::FileSystemId> fs = platform::FileSystemOf(dir);
    if (!fs)
        return fs.error();
    RecordedFolder folder;
    folder.path = dir.AbsolutePath();
    folder.fsType = fs->type;
    folder.fsid = fs->fsid;
    folder.device = identity->device;
    folder.inode = identity->inode;
    folder.inodesStable = identity->inode != 0;
    folder.birthTimesKept = dir.KeepsBirthTimes();
    return folder;
}

bool IsSameFolder(const RecordedFolder& recorded, const RecordedFolder& now) {
    if (recorded.path != now.path || recorded.fsType != now.fsType ||
        recorded.inodesStable != now.inodesStable)
        return false;
    if (!recorded.inodesStable)
        return true;
    if (recorded.inode != now.inode)
        return false;
    return recorded.fsid != 0 ? recorded.fsid == now.fsid : recorded.device == now.device;
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string RecordHeader(const RecordedFolder& folder, std::int64_t time, int version) {
    std::string out;
    if (version < 3) {
        out = kMagic2;
    } else {
        out = version == 3 ? kMagic3 : kMagic4;
        EndLine(out, 0, version);
    }
    std::size_t line = out.size();
    out += "folder ";
    AppendField(out, folder.path);
    EndLine(out, line, version);
    line = out.size();
    out += "fs ";
    AppendNumber(out, folder.fsType);
    out += ' ';
    AppendNumber(out, folder.fsid);
    out += ' ';
    AppendNumber(out, folder.device);
    out += ' ';
    AppendNumber(out, folder.inode);
    out += folder.inodesStable ? " 1" : " 0";
    if (version >= 3)
        out += folder.birthTimesKept ? " 1" : " 0";
    EndLine(out, line, version);
    line = out.size();
    out += "time ";
    AppendNumber(out, time);
    EndLine(out, line, version);
    return out;
}

// Writes `value` in decimal and a space at `at` (room for
// platform::kDecimalRoom + 1 bytes); returns where the next piece goes.
template <typename Number>
char* PutNumber(char* at, Number value) {
    char* const end = platform::PutDecimal(at, value);
    *end = ' ';
    return end + 1;
}

void AppendMoveLine(std::string& out, std::string_view from, std::string_view to,
                    const FileIdentity& file, int version, std::uint64_t group) {
    // "m [GROUP] SIZE SECONDS NANOSECONDS INODE [BIRTH] LENGTH FROM LENGTH
    // TO", the numbers written in place and each piece appended once: a run
    // writes one a file.
    const std::size_t line = out.size();
    std::array<char, 192> numbers;
    char* at = numbers.data();
    *at++ = 'm';
    *at++ = ' ';
    if (version >= 4)
        at = PutNumber(at, group);
    at = PutNumber(at, file.size);
    at = PutNumber(at, file.mtimeSeconds);
    at = PutNumber(at, file.mtimeNanoseconds);
    at = PutNumber(at, file.inode);
    if (version >= 3)
        at = PutNumber(at, file.birthTime);
    at = PutNumber(at, from.size());
    const auto head = static_cast<std::size_t>(at - numbers.data());
    out.reserve(out.size() + head + from.size() + 22 + to.size() + 10);
    out.append(numbers.data(), head);
    out.append(from);
    numbers[0] = ' ';
    at = PutNumber(numbers.data() + 1, to.size());
    out.append(numbers.data(), static_cast<std::size_t>(at - numbers.data()));
    out.append(to);
    EndLine(out, line, version);
}

std::string MoveLine(std::string_view from, std::string_view to, const FileIdentity& file,
                     int version, std::uint64_t group) {
    std::string out;
    out.reserve(MoveRoom(from.size(), to.size()));
    AppendMoveLine(out, from, to, file, version, group);
    return out;
}

void AppendResultLine(std::string& out, int error, std::size_t moveLineLength, int version) {
    char line[25];
    line[0] = 'r';
    line[1] = ' ';
    int e = std::clamp(error, 0, 9999);
    for (int i = 5; i >= 2; --i, e /= 10)
        line[i] = static_cast<char>('0' + e % 10);
    line[6] = ' ';
    platform::PutHex8(line + 7, static_cast<std::uint32_t>(moveLineLength & 0xffffffffu));
    if (version < 3) {
        line[15] = '\n';
        out.append(line, 16);
        return;
    }
    line[15] = ' ';
    platform::PutHex8(line + 16, LineChecksum(std::string_view(line, 15)));
    line[24] = '\n';
    out.append(line, 25);
}

std::string ResultLine(int error, std::size_t moveLineLength, int version) {
    std::string out;
    AppendResultLine(out, error, moveLineLength, version);
    return out;
}

std::string EndLine(std::uint64_t movesMade, int version, const std::optional<RunTally>& tally) {
    std::string out = "end ";
    AppendNumber(out, movesMade);
    if (version >= 4 && tally) {
        out += ' ';
        AppendNumber(out, tally->files);
        out += ' ';
        AppendNumber(out, tally->groups);
    }
    EndLine(out, 0, version);
    return out;
}

std::size_t EndLineRoom() {
    return EndLine(~0ull, kRecordVersion, RunTally{~0ull, ~0ull}).size();
}

platform::Result<std::string_view> RecordString::At(std::uint64_t offset, std::size_t length) {
    const std::size_t start =
        static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
    return bytes_.substr(start, length);
}

platform::Result<RecordFile> RecordFile::Open(const std::string& path) {
    platform::Result<platform::ReadOnlyFile> file = platform::ReadOnlyFile::Open(path);
    if (!file)
        return file.error();
    RecordFile record;
    record.file_ = std::move(file).value();
    return record;
}

platform::Result<std::string_view> RecordFile::At(std::uint64_t offset, std::size_t length) {
    const std::uint64_t bufferEnd = bufferStart_ + buffer_.size();
    // A buffer that reached the end of the file holds all there is after it.
    const bool inBuffer = offset >= bufferStart_ && offset <= bufferEnd &&
                          (offset + length <= bufferEnd || bufferAtEnd_);
    if (!inBuffer || buffer_.empty()) {
        // A chunk more than asked for, so that reading line by line through
        // windows as long as the longest line costs one read a chunk, not one
        // a line. Reading last first goes backwards: the buffer then ends
        // where the bytes asked for end.
        const std::size_t span = length + kChunk;
        std::uint64_t start = offset;
        if (offset < bufferStart_ && offset + length >= span)
            start = offset + length - span;
        buffer_.resize(span);
        const platform::Result<std::size_t> read = file_.ReadAt(start, buffer_.data(), span);
        if (!read) {
            buffer_.clear();
            return read.error();
        }
        buffer_.resize(*read);
        bufferStart_ = start;
        bufferAtEnd_ = buffer_.size() < span;
    }
    const std::string_view buffer(buffer_);
    const std::size_t from = static_cast<std::size_t>(offset - bufferStart_);
    return buffer.substr(std::min(from, buffer.size()), length);
}

namespace {

// The header at the start of `bytes`: what it says, and where it ends.
std::optional<RecordSummary> ReadHead(RecordBytes& bytes, RecordHead& head,
                                      std::size_t& headerEnd) {
    const platform::Result<std::string_view> start = bytes.At(0, kLineWindow);
    if (!start)
        return std::nullopt;
    RecordSummary summary;
    std::uint64_t line = 0;
    if (ReadHeader(*start, summary, headerEnd, line) != LineRead::Whole)
        return std::nullopt;
    head.readable = true;
    head.folderPath = summary.folder.path;
    head.hasMove = start->substr(headerEnd, 2) == "m ";
    return summary;
}

// Whether the written bytes `rest` of a record, the last of them from just
// after its header (`fromHeader`) or from somewhere later, end in its run's
// end line after a whole move and its result.
bool EndsClosed(std::string_view rest, bool fromHeader, int version) {
    if (rest.empty() || rest.back() != '\n')
        return false;
    const std::size_t newline = rest.rfind('\n', rest.size() - 2);
    if (newline == std::string_view::npos && !fromHeader)
        return false;  // no whole last line in the bytes read
    const std::size_t endStart = newline == std::string_view::npos ? 0 : newline + 1;
    Reader end(rest, endStart);
    std::uint64_t made = 0;
    std::optional<RunTally> tally;
    if (!end.Literal("end ") || !ReadEndCounts(end, endStart, version, made, tally) ||
        end.pos() != rest.size())
        return false;
    // The last move's name could end in what looks like an end line; the
    // move and its result before it, each whole, are what the run wrote
    // last before it closed the record. Only a name made to hold a whole
    // move, result and end line of its own passes for them: its move is then
    // not finished here, and undo still finds it cut when it reads the record.
    const std::size_t resultLength = ResultLineLength(version);
    if (endStart < resultLength)
        return false;
    int error = 0;
    std::size_t moveLength = 0;
    if (ReadResultLine(rest.substr(endStart - resultLength), version, error, moveLength) !=
            LineRead::Whole ||
        moveLength + resultLength > endStart)
        return false;
    const std::size_t moveStart = endStart - resultLength - moveLength;
    if (moveStart == 0 ? !fromHeader : rest[moveStart - 1] != '\n')
        return false;
    RecordedMove move;
    std::size_t found = 0;
    return ReadMoveLine(rest.substr(moveStart), version, move, found) == LineRead::Whole &&
           found == moveLength;
}

}  // namespace

RecordHead ReadRecordHead(RecordBytes& bytes) {
    RecordHead head;
    std::size_t headerEnd = 0;
    (void)ReadHead(bytes, head, headerEnd);
    return head;
}

RecordTail ReadRecordTail(RecordBytes& bytes) {
    RecordTail tail;
    std::size_t headerEnd = 0;
    const std::optional<RecordSummary> summary = ReadHead(bytes, tail.head, headerEnd);
    if (!summary)
        return tail;
    // A move, its result and the end line fit in the last kTailWindow bytes.
    // A record that ends in the room set aside (NULs) ends in no line.
    constexpr std::size_t kTailWindow = 2 * kMaxRecordedName + 512;
    const std::uint64_t size = bytes.size();
    if (size <= headerEnd)
        return tail;
    const std::uint64_t from = size - std::min<std::uint64_t>(size - headerEnd, kTailWindow);
    const platform::Result<std::string_view> rest =
        bytes.At(from, static_cast<std::size_t>(size - from));
    if (!rest || rest->size() != size - from)
        return tail;  // unreadable, or shorter than it was
    tail.closed = EndsClosed(*rest, from == headerEnd, summary->version);
    return tail;
}

RecordView::RecordView(RecordBytes& bytes) : bytes_(bytes) {
    Summarise();
}

void RecordView::Summarise() {
    RecordSummary& s = summary_;
    const auto unreadable = [&](const platform::Error& error) {
        s.state = RecordState::Damaged;
        s.problem = "it cannot be read: " + error.Message();
    };
    // What was written ends at the first NUL (no line holds one); after it
    // there may be only the NULs of room set aside. A line that the end of
    // what was written cuts short is a run killed while writing it.
    std::uint64_t written = 0;
    bool nulFound = false;
    bool restIsRoom = true;
    for (std::uint64_t offset = 0;;) {
        const platform::Result<std::string_view> chunk = bytes_.At(offset, kChunk);
        if (!chunk) {
            unreadable(chunk.error());
            return;
        }
        const std::string_view bytes = *chunk;
        if (!nulFound) {
            const std::size_t nul = bytes.find('\0');
            if (nul != std::string_view::npos) {
                nulFound = true;
                written = offset + nul;
                restIsRoom = bytes.find_first_not_of('\0', nul) == std::string_view::npos;
            }
        } else if (bytes.find_first_not_of('\0') != std::string_view::npos) {
            restIsRoom = false;
        }
        offset += bytes.size();
        if (!nulFound)
            written = offset;
        if (bytes.size() < kChunk || !restIsRoom)
            break;
    }
    // The written bytes from `pos` on, as much as one line can take; `whole`
    // is false where the window stops short of what was written (a line
    // that runs out there is longer than any line can be).
    bool whole = true;
    const auto window = [&](std::uint64_t pos) -> std::optional<std::string_view> {
        const std::size_t length = static_cast<std::size_t>(
            std::min<std::uint64_t>(kLineWindow, written - std::min(pos, written)));
        const platform::Result<std::string_view> got = bytes_.At(pos, length);
        if (!got) {
            unreadable(got.error());
            return std::nullopt;
        }
        whole = pos + length == written && got->size() == length;
        return *got;
    };
    // A line cut short by the end of what was written, with nothing but
    // room after it: the run was killed while writing it.
    const auto cutShort = [&](LineRead read) {
        return read == LineRead::RanOut && whole && restIsRoom;
    };

    std::optional<std::string_view> header = window(0);
    if (!header)
        return;
    std::uint64_t line = 1;
    const auto damaged = [&](LineRead read, const std::string& what) {
        s.state = RecordState::Damaged;
        s.problem = read == LineRead::BadChecksum ? LineNumber(line) + " fails its checksum" : what;
    };
    std::size_t headerEnd = 0;
    const LineRead headerRead = ReadHeader(*header, s, headerEnd, line);
    if (headerRead != LineRead::Whole) {
        if (cutShort(headerRead) || (header->empty() && whole && restIsRoom)) {
            s.state = RecordState::Cut;  // killed before its header was written
            s.problem.clear();
            return;
        }
        damaged(headerRead, s.problem);
        return;
    }
    const int version = s.version;

    std::uint64_t pos = headerEnd;
    firstMove_ = pos;
    endOfDone_ = pos;
    RecordedMove move;
    for (;;) {
        ++line;
        if (pos == written) {
            if (!restIsRoom) {
                s.state = RecordState::Damaged;
                s.problem = "bytes that are no record follow " + MoveNumber(s.recorded);
                return;
            }
            s.state = RecordState::Cut;
            return;
        }
        const std::optional<std::string_view> here = window(pos);
        if (!here)
            return;
        Reader end(*here, 0);
        if (end.Literal("end ")) {
            std::uint64_t made = 0;
            std::optional<RunTally> tally;
            if (!ReadEndCounts(end, 0, version, made, tally) || pos + end.pos() != written ||
                !restIsRoom) {
                if (cutShort(Outcome(end))) {
                    s.state = RecordState::Cut;
                    return;
                }
                damaged(Outcome(end), "its last line is damaged");
                return;
            }
            s.made = made;
            s.tally = tally;
            if (made < s.covered) {
                s.state = RecordState::Damaged;
                s.problem = "it counts fewer moves than it holds";
                return;
            }
            if (tally && (tally->files > made || tally->groups > tally->files)) {
                s.state = RecordState::Damaged;
                s.problem = "its last line counts more files than moves";
                return;
            }
            s.state = made == s.covered ? RecordState::Complete : RecordState::Partial;
            return;
        }
        if (end.ranOut() && whole && restIsRoom) {
            s.state = RecordState::Cut;  // "en", then nothing
            return;
        }
        std::size_t moveLength = 0;
        const LineRead moveRead = ReadMoveLine(*here, version, move, moveLength);
        if (moveRead != LineRead::Whole) {
            if (cutShort(moveRead)) {
                s.state = RecordState::Cut;
                return;
            }
            damaged(moveRead, MoveNumber(s.recorded) + " is damaged");
            return;
        }
        if (!IsPlainName(move.from) || !IsPlainName(move.to)) {
            s.state = RecordState::Damaged;
            s.problem = "a name in " + MoveNumber(s.recorded) + " is not a plain file name";
            return;
        }
        ++s.recorded;
        ++line;
        const std::optional<std::string_view> result = window(pos + moveLength);
        if (!result)
            return;
        int error = 0;
        std::size_t named = 0;
        const LineRead resultRead = ReadResultLine(*result, version, error, named);
        if (resultRead != LineRead::Whole || named != moveLength) {
            if (resultRead != LineRead::Whole && cutShort(resultRead)) {
                pending_ = pos;  // the run ended before the move's result
                ++s.covered;
                s.lastUnconfirmed = true;
                s.state = RecordState::Cut;
                return;
            }
            damaged(resultRead, "the result of " + MoveNumber(s.recorded - 1) + " is damaged");
            return;
        }
        if (error == 0)
            ++s.covered;
        pos += moveLength + ResultLineLength(version);
        endOfDone_ = pos;
    }
}

platform::Result<void> RecordView::ForEachLastFirst(
    const std::function<bool(const RecordedMove&)>& visit) const {
    if (summary_.state == RecordState::Damaged)
        return {};
    const int version = summary_.version;
    const platform::Error changed(EBADMSG, "pread");
    RecordedMove move;
    std::uint64_t index = summary_.recorded;
    // Reads the "m" line of `length` bytes (or any length, for 0) at `pos`.
    const auto readMove = [&](std::uint64_t pos, std::size_t length) -> platform::Result<void> {
        const platform::Result<std::string_view> bytes =
            bytes_.At(pos, length != 0 ? length : kLineWindow);
        if (!bytes)
            return bytes.error();
        std::size_t found = 0;
        if (ReadMoveLine(*bytes, version, move, found) != LineRead::Whole ||
            (length != 0 && found != length))
            return changed;
        return {};
    };
    if (pending_) {
        if (const platform::Result<void> read = readMove(*pending_, 0); !read)
            return read;
        move.index = --index;
        move.result.reset();
        if (!visit(move))
            return {};
    }
    const std::size_t resultLength = ResultLineLength(version);
    std::uint64_t end = endOfDone_;
    while (end > firstMove_) {
        const platform::Result<std::string_view> bytes =
            bytes_.At(end - resultLength, resultLength);
        if (!bytes)
            return bytes.error();
        int error = 0;
        std::size_t moveLength = 0;
        if (ReadResultLine(*bytes, version, error, moveLength) != LineRead::Whole ||
            moveLength + resultLength > end - firstMove_)
            return changed;
        const std::uint64_t start = end - resultLength - moveLength;
        if (const platform::Result<void> read = readMove(start, moveLength); !read)
            return read;
        move.index = --index;
        move.result = error;
        if (!visit(move))
            return {};
        end = start;
    }
    return {};
}

}  // namespace korimba
