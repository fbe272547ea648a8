// What korimba-cli prints for --renumber: the plan (or outcome), row by row
// in list order, as text or as one JSON document; and its exit status.
#include <array>
#include <cerrno>

#include "cli/report.h"
#include "cli/text.h"
#include "platform/code_page.h"

namespace korimba::cli {
namespace {

// What the plan does with a file: its JSON name and the word of a plan's
// and of an outcome's text. A file that moves has the word of where it
// ends up (its state) instead.
struct ActionNames {
    RenumberAction value;
    const char* json;
    const char* planned;  // null: the state's word
    const char* done;
};
constexpr std::array kActions = {
    ActionNames{RenumberAction::Stay, "stay", "stays", "stays"},
    ActionNames{RenumberAction::Move, "move", nullptr, nullptr},
    ActionNames{RenumberAction::ViaTemporary, "via_temporary", nullptr, nullptr},
    ActionNames{RenumberAction::Conflict, "conflict", "conflict", "conflict"},
    ActionNames{RenumberAction::Skip, "skip", "skip", "skipped"},
};
// Checked at compile time because the lookups through EntryOf below do not deal with a missing
// entry: an action added to the enum needs its row here.
static_assert(ListsEachOnce(kActions));

// Where a file that moves ends up.
struct StateNames {
    // `planned` is the word in a preview, `done` the word after --execute. The preview column is
    // filled for states such as Done and Failed too, because a preview can foresee where the run
    // would stop.
    RenumberState value;
    const char* json;
    const char* planned;
    const char* done;
};
constexpr std::array kStates = {
    StateNames{RenumberState::Planned, "planned", "move", "not renamed"},
    StateNames{RenumberState::Done, "done", "move", "renamed"},
    StateNames{RenumberState::Unchanged, "unchanged", "not reached", "not renamed"},
    StateNames{RenumberState::Failed, "failed", "fail", "failed"},
    StateNames{RenumberState::MovedBack, "moved_back", "move back", "moved back"},
    StateNames{RenumberState::Temporary, "temporary", "LEAVE", "LEFT"},
};
static_assert(ListsEachOnce(kStates));
// The longest word, "move via temp", has 13 characters, one fewer than this. A longer word in the
// tables or in RowWord needs a larger width.
constexpr std::size_t kWordWidth = 14;

// These names go into the JSON only; the text words each ending in its summary line.
constexpr std::array kEndings = {
    EnumName<RenumberEnding>{RenumberEnding::Completed, "completed"},
    EnumName<RenumberEnding>{RenumberEnding::Conflicts, "conflicts"},
    EnumName<RenumberEnding>{RenumberEnding::MoveFailed, "move_failed"},
    // The command line is stopped only by a signal.
    EnumName<RenumberEnding>{RenumberEnding::Cancelled, "interrupted"},
    EnumName<RenumberEnding>{RenumberEnding::AddedNameRefused, "added_name_refused"},
};
static_assert(ListsEachOnce(kEndings));

// Why a conflict's target cannot be had.
std::string ConflictReason(const RenumberRow& row) {
    // The error number stands for the kind of obstacle. For EEXIST and EISDIR the message names
    // the holder from row.heldBy, which a plain error text could not do; other numbers get the
    // general wording of Reason.
    switch (row.error) {
        case EEXIST:
            return QuoteName(row.heldBy) + " is a file that is not renamed";
        case EISDIR:
            return QuoteName(row.heldBy) + " is a folder";
        case ENAMETOOLONG:
            return "the new name is too long";
        default:
            return Reason(row.error);
    }
}

// The word of a row's text.
const char* RowWord(const RenumberRow& row, bool execute) {
    // Stay, Conflict and Skip have a word of their own and return here whatever their state is.
    // Only the two kinds of move go on to the state.
    const ActionNames& action = EntryOf(kActions, row.action);
    if (action.planned != nullptr)
        return execute ? action.done : action.planned;
    // The detour through a temporary name is told only in a preview, and only for a row expected
    // to succeed. One that would fail keeps the word of its state, "fail", and after --execute the
    // word is "renamed" like any other.
    const bool planned = row.state == RenumberState::Planned || row.state == RenumberState::Done;
    if (!execute && planned && row.action == RenumberAction::ViaTemporary)
        return "move via temp";
    const StateNames& state = EntryOf(kStates, row.state);
    return execute ? state.done : state.planned;
}

// What the text shows of a row after its word: the names, and why where it
// matters.
std::string RowText(const RenumberRow& row, const RenumberOutcome& outcome, bool execute) {
    const std::string arrow = QuoteName(row.oldName) + " -> " + QuoteName(row.newName);
    const bool viaTemporary = row.action == RenumberAction::ViaTemporary;
    // Skip, Conflict and Stay return from this switch, so the one on the state below sees moves
    // only. Skip and Stay show just the old name, as there is no second name worth showing.
    switch (row.action) {
        case RenumberAction::Skip:
            return QuoteName(row.oldName) + ": " + Reason(row.error);
        case RenumberAction::Conflict:
            return arrow + ": " + ConflictReason(row);
        case RenumberAction::Stay:
            return QuoteName(row.oldName);
        case RenumberAction::Move:
        case RenumberAction::ViaTemporary:
            break;
    }
    switch (row.state) {
        case RenumberState::Planned:
        case RenumberState::Done:
            // An executed plan that was not carried out moved nothing.
            if (viaTemporary && !(execute && row.state == RenumberState::Planned))
                return arrow + " (through a temporary name)";
            // Reached by a plain move, and by a detour that is still Planned after --execute, for
            // instance when a conflict in another row kept the whole batch from starting.
            return arrow;
        case RenumberState::Unchanged:
            return arrow;
        case RenumberState::Failed:
            // Only a file that goes through a temporary name can have left its own name before
            // failing, so only then does the text add that it is back.
            return arrow + ": " + Reason(row.error) +
                   (viaTemporary ? "; back under its own name" : "");
        case RenumberState::MovedBack:
            return arrow + ": its cycle could not be finished; back under its own name";
        case RenumberState::Temporary:
            return arrow + ": under the temporary name " + QuoteName(outcome.temporaryName) +
                   " (it could be moved neither on nor back)";
    }
    // Every state returns above; this gives the function a result for a value outside the enum.
    return arrow;
}

}  // namespace

// Works from the ending alone, without asking whether the run was carried out, so a preview gives
// the status its foreseen ending calls for. EndRunJson gets the same value, which keeps the JSON
// in step with it.
ExitStatus ExitStatusOf(const RenumberOutcome& outcome) {
    switch (outcome.ending) {
        case RenumberEnding::AddedNameRefused:
            return ExitStatus::Usage;
        case RenumberEnding::Conflicts:
        case RenumberEnding::MoveFailed:
            return ExitStatus::SomeFailed;
        case RenumberEnding::Cancelled:
            return ExitStatus::Interrupted;
        case RenumberEnding::Completed:
            break;
    }
    // A completed run can still have passed over files: with 10 renamed and 1 skipped the status
    // is SomeFailed, not Done. Files already in place do not count against it.
    return outcome.Count(RenumberAction::Skip) > 0 ? ExitStatus::SomeFailed : ExitStatus::Done;
}

// Appends the heading, a line per row, one summary and then the closing hints. MaybeSpill is
// called after each row, so `out` may not hold the earlier rows any more and nothing below may go
// back to them.
void AppendRenumberText(std::string& out, const RenumberOutcome& outcome, const RunContext& context,
                        const Spill& spill) {
    const bool execute = context.options.execute;
    AppendRunHeading(out, "Renumbering plan for ", "Renumbering in ", outcome.folderPath, context,
                     true);
    // Counted while the rows are written, so that the closing UndatedLine agrees with the marks
    // shown.
    std::size_t undated = 0;
    for (const RenumberRow& row : outcome.rows) {
        const std::string_view mark = UndatedMark(context, row.oldName);
        undated += mark.empty() ? 0 : 1;
        // append returns a reference to the temporary string from RowText, which lives until the
        // end of this statement and so outlasts the call.
        AppendRowLine(out, RowWord(row, execute), kWordWidth,
                      RowText(row, outcome, execute).append(mark));
        MaybeSpill(out, spill);
    }

    // Tested first, because an empty selection would otherwise end in a summary of zeros. The
    // message tells a folder without files to renumber from a pattern that matched none.
    if (context.selected == 0) {
        out +=
            context.options.only.empty() ? "No file to renumber.\n" : "No file matches --only.\n";
    } else if (outcome.ending == RenumberEnding::Conflicts) {
        const std::size_t conflicts = outcome.Count(RenumberAction::Conflict);
        out += Plural(conflicts, "conflict", "conflicts") + ": " +
               (execute ? "nothing was renamed.\n" : "nothing would be renamed.\n");
    } else {
        // Both kinds of move count as files that get a new name. This is the planned total, the
        // "of 12" in "5 files renamed of 12", and not how many were carried out.
        const std::size_t moving =
            outcome.Count(RenumberAction::Move) + outcome.Count(RenumberAction::ViaTemporary);
        const std::size_t stay = outcome.Count(RenumberAction::Stay);
        if (outcome.ending == RenumberEnding::MoveFailed) {
            out += std::string(execute ? "The run stopped: " : "The run would stop: ") +
                   QuoteName(outcome.failedFrom) + " -> " + QuoteName(outcome.failedTo) + " " +
                   (execute ? "failed" : "fails") + ": " + Reason(outcome.failedError) + ".\n";
            // Rows that stay are in the Done state as well and are taken off here: 7 Done with 2
            // staying gives 5 renamed. The counts are unsigned, so the result holds only as long
            // as each Stay row is Done; otherwise it could wrap round to a huge number.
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
            // Nothing stopped the batch, so the planned total is also the number renamed and no
            // "of" part is needed.
            out += execute ? Plural(moving, "file renamed", "files renamed")
                           : Plural(moving, "file to rename", "files to rename");
        }
        out += ", " + std::to_string(stay) + " already in place";
        if (const std::size_t skipped = outcome.Count(RenumberAction::Skip); skipped > 0)
            out += ", " + std::to_string(skipped) + (execute ? " skipped" : " to skip");
        out += "; " + Plural(outcome.moves, "move", "moves");
        // The temporary name is mentioned only if a cycle used it; chains of moves that end at a
        // free name do without it.
        if (outcome.cycles > 0)
            out += " (" + Plural(outcome.cycles, "cycle", "cycles") + " through " +
                   QuoteName(outcome.temporaryName) + ")";
        out += ".\n";
        if (const std::size_t left = outcome.Count(RenumberState::Temporary); left > 0)
            out += "A file is left under " + QuoteName(outcome.temporaryName) +
                   ": undo brings it back.\n";
    }
    out += UndatedLine(context, undated);
    if (!execute) {
        out += "Nothing was changed. Add --execute to rename.\n";
    } else if (outcome.moves > 0 && outcome.recordError == 0) {
        // The hint needs at least one move made and a record kept without error, since undo works
        // from that record.
        out += UndoHint(outcome.folderPath);
    }
}

// Writes the same outcome as the text, with fixed names from the tables in place of the words that
// change between preview and run. The calls must nest as written: each Key is followed by its
// array or object, and that is closed before the next member.
void AppendRenumberJson(std::string& out, const RenumberOutcome& outcome, const RunContext& context,
                        const Spill& spill) {
    JsonWriter json(out);
    BeginRunJson(json, "renumber", outcome.folderPath, context);
    json.StringMember("ending", EntryOf(kEndings, outcome.ending).json);
    if (!outcome.temporaryName.empty())
        json.NameMember("temporary_name", outcome.temporaryName);
    json.Key("rows");
    json.BeginArray();
    for (const RenumberRow& row : outcome.rows) {
        // A skipped row leaves out new_name, number and state altogether, so a reader of the JSON
        // has to expect them to be absent.
        const bool skipped = row.action == RenumberAction::Skip;  // no target, no number
        json.LineBreak();
        json.BeginObject();
        // Rows are counted from 0 inside the program and from 1 in the output.
        json.NumberMember("row", row.row + 1);
        json.NameMember("old_name", row.oldName);
        if (!skipped) {
            json.NameMember("new_name", row.newName);
            json.NumberMember("number", row.number);
        }
        json.StringMember("action", EntryOf(kActions, row.action).json);
        if (!skipped)
            json.StringMember("state", EntryOf(kStates, row.state).json);
        if (!row.heldBy.empty())
            json.NameMember("held_by", row.heldBy);
        // A conflict gets the wording of the text report, holder's name included; error 0 means
        // there is nothing to tell and the members are left out.
        if (row.error != 0)
            ErrorMembers(
                json, row.error,
                row.action == RenumberAction::Conflict ? ConflictReason(row) : Reason(row.error));
        TakenMember(json, context, row.oldName);
        json.EndObject();
        MaybeSpill(out, spill);
    }
    json.EndArray();
    json.LineBreak();
    json.Key("counts");
    json.BeginObject();
    // Counts by action, what the plan meant for each file, and not by state. After an interrupted
    // run "move" still includes files that were not reached; the state of each row tells those
    // apart.
    for (const ActionNames& action : kActions)
        json.NumberMember(action.json, outcome.Count(action.value));
    json.EndObject();
    json.NumberMember("cycles", outcome.cycles);
    json.NumberMember("planned_moves", outcome.plannedMoves);
    json.NumberMember("moves", outcome.moves);
    // Present only if a move failed, so its presence alone tells a reader that the batch stopped
    // early for that reason.
    if (outcome.ending == RenumberEnding::MoveFailed) {
        json.Key("failed_move");
        json.BeginObject();
        json.NameMember("from", outcome.failedFrom);
        json.NameMember("to", outcome.failedTo);
        ErrorMembers(json, outcome.failedError, Reason(outcome.failedError));
        json.EndObject();
    }
    EndRunJson(out, json, context, outcome.recordError, ExitStatusOf(outcome));
}

}  // namespace korimba::cli
