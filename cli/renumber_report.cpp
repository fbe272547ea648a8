// What korimba-cli prints for --renumber: the plan (or outcome), row by row
// in list order, as text or as one JSON document; and its exit status.
#include <cerrno>

#include "cli/report.h"
#include "cli/text.h"
#include "platform/code_page.h"

namespace korimba::cli {
namespace {

std::string Quote(std::string_view name) {
    return QuoteName(name, platform::CodePage::Process());
}

const char* ActionName(RenumberAction action) {
    switch (action) {
        case RenumberAction::Stay:
            return "stay";
        case RenumberAction::Move:
            return "move";
        case RenumberAction::ViaTemporary:
            return "via_temporary";
        case RenumberAction::Conflict:
            return "conflict";
        case RenumberAction::Skip:
            return "skip";
    }
    return "";
}

const char* StateName(RenumberState state) {
    switch (state) {
        case RenumberState::Planned:
            return "planned";
        case RenumberState::Done:
            return "done";
        case RenumberState::Unchanged:
            return "unchanged";
        case RenumberState::Failed:
            return "failed";
        case RenumberState::MovedBack:
            return "moved_back";
        case RenumberState::Temporary:
            return "temporary";
    }
    return "";
}

const char* EndingName(RenumberEnding ending) {
    switch (ending) {
        case RenumberEnding::Completed:
            return "completed";
        case RenumberEnding::Conflicts:
            return "conflicts";
        case RenumberEnding::MoveFailed:
            return "move_failed";
        case RenumberEnding::Cancelled:
            return "interrupted";  // the command line is stopped only by a signal
        case RenumberEnding::FolderNotEntered:
            return "folder_not_entered";
        case RenumberEnding::AddedNameRefused:
            return "added_name_refused";
    }
    return "";
}

// Why a conflict's target cannot be had.
std::string ConflictReason(const RenumberRow& row) {
    switch (row.error) {
        case EEXIST:
            return Quote(row.heldBy) + " is a file that is not renamed";
        case EISDIR:
            return Quote(row.heldBy) + " is a folder";
        case ENAMETOOLONG:
            return "the new name is too long";
        default:
            return Reason(row.error);
    }
}

// One row as text: the word for what happens (a fixed width), the names and
// why where it matters.
void AppendRow(std::string& out, const RenumberRow& row, const RenumberOutcome& outcome,
               bool execute) {
    const std::string arrow = Quote(row.oldName) + " -> " + Quote(row.newName);
    const bool viaTemporary = row.action == RenumberAction::ViaTemporary;
    auto line = [&](const char* word, const std::string& rest) {
        std::string padded = std::string("  ") + word;
        padded.resize(std::max<std::size_t>(padded.size() + 1, 16), ' ');
        out += padded + rest + "\n";
    };
    switch (row.action) {
        case RenumberAction::Skip:
            line(execute ? "skipped" : "skip", Quote(row.oldName) + ": " + Reason(row.error));
            return;
        case RenumberAction::Conflict:
            line("conflict", arrow + ": " + ConflictReason(row));
            return;
        case RenumberAction::Stay:
            line("stays", Quote(row.oldName));
            return;
        case RenumberAction::Move:
        case RenumberAction::ViaTemporary:
            break;
    }
    const std::string through = viaTemporary ? " (through a temporary name)" : "";
    switch (row.state) {
        case RenumberState::Planned:
        case RenumberState::Done:
            if (execute && row.state == RenumberState::Done)
                line("renamed", arrow + through);
            else if (execute)
                line("not renamed", arrow);
            else
                line(viaTemporary ? "move via temp" : "move", arrow + through);
            return;
        case RenumberState::Unchanged:
            line(execute ? "not renamed" : "not reached", arrow);
            return;
        case RenumberState::Failed:
            line(execute ? "failed" : "fail",
                 arrow + ": " + Reason(row.error) +
                     (viaTemporary ? "; back under its own name" : ""));
            return;
        case RenumberState::MovedBack:
            line(execute ? "moved back" : "move back",
                 arrow + ": its cycle could not be finished; back under its own name");
            return;
        case RenumberState::Temporary:
            line(execute ? "LEFT" : "LEAVE", arrow + ": under the temporary name " +
                                                 Quote(outcome.temporaryName) +
                                                 " (it could be moved neither on nor back)");
            return;
    }
}

}  // namespace

int ExitStatus(const RenumberOutcome& outcome) {
    switch (outcome.ending) {
        case RenumberEnding::FolderNotEntered:
        case RenumberEnding::AddedNameRefused:
            return kExitUsage;
        case RenumberEnding::Conflicts:
        case RenumberEnding::MoveFailed:
            return kExitSomeFailed;
        case RenumberEnding::Cancelled:
            return kExitInterrupted;
        case RenumberEnding::Completed:
            break;
    }
    return outcome.Count(RenumberAction::Skip) > 0 ? kExitSomeFailed : kExitDone;
}

void AppendRenumberText(std::string& out, const RenumberOutcome& outcome,
                        const RunContext& context) {
    const bool execute = context.options.execute;
    out += execute ? "Renumbering in " : "Renumbering plan for ";
    out += FolderText(outcome.folderPath) + ": " +
           Plural(context.listed, "file listed", "files listed") + ", " +
           std::to_string(context.selected) + " selected, by " +
           SortName(context.options.sortColumn) +
           (context.options.descending ? ", descending" : ", ascending") + ", from " +
           std::to_string(context.options.start) + "\n";
    for (const RenumberRow& row : outcome.rows)
        AppendRow(out, row, outcome, execute);

    if (context.selected == 0) {
        out +=
            context.options.only.empty() ? "No file to renumber.\n" : "No file matches --only.\n";
    } else if (outcome.ending == RenumberEnding::Conflicts) {
        const std::size_t conflicts = outcome.Count(RenumberAction::Conflict);
        out += Plural(conflicts, "conflict", "conflicts") + ": " +
               (execute ? "nothing was renamed.\n" : "nothing would be renamed.\n");
    } else {
        const std::size_t moving =
            outcome.Count(RenumberAction::Move) + outcome.Count(RenumberAction::ViaTemporary);
        const std::size_t stay = outcome.Count(RenumberAction::Stay);
        if (outcome.ending == RenumberEnding::MoveFailed) {
            out += std::string(execute ? "The run stopped: " : "The run would stop: ") +
                   Quote(outcome.failedFrom) + " -> " + Quote(outcome.failedTo) + " " +
                   (execute ? "failed" : "fails") + ": " + Reason(outcome.failedError) + ".\n";
            const std::size_t done = outcome.Count(RenumberState::Done) - stay;
            out += execute ? Plural(done, "file renamed", "files renamed")
                           : Plural(done, "file to rename", "files to rename");
            out += " of " + std::to_string(moving);
        } else if (outcome.ending == RenumberEnding::Cancelled) {
            // Stopped between two chains or cycles: the others keep their names.
            const std::size_t done = outcome.Count(RenumberState::Done) - stay;
            out += Plural(done, "file renamed", "files renamed") + " of " + std::to_string(moving) +
                   "; interrupted";
        } else {
            out += execute ? Plural(moving, "file renamed", "files renamed")
                           : Plural(moving, "file to rename", "files to rename");
        }
        out += ", " + std::to_string(stay) + " already in place";
        if (const std::size_t skipped = outcome.Count(RenumberAction::Skip); skipped > 0)
            out += ", " + std::to_string(skipped) + (execute ? " skipped" : " to skip");
        out += "; " + Plural(outcome.moves, "move", "moves");
        if (outcome.cycles > 0)
            out += " (" + Plural(outcome.cycles, "cycle", "cycles") + " through " +
                   Quote(outcome.temporaryName) + ")";
        out += ".\n";
        if (const std::size_t left = outcome.Count(RenumberState::Temporary); left > 0)
            out +=
                "A file is left under " + Quote(outcome.temporaryName) + ": undo brings it back.\n";
    }
    if (!execute) {
        out += "Nothing was changed. Add --execute to rename.\n";
    } else if (outcome.moves > 0 && outcome.undoRecordError == 0) {
        out += "Undo with: korimba-cli --undo --execute " + FolderText(outcome.folderPath) + "\n";
    }
}

void AppendRenumberJson(std::string& out, const RenumberOutcome& outcome,
                        const RunContext& context) {
    JsonWriter json(out);
    json.BeginObject();
    json.Key("format");
    json.Number(kJsonFormat);
    json.Key("command");
    json.String("renumber");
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
    if (!outcome.temporaryName.empty())
        json.NameMember("temporary_name", outcome.temporaryName);
    json.Key("rows");
    json.BeginArray();
    for (const RenumberRow& row : outcome.rows) {
        json.LineBreak();
        json.BeginObject();
        json.Key("row");
        json.Number(static_cast<std::int64_t>(row.row) + 1);
        json.NameMember("old_name", row.oldName);
        if (row.action != RenumberAction::Skip) {
            json.NameMember("new_name", row.newName);
            json.Key("number");
            json.Number(row.number);
        }
        json.Key("action");
        json.String(ActionName(row.action));
        if (row.action != RenumberAction::Skip) {
            json.Key("state");
            json.String(StateName(row.state));
        }
        if (!row.heldBy.empty())
            json.NameMember("held_by", row.heldBy);
        if (row.error != 0) {
            json.Key("error");
            json.String(ErrorName(row.error));
            json.NameMember("reason", row.action == RenumberAction::Conflict ? ConflictReason(row)
                                                                             : Reason(row.error));
        }
        json.EndObject();
    }
    json.EndArray();
    json.LineBreak();
    json.Key("counts");
    json.BeginObject();
    for (const RenumberAction action :
         {RenumberAction::Stay, RenumberAction::Move, RenumberAction::ViaTemporary,
          RenumberAction::Conflict, RenumberAction::Skip}) {
        json.Key(ActionName(action));
        json.Number(static_cast<std::int64_t>(outcome.Count(action)));
    }
    json.EndObject();
    json.Key("cycles");
    json.Number(static_cast<std::int64_t>(outcome.cycles));
    json.Key("planned_moves");
    json.Number(static_cast<std::int64_t>(outcome.plannedMoves));
    json.Key("moves");
    json.Number(static_cast<std::int64_t>(outcome.moves));
    if (outcome.ending == RenumberEnding::MoveFailed) {
        json.Key("failed_move");
        json.BeginObject();
        json.NameMember("from", outcome.failedFrom);
        json.NameMember("to", outcome.failedTo);
        json.Key("error");
        json.String(ErrorName(outcome.failedError));
        json.NameMember("reason", Reason(outcome.failedError));
        json.EndObject();
    }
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

}  // namespace korimba::cli
