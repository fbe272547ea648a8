// The record of a run as bytes: what a reader makes of whole, cut and
// damaged records.
#include "core/undo/undo_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace korimba {
namespace {

using Names = std::vector<std::string>;

// Names that a careless format would get wrong.
const Names kAwkwardNames = {
    "plain.jpg", "with space.jpg",      "new\nline",       "\n",
    "12 34",     "m 3 abc 3 def",       "r 0000 00000010", std::string("\xff\xfe\x83\x5c", 4),
    "tab\there", std::string(255, 'n'), "end 3",
};

RecordedFolder Folder() {
    RecordedFolder folder;
    folder.path = "/home/user/odd\nfolder name";
    folder.fsType = 0xEF53;
    folder.fsid = 12345;
    folder.device = 2049;
    folder.inode = 777;
    folder.inodesStable = true;
    return folder;
}

struct Move {
    std::string from;
    std::string to;
    int result;
};

// A record as a run writes it; without `made` it is left unclosed. From
// version 4 its moves are of groups 0, 1 and 2 in turn, and it ends with
// `tally` where given.
std::string Record(const std::vector<Move>& moves, std::optional<std::uint64_t> made,
                   int version = kRecordVersion, std::optional<RunTally> tally = std::nullopt) {
    std::string bytes = RecordHeader(Folder(), 1700000000, version);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const FileIdentity file{100 + i, 1700000000 + static_cast<std::int64_t>(i),
                                static_cast<std::uint32_t>(i), 5000 + i,
                                version >= 3 ? 1600000000 + static_cast<std::int64_t>(i) : 0};
        const std::string line = MoveLine(moves[i].from, moves[i].to, file, version, i % 3);
        bytes += line;
        bytes += ResultLine(moves[i].result, line.size(), version);
    }
    if (made)
        bytes += EndLine(*made, version, tally);
    return bytes;
}

// A record read from bytes in memory.
struct ReadRecord {
    explicit ReadRecord(const std::string& bytes) : source(bytes), view(source) {}
    const RecordSummary& summary() const { return view.summary(); }
    RecordString source;
    RecordView view;
};

std::vector<RecordedMove> LastFirst(const ReadRecord& record) {
    std::vector<RecordedMove> moves;
    EXPECT_TRUE(record.view
                    .ForEachLastFirst([&](const RecordedMove& move) {
                        moves.push_back(move);
                        return true;
                    })
                    .ok());
    return moves;
}

// Whether the record's first and last bytes show it closed by its run. It
// never says so of a record the full read finds cut: that record may hold a
// move cut off half way.
bool TailClosed(const std::string& bytes) {
    RecordString source(bytes);
    const RecordTail tail = ReadRecordTail(source);
    if (tail.closed) {
        const ReadRecord view(bytes);
        EXPECT_NE(view.summary().state, RecordState::Cut) << "the tail hid a cut record";
    }
    return tail.closed;
}

std::vector<Move> AwkwardMoves() {
    std::vector<Move> moves;
    for (std::size_t i = 0; i < kAwkwardNames.size(); ++i)
        moves.push_back({kAwkwardNames[i], kAwkwardNames[(i + 1) % kAwkwardNames.size()],
                         i % 4 == 3 ? EEXIST : 0});
    return moves;
}

// Records of the version before keep being read, by their own rules.
class RunRecordVersionTest : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Versions, RunRecordVersionTest, ::testing::Values(2, 3, kRecordVersion));

