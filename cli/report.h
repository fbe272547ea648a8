// What korimba-cli prints: the plan or outcome of a run, and of an undo, as
// text for people or as one JSON document; and the exit status of each.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/renumber.h"
#include "core/run.h"
#include "core/undo.h"

namespace korimba::cli {

// Exit statuses.
inline constexpr int kExitDone = 0;           // every file renamed (moved back)
inline constexpr int kExitSomeFailed = 1;     // some could not be
inline constexpr int kExitUsage = 2;          // bad usage, or a folder that cannot be opened
inline constexpr int kExitStopped = 3;        // the run stops at a file that keeps its name
inline constexpr int kExitInterrupted = 130;  // ended by Ctrl-C, SIGTERM or SIGHUP

// What the command knows of a run besides its outcome.
struct RunContext {
    const Options& options;
    std::size_t listed;    // files in the list
    std::size_t selected;  // of them selected
};

// The status that a run with this outcome ends with; for a preview, the one
// that the same run executed would end with.
int ExitStatus(const RunOutcome& outcome);
int ExitStatus(const UndoOutcome& outcome);
int ExitStatus(const RenumberOutcome& outcome);

// A short reason for an errno, as the rows show it.
std::string Reason(int error);

void AppendRunText(std::string& out, const RunOutcome& outcome, const RunContext& context);
void AppendRunJson(std::string& out, const RunOutcome& outcome, const RunContext& context);
void AppendUndoText(std::string& out, const UndoOutcome& outcome, bool execute);
void AppendUndoJson(std::string& out, const UndoOutcome& outcome, bool execute);
void AppendRenumberText(std::string& out, const RenumberOutcome& outcome,
                        const RunContext& context);
void AppendRenumberJson(std::string& out, const RenumberOutcome& outcome,
                        const RunContext& context);

// The version of the JSON documents' shape, their "format" member.
inline constexpr int kJsonFormat = 1;

// Pieces the reports share.
std::string FolderText(const std::string& path);  // the root folder's empty path as "/"
std::string ErrorName(int error);                 // "EEXIST"
const char* SortName(int order);                  // "date"
std::string Plural(std::size_t n, const char* one, const char* many);

void AppendHistoryText(std::string& out, const std::string& folderPath,
                       const std::vector<RecordedRun>& runs);

// A recorded run in a few words: its time, and how many moves it made.
std::string RunText(const RecordedRun& run);
// What is wrong with a damaged record, naming its path.
std::string DamageText(const RecordedRun& run);
// The folder as one word for a shell ("/" for the root).
std::string ShellFolder(const std::string& path);

}  // namespace korimba::cli
