// The list's further orders, from the column headers' menu: the natural name
// order, the modification time and the capture time, the one order that
// reads the files (on a thread of its own through LongWork).
#include <QAction>
#include <QMenu>

#include <optional>

#include "core/folder/capture_reading.h"
#include "core/folder/extra_orders.h"
#include "platform/memory.h"
#include "ui/failure_text.h"
#include "ui/file_list_model.h"
#include "ui/long_work.h"
#include "ui/rename_dlg.h"
#include "ui/strings.h"

namespace korimba::ui {

void CRenameDlg::BuildOrderMenu(QMenu& menu) {
    const std::pair<const char*, SortOrder> orders[] = {
        {text::kMenuOrderTaken, SortOrder::Taken},
        {text::kMenuOrderNatural, SortOrder::Natural},
        {text::kMenuOrderModified, SortOrder::Modified},
    };
    for (const auto& [caption, order] : orders) {
        QAction* action = menu.addAction(text::Q(caption));
        connect(action, &QAction::triggered, this, [this, order = order] { OnChooseOrder(order); });
    }
}

void CRenameDlg::ShowOrderMenu(const QPoint& globalPos) {
    if (work_->Busy())
        return;
    QMenu menu(this);
    BuildOrderMenu(menu);
    prompter_->RunMenu(menu, globalPos);
}

void CRenameDlg::OnChooseOrder(SortOrder order) {
    if (work_->Busy())
        return;
    const SortDirection direction = SortDirectionOf(sortDirection);
    if (order != SortOrder::Taken) {
        ChangeList([&] {
            ForgetCaptureTimes();
            SortListBy(list_, order, direction);
        });
        return;
    }
    // exiv2 is loaded the first time capture times are read.
    if (const platform::Result<void> ready = PrepareCaptureTimeReading(); !ready) {
        prompter_->Warning(this, ApplicationTitle(),
                           text::Q(text::kTakenUnreadable).arg(ReasonText(ready.error().code())),
                           {});
        return;
    }
    const std::optional<platform::Directory> dir = OpenListedFolder();
    if (!dir)
        return;
    std::optional<CaptureTimes> taken = ReadCaptureTimesWithProgress(*dir);
    if (CloseAfterWork() || !taken)
        return;  // 中止: the list stays as it was
    ChangeList([&] {
        taken_ = std::make_shared<const CaptureTimes>(std::move(*taken));
        SortListBy(list_, SortOrder::Taken, direction, taken_.get());
        model_->SetCaptureTimes(taken_.get());
    });
}

std::optional<CaptureTimes> CRenameDlg::ReadCaptureTimesWithProgress(
    const platform::Directory& dir) {
    const platform::ReturnFreeMemoryAfter giveBack;  // the readers' buffers
    std::optional<CaptureTimes> taken;
    // The work reads the dialog's rows, which no one changes meanwhile.
    const bool ran = work_->Run([&](LongWork::Steps& steps) {
        taken = ReadCaptureTimes(dir, list_, &steps.Begin(WorkKind::ReadingTimes));
    });
    if (!ran)
        return std::nullopt;
    return taken;
}

}  // namespace korimba::ui
