// The window's side of a FolderJob (core/job.h), shared by 実行, 元に戻す and
// 番号を振り直す.
#pragma once

#include <functional>

#include "core/job.h"
#include "ui/failure_text.h"
#include "ui/long_work.h"
#include "ui/rename_dlg.h"
#include "ui/strings.h"

namespace korimba::ui {

// The window's side of a job: its long parts run as LongWork, with the
// progress window after half a second, on a thread of their own; what the
// user decides is asked in boxes on the window's thread, between them.
class CRenameDlg::WindowJob final : public JobObserver {
  public:
    explicit WindowJob(CRenameDlg& dlg) : dlg_(dlg) {}

    bool Work(const std::function<void()>& work) override {
        return dlg_.work_->Run([&](LongWork::Steps& steps) {
            steps_ = &steps;
            work();
            steps_ = nullptr;
        });
    }
    RunControl* Begin(JobStep step) override {
        return steps_ != nullptr ? &steps_->Begin(KindOf(step)) : nullptr;
    }
    bool KeepWaiting() override {
        return dlg_.prompter_->Question(&dlg_, ApplicationTitle(), text::Q(text::kWaitForOtherRun));
    }
    bool GoOnUnrecorded(int error) override {
        dlg_.unrecordedAccepted_ = dlg_.prompter_->Question(
            &dlg_, ApplicationTitle(), text::Q(text::kRunUnrecordedAsk).arg(ReasonText(error)));
        return dlg_.unrecordedAccepted_;
    }
    void InterruptedMoveLeft(const InterruptedMove& move) override {
        dlg_.prompter_->Warning(
            &dlg_, ApplicationTitle(),
            text::Q(text::kInterruptedMoveLeft).arg(Shown(move.from), Shown(move.to)), {});
    }
    void ParkedFileFound(const ParkedFile& file) override {
        if (!file.placedAt.empty()) {
            dlg_.prompter_->Information(
                &dlg_, ApplicationTitle(),
                text::Q(text::kParkedFilePlaced).arg(Shown(file.parked), Shown(file.placedAt)));
            return;
        }
        dlg_.prompter_->Warning(
            &dlg_, ApplicationTitle(),
            text::Q(text::kParkedFileLeft).arg(Shown(file.parked), Shown(file.oldName)), {});
    }
    bool ConfirmUndo(const RecordedRun& run) override { return dlg_.AskToUndo(run); }
    bool ConfirmPlan(const ResequencePlan& plan) override { return dlg_.ConfirmResequence(plan); }

  private:
    static WorkKind KindOf(JobStep step) {
        switch (step) {
            case JobStep::Waiting:
                return WorkKind::Waiting;
            case JobStep::Listing:
                return WorkKind::Listing;
            case JobStep::Undoing:
                return WorkKind::Undoing;
            case JobStep::Renaming:
            case JobStep::Resequencing:
                break;
        }
        return WorkKind::Renaming;
    }

    CRenameDlg& dlg_;
    LongWork::Steps* steps_ = nullptr;  // while a long part runs
};

}  // namespace korimba::ui