TEST_P(RunRecordVersionTest, AClosedRecordReadsBackExactlyLastMoveFirst) {
    const std::vector<Move> moves = AwkwardMoves();
    const auto made = static_cast<std::uint64_t>(
        std::count_if(moves.begin(), moves.end(), [](const Move& m) { return m.result == 0; }));
    const RunTally tally{made - 1, 2};
    const std::string bytes = Record(moves, made, GetParam(), tally);
    const ReadRecord view(bytes);
    const RecordSummary& s = view.summary();
    ASSERT_EQ(s.state, RecordState::Complete) << s.problem;
    EXPECT_EQ(s.version, GetParam());
    // What the run renamed is told from version 4 on.
    EXPECT_EQ(s.tally, GetParam() >= 4 ? std::optional<RunTally>(tally) : std::nullopt);
    EXPECT_EQ(s.folder, Folder());
    EXPECT_EQ(s.time, 1700000000);
    EXPECT_EQ(s.recorded, moves.size());
    EXPECT_EQ(s.covered, made);
    EXPECT_EQ(s.made, made);

    const std::vector<RecordedMove> read = LastFirst(view);
    ASSERT_EQ(read.size(), moves.size());
    for (std::size_t k = 0; k < read.size(); ++k) {
        const std::size_t i = moves.size() - 1 - k;
        SCOPED_TRACE(i);
        EXPECT_EQ(read[k].index, i);
        EXPECT_EQ(read[k].from, moves[i].from);
        EXPECT_EQ(read[k].to, moves[i].to);
        EXPECT_EQ(read[k].result, std::optional<int>(moves[i].result));
        EXPECT_EQ(read[k].file.size, 100 + i);
        EXPECT_EQ(read[k].file.mtimeNanoseconds, i);
        EXPECT_EQ(read[k].file.inode, 5000 + i);
        if (GetParam() >= 3) {
            EXPECT_EQ(read[k].file.birthTime, 1600000000 + static_cast<std::int64_t>(i));
        }
        EXPECT_EQ(read[k].group, GetParam() >= 4 ? i % 3 : 0);
    }
}

// A run killed while writing leaves its record cut anywhere, followed by the
// NULs of room set aside but not yet written. Whatever the cut, the record is
// never taken for damaged, and reads as the moves written before the cut.
TEST_P(RunRecordVersionTest, ACutRecordReadsAsTheMovesWrittenBeforeTheCut) {
    const std::vector<Move> moves = AwkwardMoves();
    const std::string full = Record(moves, 9, GetParam(), RunTally{8, 3});
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        for (const std::size_t room : {std::size_t{0}, std::size_t{64}}) {
            const std::string bytes = full.substr(0, cut) + std::string(room, '\0');
            const ReadRecord view(bytes);
            ASSERT_EQ(view.summary().state, RecordState::Cut) << view.summary().problem;
            EXPECT_FALSE(TailClosed(bytes));
            const std::vector<RecordedMove> read = LastFirst(view);
            ASSERT_EQ(read.size(), view.summary().recorded);
            for (const RecordedMove& move : read) {
                EXPECT_EQ(move.from, moves[move.index].from);
                EXPECT_EQ(move.to, moves[move.index].to);
                // Only the last move may lack its result.
                if (move.index + 1 < read.size()) {
                    EXPECT_EQ(move.result, std::optional<int>(moves[move.index].result));
                }
            }
        }
    }
}

TEST(RunRecordTest, ACutMoveWithoutItsResultIsCoveredButUnconfirmed) {
    std::string bytes = Record({{"a.jpg", "p1.jpg", 0}}, std::nullopt);
    bytes += MoveLine("b.jpg", "p2.jpg", FileIdentity{1, 2, 3, 4});
    bytes += std::string(40, '\0');
    const ReadRecord view(bytes);
    EXPECT_EQ(view.summary().state, RecordState::Cut);
    EXPECT_EQ(view.summary().recorded, 2u);
    EXPECT_EQ(view.summary().covered, 2u);
    const std::vector<RecordedMove> read = LastFirst(view);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].from, "b.jpg");
    EXPECT_FALSE(read[0].result.has_value());
    EXPECT_EQ(read[1].result, std::optional<int>(0));
}

