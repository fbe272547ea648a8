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
// ends up (its state) instead: its words are null.
constexpr std::array kActions = {
    ActionWords<ResequenceAction>{ResequenceAction::Stay, "stay", "stays", "stays"},
    ActionWords<ResequenceAction>{ResequenceAction::Move, "move", nullptr, nullptr},
    ActionWords<ResequenceAction>{ResequenceAction::ViaTemporary, "via_temporary", nullptr,
                                  nullptr},
    ActionWords<ResequenceAction>{ResequenceAction::Conflict, "conflict", "conflict", "conflict"},
    ActionWords<ResequenceAction>{ResequenceAction::Skip, "skip", "skip", "skipped"},
};
// The check goes by the table's own size, here the values 0 to 4. A value added at the end of the
// enum needs its entry put in by hand, since EntryOf answers with the first entry, "stay", for a
// value it does not find.
static_assert(ListsEachOnce(kActions));

// Where a file that moves ends up.
constexpr std::array kStates = {
    ActionWords<ResequenceState>{ResequenceState::Planned, "planned", "move", "not renamed"},
    ActionWords<ResequenceState>{ResequenceState::Done, "done", "move", "renamed"},
    ActionWords<ResequenceState>{ResequenceState::Unchanged, "unchanged", "not reached",
                                 "not renamed"},
    ActionWords<ResequenceState>{ResequenceState::Failed, "failed", "fail", "failed"},
    ActionWords<ResequenceState>{ResequenceState::MovedBack, "moved_back", "move back",
                                 "moved back"},
    ActionWords<ResequenceState>{ResequenceState::Temporary, "temporary", "LEAVE", "LEFT"},
};
// The same state reads differently in a plan and in an outcome: Planned is "move" in a preview,
// but "not renamed" after a run with --execute, because there the move was still waiting when the
// run ended.
static_assert(ListsEachOnce(kStates));
// The longest word, "move via temp", has 13 characters, so a width of 14 keeps a blank between it
// and the names. A longer word needs a larger width.
constexpr std::size_t kWordWidth = 14;

// These names go into the JSON document alone; the text tells the endings apart with sentences of
// its own.
constexpr std::array kEndings = {
    EnumName<ResequenceEnding>{ResequenceEnding::Completed, "completed"},
    EnumName<ResequenceEnding>{ResequenceEnding::Conflicts, "conflicts"},
    EnumName<ResequenceEnding>{ResequenceEnding::MoveFailed, "move_failed"},
    // The command line is stopped only by a signal.
    EnumName<ResequenceEnding>{ResequenceEnding::Cancelled, "interrupted"},
    EnumName<ResequenceEnding>{ResequenceEnding::AddedNameRefused, "added_name_refused"},
};
static_assert(ListsEachOnce(kEndings));

// Why a conflict's target cannot be had.
std::string ConflictReason(const ResequenceRow& row) {
    // The row's errno stands for the kind of obstacle, and the first two cases also need `heldBy`,
    // the name in the way. Both the text and the JSON "reason" come from here, so they agree.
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
const char* RowWord(const ResequenceRow& row, bool execute) {
    // The action decides first. Null words mean that the file is to move, and then the word comes
    // from its state below.
    const ActionWords<ResequenceAction>& action = EntryOf(kActions, row.action);
    if (action.planned != nullptr)
        return execute ? action.done : action.planned;
    // A preview names the detour through the temporary name, but just for a move expected to
    // succeed: a ViaTemporary row whose state is Failed falls through to the state's word, "fail".
    // In an executed run such a file is simply "renamed".
    const bool planned =
        row.state == ResequenceState::Planned || row.state == ResequenceState::Done;
    if (!execute && planned && row.action == ResequenceAction::ViaTemporary)
        return "move via temp";
    const ActionWords<ResequenceState>& state = EntryOf(kStates, row.state);
    return execute ? state.done : state.planned;
}

// What the text shows of a row after its word: the names, and why where it
// matters.
std::string RowText(const ResequenceRow& row, const ResequenceOutcome& outcome, bool execute) {
    const std::string arrow = QuoteName(row.oldName) + " -> " + QuoteName(row.newName);
    const bool viaTemporary = row.action == ResequenceAction::ViaTemporary;
    // Rows that do not move are finished here, whatever their state. A skipped row has no target,
    // so it shows its old name and the reason without an arrow.
    switch (row.action) {
        case ResequenceAction::Skip:
            return QuoteName(row.oldName) + ": " + Reason(row.error);
        case ResequenceAction::Conflict:
            return arrow + ": " + ConflictReason(row);
        case ResequenceAction::Stay:
            return QuoteName(row.oldName);
        case ResequenceAction::Move:
        case ResequenceAction::ViaTemporary:
            break;
    }
    // Only the two moving actions get this far. The switch has no default, so a compiler that
    // warns about unhandled enum values can point to a state added later.
    switch (row.state) {
        case ResequenceState::Planned:
        case ResequenceState::Done:
            // An executed plan that was not carried out moved nothing.
            if (viaTemporary && !(execute && row.state == ResequenceState::Planned))
                return arrow + " (through a temporary name)";
            return arrow;
        case ResequenceState::Unchanged:
            return arrow;
        case ResequenceState::Failed:
            // For a file that takes the detour, a failure leaves open which of its two names it
            // has now, so the row says so.
            return arrow + ": " + Reason(row.error) +
                   (viaTemporary ? "; back under its own name" : "");
        case ResequenceState::MovedBack:
            return arrow + ": its cycle could not be finished; back under its own name";
        case ResequenceState::Temporary:
            return arrow + ": under the temporary name " + QuoteName(outcome.temporaryName) +
                   " (it could be moved neither on nor back)";
    }
    return arrow;
}

}  // namespace

