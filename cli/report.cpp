/*
 * Turns the outcome of a run or of an undo, and the history of recorded runs, into text for a
 * person or one JSON object for a program, appended to a string the caller owns. Tables at the top
 * map enum values to JSON words and to the words of a plan or of a finished run, so a plan and its
 * execution share one code path and differ by the execute flag. The run reports go row by row and
 * may hand text on through a spill between rows; the undo and history reports build the whole text
 * in the string. Counts and closing sentences come after the rows, since some are gathered while
 * the rows are written. The same outcomes also give the exit status, which the JSON repeats as its
 * last member.
 */
#include "cli/report.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/code_page.h"

namespace korimba::cli {
namespace {

// What a run does with a row: its JSON name and the word of a plan's and
// of an outcome's text.
constexpr std::array kRowActions = {
    ActionWords<RowAction>{RowAction::Move, "move", "move", "moved"},
    ActionWords<RowAction>{RowAction::Fail, "fail", "fail", "failed"},
    ActionWords<RowAction>{RowAction::Skip, "skip", "skip", "skipped"},
    ActionWords<RowAction>{RowAction::Stop, "stop", "stop", "stopped"},
};
// EntryOf looks a row's action up in this table, so a new RowAction needs an entry here. The order
// of the entries is also the order of the members in the JSON "counts".
static_assert(ListsEachOnce(kRowActions));
// The longest words, "stopped" and "skipped", have 7 letters; the eighth column is the space
// before the name.
constexpr std::size_t kRowWordWidth = 8;

// These words go out as the JSON member "ending". The text report doesn't use them: it words its
// endings itself in AppendRunText.
constexpr std::array kRunEndings = {
    EnumName<RunEnding>{RunEnding::Completed, "completed"},
    EnumName<RunEnding>{RunEnding::StoppedAtSameName, "stopped_at_same_name"},
    EnumName<RunEnding>{RunEnding::AddedNameRefused, "added_name_refused"},
    // The command line is stopped only by a signal.
    EnumName<RunEnding>{RunEnding::Cancelled, "interrupted"},
    EnumName<RunEnding>{RunEnding::FolderLost, "folder_stopped_answering"},
};
static_assert(ListsEachOnce(kRunEndings));

// What undo does with a move of the run.
constexpr std::array kUndoActions = {
    ActionWords<UndoAction>{UndoAction::MoveBack, "move_back", "move back", "moved back"},
    ActionWords<UndoAction>{UndoAction::AlreadyBack, "already_back", "already back",
                            "already back"},
    ActionWords<UndoAction>{UndoAction::Gone, "gone", "gone", "gone"},
    ActionWords<UndoAction>{UndoAction::NotTheFile, "not_the_file", "left alone", "left alone"},
    ActionWords<UndoAction>{UndoAction::Fail, "fail", "fail", "failed"},
};
static_assert(ListsEachOnce(kUndoActions));
// "already back" has 12 characters, plus one space.
constexpr std::size_t kUndoWordWidth = 13;

// Cancelled also covers an undo that stopped because its progress could not be written. A reader
// of the JSON tells the two apart by "record_error" and by the exit status.
constexpr std::array kUndoEndings = {
    EnumName<UndoEnding>{UndoEnding::Done, "done"},
    EnumName<UndoEnding>{UndoEnding::NothingToUndo, "nothing_to_undo"},
    EnumName<UndoEnding>{UndoEnding::FolderNotEntered, "folder_not_entered"},
    EnumName<UndoEnding>{UndoEnding::RecordUnreadable, "record_unreadable"},
    EnumName<UndoEnding>{UndoEnding::NotTheFolder, "not_the_folder"},
    EnumName<UndoEnding>{UndoEnding::Cancelled, "interrupted"},
    EnumName<UndoEnding>{UndoEnding::FolderLost, "folder_stopped_answering"},
};
static_assert(ListsEachOnce(kUndoEndings));

constexpr std::array kRecordStates = {
    EnumName<RecordState>{RecordState::Complete, "complete"},
    EnumName<RecordState>{RecordState::Cut, "cut"},
    EnumName<RecordState>{RecordState::Partial, "partial"},
    EnumName<RecordState>{RecordState::Damaged, "damaged"},
};
static_assert(ListsEachOnce(kRecordStates));

// Gives the time in the process's time zone, as 19 characters for a four-digit year, which fits
// the buffer with room to spare. When the time can't be broken down, or the text doesn't fit, the
// plain number of seconds is returned: strftime leaves the buffer undefined when it returns 0, so
// it must not be used then.
std::string LocalTime(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local;
    char buffer[32];
    if (localtime_r(&t, &local) == nullptr ||
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return std::to_string(seconds);
    return buffer;
}

// Rows of a run that were selected but never looked at: those below a stop.
std::size_t NotReached(const RunOutcome& outcome, const RunContext& context) {
    // Both counts are unsigned, so the comparison keeps the difference from wrapping to a huge
    // number when there are at least as many rows as selected files. With 10 selected and 4 rows
    // the result is 6.
    return context.selected > outcome.RowCount() ? context.selected - outcome.RowCount() : 0;
}

// What the text shows of a row after its word, appended to `out`.
void AppendRowText(std::string& out, const RowOutcome& row) {
    const platform::CodePage& codePage = platform::CodePage::Process();
    AppendQuotedName(out, row.oldName, codePage);
    switch (row.action) {
        // Both actions have a new name to show. A failed row must give its reason, while a moved
        // row has an error only in the case noted below.
        case RowAction::Move:
        case RowAction::Fail:
            out += " -> ";
            AppendQuotedName(out, row.newName, codePage);
            if (row.action == RowAction::Fail)
                out += ": " + Reason(row.error);
            else if (row.error != 0)  // a member of a group that failed after it moved
                out += " (could not be moved back: " + Reason(row.error) + ")";
            break;
        case RowAction::Skip:
            out += ": " + Reason(row.error);
            break;
        case RowAction::Stop:
            out += ": it already has its new name; the run stops here";
            break;
    }
}

// What the text shows of an undo's step after its word.
std::string StepText(const UndoStep& step) {
    // An undo's arrow points the other way from a run's: step.name is the name the run gave,
    // step.oldName the one to return to. If a run made "a" into "b", the run shows "a" -> "b" and
    // its undo "b" -> "a".
    const std::string arrow = QuoteName(step.name) + " -> " + QuoteName(step.oldName);
    switch (step.action) {
        case UndoAction::MoveBack:
            return arrow;
        // The file has its old name already, so there is no move to show with an arrow.
        case UndoAction::AlreadyBack:
            return QuoteName(step.oldName);
        case UndoAction::Gone:
            return QuoteName(step.name) + " (was " + QuoteName(step.oldName) +
                   "): " + Reason(step.error);
        case UndoAction::NotTheFile:
            return QuoteName(step.name) + " is not the file that run renamed";
        case UndoAction::Fail:
            // This has to come before the general EEXIST text below. For a move that was never
            // confirmed, the taken old name may belong to the very same file, so telling the user
            // just to free that name would leave out that both names can be one file.
            if (step.error == EEXIST && step.unconfirmed)
                return arrow + ": its old name is taken; a move of this file was cut off, so " +
                       QuoteName(step.name) + " and " + QuoteName(step.oldName) +
                       " may be one file under two names: remove one of them and undo again";
            // EEXIST gets its own words here because Reason speaks of "a file of that name", which
            // would not say which of the two names is meant.
            return arrow + ": " +
                   (step.error == EEXIST ? std::string("its old name is taken")
                                         : Reason(step.error));
    }
    return arrow;
}

}  // namespace

// The folder for a person.
std::string FolderText(const std::string& path) {
    return QuoteName(path);
}

// Gives a stable word for programs, independent of the locale, where Reason gives a sentence for a
// person. The program's own codes are tested first, because strerrorname_np knows only the
// system's errno values and returns null for others. A number without a name comes out in decimal,
// so the result is not lost.
std::string ErrorName(int error) {
    if (error == kSystemFileSkipped)
        return "system_file";
    if (error == kGroupHeldBack)
        return "group_held_back";
    if (error == kUnderTwoNames)
        return "under_two_names";
    if (error == kFolderHoldsName)
        return "EEXIST";  // what the system said; the reason tells it was a folder
    if (const char* name = strerrorname_np(error))
        return name;
    return std::to_string(error);
}

// Searches the table of sort orders, and falls back to "date" for a value that has no entry there.
const char* SortName(SortOrder sortOrder) {
    for (const SortOrderName& order : kSortOrders) {
        if (order.order == sortOrder)
            return order.name;
    }
    return "date";
}

// Zero takes the plural form: "0 files", "1 file", "2 files".
std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Brings its own leading space and is empty for zero, so callers append it straight after a count:
// 3 gives " (3 groups)".
std::string GroupsText(std::uint64_t groups) {
    return groups == 0 ? std::string() : " (" + Plural(groups, "group", "groups") + ")";
}

// The program's own codes need a case here, since strerror would call them unknown errors. The
// default text is copied into the returned string at once, because a later call of strerror may
// overwrite its buffer.
std::string Reason(int error) {
    switch (error) {
        case kSystemFileSkipped:
            return "system file";
        case kGroupHeldBack:
            return "another file of its group could not move";
        case kUnderTwoNames:
            return "one file under two names after a cut-off run: undo, or remove one name";
        case EEXIST:
            return "a file of that name exists";
        case kFolderHoldsName:
            return "a folder of that name exists";
        case ENOENT:
            return "no file of that name any more";
        case EISDIR:
            return "a folder has that name now";
        default:
            return std::strerror(error);
    }
}

// Gives the note for a row's line and counts the row at the same time, so it must be called once
// for a row, and before Line. Nothing is noted or counted when the run has no capture times, when
// the row is a group's member, or when a time was found. The views returned point to string
// literals, so they stay valid.
std::string_view UndatedFiles::Mark(std::string_view name, bool member) {
    if (context_.taken == nullptr || member || context_.taken->Find(name) != nullptr)
        return {};
    ++undated_;
    if (context_.taken->CouldNotRead(name)) {
        // An unreadable file is in both counts: of 5 undated files, 2 may be unreadable, not 5
        // plus 2.
        ++couldNotRead_;
        return " (no capture time: could not be read)";
    }
    return " (no capture time)";
}

// Empty when there is nothing to tell, so the caller can append it without a test. For one undated
// file in ascending order the first sentence reads "1 file has no capture time: it is ordered
// after the others, by modification time."
std::string UndatedFiles::Line() const {
    if (context_.taken == nullptr || undated_ == 0)
        return {};
    std::string line = Plural(undated_, "file has", "files have") +
                       " no capture time: " + (undated_ == 1 ? "it is" : "they are") + " ordered " +
                       (context_.options.descending ? "before" : "after") +
                       " the others, by modification time.\n";
    if (couldNotRead_ > 0) {
        line += Plural(couldNotRead_, "file", "files") +
                " could not be read: reading its capture time took too long or failed, so " +
                (couldNotRead_ == 1 ? "it counts" : "they count") + " as undated.\n";
    }
    return line;
}

// A reader can tell three cases apart: no "taken" member when the run has no capture times, null
// when this file has none, and a string when it has one. "taken_unreadable" appears only with the
// value true. Unlike the text's marks, this is written for a group's members too.
void TakenMember(JsonWriter& json, const RunContext& context, std::string_view name) {
    if (context.taken == nullptr)
        return;
    json.Key("taken");
    if (const CaptureTime* time = context.taken->Find(name))
        json.String(IsoText(*time));
    else
        json.Null();
    if (context.taken->CouldNotRead(name))
        json.BoolMember("taken_unreadable", true);
}

// Hands the text on once it has grown to kSpillBytes. An empty spill means that the whole report
// stays in `out`. The string is not cleared here, so that is up to the spill. Callers use this
// between complete rows, which keeps a row in one piece.
void MaybeSpill(std::string& out, const Spill& spill) {
    if (spill && out.size() >= kSpillBytes)
        spill(out);
}

void AppendRowWord(std::string& out, std::string_view word, std::size_t width) {
    out += "  ";
    out += word;
    // A word that fills or exceeds the width still gets one space, so it can't run into the name.
    // With width 8, "moved" gets 3 spaces, and the name starts after 10 characters, the indent
    // included.
    out.append(width > word.size() ? width - word.size() : 1, ' ');
}

void AppendRowLine(std::string& out, std::string_view word, std::size_t width,
                   const std::string& rest) {
    AppendRowWord(out, word, width);
    out += rest;
    out += '\n';
}

// `planned` and `done` must end with their own space, since the folder follows directly. The start
// number is left out when it is 1, unless showStart asks for it.
void AppendRunHeading(std::string& out, const char* planned, const char* done,
                      const std::string& folderPath, const RunContext& context, bool showStart) {
    const Options& options = context.options;
    out += options.execute ? done : planned;
    out += FolderText(folderPath) + ": " + Plural(context.listed, "file listed", "files listed") +
           ", " + std::to_string(context.selected) + " selected, by " +
           SortName(options.sortOrder) + (options.descending ? ", descending" : ", ascending");
    if (showStart || options.start != 1)
        out += ", from " + std::to_string(options.start);
    out += '\n';
}

// The folder is quoted for the shell, so the line can be pasted as it is even when the path has
// spaces.
std::string UndoHint(const std::string& folderPath) {
    return "Undo with: korimba-cli --undo --execute " + ShellFolder(folderPath) + "\n";
}

// Opens the top-level object and leaves it open. The caller adds its own members and must then
// close it through EndRunJson or EndJson, or the JSON is incomplete.
void BeginRunJson(JsonWriter& json, const char* command, const std::string& folderPath,
                  const RunContext& context) {
    const Options& options = context.options;
    json.BeginObject();
    json.NumberMember("format", kJsonFormat);
    json.StringMember("command", command);
    json.BoolMember("execute", options.execute);
    json.NameMember("folder", folderPath);
    json.NameMember("added_name", options.addedName);
    json.NumberMember("digits", options.digits);
    json.NumberMember("start", options.start);
    json.StringMember("sort", SortName(options.sortOrder));
    json.BoolMember("descending", options.descending);
    json.NumberMember("listed", context.listed);
    json.NumberMember("selected", context.selected);
}

void ErrorMembers(JsonWriter& json, int error, const std::string& reason) {
    json.StringMember("error", ErrorName(error));
    // The reason may be strerror's text, which follows the process's locale, so it is written by
    // the same call as file names. The error's name above is plain ASCII.
    json.NameMember("reason", reason);
}

void EndRunJson(std::string& out, JsonWriter& json, const RunContext& context, int recordError,
                ExitStatus status) {
    // A plan moves nothing and so has no undo record to report: these members are there only for
    // an executed run.
    if (context.options.execute) {
        json.BoolMember("undo_recorded", recordError == 0);
        if (recordError != 0)
            json.StringMember("undo_record_error", ErrorName(recordError));
    }
    EndJson(out, json, status);
}

// Must be the last call for a report. The line end goes straight to `out`, the same string the
// writer appends to, so it comes after the closing brace.
void EndJson(std::string& out, JsonWriter& json, ExitStatus status) {
    json.NumberMember("exit_status", ExitCode(status));
    json.EndObject();
    out += '\n';
}

// The ending decides first, and only a completed run is judged by its rows: an interrupted run
// with failures is still Interrupted. For a completed one, 3 skipped rows that are all system
// files give 3 > 3, which is false, so Done; one more file skipped or failed gives 4 > 3, so
// SomeFailed.
ExitStatus ExitStatusOf(const RunOutcome& outcome) {
    switch (outcome.ending) {
        case RunEnding::AddedNameRefused:
            return ExitStatus::Usage;
        case RunEnding::StoppedAtSameName:
            return ExitStatus::Stopped;
        case RunEnding::Cancelled:
            return ExitStatus::Interrupted;
        case RunEnding::FolderLost:
            return ExitStatus::SomeFailed;
        case RunEnding::Completed:
            break;
    }
    // System files are passed over by design; any other file passed over
    // (gone, a folder now) could not be renamed.
    return outcome.Count(RowAction::Fail) + outcome.Count(RowAction::Skip) >
                   outcome.SystemFilesSkipped()
               ? ExitStatus::SomeFailed
               : ExitStatus::Done;
}

ExitStatus ExitStatusOf(const UndoOutcome& outcome) {
    switch (outcome.ending) {
        case UndoEnding::FolderNotEntered:
            return ExitStatus::Usage;
        case UndoEnding::RecordUnreadable:
        case UndoEnding::NotTheFolder:
            return ExitStatus::SomeFailed;
        // Having nothing to undo counts as success, so a repeated undo doesn't fail a script.
        case UndoEnding::NothingToUndo:
            return ExitStatus::Done;
        case UndoEnding::Cancelled:
            // A progress that could not be written stopped it: not a signal.
            return outcome.recordError != 0 ? ExitStatus::SomeFailed : ExitStatus::Interrupted;
        case UndoEnding::FolderLost:
            return ExitStatus::SomeFailed;
        case UndoEnding::Done:
            break;
    }
    // AlreadyBack is not counted: that file has its old name, which is what the undo was to
    // achieve.
    const bool left = outcome.Count(UndoAction::Fail) + outcome.Count(UndoAction::Gone) +
                          outcome.Count(UndoAction::NotTheFile) >
                      0;
    // Even when all steps worked, an error in writing the record, or a record that covers only
    // part of the run's moves, means that the undo can't be called complete.
    return left || outcome.recordError != 0 || outcome.run.summary.state == RecordState::Partial
               ? ExitStatus::SomeFailed
               : ExitStatus::Done;
}

void AppendRunText(std::string& out, const RunOutcome& outcome, const RunContext& context,
                   const Spill& spill) {
    const bool execute = context.options.execute;
    AppendRunHeading(out, "Plan for ", "Renaming in ", outcome.folderPath, context, false);
    UndatedFiles undated(context);
    outcome.ForEachRow([&](const RowOutcome& row) {
        const ActionWords<RowAction>& names = EntryOf(kRowActions, row.action);
        // The mark is fetched for members too; Mark itself returns nothing for them and leaves
        // them out of its counts.
        const std::string_view mark = undated.Mark(row.oldName, row.member);
        AppendRowWord(out, execute ? names.done : names.planned, kRowWordWidth);
        if (row.member)
            out += "  ";  // under its group's first main file
        AppendRowText(out, row);
        out += mark;
        out += '\n';
        MaybeSpill(out, spill);
    });

    const std::size_t moved = outcome.Count(RowAction::Move);
    const std::size_t failed = outcome.Count(RowAction::Fail);
    const std::size_t skipped = outcome.Count(RowAction::Skip);
    // With nothing selected there are no counts to give. The --only filter is named when there is
    // one, since it may be the cause.
    if (context.selected == 0) {
        out += context.options.only.empty() ? "No file to rename.\n" : "No file matches --only.\n";
    } else {
        // The summary is one sentence built from pieces, each bringing its own separator, with the
        // full stop added at the end. An executed run with 12 moves in 3 groups and 1 failure
        // gives "12 files renamed (3 groups), 1 failed."
        out += execute ? Plural(moved, "file renamed", "files renamed")
                       : Plural(moved, "file to rename", "files to rename");
        out += GroupsText(outcome.Tally().groups);
        if (failed > 0)
            out += ", " + std::to_string(failed) + (execute ? " failed" : " to fail");
        if (skipped > 0)
            out += ", " + std::to_string(skipped) + (execute ? " skipped" : " to skip");
        const std::size_t rest = NotReached(outcome, context);
        if (outcome.ending == RunEnding::Cancelled) {
            out += "; interrupted";
            if (rest > 0)
                out +=
                    " (" + Plural(rest, "selected file", "selected files") + " left as they were)";
        }
        if (outcome.ending == RunEnding::FolderLost) {
            out += "; the folder stopped answering, so the run stopped";
            if (rest > 0)
                out +=
                    " (" + Plural(rest, "selected file", "selected files") + " left as they were)";
        }
        // `stop` is the place of the stopping row in the outcome, if there is one. That row has
        // been looked at, so it is not part of `rest`: with 10 selected and the stop at the fourth
        // row, 6 files come after it.
        if (outcome.stop) {
            out += execute ? "; stopped at " : "; stops at ";
            out += QuoteName(outcome.RowAt(*outcome.stop).oldName);
            if (rest > 0)
                out += " (" + Plural(rest, "selected file", "selected files") + " after it " +
                       (execute ? "left as they were" : "not reached") + ")";
        }
        out += ".\n";
    }
    // Valid only now that the rows have been marked. The undo hint further down needs both a move
    // and a written record, because without either an undo would have nothing to work from.
    out += undated.Line();
    if (!execute)
        out += "Nothing was changed. Add --execute to rename.\n";
    else if (moved > 0 && outcome.recordError == 0)
        out += UndoHint(outcome.folderPath);
}

void AppendRunJson(std::string& out, const RunOutcome& outcome, const RunContext& context,
                   const Spill& spill) {
    JsonWriter json(out);
    BeginRunJson(json, "run", outcome.folderPath, context);
    json.StringMember("ending", EntryOf(kRunEndings, outcome.ending).json);
    json.Key("rows");
    json.BeginArray();
    std::size_t leader = 0;  // the list row of the group's first main file
    const std::size_t count = outcome.RowCount();
    std::size_t i = 0;  // the row's place in the outcome
    outcome.ForEachRow([&](const RowOutcome& row) {
        const bool skipped = row.action == RowAction::Skip;  // no new name, no number
        json.LineBreak();
        json.BeginObject();
        // Rows are counted from zero inside and from one in the JSON.
        json.NumberMember("row", row.row + 1);
        // The callback lets the group's members be worked out from rows other than the current
        // one. For that, `i` must be the row's place in the outcome, while row.row is its place in
        // the list. `leader` lives outside the lambda so that it lasts from one row to the next.
        GroupMembers(json, i, count, row.row, leader,
                     [&](std::size_t j) { return outcome.MemberAt(j); });
        json.NameMember("old_name", row.oldName);
        if (!skipped)
            json.NameMember("new_name", row.newName);
        json.StringMember("action", EntryOf(kRowActions, row.action).json);
        if (!skipped)
            json.NumberMember("number", row.number);
        if (row.error != 0)
            ErrorMembers(json, row.error, Reason(row.error));
        TakenMember(json, context, row.oldName);
        json.EndObject();
        // The row's object is closed here, so the text handed on ends with a complete row.
        MaybeSpill(out, spill);
        ++i;
    });
    json.EndArray();
    json.LineBreak();
    json.Key("counts");
    json.BeginObject();
    // Actions that did not occur are written too, with 0, so a reader can rely on the members
    // being there.
    for (const ActionWords<RowAction>& action : kRowActions)
        json.NumberMember(action.json, outcome.Count(action.value));
    json.EndObject();
    json.NumberMember("not_reached", NotReached(outcome, context));
    EndRunJson(out, json, context, outcome.recordError, ExitStatusOf(outcome));
}

void AppendUndoText(std::string& out, const UndoOutcome& outcome, bool execute) {
    // Returns before outcome.run is used, as there is no run to describe in this case.
    if (outcome.ending == UndoEnding::NothingToUndo) {
        out += "Nothing to undo in " + FolderText(outcome.folderPath) + ".\n";
        return;
    }
    out += execute ? "Undoing the run of " : "Undo of the run of ";
    out += RunText(outcome.run) + " in " + FolderText(outcome.folderPath) + ", last move first:\n";
    const RecordSummary& summary = outcome.run.summary;
    // Needs the number of moves made, which a record may lack. With 7 covered of 10 made, the text
    // says that the other 3 cannot be undone. The subtraction relies on `covered` not being above
    // `made`.
    if (summary.state == RecordState::Partial && summary.made) {
        out += "  Its record covers " + std::to_string(summary.covered) + " of the " +
               std::to_string(*summary.made) + " moves that run made: the other " +
               std::to_string(*summary.made - summary.covered) + " cannot be undone.\n";
    } else if (summary.state == RecordState::Cut) {
        out +=
            "  That run ended without closing its record (it was killed or crashed); the "
            "record covers the " +
            Plural(summary.covered, "move", "moves") + " it made.\n";
    }
    // An earlier undo that had failures is not called cut short: it is the failed moves that
    // remain of it.
    if (outcome.run.undoStarted && outcome.run.undoFailed == 0 && !outcome.run.undone)
        out += "  An earlier undo of this run was cut short: this one goes on where it ended.\n";
    for (const UndoStep& step : outcome.steps) {
        const ActionWords<UndoAction>& names = EntryOf(kUndoActions, step.action);
        AppendRowLine(
            out, execute ? names.done : names.planned, kUndoWordWidth,
            StepText(step) +
                (step.unconfirmed ? " (the run ended before this move was confirmed)" : ""));
    }
    const RunTally back = outcome.Back();
    const std::size_t failed = outcome.Count(UndoAction::Fail);
    // `failed` is kept apart as well, because the advice at the end is for those moves only. A
    // file that is gone, or is no longer the one renamed, counts as left but is not said to stay
    // to be undone.
    const std::size_t left =
        failed + outcome.Count(UndoAction::Gone) + outcome.Count(UndoAction::NotTheFile);
    out += execute ? Plural(back.files, "file moved back", "files moved back")
                   : Plural(back.files, "file to move back", "files to move back");
    out += GroupsText(back.groups);
    if (left > 0)
        out += ", " + std::to_string(left) + (execute ? " could not be" : " cannot be");
    if (outcome.ending == UndoEnding::Cancelled)
        out += "; interrupted";
    if (outcome.ending == UndoEnding::FolderLost)
        out += "; the folder stopped answering, so the undo stopped";
    out += ".\n";
    const std::string again = "korimba-cli --undo --execute " + ShellFolder(outcome.folderPath);
    // A plan is tested first, so the advice on what to run next is given only after an executed
    // undo. An ending that cut it short comes before failed moves, since its command takes up the
    // whole rest of the run.
    if (!execute) {
        out += "Nothing was changed. Add --execute to undo.\n";
    } else if (outcome.ending == UndoEnding::Cancelled) {
        out += "The rest of that run is still to be undone: " + again + "\n";
    } else if (outcome.ending == UndoEnding::FolderLost) {
        out +=
            "The rest of that run is still to be undone: once the folder answers again "
            "(the stick plugged in, the mount back), " +
            again + "\n";
    } else if (failed > 0) {
        out += Plural(failed, "move", "moves") + " that failed " +
               (failed == 1 ? "stays" : "stay") + " to be undone: undo again once " +
               (failed == 1 ? "its old name is" : "their old names are") + " free (" + again +
               "), or drop the run with korimba-cli --forget " + ShellFolder(outcome.folderPath) +
               ".\n";
    }
}

void AppendHistoryText(std::string& out, const std::string& folderPath,
                       const std::vector<RecordedRun>& runs) {
    if (runs.empty()) {
        out += "No run recorded for " + FolderText(folderPath) + ".\n";
        return;
    }
    out += "Runs recorded for " + FolderText(folderPath) + ", newest first:\n";
    for (const RecordedRun& run : runs) {
        const RecordSummary& s = run.summary;
        out += "  ";
        switch (s.state) {
            case RecordState::Damaged:
                out += "damaged: " + DamageText(run) + "\n";
                // Goes on with the next run, not just out of the switch: a damaged record has no
                // undo state to add, and its line end is already written.
                continue;
            case RecordState::Complete:
                out += RunText(run) + ", complete";
                break;
            case RecordState::Partial:
                out += RunText(run) + ", cut: " + std::to_string(s.covered) + " of " +
                       std::to_string(s.made.value_or(0)) + " moves recorded";
                break;
            case RecordState::Cut:
                out += RunText(run) + ", cut: the run ended without closing its record";
                break;
        }
        // The order matters, since a finished or failed undo was started too: the weakest fact,
        // undoStarted, is tested last. With 10 moves covered and 8 back, the line ends in "undo
        // unfinished: 8 of 10 moved back".
        if (run.undone)
            out += ", undone";
        else if (run.undoFailed > 0)
            out += ", undo unfinished: " + std::to_string(run.undoBack) + " of " +
                   std::to_string(s.covered) + " moved back";
        else if (run.undoStarted)
            out += ", undo cut short";
        out += '\n';
    }
}

// Names a run by its local time and size, such as "(12 files, 3 groups)" after the time. The
// groups are left out when there are none. If no tally can be had, the number of known moves
// stands in, so the run can still be told from others.
std::string RunText(const RecordedRun& run) {
    const RecordSummary& s = run.summary;
    const platform::Result<RunTally> tally = TallyOf(run);
    if (!tally)  // the record cannot be read again: its moves, as first read
        return LocalTime(s.time) + " (" + Plural(s.MovesKnown(), "move", "moves") + ")";
    std::string counts = Plural(tally->files, "file", "files");
    if (tally->groups > 0)
        counts += ", " + Plural(tally->groups, "group", "groups");
    return LocalTime(s.time) + " (" + counts + ")";
}

std::string DamageText(const RecordedRun& run) {
    return "the undo record " + QuoteName(run.recordPath) +
           " cannot be used: " + run.summary.problem;
}

std::string ShellFolder(const std::string& path) {
    return ShellQuote(path, platform::CodePage::Process());
}

void AppendUndoJson(std::string& out, const UndoOutcome& outcome, bool execute) {
    const RecordedRun& run = outcome.run;
    JsonWriter json(out);
    json.BeginObject();
    json.NumberMember("format", kJsonFormat);
    json.StringMember("command", "undo");
    json.BoolMember("execute", execute);
    json.NameMember("folder", outcome.folderPath);
    json.StringMember("ending", EntryOf(kUndoEndings, outcome.ending).json);
    // An empty path means that no record was found to describe, so a reader must treat the members
    // in this block as optional.
    if (!run.recordPath.empty()) {
        json.NameMember("record", run.recordPath);
        json.NumberMember("run_time", run.summary.time);
        json.StringMember("record_state", EntryOf(kRecordStates, run.summary.state).json);
        json.NumberMember("covered", run.summary.covered);
        if (run.summary.made)
            json.NumberMember("made", *run.summary.made);
        if (run.summary.state == RecordState::Damaged)
            json.NameMember("problem", run.summary.problem);
    }
    json.Key("steps");
    json.BeginArray();
    for (const UndoStep& step : outcome.steps) {
        json.LineBreak();
        json.BeginObject();
        json.NameMember("name", step.name);
        json.NameMember("old_name", step.oldName);
        json.StringMember("action", EntryOf(kUndoActions, step.action).json);
        if (step.error != 0)
            ErrorMembers(json, step.error, Reason(step.error));
        // Written for each step, true or false, unlike "error" and "group", which are left out
        // when they are 0.
        json.BoolMember("unconfirmed", step.unconfirmed);
        if (step.group != 0)
            json.NumberMember("group", step.group);
        json.EndObject();
    }
    json.EndArray();
    json.LineBreak();
    json.Key("counts");
    json.BeginObject();
    for (const ActionWords<UndoAction>& action : kUndoActions)
        json.NumberMember(action.json, outcome.Count(action.value));
    json.EndObject();
    // "record_error" is there only when an executed undo had one; there is no member that says the
    // record was written.
    if (execute && outcome.recordError != 0)
        json.StringMember("record_error", ErrorName(outcome.recordError));
    EndJson(out, json, ExitStatusOf(outcome));
}

}  // namespace korimba::cli
