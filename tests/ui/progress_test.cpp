// Long work in the dialog: the progress window after half a second, 中止,
// and a window that takes no input meanwhile. Time is the prompter's clock,
// which the moves and the names read move on (a known time per step); the
// work waits at a chosen step until the test has done what it does there.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/rename_app.h"
#include "app/signal_close.h"
#include "core/undo/undo.h"
#include "platform/directory.h"
#include "platform/fault_hook.h"
#include "tests/support/scoped_fault_hook.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/ui/progress_watch.h"
#include "ui/control_ids.h"
#include "ui/file_list_model.h"
#include "ui/folder_edit.h"
#include "ui/progress_dlg.h"
#include "ui/strings.h"

namespace korimba::testing {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;
using platform::FaultPoint;

class ProgressWindowTest : public DialogTest {
  protected:
    static constexpr std::chrono::milliseconds kStep{90};  // 6 steps pass the half second

    // Ten files, f00.jpg to f09.jpg.
    Names MakeFiles(const TempDir& dir, int count = 10) {
        Names names;
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%02d.jpg", i);
            dir.MakeFile(name, name);
            names.push_back(name);
        }
        return names;
    }

    // Each `point` takes a step of the clock; the `holdAt`-th waits at the
    // gate (after its step, before it acts). Watches that no list reset is
    // open while the work goes on.
    void TimeSteps(FaultPoint point, int holdAt) {
        hook_.emplace([this, point, holdAt](FaultPoint at) {
            if (at != point)
                return 0;
            if (inReset_.load())
                resetDuringWork_ = true;
            prompter.clock.Advance(kStep);
            if (++steps_ == holdAt)
                gate_.Wait();
            return 0;
        });
    }

    void WatchResets(ui::CRenameDlg& dlg) {
        QAbstractItemModel* model = dlg.listView()->model();
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset,
                         [this] { inReset_ = true; });
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] { inReset_ = false; });
    }

    Names Listed(const ui::CRenameDlg& dlg) const {
        Names names;
        for (std::size_t i = 0; i < dlg.fileList().Count(); ++i)
            names.emplace_back(dlg.fileList().Text(i, 0));
        return names;
    }

    Gate gate_;
    std::atomic<int> steps_{0};
    std::atomic<bool> inReset_{false};
    std::atomic<bool> resetDuringWork_{false};
    std::optional<ScopedFaultHook> hook_;  // last: removed before the gate goes
};

