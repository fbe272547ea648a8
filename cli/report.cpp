#include "cli/report.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "cli/text.h"
#include "platform/code_page.h"

namespace korimba::cli {
namespace {

std::string Quote(std::string_view name) {
    return QuoteName(name, platform::CodePage::Process());
}

}  // namespace

// The folder for a person: the root folder's path is empty in the outcome.
std::string FolderText(const std::string& path) {
    return Quote(path.empty() ? std::string("/") : path);
}

std::string ErrorName(int error) {
    if (const char* name = strerrorname_np(error))
        return name;
    return std::to_string(error);
}

const char* SortName(int column) {
    switch (column) {
        case kColumnFile:
            return "name";
        case kColumnSize:
            return "size";
        case kOrderNatural:
            return "natural";
        case kOrderModified:
            return "mtime";
        default:
            return "date";
    }
}

namespace {

const char* ActionName(RowAction action) {
    switch (action) {
        case RowAction::Move:
            return "move";
        case RowAction::Fail:
            return "fail";
        case RowAction::Stop:
            return "stop";
        case RowAction::Skip:
            return "skip";
    }
    return "";
}

const char* EndingName(RunEnding ending) {
    switch (ending) {
        case RunEnding::Completed:
            return "completed";
        case RunEnding::StoppedAtSameName:
            return "stopped_at_same_name";
        case RunEnding::FolderNotEntered:
            return "folder_not_entered";
        case RunEnding::AddedNameRefused:
            return "added_name_refused";
        case RunEnding::Cancelled:
            return "interrupted";  // the command line is stopped only by a signal
    }
    return "";
}

const char* UndoActionName(UndoAction action) {
    switch (action) {
        case UndoAction::MoveBack:
            return "move_back";
        case UndoAction::AlreadyBack:
            return "already_back";
        case UndoAction::Gone:
            return "gone";
        case UndoAction::NotTheFile:
            return "not_the_file";
        case UndoAction::Fail:
            return "fail";
    }
    return "";
}

const char* UndoEndingName(UndoEnding ending) {
    switch (ending) {
        case UndoEnding::Done:
            return "done";
        case UndoEnding::NothingToUndo:
            return "nothing_to_undo";
        case UndoEnding::FolderNotEntered:
            return "folder_not_entered";
        case UndoEnding::RecordUnreadable:
            return "record_unreadable";
        case UndoEnding::NotTheFolder:
            return "not_the_folder";
        case UndoEnding::Cancelled:
            return "interrupted";
    }
    return "";
}

const char* RecordStateName(RecordState state) {
    switch (state) {
        case RecordState::Complete:
            return "complete";
        case RecordState::Cut:
            return "cut";
        case RecordState::Partial:
            return "partial";
        case RecordState::Damaged:
            return "damaged";
    }
    return "";
}

std::string LocalTime(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local;
    char buffer[32];
    if (localtime_r(&t, &local) == nullptr ||
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return std::to_string(seconds);
    return buffer;
}

}  // namespace

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

namespace {

// Rows of a run that were selected but never looked at: those below a stop.
std::size_t NotReached(const RunOutcome& outcome, const RunContext& context) {
    return context.selected > outcome.rows.size() ? context.selected - outcome.rows.size() : 0;
}

}  // namespace

std::string Reason(int error) {
    switch (error) {
        case EEXIST:
            return "a file of that name exists";
        case ENOENT:
            return "no file of that name any more";
        case EISDIR:
            return "a folder has that name now";
        default:
            return std::strerror(error);
    }
}

int ExitStatus(const RunOutcome& outcome) {
    switch (outcome.ending) {
        case RunEnding::FolderNotEntered:
        case RunEnding::AddedNameRefused:
            return kExitUsage;
        case RunEnding::StoppedAtSameName:
            return kExitStopped;
        case RunEnding::Cancelled:
            return kExitInterrupted;
        case RunEnding::Completed:
            break;
    }
    return outcome.Count(RowAction::Fail) + outcome.Count(RowAction::Skip) > 0 ? kExitSomeFailed
                                                                               : kExitDone;
}

int ExitStatus(const UndoOutcome& outcome) {
    switch (outcome.ending) {
        case UndoEnding::FolderNotEntered:
            return kExitUsage;
        case UndoEnding::RecordUnreadable:
        case UndoEnding::NotTheFolder:
            return kExitSomeFailed;
        case UndoEnding::NothingToUndo:
            return kExitDone;
        case UndoEnding::Cancelled:
            // A progress that could not be written stopped it: not a signal.
            return outcome.recordError != 0 ? kExitSomeFailed : kExitInterrupted;
        case UndoEnding::Done:
            break;
    }
    const bool left = outcome.Count(UndoAction::Fail) + outcome.Count(UndoAction::Gone) +
                          outcome.Count(UndoAction::NotTheFile) >
                      0;
    return left || outcome.recordError != 0 || outcome.run.summary.state == RecordState::Partial
               ? kExitSomeFailed
               : kExitDone;
}

void AppendRunText(std::string& out, const RunOutcome& outcome, const RunContext& context) {
    const bool execute = context.options.execute;
    out += execute ? "Renaming in " : "Plan for ";
    out += FolderText(outcome.folderPath) + ": " +
           Plural(context.listed, "file listed", "files listed") + ", " +
           std::to_string(context.selected) + " selected, by " +
           SortName(context.options.sortColumn) +
           (context.options.descending ? ", descending" : ", ascending") +
           (context.options.start != 1 ? ", from " + std::to_string(context.options.start) : "") +
           "\n";

    for (const RowOutcome& row : outcome.rows) {
        switch (row.action) {
            case RowAction::Move:
                out += execute ? "  moved   " : "  move    ";
                out += Quote(row.oldName) + " -> " + Quote(row.newName) + "\n";
                break;
            case RowAction::Fail:
                out += execute ? "  failed  " : "  fail    ";
                out += Quote(row.oldName) + " -> " + Quote(row.newName) + ": " + Reason(row.error) +
                       "\n";
                break;
            case RowAction::Skip:
                out += execute ? "  skipped " : "  skip    ";
                out += Quote(row.oldName) + ": " + Reason(row.error) + "\n";
                break;
            case RowAction::Stop:
                out += execute ? "  stopped " : "  stop    ";
                out += Quote(row.oldName) + ": it already has its new name; the run stops here\n";
                break;
        }
    }

    const std::size_t moved = outcome.Count(RowAction::Move);
    const std::size_t failed = outcome.Count(RowAction::Fail);
    const std::size_t skipped = outcome.Count(RowAction::Skip);
    if (context.selected == 0) {
        out += context.options.only.empty() ? "No file to rename.\n" : "No file matches --only.\n";
    } else {
        out += execute ? Plural(moved, "file renamed", "files renamed")
                       : Plural(moved, "file to rename", "files to rename");
        if (failed > 0)
            out += ", " + std::to_string(failed) + (execute ? " failed" : " to fail");
        if (skipped > 0)
            out += ", " + std::to_string(skipped) + (execute ? " skipped" : " to skip");
        if (outcome.ending == RunEnding::Cancelled) {
            out += "; interrupted";
            if (const std::size_t rest = NotReached(outcome, context); rest > 0)
                out +=
                    " (" + Plural(rest, "selected file", "selected files") + " left as they were)";
        }
        if (outcome.stop) {
            out += execute ? "; stopped at " : "; stops at ";
            out += Quote(outcome.rows[*outcome.stop].oldName);
            if (const std::size_t rest = NotReached(outcome, context); rest > 0)
                out += " (" + Plural(rest, "selected file", "selected files") + " after it " +
                       (execute ? "left as they were" : "not reached") + ")";
        }
        out += ".\n";
    }
    if (!execute) {
        out += "Nothing was changed. Add --execute to rename.\n";
    } else if (moved > 0 && outcome.undoRecordError == 0) {
        out += "Undo with: korimba-cli --undo --execute " + ShellFolder(outcome.folderPath) + "\n";
    }
}

void AppendRunJson(std::string& out, const RunOutcome& outcome, const RunContext& context) {
    JsonWriter json(out);
    json.BeginObject();
    json.Key("format");
    json.Number(kJsonFormat);
    json.Key("command");
    json.String("run");
    json.Key("execute");
    json.Bool(context.options.execute);
    json.NameMember("folder", outcome.folderPath.empty() ? "/" : outcome.folderPath);
    json.NameMember("added_name", context.options.addedName);
    json.Key("digits");
    json.Number(context.options.digits);
    json.Key("start");
    json.Number(context.options.start);
    json.Key("sort");
    json.String(SortName(context.options.sortColumn));
    json.Key("descending");
    json.Bool(context.options.descending);
    json.Key("listed");
    json.Number(static_cast<std::int64_t>(context.listed));
    json.Key("selected");
    json.Number(static_cast<std::int64_t>(context.selected));
    json.Key("ending");
    json.String(EndingName(outcome.ending));
    json.Key("rows");
    json.BeginArray();
    for (const RowOutcome& row : outcome.rows) {
        json.LineBreak();
        json.BeginObject();
        json.Key("row");
        json.Number(static_cast<std::int64_t>(row.row) + 1);
        json.NameMember("old_name", row.oldName);
        if (row.action != RowAction::Skip)
            json.NameMember("new_name", row.newName);
        json.Key("action");
        json.String(ActionName(row.action));
        if (row.action != RowAction::Skip) {
            json.Key("number");
            json.Number(row.number);
        }
        if (row.error != 0) {
            json.Key("error");
            json.String(ErrorName(row.error));
            json.NameMember("reason", Reason(row.error));
        }
        json.EndObject();
    }
    json.EndArray();
    json.LineBreak();
    json.Key("counts");
    json.BeginObject();
    for (const RowAction action :
         {RowAction::Move, RowAction::Fail, RowAction::Skip, RowAction::Stop}) {
        json.Key(ActionName(action));
        json.Number(static_cast<std::int64_t>(outcome.Count(action)));
    }
    json.EndObject();
    json.Key("not_reached");
    json.Number(static_cast<std::int64_t>(NotReached(outcome, context)));
    if (context.options.execute) {
        json.Key("undo_recorded");
        json.Bool(outcome.undoRecordError == 0);
        if (outcome.undoRecordError != 0) {
            json.Key("undo_record_error");
            json.String(ErrorName(outcome.undoRecordError));
        }
    }
    json.Key("exit_status");
    json.Number(ExitStatus(outcome));
    json.EndObject();
    out += '\n';
}

void AppendUndoText(std::string& out, const UndoOutcome& outcome, bool execute) {
    if (outcome.ending == UndoEnding::NothingToUndo) {
        out += "Nothing to undo in " + FolderText(outcome.folderPath) + ".\n";
        return;
    }
    out += execute ? "Undoing the run of " : "Undo of the run of ";
    out += RunText(outcome.run) + " in " + FolderText(outcome.folderPath) + ", last move first:\n";
    const RecordSummary& summary = outcome.run.summary;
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
    if (outcome.run.undoStarted && outcome.run.undoFailed == 0 && !outcome.run.undone)
        out += "  An earlier undo of this run was cut short: this one goes on where it ended.\n";
    for (const UndoStep& step : outcome.steps) {
        switch (step.action) {
            case UndoAction::MoveBack:
                out += execute ? "  moved back   " : "  move back    ";
                out += Quote(step.name) + " -> " + Quote(step.oldName);
                break;
            case UndoAction::AlreadyBack:
                out += "  already back " + Quote(step.oldName);
                break;
            case UndoAction::Gone:
                out += "  gone         " + Quote(step.name) + " (was " + Quote(step.oldName) +
                       "): " + Reason(step.error);
                break;
            case UndoAction::NotTheFile:
                out += "  left alone   " + Quote(step.name) + " is not the file that run renamed";
                break;
            case UndoAction::Fail:
                out += execute ? "  failed       " : "  fail         ";
                out += Quote(step.name) + " -> " + Quote(step.oldName) + ": " +
                       (step.error == EEXIST ? std::string("its old name is taken")
                                             : Reason(step.error));
                break;
        }
        if (step.unconfirmed)
            out += " (the run ended before this move was confirmed)";
        out += '\n';
    }
    const std::size_t back = outcome.Count(UndoAction::MoveBack);
    const std::size_t failed = outcome.Count(UndoAction::Fail);
    const std::size_t left =
        failed + outcome.Count(UndoAction::Gone) + outcome.Count(UndoAction::NotTheFile);
    out += execute ? Plural(back, "file moved back", "files moved back")
                   : Plural(back, "file to move back", "files to move back");
    if (left > 0)
        out += ", " + std::to_string(left) + (execute ? " could not be" : " cannot be");
    if (outcome.ending == UndoEnding::Cancelled)
        out += "; interrupted";
    out += ".\n";
    const std::string again = "korimba-cli --undo --execute " + ShellFolder(outcome.folderPath);
    if (!execute) {
        out += "Nothing was changed. Add --execute to undo.\n";
    } else if (outcome.ending == UndoEnding::Cancelled) {
        out += "The rest of that run is still to be undone: " + again + "\n";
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
        if (run.undone)
            out += ", undone";
        else if (run.undoFailed > 0)
            out += ", undone but for " + Plural(run.undoFailed, "move", "moves");
        else if (run.undoStarted)
            out += ", undo cut short";
        out += '\n';
    }
}

std::string RunText(const RecordedRun& run) {
    const RecordSummary& s = run.summary;
    const std::uint64_t moves = s.made.value_or(s.covered);
    return LocalTime(s.time) + " (" + Plural(moves, "move", "moves") + ")";
}

std::string DamageText(const RecordedRun& run) {
    return "the undo record " + Quote(run.recordPath) + " cannot be used: " + run.summary.problem;
}

std::string ShellFolder(const std::string& path) {
    return ShellQuote(path.empty() ? std::string("/") : path, platform::CodePage::Process());
}

void AppendUndoJson(std::string& out, const UndoOutcome& outcome, bool execute) {
    JsonWriter json(out);
    json.BeginObject();
    json.Key("format");
    json.Number(kJsonFormat);
    json.Key("command");
    json.String("undo");
    json.Key("execute");
    json.Bool(execute);
    json.NameMember("folder", outcome.folderPath.empty() ? "/" : outcome.folderPath);
    json.Key("ending");
    json.String(UndoEndingName(outcome.ending));
    if (!outcome.run.recordPath.empty()) {
        json.NameMember("record", outcome.run.recordPath);
        json.Key("run_time");
        json.Number(outcome.run.summary.time);
        json.Key("record_state");
        json.String(RecordStateName(outcome.run.summary.state));
        json.Key("covered");
        json.Number(static_cast<std::int64_t>(outcome.run.summary.covered));
        if (outcome.run.summary.made) {
            json.Key("made");
            json.Number(static_cast<std::int64_t>(*outcome.run.summary.made));
        }
        if (outcome.run.summary.state == RecordState::Damaged)
            json.NameMember("problem", outcome.run.summary.problem);
    }
    json.Key("steps");
    json.BeginArray();
    for (const UndoStep& step : outcome.steps) {
        json.LineBreak();
        json.BeginObject();
        json.NameMember("name", step.name);
        json.NameMember("old_name", step.oldName);
        json.Key("action");
        json.String(UndoActionName(step.action));
        if (step.error != 0) {
            json.Key("error");
            json.String(ErrorName(step.error));
            json.NameMember("reason", Reason(step.error));
        }
        json.Key("unconfirmed");
        json.Bool(step.unconfirmed);
        json.EndObject();
    }
    json.EndArray();
    json.LineBreak();
    json.Key("counts");
    json.BeginObject();
    for (const UndoAction action : {UndoAction::MoveBack, UndoAction::AlreadyBack, UndoAction::Gone,
                                    UndoAction::NotTheFile, UndoAction::Fail}) {
        json.Key(UndoActionName(action));
        json.Number(static_cast<std::int64_t>(outcome.Count(action)));
    }
    json.EndObject();
    if (execute && outcome.recordError != 0) {
        json.Key("record_error");
        json.String(ErrorName(outcome.recordError));
    }
    json.Key("exit_status");
    json.Number(ExitStatus(outcome));
    json.EndObject();
    out += '\n';
}

}  // namespace korimba::cli