// The ending decides unless the run completed; then the skipped rows do. With 3 skipped rows of
// which 2 are system files, 3 > 2 gives SomeFailed; with 2 and 2 the status is Done. An outcome of
// a preview goes the same way as one that was executed.
ExitStatus ExitStatusOf(const ResequenceOutcome& outcome) {
    switch (outcome.ending) {
        case ResequenceEnding::AddedNameRefused:
            return ExitStatus::Usage;
        case ResequenceEnding::Conflicts:
        case ResequenceEnding::MoveFailed:
            return ExitStatus::SomeFailed;
        case ResequenceEnding::Cancelled:
            return ExitStatus::Interrupted;
        case ResequenceEnding::Completed:
            break;
    }
    // System files are passed over by design; any other file passed over
    // (gone, a folder now) could not be renamed.
    return outcome.Count(ResequenceAction::Skip) > outcome.SystemFilesSkipped()
               ? ExitStatus::SomeFailed
               : ExitStatus::Done;
}

// Writes the heading, one line per row, a summary that depends on how the run ended, the line on
// files without a capture time, and last the hint on what to do next.
void AppendResequenceText(std::string& out, const ResequenceOutcome& outcome,
                          const RunContext& context, const Spill& spill) {
    const bool execute = context.options.execute;
    AppendRunHeading(out, "Renumbering plan for ", "Renumbering in ", outcome.folderPath, context,
                     true);
    // Mark counts the undated files while the rows are written, so Line gives the right total only
    // after the loop, and Mark must be called once per row.
    UndatedFiles undated(context);
    for (const ResequenceRow& row : outcome.rows) {
        // The indent of a group's further members belongs to the names and not to the word, so the
        // column of words stays aligned.
        AppendRowLine(
            out, RowWord(row, execute), kWordWidth,
            (row.member ? "  " : "") +  // under its group's first main file
                RowText(row, outcome, execute).append(undated.Mark(row.oldName, row.member)));
        // From here on `out` may have been emptied, so nothing below may rely on finding earlier
        // text in it.
        MaybeSpill(out, spill);
    }

    // An empty selection is answered first, because the counts below would then all be zero and
    // would not tell why.
    if (context.selected == 0) {
        out +=
            context.options.only.empty() ? "No file to renumber.\n" : "No file matches --only.\n";
    } else if (outcome.ending == ResequenceEnding::Conflicts) {
        // One conflict holds back the whole renumbering, so this branch gives no count of files
        // renamed.
        const std::size_t conflicts = outcome.Count(ResequenceAction::Conflict);
        out += Plural(conflicts, "conflict", "conflicts") + ": " +
               (execute ? "nothing was renamed.\n" : "nothing would be renamed.\n");
    } else {
        // `moving` is the number of files the plan wants to rename, by action, whether or not
        // their moves were carried out. The branches below set it against the files that got
        // there, by state.
        const std::size_t moving =
            outcome.Count(ResequenceAction::Move) + outcome.Count(ResequenceAction::ViaTemporary);
        const std::size_t stay = outcome.Count(ResequenceAction::Stay);
        if (outcome.ending == ResequenceEnding::MoveFailed) {
            out += std::string(execute ? "The run stopped: " : "The run would stop: ") +
                   QuoteName(outcome.failedFrom) + " -> " + QuoteName(outcome.failedTo) + " " +
                   (execute ? "failed" : "fails") + ": " + Reason(outcome.failedError) + ".\n";
            // Files that stay also count as Done, and the subtraction relies on that. With 10 rows
            // Done, 4 of them staying, and 9 planned to move, the line reads "6 files renamed of
            // 9".
            const std::size_t done = outcome.Count(ResequenceState::Done) - stay;
            out += execute ? Plural(done, "file renamed", "files renamed")
                           : Plural(done, "file to rename", "files to rename");
            out += " of " + std::to_string(moving);
        } else if (outcome.ending == ResequenceEnding::Cancelled) {
            // Stopped between two chains or cycles: the others keep their names.
            const std::size_t done = outcome.Count(ResequenceState::Done) - stay;
            out += Plural(done, "file renamed", "files renamed") + " of " + std::to_string(moving) +
                   "; interrupted";
        } else {
            out += execute ? Plural(moving, "file renamed", "files renamed")
                           : Plural(moving, "file to rename", "files to rename");
        }
        out += GroupsText(outcome.Tally().groups);
        out += ", " + std::to_string(stay) + " already in place";
        if (const std::size_t skipped = outcome.Count(ResequenceAction::Skip); skipped > 0)
            out += ", " + std::to_string(skipped) + (execute ? " skipped" : " to skip");
        // Moves are counted apart from files, since a file that takes the detour is moved twice:
        // two files that swap names need three moves.
        out += "; " + Plural(outcome.moves, "move", "moves");
        if (outcome.cycles > 0)
            out += " (" + Plural(outcome.cycles, "cycle", "cycles") + " through " +
                   QuoteName(outcome.temporaryName) + ")";
        out += ".\n";
        // The outcome has a single temporary name, so the message speaks of one file.
        if (const std::size_t left = outcome.Count(ResequenceState::Temporary); left > 0)
            out += "A file is left under " + QuoteName(outcome.temporaryName) +
                   ": undo brings it back.\n";
    }
    out += undated.Line();
    // Undo works from the record of the run, so its command is offered only where something was
    // moved and the record was written without an error.
    if (!execute) {
        out += "Nothing was changed. Add --execute to rename.\n";
    } else if (outcome.moves > 0 && outcome.recordError == 0) {
        out += UndoHint(outcome.folderPath);
    }
}

