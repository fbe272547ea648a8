// The progress file of an executed undo: written beside the record, line by
// line, as the undo goes (before and after each move), and read back so that
// an undo that was cut short goes on exactly where it stopped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/undo/undo_record.h"
#include "platform/durable_file.h"
#include "platform/result.h"

namespace korimba {

// What the progress file of an undo says (see ProgressWriter for its lines).
struct Progress {
    bool started = false;                   // some pass began
    bool passOpen = false;                  // the last pass has not finished
    std::uint64_t lastFailed = 0;           // Fail steps of the last finished pass
    std::optional<std::uint64_t> lastBack;  // files back after it (version 3 on)
    std::uint64_t openFailed = 0;           // Fail steps so far of the open pass
    std::uint64_t openBack = 0;             // files back so far in the open pass
    std::optional<std::uint64_t> resumeAt;  // in an open pass: moves with an index
                                            // above this one are done
    std::optional<std::uint64_t> begun;     // a move begun and not confirmed: its index
    std::string problem;                    // where the file is damaged: what is wrong
};

// Reads the progress file at `path` of an undo of a record of `version`
// holding `moves` moves, line by line. A last line that is not whole (the
// undo was killed while writing it) was never written; any other line that
// is not one of the file's, or fails its checksum, makes it damaged.
Progress ReadProgress(const std::string& path, int version, std::uint64_t moves);

// The progress of an undo of the record at `recordPath`.
Progress ProgressOf(const std::string& recordPath, const RecordSummary& summary);

// The progress file of an executed undo, appended to line by line:
//   pass                 an undo begins its walk
//   b <index>            about to move back the move of that index
//   a <index> <action> <errno>
//   done <failed> <back> the walk ended; `failed` moves could not be dealt
//                        with, `back` files are under their old names
// From version 3 on, each line ends in its checksum, as the record's lines
// do, and "done" names the files back. Each line is one write(), so it
// outlives the process once written.
class ProgressWriter {
  public:
    explicit ProgressWriter(int version) : version_(version) {}
    platform::Result<void> Open(const std::string& path);
    platform::Result<void> Line(std::string line);
    platform::Result<void> Done(std::uint64_t failed, std::uint64_t back);
    platform::Result<void> Sync();

  private:
    int version_;
    platform::AppendFile file_;
};

}  // namespace korimba
