// What korimba-cli prints: the plan or outcome of a run, and of an undo, as
// text for people or as one JSON document; and the exit status of each.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/text.h"
#include "core/folder/capture_time.h"
#include "core/rename/resequence.h"
#include "core/rename/run.h"
#include "core/undo/undo.h"

namespace korimba::cli {

// What the command knows of a run besides its outcome.
struct RunContext {
    const Options& options;
    std::size_t listed;    // files in the list
    std::size_t selected;  // of them selected
    // The files' capture times, where the list is ordered by them.
    const CaptureTimes* taken = nullptr;
};

// The status that a run with this outcome ends with; for a preview, the one
// that the same run executed would end with.
ExitStatus ExitStatusOf(const RunOutcome& outcome);
ExitStatus ExitStatusOf(const UndoOutcome& outcome);
ExitStatus ExitStatusOf(const ResequenceOutcome& outcome);

// A short reason for an errno, as the rows show it.
std::string Reason(int error);

// Where a report of many rows sends what it has written so far: called
// with the text every kSpillBytes or so, it writes it out and empties it, so
// that a report of a million rows is never held whole. Without one the whole
// report stays in `out`.
using Spill = std::function<void(std::string& text)>;
inline constexpr std::size_t kSpillBytes = 64 * 1024;
// Spills `out` where it has grown to kSpillBytes and there is a `spill`.
void MaybeSpill(std::string& out, const Spill& spill);

void AppendRunText(std::string& out, const RunOutcome& outcome, const RunContext& context,
                   const Spill& spill = {});
void AppendRunJson(std::string& out, const RunOutcome& outcome, const RunContext& context,
                   const Spill& spill = {});
void AppendUndoText(std::string& out, const UndoOutcome& outcome, bool execute);
void AppendUndoJson(std::string& out, const UndoOutcome& outcome, bool execute);
void AppendResequenceText(std::string& out, const ResequenceOutcome& outcome,
                          const RunContext& context, const Spill& spill = {});
void AppendResequenceJson(std::string& out, const ResequenceOutcome& outcome,
                          const RunContext& context, const Spill& spill = {});

// The version of the JSON documents' shape, their "format" member.
inline constexpr int kJsonFormat = 1;

// Pieces the reports share.
std::string FolderText(const std::string& path);
std::string ErrorName(int error);       // "EEXIST"
const char* SortName(SortOrder order);  // "date"
std::string Plural(std::size_t n, const char* one, const char* many);
// " (N groups)" after a count of files, where `groups` of them were groups
// (a photo with its companion files); nothing where none were.
std::string GroupsText(std::uint64_t groups);

void AppendHistoryText(std::string& out, const std::string& folderPath,
                       const std::vector<RecordedRun>& runs);

// Tables of names, one entry per value of an enum: the JSON name, and for
// the actions of rows the words the text shows (planned, done). A table
// lists every value once; a table of actions lists them in the order of the
// JSON document's "counts".
template <typename Enum>
struct EnumName {
    Enum value;
    const char* json;
};
template <typename Enum>
struct ActionWords {
    Enum value;
    const char* json;
    const char* planned;  // the word of a plan's text
    const char* done;     // the word of an outcome's text
};

// True where the table's values are 0 to its size - 1, each once.
template <typename Entry, std::size_t N>
constexpr bool ListsEachOnce(const std::array<Entry, N>& table) {
    for (std::size_t i = 0; i < N; ++i) {
        std::size_t found = 0;
        for (const Entry& entry : table)
            found += static_cast<std::size_t>(entry.value) == i ? 1 : 0;
        if (found != 1)
            return false;
    }
    return true;
}

// The entry of `value` (every value has one: see ListsEachOnce).
template <typename Entry, std::size_t N, typename Enum>
constexpr const Entry& EntryOf(const std::array<Entry, N>& table, Enum value) {
    for (const Entry& entry : table) {
        if (entry.value == value)
            return entry;
    }
    return table.front();
}

// Where the list is ordered by capture time, the files without one, counted
// as their rows are written: after the text of such a row the mark that says
// so, and why where its file could not be read; under the rows the line that
// says how many there are and how they are ordered.
class UndatedFiles {
  public:
    explicit UndatedFiles(const RunContext& context) : context_(context) {}
    // The mark for the row of `name` (nothing where it has a capture time,
    // or the list is not ordered by them), counting it. A further `member`
    // of a group takes its group's place, whatever its own time: no mark.
    std::string_view Mark(std::string_view name, bool member);
    // The line under the rows (nothing where every file has a time).
    std::string Line() const;

  private:
    const RunContext& context_;
    std::size_t undated_ = 0;
    std::size_t couldNotRead_ = 0;
};
// Row `i`'s (of `count`, list row `listRow`) place in its group, in JSON:
// "companion_of" (the `row` of its group's first main file) on a further
// member, "companions" (how many follow) on that first main file. `leader`
// carries the list row of the last first main file from row to row;
// `memberAt(j)` tells whether row `j` is a further member.
template <typename MemberAt>
void GroupMembers(JsonWriter& json, std::size_t i, std::size_t count, std::size_t listRow,
                  std::size_t& leader, MemberAt&& memberAt) {
    if (memberAt(i)) {
        json.NumberMember("companion_of", leader + 1);
        return;
    }
    leader = listRow;
    std::size_t companions = 0;
    while (i + 1 + companions < count && memberAt(i + 1 + companions))
        ++companions;
    if (companions > 0)
        json.NumberMember("companions", companions);
}

// The row's "taken" member in JSON (its ISO 8601 time, or null), and
// "taken_unreadable": true where its file could not be read.
void TakenMember(JsonWriter& json, const RunContext& context, std::string_view name);

// One row of a text report: two spaces, the word padded to `width`, the rest.
void AppendRowLine(std::string& out, std::string_view word, std::size_t width,
                   const std::string& rest);
// The start of such a row: two spaces and the word padded to `width`.
void AppendRowWord(std::string& out, std::string_view word, std::size_t width);
// The first line of a run's or a renumbering's text: `planned` or `done`,
// the folder, the counts and the options; the start where `showStart` or
// where it is not 1.
void AppendRunHeading(std::string& out, const char* planned, const char* done,
                      const std::string& folderPath, const RunContext& context, bool showStart);
// The command that undoes an executed run, as a line.
std::string UndoHint(const std::string& folderPath);

// The members that open a run's or a renumbering's JSON document, from
// "format" to "selected".
void BeginRunJson(JsonWriter& json, const char* command, const std::string& folderPath,
                  const RunContext& context);
// "error" (its errno name) and "reason".
void ErrorMembers(JsonWriter& json, int error, const std::string& reason);
// Whether an executed run was recorded for undo, then the exit status; ends
// the document.
void EndRunJson(std::string& out, JsonWriter& json, const RunContext& context, int recordError,
                ExitStatus status);
// The exit status; ends the document.
void EndJson(std::string& out, JsonWriter& json, ExitStatus status);

// A recorded run in a few words: its time, and how many moves it made.
std::string RunText(const RecordedRun& run);
// What is wrong with a damaged record, naming its path.
std::string DamageText(const RecordedRun& run);
// The folder as one word for a shell.
std::string ShellFolder(const std::string& path);

}  // namespace korimba::cli