TEST_F(ProgressWindowTest, ALongRunShowsProgressAndCancelKeepsExactlyTheMovesMade) {
    MakeFiles(files);
    WriteIni("p", 4);
    auto dlg = Open();
    dlg->show();
    WatchResets(*dlg);
    dlg->OnClickSelectAll();
    const Names order = Listed(*dlg);

    // The sixth move passes the half second and waits until 中止 is pressed.
    TimeSteps(FaultPoint::Move, 6);
    bool checked = false;
    ProgressWatch watch([&](ui::ProgressDlg& progress) {
        EXPECT_EQ(progress.parentWidget(), dlg.get());
        EXPECT_EQ(progress.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(progress.headingText(), ui::text::Q(ui::text::kProgressRenaming));
        EXPECT_EQ(progress.countText(), QStringLiteral("5 / 10 件"));
        EXPECT_EQ(progress.fileText(), QString::fromStdString(order[5]));
        EXPECT_EQ(progress.cancelButton()->text(), ui::text::Q(ui::text::kCancel));
        QTest::mouseClick(progress.cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(progress.cancelButton()->isEnabled());  // stopping
        checked = true;
        gate_.Open();
    });
    dlg->RenumberSelectedFiles();

    EXPECT_FALSE(gate_.stuck());
    EXPECT_TRUE(checked);
    EXPECT_EQ(watch.shown, 1);
    EXPECT_FALSE(resetDuringWork_);
    // The move in progress ended; no other began.
    Names expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back("p000" + std::to_string(i + 1) + ".jpg");
    for (std::size_t i = 6; i < order.size(); ++i)
        expected.push_back(order[i]);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files.Names(), expected);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(files.Read("p000" + std::to_string(i + 1) + ".jpg"), order[i]);
    // Every move made is recorded, and nothing else.
    const std::vector<RecordedMove> moves = RecordedMovesIn(files.path());
    ASSERT_EQ(moves.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(moves[i].from, order[i]);
        EXPECT_EQ(moves[i].result, std::optional<int>(0));
    }
    // The list is rebuilt, and a box says how many were renamed.
    Names listed = Listed(*dlg);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, RecordingPrompter::Message::Information);
    // The run was recorded: 元に戻す brings the names back.
    EXPECT_EQ(prompter.messages[0].text, ui::text::N(ui::text::kRunCancelled, 6) + u'\n' +
                                             ui::text::Q(ui::text::kRunCanBeUndone));
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(ProgressWindowTest, ARunWithinHalfASecondShowsNothingNew) {
    MakeFiles(files, 5);
    WriteIni("p", 4);
    auto dlg = Open();
    dlg->show();
    dlg->OnClickSelectAll();
    hook_.emplace([this](FaultPoint at) {
        if (at == FaultPoint::Move)
            prompter.clock.Advance(90ms);  // 450 ms in all
        return 0;
    });
    ProgressWatch watch({});
    dlg->RenumberSelectedFiles();
    EXPECT_EQ(watch.shown, 0);
    EXPECT_EQ(files.Names(),
              (Names{"p0001.jpg", "p0002.jpg", "p0003.jpg", "p0004.jpg", "p0005.jpg"}));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ProgressWindowTest, NoInputReachesTheWindowWhileTheWorkGoesOn) {
    MakeFiles(files);
    WriteIni("p", 4);
    auto dlg = Open();
    dlg->show();
    dlg->OnClickSelectAll();
    TimeSteps(FaultPoint::Move, 2);
    // Before the progress window shows: Escape (which would ask whether to
    // close), 参照 and 全解除 are all kept from the window.
    QTimer::singleShot(0, dlg.get(), [&] {
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QTest::mouseClick(static_cast<QPushButton*>(dlg->GetDlgItem(IDC_BROWSE)), Qt::LeftButton);
        QTest::mouseClick(static_cast<QPushButton*>(dlg->GetDlgItem(IDC_DESELECT_ALL)),
                          Qt::LeftButton);
        EXPECT_EQ(dlg->listView()->selectionModel()->selectedRows().size(), 10);
        gate_.Open();
    });
    dlg->RenumberSelectedFiles();
    EXPECT_TRUE(prompter.questions.empty());
    EXPECT_TRUE(prompter.browses.empty());
    EXPECT_EQ(files.Names().front(), "p0001.jpg");
    EXPECT_EQ(files.Names().back(), "p0010.jpg");
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(ProgressWindowTest, ClosingDuringARunAsksAndClosesOnceItHasStopped) {
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "agreed" : "declined");
        TempDir folder;
        MakeFiles(folder);
        WriteIni("p", 4, true, folder.path());
        prompter.messages.clear();
        prompter.questions.clear();
        prompter.questionAnswers = {agree};
        steps_ = 0;
        auto dlg = Open();
        dlg->show();
        dlg->OnClickSelectAll();
        static_cast<QLineEdit*>(dlg->GetDlgItem(IDC_ADD_NAME))->setText("q");

        Gate gate;
        hook_.emplace([&](FaultPoint at) {
            if (at == FaultPoint::Move) {
                prompter.clock.Advance(kStep);
                if (++steps_ == 6)
                    gate.Wait();
            }
            return 0;
        });
        ProgressWatch watch([&](ui::ProgressDlg&) {
            dlg->close();
            gate.Open();
        });
        dlg->RenumberSelectedFiles();
        hook_.reset();

        EXPECT_FALSE(gate.stuck());
        ASSERT_EQ(prompter.questions.size(), 1u);
        EXPECT_EQ(prompter.questions[0].text, ui::text::Q(ui::text::kCloseDuringWork));
        std::size_t moved = 0;
        for (const std::string& name : folder.Names())
            moved += name[0] == 'q';
        if (agree) {
            EXPECT_EQ(moved, 6u);
            EXPECT_FALSE(dlg->isVisible());
            EXPECT_EQ(SavedSettings().addFileName, "q");  // closed the one way, saving
            EXPECT_TRUE(prompter.messages.empty());
        } else {
            EXPECT_EQ(moved, 10u);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(SavedSettings().addFileName, "p");
        }
    }
}

