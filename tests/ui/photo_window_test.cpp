// The window's photo workflow: the column headers' menu of further orders
// (capture time, natural name order, modification time), the capture time in
// a row's tooltip, and 番号を振り直す in the window menu. Tests cannot set
// birth times, so the rows are put in order by modification time (更新日時)
// or by capture time.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sample_media.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/ui/progress_watch.h"
#include "ui/file_list_model.h"
#include "ui/progress_dlg.h"
#include "ui/strings.h"

namespace korimba::testing {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;
using platform::FaultPoint;
using ui::CRenameDlg;

class PhotoWindowTest : public DialogTest {
  protected:
    static constexpr char kOriginal[] = "Exif.Photo.DateTimeOriginal";

    // A JPEG recording `taken` ("2023:05:01 10:00:00") as its capture time.
    static std::string PhotoTakenAt(const std::string& taken) {
        return Jpeg(ExifTiff({{kOriginal, taken}}));
    }

    static Names RowNames(const CRenameDlg& dlg) {
        Names names;
        for (std::size_t i = 0; i < dlg.fileList().Count(); ++i)
            names.emplace_back(dlg.fileList().Text(i, 0));
        return names;
    }

    static QAction* ActionNamed(QMenu& menu, const char* text) {
        for (QAction* action : menu.actions()) {
            if (action->text() == QString::fromUtf8(text))
                return action;
        }
        ADD_FAILURE() << "no menu entry " << text;
        return nullptr;
    }

    // Chooses the header menu's entry `text`, as a click in the menu does.
    static void ChooseOrder(CRenameDlg& dlg, const char* text) {
        QMenu menu;
        dlg.BuildOrderMenu(menu);
        if (QAction* action = ActionNamed(menu, text))
            action->trigger();
    }

    // The tooltip the list shows over `row`.
    static QString ToolTip(const CRenameDlg& dlg, int row) {
        const QAbstractItemModel* model = dlg.listView()->model();
        return model->data(model->index(row, 0), Qt::ToolTipRole).toString();
    }

    Gate gate_;
    std::optional<ScopedFaultHook> hook_;  // last: removed before the gate goes
};

using ListOrderMenuTest = PhotoWindowTest;

// Four files whose three further orders all differ: two photos with capture
// times, one without (after them), a text file.
TEST_F(ListOrderMenuTest, EachOrderSortsInTheRadioButtonsDirection) {
    files.MakeFile("img10.jpg", PhotoTakenAt("2023:05:01 10:00:01"), 300);
    files.MakeFile("img2.jpg", PhotoTakenAt("2023:05:01 10:00:02"), 400);
    files.MakeFile("img9.jpg", Jpeg(), 100);
    files.MakeFile("notes.txt", "notes", 200);
    const struct {
        const char* entry;
        bool ascending;
        Names rows;
    } cases[] = {
        {"撮影日時", true, {"img10.jpg", "img2.jpg", "img9.jpg", "notes.txt"}},
        {"撮影日時", false, {"notes.txt", "img9.jpg", "img2.jpg", "img10.jpg"}},
        {"自然順", true, {"img2.jpg", "img9.jpg", "img10.jpg", "notes.txt"}},
        {"自然順", false, {"notes.txt", "img10.jpg", "img9.jpg", "img2.jpg"}},
        {"更新日時", true, {"img9.jpg", "notes.txt", "img10.jpg", "img2.jpg"}},
        {"更新日時", false, {"img2.jpg", "img10.jpg", "notes.txt", "img9.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.ascending ? " ascending" : " descending"));
        WriteIni("", 4, c.ascending);
        auto dlg = Open();
        const Names listed = RowNames(*dlg);
        ChooseOrder(*dlg, c.entry);
        EXPECT_EQ(RowNames(*dlg), c.rows);
        EXPECT_TRUE(prompter.messages.empty());
        // A refresh (the folder browser, cancelled) returns to Date order.
        prompter.folderAnswers = {QString()};
        dlg->OnClickBrowse();
        EXPECT_EQ(RowNames(*dlg), listed);
    }
}

// The menu belongs to the column headers: a right click there opens it,
// with the three orders.
TEST_F(ListOrderMenuTest, ARightClickOnTheHeadersOpensIt) {
    files.MakeFile("b.txt", "", 200);
    files.MakeFile("a.txt", "", 100);
    WriteIni();
    auto dlg = Open();
    QStringList texts;
    prompter.onMenu = [&](QMenu& menu) {
        for (QAction* action : menu.actions())
            texts << action->text();
        menu.actions().at(2)->trigger();
    };
    QWidget* header = dlg->listView()->horizontalHeader()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            header->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(header, &event);
    EXPECT_EQ(prompter.menusShown, 1);
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("撮影日時"), QString::fromUtf8("自然順"),
                                  QString::fromUtf8("更新日時")}));
    EXPECT_EQ(RowNames(*dlg), (Names{"a.txt", "b.txt"}));
}

