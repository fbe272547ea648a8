// 番号を振り直す: the window menu's renumbering of the selected rows, a
// FolderJob of the resequencing (core/rename/resequence.h) as `korimba-cli --renumber`
// drives it. The whole batch is planned first; the user sees the plan in
// numbers (or its conflicts) and decides; the moves are made on a thread of
// their own through LongWork, where 中止 ends them after the move in
// progress, or once a cycle already begun is closed, so no file is left
// under the temporary name; then the list is rebuilt and a box says how it
// went.
#include <QFile>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "core/job.h"
#include "platform/memory.h"
#include "platform/result.h"
#include "ui/box_text.h"
#include "ui/digits_spin_box.h"
#include "ui/failure_text.h"
#include "ui/file_list_model.h"
#include "ui/long_work.h"
#include "ui/rename_dlg.h"
#include "ui/strings.h"
#include "ui/window_job.h"

namespace korimba::ui {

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

// The box of a plan with conflicts: the first of them, how many more, how
// to resolve them; every one in the details.
BoxText ConflictsBox(const ResequenceRows& rows) {
    std::vector<FailedMove> conflicts;
    for (const ResequenceRow& row : rows) {
        if (row.action != ResequenceAction::Conflict)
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
BoxText OutcomeBox(const ResequenceOutcome& outcome) {
    const ResequenceRows& rows = outcome.rows;
    switch (outcome.ending) {
        case ResequenceEnding::Conflicts:  // the folder changed since the plan
            return ConflictsBox(rows);
        case ResequenceEnding::AddedNameRefused:  // refused before the plan
            return {};
        case ResequenceEnding::Completed:
        case ResequenceEnding::Cancelled:
        case ResequenceEnding::MoveFailed:
            break;
    }
    // A folder that stopped answering is named as the run names it: every
    // further move would have failed the same way.
    const bool folderLost = outcome.ending == ResequenceEnding::MoveFailed &&
                            platform::IsFolderLost(outcome.failedError);
    QString summary =
        text::Q(outcome.ending == ResequenceEnding::Completed   ? text::kRenumberDone
                : outcome.ending == ResequenceEnding::Cancelled ? text::kRenumberCancelled
                : folderLost                                    ? text::kRenumberFolderLost
                                                                : text::kRenumberStopped);
    const std::pair<ResequenceState, const char*> counts[] = {
        {ResequenceState::Done, text::kRenumberCountDone},
        {ResequenceState::Unchanged, text::kRenumberCountUnchanged},
        {ResequenceState::Failed, text::kRenumberCountFailed},
        {ResequenceState::MovedBack, text::kRenumberCountMovedBack},
        {ResequenceState::Temporary, text::kRenumberCountTemporary},
    };
    for (const auto& [state, line] : counts) {
        const std::size_t count = outcome.Count(state);
        if (count > 0 || state == ResequenceState::Done)
            summary += u'\n' + text::N(line, count);
        if (state == ResequenceState::Done) {
            // The groups among them, those that already carried their names included.
            const RunTally done = TallyRows(
                rows.size(), [&](std::size_t i) { return rows.StateAt(i) == state; },
                [&](std::size_t i) { return rows.MemberAt(i); });
            summary += text::GroupsLine(done.groups);
        }
    }
    if (outcome.moves > 0 && outcome.recordError == 0)
        summary += u'\n' + text::Q(text::kRunCanBeUndone);

    const QString arrow = QStringLiteral(" → ");
    QStringList notDone;
    for (const ResequenceRow& row : rows) {
        QString where;
        switch (row.state) {
            case ResequenceState::Unchanged:
                where = text::Q(text::kRenumberLeftUnchanged);
                break;
            case ResequenceState::Failed:
                where = ReasonText(row.error);
                break;
            case ResequenceState::MovedBack:
                where = text::Q(text::kRenumberLeftMovedBack);
                break;
            case ResequenceState::Temporary:
                where = text::Q(text::kRenumberLeftTemporary).arg(Shown(outcome.temporaryName));
                break;
            case ResequenceState::Planned:
            case ResequenceState::Done:
                continue;
        }
        notDone << Shown(row.oldName) + arrow + Shown(row.newName) + QStringLiteral(": ") + where;
    }
    return {!notDone.isEmpty(), summary, notDone.join(u'\n')};
}

}  // namespace

void CRenameDlg::OnMenuResequence() {
    if (work_->Busy())
        return;
    listView_->StoreSelection(list_);
    if (!listView_->selectionModel()->hasSelection())
        return;
    const platform::ReturnFreeMemoryAfter giveBack;  // the outcome, the old list
    const bool wasListed = listedFolder_.has_value();
    unrecordedAccepted_ = false;
    WindowJob hooks(*this);
    FolderJob job(
        RequestFor(JobMode::Resequence, Naming{AddedNameBytes(), digits_->TextValue(), 1}), hooks);
    JobOutcome& outcome = job.Run();
    // The outcome's rows read their names from the list it replaces.
    const ResequenceOutcome& renumbered = outcome.resequence;
    const BoxText box = OutcomeBox(renumbered);
    TakeRebuiltList(outcome);
    if (CloseAfterWork() || ShowJobStopped(outcome, wasListed))
        return;
    if (renumbered.ending == ResequenceEnding::AddedNameRefused) {
        ShowAddedNameRefused();
        return;
    }
    Show(*prompter_, this, box);
    if (renumbered.recordError != 0 && !unrecordedAccepted_) {
        prompter_->Warning(this, ApplicationTitle(),
                           text::Q(text::kRunNotRecorded).arg(ReasonText(renumbered.recordError)),
                           {});
    }
    if (outcome.rebuildError && outcome.rebuildError->code() == ECANCELED)
        ShowListingCancelled();
}

bool CRenameDlg::ConfirmResequence(const ResequencePlan& plan) {
    if (plan.Count(ResequenceAction::Conflict) > 0) {
        Show(*prompter_, this, ConflictsBox(plan.rows));
        return false;
    }
    const std::size_t stay = plan.Count(ResequenceAction::Stay);
    if (plan.steps.empty()) {
        prompter_->Information(this, ApplicationTitle(),
                               text::N(text::kRenumberNothingMoves, stay));
        return false;
    }
    const std::size_t through = plan.Count(ResequenceAction::ViaTemporary);
    const std::size_t moving = plan.Count(ResequenceAction::Move) + through;
    const QString question = text::N(text::kRenumberAsk, plan.rows.size())
                                 .arg(static_cast<qulonglong>(moving))
                                 .arg(static_cast<qulonglong>(through))
                                 .arg(static_cast<qulonglong>(stay));
    return prompter_->Question(this, ApplicationTitle(), question);
}

}  // namespace korimba::ui
