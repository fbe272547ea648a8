#include "core/undo/undo_progress.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "core/undo/undo.h"
#include "core/undo/undo_history.h"

namespace korimba {
namespace {

bool ParseNumber(std::string_view text, std::uint64_t& value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// Splits `line` at its spaces.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        words.push_back(line.substr(0, space));
        if (space == std::string_view::npos)
            break;
        line.remove_prefix(space + 1);
    }
    return words;
}

// Applies one line of a progress file to `progress`; false where it is not
// a line of that file, or names a move the record (`moves` of them) does not
// hold.
bool ApplyProgressLine(std::string_view line, std::uint64_t moves, Progress& progress) {
    const std::vector<std::string_view> words = Words(line);
    std::uint64_t index = 0;
    if (words.size() == 1 && words[0] == "pass") {
        progress.started = true;
        progress.passOpen = true;
        progress.openFailed = 0;
        progress.openBack = 0;
        progress.resumeAt.reset();
        progress.begun.reset();
        return true;
    }
    if (!progress.passOpen)
        return false;  // every other line belongs to a pass
    if (words.size() == 2 && words[0] == "b" && ParseNumber(words[1], index) && index < moves) {
        // Begun: this move may or may not have been made; the folder tells.
        progress.resumeAt = index + 1;
        progress.begun = index;
        return true;
    }
    std::uint64_t action = 0;
    std::uint64_t error = 0;
    if (words.size() == 4 && words[0] == "a" && ParseNumber(words[1], index) && index < moves &&
        ParseNumber(words[2], action) && action <= static_cast<int>(UndoAction::Fail) &&
        ParseNumber(words[3], error) && error <= 9999) {
        progress.resumeAt = index;
        progress.begun.reset();
        switch (static_cast<UndoAction>(action)) {
            case UndoAction::Fail:
                ++progress.openFailed;
                break;
            case UndoAction::MoveBack:
            case UndoAction::AlreadyBack:
                ++progress.openBack;
                break;
            default:
                break;
        }
        return true;
    }
    std::uint64_t failed = 0;
    std::uint64_t back = 0;
    if ((words.size() == 2 || words.size() == 3) && words[0] == "done" &&
        ParseNumber(words[1], failed) && failed <= moves &&
        (words.size() == 2 || (ParseNumber(words[2], back) && back <= moves))) {
        progress.passOpen = false;
        progress.lastFailed = failed;
        progress.lastBack = words.size() == 3 ? std::optional(back) : std::nullopt;
        progress.resumeAt.reset();
        progress.begun.reset();
        return true;
    }
    return false;
}

}  // namespace

Progress ReadProgress(const std::string& path, int version, std::uint64_t moves) {
    Progress progress;
    // No progress file: no undo of this run has begun. One that cannot be
    // opened counts the same: undo then walks the run again from its last
    // move, and a file that is back already is found so and left alone.
    platform::Result<RecordFile> opened = RecordFile::Open(path);
    if (!opened)
        return progress;
    RecordFile& file = *opened;
    constexpr std::size_t kLongestLine = 128;
    std::uint64_t pos = 0;
    for (std::uint64_t number = 1;; ++number) {
        const platform::Result<std::string_view> bytes = file.At(pos, kLongestLine);
        if (!bytes) {
            progress.problem = "it cannot be read: " + bytes.error().Message();
            return progress;
        }
        const std::size_t newline = bytes->find('\n');
        if (newline == std::string_view::npos) {
            if (bytes->size() >= kLongestLine)
                progress.problem = "line " + std::to_string(number) + " is damaged";
            return progress;  // the end, or a line the undo did not finish
        }
        std::optional<std::string_view> line = bytes->substr(0, newline);
        if (version >= 3) {
            line = CheckedLine(bytes->substr(0, newline + 1));
            if (!line) {
                progress.problem = "line " + std::to_string(number) + " fails its checksum";
                return progress;
            }
        }
        if (!ApplyProgressLine(*line, moves, progress)) {
            progress.problem = "line " + std::to_string(number) + " is damaged";
            return progress;
        }
        pos += newline + 1;
    }
}

Progress ProgressOf(const std::string& recordPath, const RecordSummary& summary) {
    return ReadProgress(FolderHistory::ProgressPath(recordPath), summary.version, summary.recorded);
}

platform::Result<void> ProgressWriter::Open(const std::string& path) {
    platform::Result<platform::AppendFile> opened = platform::AppendFile::Open(path);
    if (!opened)
        return opened.error();
    file_ = std::move(opened).value();
    return {};
}

platform::Result<void> ProgressWriter::Line(std::string line) {
    if (version_ >= 3)
        EndLineWithChecksum(line);
    else
        line += '\n';
    return file_.Append(line);
}

platform::Result<void> ProgressWriter::Done(std::uint64_t failed, std::uint64_t back) {
    std::string line = "done " + std::to_string(failed);
    if (version_ >= 3) {
        line += ' ';
        line += std::to_string(back);
    }
    return Line(std::move(line));
}

platform::Result<void> ProgressWriter::Sync() {
    return file_.Sync();
}

}  // namespace korimba