TEST(RunRecordTest, ARecordClosedWithMoreMovesThanItHoldsIsPartial) {
    const std::string bytes = Record({{"a.jpg", "p1.jpg", 0}, {"b.jpg", "p2.jpg", 0}}, 5);
    const ReadRecord view(bytes);
    EXPECT_EQ(view.summary().state, RecordState::Partial);
    EXPECT_EQ(view.summary().covered, 2u);
    EXPECT_EQ(view.summary().made, 5u);
    EXPECT_EQ(LastFirst(view).size(), 2u);
}

TEST(RunRecordTest, DamageIsNamedAndNoMoveIsGiven) {
    const std::string good = Record({{"a.jpg", "p1.jpg", 0}}, std::nullopt);
    const auto withName = [](const std::string& from, const std::string& to) {
        return Record({{"a.jpg", "p1.jpg", 0}, {from, to, 0}}, 2);
    };
    const struct {
        const char* what;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"another format", "hello\nworld\n", "not an undo record"},
        {"an older version", "korimba-undo 1\nfolder 2 /f\ntime 1\n", "not an undo record"},
        {"garbage after the header", RecordHeader(Folder(), 1) + "garbage\n", "move 1 is damaged"},
        {"a time beyond its range",
         Record({{"a.jpg", "p1.jpg", 0}}, 1)
             .replace(RecordHeader(Folder(), 1700000000).size() + 4, 3, "999"),
         "fails its checksum"},
        {"a number too big for its field",
         RecordHeader(Folder(), 1) + "m 99999999999999999999999 1 1 1 1 5 a.jpg 6 p1.jpg 0\n",
         "move 1 is damaged"},
        {"nanoseconds past a second",
         RecordHeader(Folder(), 1) + MoveLine("a.jpg", "p1.jpg", {1, 1, 1000000000, 1, 1}),
         "move 1 is damaged"},
        {"garbage after a move", good + "xyz", "move 2 is damaged"},
        {"bytes after the unwritten room", good + std::string(8, '\0') + "x",
         "bytes that are no record"},
        {"a name going up", withName("../outside/x.jpg", "p2.jpg"), "not a plain file name"},
        {"an absolute name", withName("b.jpg", "/etc/x"), "not a plain file name"},
        {"a name with a NUL", withName(std::string("b\0c", 3), "p2.jpg"), "move 2 is damaged"},
        {"the folder itself", withName(".", "p2.jpg"), "not a plain file name"},
        {"its parent", withName("b.jpg", ".."), "not a plain file name"},
        {"an empty name", withName("", "p2.jpg"), "not a plain file name"},
        {"fewer moves made than held", Record({{"a.jpg", "p1.jpg", 0}, {"b.jpg", "p2.jpg", 0}}, 1),
         "counts fewer moves"},
        {"something after the end", Record({{"a.jpg", "p1.jpg", 0}}, 1) + "m 1", "last line"},
        {"more files than moves",
         Record({{"a.jpg", "p1.jpg", 0}}, 1, kRecordVersion, RunTally{2, 0}),
         "more files than moves"},
        {"more groups than files",
         Record({{"a.jpg", "p1.jpg", 0}}, 1, kRecordVersion, RunTally{1, 2}),
         "more files than moves"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadRecord view(c.bytes);
        EXPECT_EQ(view.summary().state, RecordState::Damaged);
        EXPECT_NE(view.summary().problem.find(c.problem), std::string::npos)
            << view.summary().problem;
        EXPECT_TRUE(LastFirst(view).empty());
    }
}

TEST(RunRecordTest, ARecordCutInItsHeaderHoldsNoMove) {
    for (const std::string& bytes : {std::string(), std::string(100, '\0'),
                                     std::string("korimba-un") + std::string(50, '\0')}) {
        const ReadRecord view(bytes);
        EXPECT_EQ(view.summary().state, RecordState::Cut);
        EXPECT_EQ(view.summary().covered, 0u);
    }
}