// Logging out during a run: no question (nobody is there to answer it), the
// run stops after the move in progress and the window closes, saving.
TEST_F(ProgressWindowTest, ASignalDuringARunStopsItAndClosesWithoutAsking) {
    TempDir folder;
    MakeFiles(folder);
    WriteIni("p", 4, true, folder.path());
    prompter.questions.clear();
    steps_ = 0;
    auto dlg = Open();
    dlg->show();
    dlg->OnClickSelectAll();
    static_cast<QLineEdit*>(dlg->GetDlgItem(IDC_ADD_NAME))->setText("q");

    CloseOnSignals closer([&] { CloseForSignal(*dlg); });
    ASSERT_TRUE(closer.active());
    TimeSteps(FaultPoint::Move, 6);
    ProgressWatch watch([&](ui::ProgressDlg&) {
        ASSERT_EQ(raise(SIGTERM), 0);
        QCoreApplication::processEvents();  // the window hears of it before the run goes on
        gate_.Open();
    });
    dlg->RenumberSelectedFiles();
    hook_.reset();

    EXPECT_FALSE(gate_.stuck());
    EXPECT_TRUE(prompter.questions.empty());
    std::size_t moved = 0;
    for (const std::string& name : folder.Names())
        moved += name[0] == 'q';
    EXPECT_EQ(moved, 6u);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(SavedSettings().addFileName, "q");
}

TEST_F(ProgressWindowTest, ACancelledListingLeavesTheChosenFolderWithAnEmptyList) {
    MakeFiles(files, 2);
    WriteIni();
    TempDir other;
    MakeFiles(other);
    auto dlg = Open();
    dlg->show();
    prompter.folderAnswers.push_back(QString::fromStdString(other.path()));

    TimeSteps(FaultPoint::ReadEntry, 6);
    ProgressWatch watch([&](ui::ProgressDlg& progress) {
        EXPECT_EQ(progress.headingText(), ui::text::Q(ui::text::kProgressListing));
        EXPECT_EQ(progress.countText(), ui::text::N(ui::text::kProgressRead, 4));
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QTest::keyClick(&progress, Qt::Key_Escape);  // presses 中止
        gate_.Open();
    });
    dlg->OnClickBrowse();

    EXPECT_FALSE(gate_.stuck());
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(dlg->settings().executeFolder, other.path());
    EXPECT_EQ(dlg->folderField()->text(), QString::fromStdString(other.path()));
    EXPECT_EQ(dlg->fileList().Count(), 0u);
    EXPECT_EQ(dlg->listView()->model()->rowCount(), 0);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, ui::text::Q(ui::text::kListingCancelled));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ProgressWindowTest, AtStartUpTheListingShowsCentredOnTheScreen) {
    MakeFiles(files);
    WriteIni();
    TimeSteps(FaultPoint::ReadEntry, 6);
    ProgressWatch watch([&](ui::ProgressDlg& progress) {
        EXPECT_EQ(progress.parentWidget(), nullptr);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LE((progress.frameGeometry().center() - screen.center()).manhattanLength(), 2);
        progress.cancelButton()->click();
        gate_.Open();
    });
    auto dlg = Open();
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(dlg->settings().executeFolder, files.path());
    EXPECT_EQ(dlg->fileList().Count(), 0u);
    // The box waits for the dialog to be up, and shows over it.
    EXPECT_TRUE(prompter.messages.empty());
    dlg->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, ui::text::Q(ui::text::kListingCancelled));
}

TEST_F(ProgressWindowTest, ACancelledUndoLeavesTheRestForTheNextUndo) {
    const Names names = MakeFiles(files);
    WriteIni("p", 4);
    auto dlg = Open();
    dlg->show();
    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();  // quick: the clock stands still
    ASSERT_EQ(files.Names().front(), "p0001.jpg");

    TimeSteps(FaultPoint::Move, 6);
    ProgressWatch watch([&](ui::ProgressDlg& progress) {
        EXPECT_EQ(progress.headingText(), ui::text::Q(ui::text::kProgressUndoing));
        EXPECT_EQ(progress.countText(), QStringLiteral("5 / 10 件"));
        progress.cancelButton()->click();
        gate_.Open();
    });
    dlg->OnUndoLastRun();
    EXPECT_EQ(watch.shown, 1);
    std::size_t back = 0;
    for (const std::string& name : files.Names())
        back += name[0] == 'f';
    EXPECT_EQ(back, 6u);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, ui::text::N(ui::text::kUndoCancelled, 6));
    EXPECT_EQ(Listed(*dlg).size(), 10u);  // listed afresh
    // The run is not undone yet: the next undo goes on with the other four.
    ASSERT_TRUE(RunToUndoIn(files.path()).has_value());

    hook_.reset();
    dlg->OnUndoLastRun();
    EXPECT_EQ(files.Names(), names);
    EXPECT_FALSE(RunToUndoIn(files.path()).has_value());
}

}  // namespace
}  // namespace korimba::testing