// In capture-time order each row's tooltip shows its capture time, or that
// it has none; in any other order there is no tooltip.
TEST_F(ListOrderMenuTest, InCaptureTimeOrderTheTooltipShowsTheTime) {
    files.MakeFile("b.jpg", PhotoTakenAt("2023:05:01 10:00:00"));
    files.MakeFile("a.txt", "no photo");
    WriteIni();
    auto dlg = Open();
    EXPECT_TRUE(ToolTip(*dlg, 0).isEmpty());
    ChooseOrder(*dlg, "撮影日時");
    ASSERT_EQ(RowNames(*dlg), (Names{"b.jpg", "a.txt"}));
    EXPECT_EQ(ToolTip(*dlg, 0), QString::fromUtf8("撮影日時：2023-05-01 10:00:00"));
    EXPECT_EQ(ToolTip(*dlg, 1), ui::text::Q(ui::text::kNoTakenTip));

    for (const auto& leave : std::vector<std::function<void()>>{
             [&] { dlg->OnColumnClickFileList(0); },
             [&] { ChooseOrder(*dlg, "自然順"); },
             [&] {
                 prompter.folderAnswers = {QString()};
                 dlg->OnClickBrowse();
             },
         }) {
        ChooseOrder(*dlg, "撮影日時");
        ASSERT_FALSE(ToolTip(*dlg, 0).isEmpty());
        leave();
        EXPECT_TRUE(ToolTip(*dlg, 0).isEmpty());
        EXPECT_TRUE(ToolTip(*dlg, 1).isEmpty());
    }
}

// Reading the capture times is long work: the progress window shows it, and
// 中止 leaves the list as it was, its selection included.
TEST_F(ListOrderMenuTest, CancelWhileReadingCaptureTimesLeavesTheList) {
    for (int i = 0; i < 12; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%02d.jpg", i);
        files.MakeFile(name, PhotoTakenAt("2023:05:01 10:00:" + std::to_string(59 - i)), 1000 + i);
    }
    WriteIni();
    auto dlg = Open();
    dlg->show();
    ChooseOrder(*dlg, "更新日時");
    dlg->OnClickSelectAll();
    const Names before = RowNames(*dlg);

    // Each file opened takes 90 ms; the sixth waits until 中止 is pressed.
    std::atomic<int> opened{0};
    hook_.emplace([&](FaultPoint point) {
        if (point == FaultPoint::OpenFile) {
            prompter.clock.Advance(90ms);
            if (++opened == 6)
                gate_.Wait();
        }
        return 0;
    });
    bool cancelled = false;
    ProgressWatch watch([&](ui::ProgressDlg& progress) {
        EXPECT_EQ(progress.headingText(), ui::text::Q(ui::text::kProgressReadingTimes));
        progress.cancelButton()->click();
        cancelled = true;
        gate_.Open();
    });
    ChooseOrder(*dlg, "撮影日時");
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(gate_.stuck());
    EXPECT_EQ(RowNames(*dlg), before);
    EXPECT_EQ(dlg->listView()->selectionModel()->selectedRows().size(), 12);
    EXPECT_TRUE(ToolTip(*dlg, 0).isEmpty());
    EXPECT_TRUE(prompter.messages.empty());

    // Read to its end, the order is the capture time's.
    hook_.reset();
    ChooseOrder(*dlg, "撮影日時");
    Names reversed(before.rbegin(), before.rend());
    EXPECT_EQ(RowNames(*dlg), reversed);
}

}  // namespace
}  // namespace korimba::testing