void AppendResequenceJson(std::string& out, const ResequenceOutcome& outcome,
                          const RunContext& context, const Spill& spill) {
    // The writer keeps its nesting and pending commas in its own members and never reads back what
    // it wrote. That is why MaybeSpill may empty `out` in the middle of the document.
    JsonWriter json(out);
    BeginRunJson(json, "renumber", outcome.folderPath, context);
    json.StringMember("ending", EntryOf(kEndings, outcome.ending).json);
    if (!outcome.temporaryName.empty())
        json.NameMember("temporary_name", outcome.temporaryName);
    json.Key("rows");
    json.BeginArray();
    std::size_t leader = 0;  // the list row of the group's first main file
    for (std::size_t i = 0; i < outcome.rows.size(); ++i) {
        const ResequenceRow row = outcome.rows[i];
        const bool skipped = row.action == ResequenceAction::Skip;  // no target, no number
        // The break is written after the comma that separates the rows, so each row's object
        // starts on its own line.
        json.LineBreak();
        json.BeginObject();
        // Rows are numbered from 0 inside and from 1 in the document; "companion_of" is shifted in
        // the same way, so the two can be matched.
        json.NumberMember("row", row.row + 1);
        // `leader` has to outlive the pass, as later members refer to it. For a group in list rows
        // 4, 5 and 6, the first gets "companions" 2 and the other two get "companion_of" 5, which
        // is the first one's "row". The lambda looks ahead by index in the outcome, not by list
        // row.
        GroupMembers(json, i, outcome.rows.size(), row.row, leader,
                     [&](std::size_t j) { return outcome.rows.MemberAt(j); });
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
        // A conflict's reason names what holds the target, as in the text; other errors have just
        // the errno's reason.
        if (row.error != 0)
            ErrorMembers(
                json, row.error,
                row.action == ResequenceAction::Conflict ? ConflictReason(row) : Reason(row.error));
        TakenMember(json, context, row.oldName);
        json.EndObject();
        MaybeSpill(out, spill);
    }
    json.EndArray();
    json.LineBreak();
    json.Key("counts");
    json.BeginObject();
    // Each action gets its member even where its count is 0, so a reader can count on finding all
    // of them.
    for (const ActionWords<ResequenceAction>& action : kActions)
        json.NumberMember(action.json, outcome.Count(action.value));
    json.EndObject();
    json.NumberMember("cycles", outcome.cycles);
    json.NumberMember("planned_moves", outcome.plannedMoves);
    json.NumberMember("moves", outcome.moves);
    // Present only where a move failed, so a reader has to treat the member as optional.
    if (outcome.ending == ResequenceEnding::MoveFailed) {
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