TEST(RunRecordTest, PlainNames) {
    for (const std::string& name : kAwkwardNames)
        EXPECT_TRUE(IsPlainName(name)) << name;
    for (const std::string& name : {std::string(), std::string("."), std::string(".."),
                                    std::string("a/b"), std::string("/"), std::string("a\0b", 3)})
        EXPECT_FALSE(IsPlainName(name)) << name;
    EXPECT_TRUE(IsPlainName("..."));
}

TEST(RunRecordTest, AFileIsKnownByItsInodeAndBirthWhereInodesAreStableElseBySizeAndTime) {
    const FileIdentity recorded{10, 1000, 5, 42, 900'000'000'001};
    const IdentityRule stable{kRecordVersion, true, true};
    const IdentityRule stableNoBirth{kRecordVersion, true, false};
    const IdentityRule unstable{kRecordVersion, false, false};
    const IdentityRule older{2, true, false};  // as version 2 records were written
    const struct {
        const char* what;
        FileIdentity now;
        bool stable, stableNoBirth, unstable, older;
    } cases[] = {
        {"untouched", {10, 1000, 5, 42, 900'000'000'001}, true, true, true, true},
        {"edited in place", {12, 2000, 0, 42, 900'000'000'001}, true, true, false, false},
        {"replaced within the second, its inode given again",
         {10, 1000, 5, 42, 900'000'000'002},
         false,
         true,
         true,
         true},
        {"another inode", {10, 1000, 5, 43, 900'000'000'001}, false, false, true, false},
        {"the inode not known now", {10, 1000, 5, 0, 900'000'000'001}, false, false, true, true},
        {"another size", {11, 1000, 5, 42, 900'000'000'001}, true, true, false, false},
        {"another time", {10, 1000, 6, 42, 900'000'000'001}, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stable.IsSameFile(recorded, c.now), c.stable);
        EXPECT_EQ(stableNoBirth.IsSameFile(recorded, c.now), c.stableNoBirth);
        EXPECT_EQ(unstable.IsSameFile(recorded, c.now), c.unstable);
        EXPECT_EQ(older.IsSameFile(recorded, c.now), c.older);
    }
    // A file recorded without its inode (it could not be looked at) is never
    // taken for one where inodes decide.
    EXPECT_FALSE(stable.IsSameFile({10, 1000, 5, 0, 900}, {10, 1000, 5, 42, 900}));
    EXPECT_TRUE(older.IsSameFile({10, 1000, 5, 0, 0}, {10, 1000, 5, 99, 0}));
}

// Every line of a record ends in its checksum: a flipped bit anywhere is
// found (the record is damaged, naming the line) or, at worst, makes the
// record look cut before the damage; a move read from it is always one
// that was written.
TEST(RunRecordTest, AFlippedBitIsNeverActedOn) {
    const std::vector<Move> moves = AwkwardMoves();
    const std::string good = Record(moves, 8);
    std::size_t damaged = 0;
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (const int bit : {0, 3, 6}) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
            (void)TailClosed(bytes);
            const ReadRecord view(bytes);
            if (view.summary().state == RecordState::Damaged) {
                ++damaged;
                continue;
            }
            SCOPED_TRACE(::testing::Message() << "byte " << at << " bit " << bit);
            ASSERT_EQ(view.summary().state, RecordState::Cut);
            for (const RecordedMove& move : LastFirst(view)) {
                EXPECT_EQ(move.from, moves[move.index].from);
                EXPECT_EQ(move.to, moves[move.index].to);
            }
        }
    }
    EXPECT_GT(damaged, 0u);
}

// The checksum is CRC-32 (as zlib and gzip compute it), so that records
// written by any earlier build read back: the standard check value, and
// every length and alignment against the bit-by-bit definition.
TEST(RunRecordTest, TheLineChecksumIsCrc32) {
    EXPECT_EQ(LineChecksum("123456789"), 0xCBF43926u);
    EXPECT_EQ(LineChecksum(""), 0u);
    const auto bitByBit = [](std::string_view bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (const char byte : bytes) {
            c ^= static_cast<unsigned char>(byte);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xFFFFFFFFu;
    };
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes += static_cast<char>(i * 131 + 7);
    for (std::size_t start = 0; start < 8; ++start) {
        for (std::size_t length = 0; start + length <= 40; ++length) {
            const std::string_view piece = std::string_view(bytes).substr(start, length);
            ASSERT_EQ(LineChecksum(piece), bitByBit(piece)) << start << " " << length;
        }
    }
    EXPECT_EQ(LineChecksum(bytes), bitByBit(bytes));
}

TEST(RunRecordTest, ADamagedLineIsNamedByItsNumber) {
    std::string bytes = Record({{"a.jpg", "p1.jpg", 0}, {"b.jpg", "p2.jpg", 0}}, 2);
    const std::size_t name = bytes.find("b.jpg");
    bytes[name] = 'c';  // line 7: the second move
    const ReadRecord view(bytes);
    EXPECT_EQ(view.summary().state, RecordState::Damaged);
    EXPECT_EQ(view.summary().problem, "line 7 fails its checksum");
}

TEST(RunRecordTest, AFolderIsKnownByInodeWhereStableElseByPathAndFileSystem) {
    RecordedFolder stable = Folder();
    RecordedFolder remounted = stable;
    remounted.device = 2065;  // another device number, the same file system (fsid)
    EXPECT_TRUE(IsSameFolder(stable, remounted));
    RecordedFolder replaced = stable;
    replaced.inode = 778;  // a new folder under the old path
    EXPECT_FALSE(IsSameFolder(stable, replaced));
    RecordedFolder noFsid = stable;
    noFsid.fsid = 0;
    RecordedFolder noFsidOtherDevice = noFsid;
    noFsidOtherDevice.device = 1;
    EXPECT_FALSE(IsSameFolder(noFsid, noFsidOtherDevice));

    RecordedFolder stick;  // exFAT through FUSE: numbers change with every mount
    stick.path = "/media/u/STICK/DCIM";
    stick.fsType = 0x65735546;
    stick.device = 50;
    RecordedFolder pluggedAgain = stick;
    pluggedAgain.device = 51;
    pluggedAgain.fsid = 9;
    EXPECT_TRUE(IsSameFolder(stick, pluggedAgain));
    RecordedFolder otherPath = stick;
    otherPath.path = "/media/u/STICK/DCIM2";
    EXPECT_FALSE(IsSameFolder(stick, otherPath));
    RecordedFolder otherFs = stick;
    otherFs.fsType = 0xEF53;
    EXPECT_FALSE(IsSameFolder(stick, otherFs));
}

// Every run starts by asking whether the folder's newest record was closed
// by its run; the answer comes from the record's first and last bytes. Where
// they cannot show the end line after a whole move and its result, the
// record is read in full.
TEST(RunRecordTest, TheTailShowsARecordClosedByItsRun) {
    const std::vector<Move> moves = AwkwardMoves();
    const auto unconfirmed = [](const std::string& to, int version) {
        return Record({{"a.jpg", "p1.jpg", 0}}, std::nullopt, version) +
               MoveLine("b.jpg", to, FileIdentity{1, 2, 3, 4, 5}, version);
    };
    // A new name that ends in what reads as an end line of either version.
    std::string endLine3 = EndLine(1, 3);
    endLine3.pop_back();
    const std::string closed3 = Record(moves, 9, 3);
    std::string badSum = closed3;
    badSum[badSum.size() - 2] = badSum[badSum.size() - 2] == '0' ? '1' : '0';
    std::string badResult = Record({{"a.jpg", "p1.jpg", 0}}, std::nullopt, 3);
    badResult[badResult.size() - 3] ^= 1;  // in the result line's checksum
    badResult += EndLine(1, 3);
    // The end line of version 4, with what the run renamed.
    const std::string closed4 = Record(moves, 9, 4, RunTally{8, 3});
    std::string endLine4 = EndLine(1, 4, RunTally{1, 0});
    endLine4.pop_back();
    const struct {
        const char* what;
        std::string bytes;
        bool readable;
        bool closed;
    } cases[] = {
        {"a closed record", closed3, true, true},
        {"a closed record of version 2", Record(moves, 9, 2), true, true},
        {"a closed record whose moves all failed", Record({{"a.jpg", "p1.jpg", EEXIST}}, 0, 3),
         true, true},
        {"a run killed before its end line", Record(moves, std::nullopt, 3), true, false},
        {"a run of version 2 killed before its end line", Record(moves, std::nullopt, 2), true,
         false},
        {"a last move without its result", unconfirmed("p2.jpg", 3), true, false},
        {"a last move named like an end line", unconfirmed("x\nend 1", 2), true, false},
        {"a last move named like a checked end line", unconfirmed("x\n" + endLine3, 3), true,
         false},
        {"an end line, then the room set aside", closed3 + std::string(64, '\0'), true, false},
        {"a cut, then the room set aside",
         Record(moves, std::nullopt, 3).substr(0, 300) + std::string(64, '\0'), true, false},
        {"an end line that fails its checksum", badSum, true, false},
        {"an end line cut short", closed3.substr(0, closed3.size() - 1), true, false},
        {"an end line with no count", Record(moves, std::nullopt, 2) + "end x\n", true, false},
        {"an end line after a damaged result", badResult, true, false},
        {"an end line right after the header", RecordHeader(Folder(), 1, 3) + EndLine(0, 3), true,
         false},
        {"a damaged header", "korimba-undo 9\n" + closed3.substr(20), false, false},
        {"a closed record with its counts", closed4, true, true},
        {"a closed record without its counts", Record(moves, 9, 4), true, true},
        {"an end line with counts cut short", closed4.substr(0, closed4.size() - 1), true, false},
        {"an end line whose counts fail its checksum",
         closed4.substr(0, closed4.size() - 11) + "4" + closed4.substr(closed4.size() - 10), true,
         false},
        {"a last move named like an end line with counts", unconfirmed("x\n" + endLine4, 4), true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordString source(c.bytes);
        const RecordTail tail = ReadRecordTail(source);
        EXPECT_EQ(tail.head.readable, c.readable);
        EXPECT_EQ(TailClosed(c.bytes), c.closed);
        if (c.readable) {
            EXPECT_EQ(tail.head.folderPath, Folder().path);
        }
    }
}

// A run shrinks its record as it closes it. A reader of the record meanwhile
// reads what is there with plain reads: it finds fewer bytes, and is never
// killed (a reader through a mapping would get SIGBUS).
TEST(RunRecordTest, ARecordShrinkingUnderItsReaderIsReadAsCut) {
    korimba::testing::TempDir tmp;
    const std::vector<Move> moves = AwkwardMoves();
    const std::string bytes = Record(moves, std::nullopt) + std::string(1 << 20, '\0');
    tmp.MakeFile("1.run", bytes);
    const std::string path = tmp / "1.run";
    for (const std::size_t keep : {bytes.size() / 2, std::size_t{100}, std::size_t{0}}) {
        SCOPED_TRACE(keep);
        platform::Result<RecordFile> file = RecordFile::Open(path);
        ASSERT_TRUE(file);
        ASSERT_GT(file->size(), keep);
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(keep)), 0);
        const RecordView view(*file);
        EXPECT_NE(view.summary().state, RecordState::Complete);
        (void)view.ForEachLastFirst([](const RecordedMove&) { return true; });
        tmp.MakeFile("1.run", bytes);
    }
}

}  // namespace
}  // namespace korimba
