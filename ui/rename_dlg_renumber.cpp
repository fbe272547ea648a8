// 番号を振り直す: the window menu's renumbering of the selected rows, the
// core's renumbering (core/renumber.h) as `korimba-cli --renumber` drives it.
// The whole batch is planned first; the user sees the plan in numbers (or
// its conflicts) and decides; the moves are made on a thread of their own
// through LongWork, where 中止 ends them after the move in progress, or once
// a cycle already begun is closed, so no file is left under the temporary
// name; then the list is rebuilt and a box says how it went.
#include <QFile>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "core/listing.h"
#include "core/renumber.h"
#include "core/run_journal.h"
#include "core/undo.h"
#include "platform/memory.h"
#include "ui/box_text.h"
#include "ui/digits_spin_box.h"
#include "ui/failure_text.h"
#include "ui/file_list_model.h"
#include "ui/long_work.h"
#include "ui/rename_dlg.h"
#include "ui/strings.h"

namespace korimba::ui {

// A plan, and what it was made from: the rows and the folder's snapshot,
// which the run plans from again (to the same plan).
struct CRenameDlg::RenumberPlanned {
    RowSelection rows;
    Naming naming;
    FolderSnapshot snapshot;
    RenumberPlan plan;
};

namespace {

// A message box's text, made while what it names is at hand.
struct BoxText {
    bool warning = false;  // else an information box; none where `text` is empty
    QString text;
    QString details;
};

void Show(Prompter& prompter, QWidget* parent, const BoxText& box) {
    if (box.warning)
        prompter.Warning(parent, CRenameDlg::ApplicationTitle(), box.text, box.details);
    else if (!box.text.isEmpty())
        prompter.Information(parent, CRenameDlg::ApplicationTitle(), box.text);
}

QString Shown(std::string_view bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// The box of a plan with conflicts: the first of them, how many more, how
// to resolve them; every one in the details.
BoxText ConflictsBox(const RenumberRows& rows) {
    std::vector<FailedMove> conflicts;
    for (const RenumberRow& row : rows) {
        if (row.action != RenumberAction::Conflict)
            continue;
        // The holder's name is cut to what the reason's line leaves it (a
        // reason too wide for the line of its move goes on a line of its
        // own, indented by four spaces).
        const auto held = [&](const char* pattern) {
            const QString reason = text::Q(pattern);
            return reason.arg(NameForLine(QStringLiteral("    ") + reason, Shown(row.heldBy)));
        };
        const QString reason = row.error == EEXIST   ? held(text::kConflictHeldByFile)
                               : row.error == EISDIR ? held(text::kConflictHeldByFolder)
                                                     : ReasonText(row.error);
        conflicts.push_back({row.oldName, row.newName, reason});
    }
    const FailureList list = BuildFailureList(text::Q(text::kRenumberConflicts), conflicts);
    return {true, list.summary + QStringLiteral("\n\n") + text::Q(text::kRenumberConflictsHint),
            list.details};
}

// The box after the run: how it ended, the files per state, and the files
// not done in the details.
BoxText OutcomeBox(const RenumberOutcome& outcome) {
    const RenumberRows& rows = outcome.rows;
    switch (outcome.ending) {
        case RenumberEnding::Conflicts:  // the folder changed since the plan
            return ConflictsBox(rows);
        case RenumberEnding::FolderNotEntered:
        case RenumberEnding::AddedNameRefused:  // refused before the plan
            return {};
        case RenumberEnding::Completed:
        case RenumberEnding::Cancelled:
        case RenumberEnding::MoveFailed:
            break;
    }
    QString summary =
        text::Q(outcome.ending == RenumberEnding::Completed   ? text::kRenumberDone
                : outcome.ending == RenumberEnding::Cancelled ? text::kRenumberCancelled
                                                              : text::kRenumberStopped);
    const std::pair<RenumberState, const char*> counts[] = {
        {RenumberState::Done, text::kRenumberCountDone},
        {RenumberState::Unchanged, text::kRenumberCountUnchanged},
        {RenumberState::Failed, text::kRenumberCountFailed},
        {RenumberState::MovedBack, text::kRenumberCountMovedBack},
        {RenumberState::Temporary, text::kRenumberCountTemporary},
    };
    for (const auto& [state, line] : counts) {
        const std::size_t count = outcome.Count(state);
        if (count > 0 || state == RenumberState::Done)
            summary += u'\n' + text::N(line, count);
    }
    if (outcome.moves > 0 && outcome.undoRecordError == 0)
        summary += u'\n' + text::Q(text::kRunCanBeUndone);

    const QString arrow = QStringLiteral(" → ");
    QStringList notDone;
    for (const RenumberRow& row : rows) {
        QString where;
        switch (row.state) {
            case RenumberState::Unchanged:
                where = text::Q(text::kRenumberLeftUnchanged);
                break;
            case RenumberState::Failed:
                where = ReasonText(row.error);
                break;
            case RenumberState::MovedBack:
                where = text::Q(text::kRenumberLeftMovedBack);
                break;
            case RenumberState::Temporary:
                where = text::Q(text::kRenumberLeftTemporary).arg(Shown(outcome.temporaryName));
                break;
            case RenumberState::Planned:
            case RenumberState::Done:
                continue;
        }
        notDone << Shown(row.oldName) + arrow + Shown(row.newName) + QStringLiteral(": ") + where;
    }
    return {!notDone.isEmpty(), summary, notDone.join(u'\n')};
}

}  // namespace

void CRenameDlg::OnMenuRenumber() {
    if (work_->Busy())
        return;
    listView_->StoreSelection(list_);
    if (!listView_->selectionModel()->hasSelection())
        return;
    // As 実行: the folder's turn, the added name, the folder listed.
    FolderLock lock;
    if (!TakeTurnToRun(lock))
        return;
    const Naming naming{AddedNameBytes(), digits_->TextValue(), 1};
    if (IsAddedNameRefused(naming.addedName)) {
        prompter_->Warning(this, ApplicationTitle(), text::Q(text::kAddedNameRefused), {});
        return;
    }
    const std::optional<platform::Directory> dir = OpenListedFolder();
    if (!dir)
        return;
    std::optional<RenumberPlanned> planned =
        PlanRenumberWithProgress(*dir, SelectedRows(list_), naming);
    if (!planned || CloseAfterWork())
        return;
    if (!ConfirmRenumber(planned->plan))
        return;
    ExecuteRenumberWithProgress(*dir, std::move(*planned));
}

std::optional<CRenameDlg::RenumberPlanned> CRenameDlg::PlanRenumberWithProgress(
    const platform::Directory& dir, const RowSelection& rows, const Naming& naming) {
    const std::string stateFolder = UndoStateFolder();
    RenumberPlanned planned{rows, naming, {}, {}};
    // The folder is read whole for the plan: long work on a large one.
    // 中止 meanwhile gives the plan up before anything is asked or moved.
    bool stopped = false;
    const bool ran = work_->Run([&](LongWork::Steps& steps) {
        const RunControl& control = steps.Begin(WorkKind::Listing);
        // A move an earlier run was cut off in is finished first.
        (void)FinishInterruptedMove(dir, stateFolder);
        planned.snapshot = FolderSnapshot::Take(dir);
        planned.plan =
            PlanRenumber(planned.snapshot, rows, naming.addedName, naming.digits, naming.start);
        stopped = control.StopRequested();
    });
    if (!ran || stopped)
        return std::nullopt;
    return planned;
}

bool CRenameDlg::ConfirmRenumber(const RenumberPlan& plan) {
    if (plan.Count(RenumberAction::Conflict) > 0) {
        Show(*prompter_, this, ConflictsBox(plan.rows));
        return false;
    }
    const std::size_t stay = plan.Count(RenumberAction::Stay);
    if (plan.steps.empty()) {
        prompter_->Information(this, ApplicationTitle(),
                               text::N(text::kRenumberNothingMoves, stay));
        return false;
    }
    const std::size_t through = plan.Count(RenumberAction::ViaTemporary);
    const std::size_t moving = plan.Count(RenumberAction::Move) + through;
    const QString question = text::N(text::kRenumberAsk, plan.rows.size())
                                 .arg(static_cast<qulonglong>(moving))
                                 .arg(static_cast<qulonglong>(through))
                                 .arg(static_cast<qulonglong>(stay));
    return prompter_->Question(this, ApplicationTitle(), question);
}

void CRenameDlg::ExecuteRenumberWithProgress(const platform::Directory& dir,
                                             RenumberPlanned planned) {
    const platform::ReturnFreeMemoryAfter giveBack;  // the outcome, the old list
    const std::string stateFolder = UndoStateFolder();
    const SortDirection direction = SortDirectionOf(sortDirection);
    RenumberOutcome outcome;
    FileList fresh = EmptyList();
    int listError = 0;
    const bool ran = work_->Run([&](LongWork::Steps& steps) {
        RunControl& control = steps.Begin(WorkKind::Renaming);
        control.Report(0, planned.plan.steps.size(), {});
        // Recorded for undo like any run, the moves through the temporary
        // name included.
        RunJournal journal(dir, nullptr, stateFolder);
        outcome = ExecuteRenumber(planned.rows, dir, std::move(planned.snapshot), planned.naming,
                                  journal, &control);
        // Each file looked at afresh: the list shows what the folder holds.
        listError =
            korimba::RefreshFileList(fresh, dir, direction, &steps.Begin(WorkKind::Listing));
    });
    if (!ran)
        return;
    // The outcome's rows read their names from the list it replaces.
    const BoxText box = OutcomeBox(outcome);
    ChangeList([&] {
        ForgetCaptureTimes();
        list_ = std::move(fresh);
    });
    if (CloseAfterWork())
        return;
    Show(*prompter_, this, box);
    if (outcome.undoRecordError != 0) {
        prompter_->Warning(this, ApplicationTitle(),
                           text::Q(text::kRunNotRecorded).arg(ReasonText(outcome.undoRecordError)),
                           {});
    }
    if (listError == ECANCELED)
        ShowListingCancelled();
}

}  // namespace korimba::ui
