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
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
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

#include "core/folder/exif_helper.h"
#include "core/undo/undo.h"
#include "core/undo/undo_record.h"
#include "tests/support/sample_media.h"
#include "tests/support/scoped_env.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/ui/progress_watch.h"
#include "ui/box_text.h"
#include "ui/dialog_font.h"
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

    // Selects `rows` of the list as a click would.
    static void SelectRows(CRenameDlg& dlg, const std::vector<int>& rows) {
        QItemSelectionModel* selection = dlg.listView()->selectionModel();
        const QAbstractItemModel* model = dlg.listView()->model();
        for (const int row : rows)
            selection->select(model->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The window menu's entry `text`, enabled or not.
    static bool MenuEntryEnabled(CRenameDlg& dlg, const char* text) {
        QMenu menu;
        dlg.BuildWindowMenu(menu);
        QAction* action = ActionNamed(menu, text);
        return action != nullptr && action->isEnabled();
    }

    // 番号を振り直す, from the window menu.
    static void Renumber(CRenameDlg& dlg) {
        QMenu menu;
        dlg.BuildWindowMenu(menu);
        if (QAction* action = ActionNamed(menu, "番号を振り直す"))
            action->trigger();
    }

    // 元に戻す, from the window menu.
    static void Undo(CRenameDlg& dlg) {
        QMenu menu;
        dlg.BuildWindowMenu(menu);
        if (QAction* action = ActionNamed(menu, "元に戻す"))
            action->trigger();
    }

    // Each move takes a step of the clock, so that the `holdAt`-th is the
    // first past the half second after which the progress window shows;
    // it waits at the gate until the test opens it.
    void HoldAtMove(int holdAt) {
        const auto step = std::chrono::milliseconds(500 / holdAt + 1);
        hook_.reset();
        gate_.emplace();
        moves_ = 0;
        hook_.emplace([this, holdAt, step](FaultPoint point) {
            if (point == FaultPoint::Move) {
                prompter.clock.Advance(step);
                if (++moves_ == holdAt)
                    gate_->Wait();
            }
            return 0;
        });
    }

    // Presses 中止 in the progress window once it shows.
    ProgressWatch CancelWhenShown() {
        return ProgressWatch([this](ui::ProgressDlg& progress) {
            progress.cancelButton()->click();
            gate_->Open();
        });
    }

    // The folder holds no file under a temporary name.
    static void ExpectNoTemporaryName(const TempDir& folder) {
        for (const std::string& name : folder.Names())
            EXPECT_NE(name.rfind(".korimba-", 0), 0u) << name;
    }

    TempDir state_;
    ScopedEnv stateHome_{"XDG_STATE_HOME", state_.path().c_str()};  // this test's records alone
    std::optional<Gate> gate_{std::in_place};                       // made anew for each hold
    std::atomic<int> moves_{0};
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

// In capture-time order the sidecars, never dated, are listed last; run,
// each still takes its photo's number, and only the file on its own that
// has no time comes last.
TEST_F(ListOrderMenuTest, InCaptureTimeOrderSidecarsKeepTheirPhotosNumber) {
    files.MakeFile("IMG_0001.JPG", PhotoTakenAt("2023:05:01 11:00:00"), 100);
    files.MakeFile("IMG_0001.xmp", "<x:xmpmeta/>", 200);
    files.MakeFile("IMG_0002.JPG", PhotoTakenAt("2023:05:01 10:00:00"), 300);
    files.MakeFile("IMG_0002.JPG.xmp", "<x:xmpmeta/>", 400);
    files.MakeFile("notes.txt", "notes", 50);
    WriteIni("p", 2);
    auto dlg = Open();
    ChooseOrder(*dlg, "撮影日時");
    EXPECT_EQ(RowNames(*dlg), (Names{"IMG_0002.JPG", "IMG_0001.JPG", "notes.txt", "IMG_0001.xmp",
                                     "IMG_0002.JPG.xmp"}));
    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(files.Names(), (Names{"p01.JPG", "p01.JPG.xmp", "p02.JPG", "p02.xmp", "p03.txt"}));
    EXPECT_EQ(files.Read("p01.JPG.xmp"), "<x:xmpmeta/>");
    EXPECT_EQ(files.Read("p03.txt"), "notes");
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
                gate_->Wait();
        }
        return 0;
    });
    bool cancelled = false;
    ProgressWatch watch([&](ui::ProgressDlg& progress) {
        EXPECT_EQ(progress.headingText(), ui::text::Q(ui::text::kProgressReadingTimes));
        progress.cancelButton()->click();
        cancelled = true;
        gate_->Open();
    });
    ChooseOrder(*dlg, "撮影日時");
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(gate_->stuck());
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

// A file whose capture time could not be read (the Exif helper spun on it
// past its watchdog) says so in its tooltip; 中止 while a helper spins ends
// the reading at once and leaves the list as it was.
TEST_F(ListOrderMenuTest, AFileTheExifHelperSpinsOn) {
    files.MakeFile("a.jpg", PhotoTakenAt("2023:05:01 10:00:00"), 1000);
    files.MakeFile("spin.png", "\x89PNG\r\n\x1a\nSPIN", 1001);
    WriteIni();
    auto dlg = Open();
    dlg->show();
    ChooseOrder(*dlg, "更新日時");
    const Names before = RowNames(*dlg);
    {
        SetExifHelperForTesting(KORIMBA_FAKE_EXIF_HELPER, 1s);
        ChooseOrder(*dlg, "撮影日時");
        SetExifHelperForTesting("", 0ms);
        ASSERT_EQ(RowNames(*dlg), (Names{"a.jpg", "spin.png"}));
        EXPECT_EQ(ToolTip(*dlg, 1), ui::text::Q(ui::text::kTakenCouldNotBeReadTip));
    }
    ChooseOrder(*dlg, "更新日時");

    // The watchdog would wait for an hour: only 中止 ends this reading.
    SetExifHelperForTesting(KORIMBA_FAKE_EXIF_HELPER, std::chrono::hours(1));
    hook_.emplace([&](FaultPoint point) {
        if (point == FaultPoint::OpenFile)
            prompter.clock.Advance(600ms);  // so the progress window shows
        return 0;
    });
    bool cancelled = false;
    ProgressWatch watch([&](ui::ProgressDlg& progress) {
        progress.cancelButton()->click();
        cancelled = true;
    });
    ChooseOrder(*dlg, "撮影日時");
    hook_.reset();
    SetExifHelperForTesting("", 0ms);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(RowNames(*dlg), before);
    EXPECT_TRUE(ToolTip(*dlg, 0).isEmpty());
}

using RenumberMenuTest = PhotoWindowTest;

// The entry's place in the menu is checked with the menu's other entries.
TEST_F(RenumberMenuTest, IsOfferedWhileRowsAreSelected) {
    files.MakeFile("a.jpg");
    WriteIni("p", 2);
    auto dlg = Open();
    EXPECT_FALSE(MenuEntryEnabled(*dlg, "番号を振り直す"));
    dlg->OnClickSelectAll();
    EXPECT_TRUE(MenuEntryEnabled(*dlg, "番号を振り直す"));
    dlg->OnClickDeselectAll();
    EXPECT_FALSE(MenuEntryEnabled(*dlg, "番号を振り直す"));
}

// photo0001 ... photo0200, and three photos from a phone that were taken
// after photo 50, after photo 120 and after the last one: in time order,
// 203 files end numbered, and the 50 in place never move.
TEST_F(RenumberMenuTest, ThreePhonePhotosJoinANumberedFolder) {
    std::vector<std::string> order;  // the list's order, by modification time
    for (int i = 1; i <= 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%04d.jpg", i);
        files.MakeFile(name, name, 10'000 + 10 * i);
        order.push_back(name);
        const std::pair<int, const char*> phone[] = {
            {50, "IMG_2041.jpg"}, {120, "IMG_2042.jpg"}, {200, "IMG_2043.jpg"}};
        for (const auto& [after, photo] : phone) {
            if (after == i) {
                files.MakeFile(photo, photo, 10'000 + 10 * i + 5);
                order.push_back(photo);
            }
        }
    }
    WriteIni("photo", 4);
    auto dlg = Open();
    ChooseOrder(*dlg, "更新日時");
    ASSERT_EQ(RowNames(*dlg), order);
    dlg->OnClickSelectAll();
    Renumber(*dlg);

    // Asked first, with the plan in numbers.
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(prompter.questions[0].text,
              ui::text::N(ui::text::kRenumberAsk, 203).arg(153).arg(0).arg(50));
    Names expected;
    for (int i = 1; i <= 203; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%04d.jpg", i);
        expected.push_back(name);
        EXPECT_EQ(files.Read(name), order[static_cast<std::size_t>(i - 1)]) << name;
    }
    EXPECT_EQ(files.Names(), expected);
    const std::vector<RecordedMove> moves = RecordedMovesIn(files.path());
    EXPECT_EQ(moves.size(), 153u);
    for (const RecordedMove& move : moves)
        EXPECT_FALSE(move.from >= "photo0001.jpg" && move.from <= "photo0050.jpg") << move.from;
    // The list is rebuilt; the box gives the counts.
    EXPECT_EQ(dlg->fileList().Count(), 203u);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, RecordingPrompter::Message::Information);
    EXPECT_EQ(prompter.messages[0].text, ui::text::Q(ui::text::kRenumberDone) + u'\n' +
                                             ui::text::N(ui::text::kRenumberCountDone, 203) +
                                             u'\n' + ui::text::Q(ui::text::kRunCanBeUndone));

    // Once more: every file is in place, and the box says so.
    ChooseOrder(*dlg, "更新日時");
    dlg->OnClickSelectAll();
    Renumber(*dlg);
    EXPECT_EQ(prompter.questions.size(), 1u);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, ui::text::N(ui::text::kRenumberNothingMoves, 203));
    EXPECT_EQ(files.Names(), expected);
}

// A swap goes through the temporary name; undo asks about the two files
// (not the three moves) and brings both names back.
TEST_F(RenumberMenuTest, ASwapAndItsUndo) {
    files.MakeFile("p1.jpg", "first", 200);
    files.MakeFile("p2.jpg", "second", 100);
    WriteIni("p", 1);
    auto dlg = Open();
    ChooseOrder(*dlg, "更新日時");
    dlg->OnClickSelectAll();
    Renumber(*dlg);
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(prompter.questions[0].text,
              ui::text::N(ui::text::kRenumberAsk, 2).arg(2).arg(1).arg(0));
    EXPECT_EQ(files.Names(), (Names{"p1.jpg", "p2.jpg"}));
    EXPECT_EQ(files.Read("p1.jpg"), "second");
    EXPECT_EQ(files.Read("p2.jpg"), "first");
    EXPECT_EQ(RecordedMovesIn(files.path()).size(), 3u);

    prompter.messages.clear();
    Undo(*dlg);
    ASSERT_EQ(prompter.questions.size(), 2u);
    EXPECT_TRUE(
        prompter.questions[1].text.contains(QString::fromUtf8("\n2 個のファイルを元に戻しますか")))
        << prompter.questions[1].text.toStdString();
    EXPECT_EQ(files.Read("p1.jpg"), "first");
    EXPECT_EQ(files.Read("p2.jpg"), "second");
    ExpectNoTemporaryName(files);
    EXPECT_TRUE(prompter.messages.empty());
}

// A target held by a file that is not selected: nothing moves, and the box
// names the first ten conflicts, how many more, and what to do.
TEST_F(RenumberMenuTest, AConflictMovesNothingAndTheBoxListsIt) {
    Names before;
    for (int i = 1; i <= 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%02d.jpg", i);
        files.MakeFile(name, "", 100 + i);
        before.push_back(name);
    }
    for (int i = 0; i <= 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "x%02d.jpg", i);
        files.MakeFile(name, "", 200 + i);
        before.push_back(name);
    }
    WriteIni("p", 2);
    auto dlg = Open();
    ChooseOrder(*dlg, "更新日時");
    std::vector<int> xs;
    for (int row = 12; row <= 24; ++row)
        xs.push_back(row);
    SelectRows(*dlg, xs);
    Renumber(*dlg);

    EXPECT_TRUE(prompter.questions.empty());
    EXPECT_EQ(files.Names(), before);
    EXPECT_FALSE(RunToUndoIn(files.path()).has_value());
    ASSERT_EQ(prompter.messages.size(), 1u);
    const RecordingPrompter::Message& box = prompter.messages[0];
    EXPECT_EQ(box.kind, RecordingPrompter::Message::Warning);
    EXPECT_TRUE(box.text.startsWith(ui::text::Q(ui::text::kRenumberConflicts)));
    EXPECT_TRUE(box.text.contains(QString::fromUtf8("x00.jpg → p01.jpg")));
    EXPECT_TRUE(box.details.contains(QString::fromUtf8("x00.jpg → p01.jpg: ") +
                                     ui::text::Q(ui::text::kConflictHeldByFile).arg("p01.jpg")))
        << box.details.toStdString();
    EXPECT_TRUE(box.text.contains("x09.jpg"));
    EXPECT_FALSE(box.text.contains("x10.jpg"));
    EXPECT_TRUE(box.text.contains(ui::text::N(ui::text::kMovesFailedMore, 2)));
    EXPECT_TRUE(box.text.endsWith(ui::text::Q(ui::text::kRenumberConflictsHint)));
    EXPECT_EQ(box.details.count(u'\n'), 11);  // all twelve
    EXPECT_TRUE(box.details.contains("x11.jpg → p12.jpg"));
}

// Long names are cut to the box's lines; the details hold them whole.
TEST_F(RenumberMenuTest, TheConflictBoxFitsLongNames) {
    const std::string added = "photo_" + std::string(120, 'x');
    files.MakeFile("a.jpg", "", 100);
    files.MakeFile(added + "1.jpg", "", 200);  // not selected
    files.MakeFile("b.jpg", "", 300);
    files.MakeDir(added + "2.jpg");
    WriteIni(added, 1);
    auto dlg = Open();
    ChooseOrder(*dlg, "更新日時");
    SelectRows(*dlg, {0, 2});
    Renumber(*dlg);
    EXPECT_TRUE(files.Exists("a.jpg"));
    ASSERT_EQ(prompter.messages.size(), 1u);
    const RecordingPrompter::Message& box = prompter.messages[0];
    const QFontMetrics metrics(ui::DialogFont());
    for (const QString& line : box.text.split(u'\n'))
        EXPECT_LE(metrics.horizontalAdvance(line), ui::BoxLineWidth()) << line.toStdString();
    const QString held = QString::fromStdString(added + "1.jpg");
    const QString folder = QString::fromStdString(added + "2.jpg");
    // The holder's name in a reason is cut as in the box; the move's names
    // are whole.
    const auto before = [](const char* pattern) {
        return ui::text::Q(pattern).section(QStringLiteral("%1"), 0, 0);
    };
    EXPECT_TRUE(box.details.contains(QStringLiteral("a.jpg → ") + held + QStringLiteral(": ") +
                                     before(ui::text::kConflictHeldByFile)))
        << box.details.toStdString();
    EXPECT_TRUE(box.details.contains(QStringLiteral("b.jpg → ") + folder + QStringLiteral(": ") +
                                     before(ui::text::kConflictHeldByFolder)));
}

// What keeps 番号を振り直す from moving anything, as it keeps 実行: No at
// the confirmation, an added name holding '/', a folder that is not the one
// listed.
TEST_F(RenumberMenuTest, NothingMovesWhereItMayNot) {
    const struct {
        const char* what;
        const char* addedName;
        bool answerNo;
        bool replaceFolder;
        const char* box;  // the warning shown; none for nullptr
    } cases[] = {
        {"No at the confirmation", "p", true, false, nullptr},
        {"'/' in the added name", "p/q", false, false, ui::text::kAddedNameRefused},
        {"the folder changed", "p", false, true, ui::text::kFolderChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir top;
        top.MakeDir("work");
        const std::string work = top / "work";
        for (const char* name : {"b.jpg", "a.jpg"})
            WriteFileAt(work + "/" + name, name);
        WriteIni(c.addedName, 1, true, work);
        prompter.messages.clear();
        prompter.questions.clear();
        prompter.questionAnswers = {!c.answerNo};
        auto dlg = Open();
        dlg->OnClickSelectAll();
        if (c.replaceFolder) {
            ASSERT_EQ(rename(work.c_str(), (top / "old").c_str()), 0);
            top.MakeDir("work");
            WriteFileAt(work + "/c.jpg", "c");
        }
        Renumber(*dlg);
        EXPECT_EQ(prompter.questions.size(), c.answerNo ? 1u : 0u);
        if (c.box == nullptr) {
            EXPECT_TRUE(prompter.messages.empty());
        } else {
            ASSERT_EQ(prompter.messages.size(), 1u);
            EXPECT_EQ(prompter.messages[0].text, ui::text::Q(c.box));
        }
        const std::string listed = c.replaceFolder ? top / "old" : work;
        EXPECT_EQ(ReadFileAt(listed + "/a.jpg"), "a.jpg");
        EXPECT_EQ(ReadFileAt(listed + "/b.jpg"), "b.jpg");
        EXPECT_FALSE(RunToUndoIn(listed).has_value());
    }
}

// A renumbering that cannot be recorded for undo (no state folder can be
// made) asks first, after the plan, as 実行 does: No moves nothing; Yes
// renumbers with no warning after.
TEST_F(RenumberMenuTest, OneThatCannotBeRecordedAsksFirst) {
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn ? "Yes" : "No");
        TempDir top;
        top.MakeDir("work");
        const std::string work = top / "work";
        WriteFileAt(work + "/a.jpg", "a");
        WriteFileAt(top / "state", "a file where the state folder would be");
        const ScopedEnv state("XDG_STATE_HOME", (top / "state").c_str());
        WriteIni("p", 1, true, work);
        prompter.messages.clear();
        prompter.questions.clear();
        prompter.questionAnswers = {true, goOn};
        auto dlg = Open();
        dlg->OnClickSelectAll();
        Renumber(*dlg);
        ASSERT_EQ(prompter.questions.size(), 2u);
        EXPECT_TRUE(prompter.questions[1].text.startsWith(
            ui::text::Q(ui::text::kRunUnrecordedAsk).section(u'%', 0, 0)))
            << prompter.questions[1].text.toStdString();
        EXPECT_EQ(ReadFileAt(work + (goOn ? "/p1.jpg" : "/a.jpg")), "a");
        ASSERT_EQ(prompter.messages.size(), goOn ? 1u : 0u);
        if (goOn) {
            EXPECT_EQ(prompter.messages[0].kind, RecordingPrompter::Message::Information);
        }
    }
}

// The folder is read whole for the plan; 中止 meanwhile gives it up before
// anything is asked or moved.
TEST_F(RenumberMenuTest, CancelWhilePlanningAsksAndMovesNothing) {
    Names before;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "f" + std::to_string(i) + ".jpg";
        files.MakeFile(name, name, 100 - i);
        before.push_back(name);
    }
    WriteIni("p", 1);
    auto dlg = Open();
    dlg->show();
    dlg->OnClickSelectAll();
    // Each entry read takes 90 ms; the sixth waits until 中止 is pressed.
    std::atomic<int> entries{0};
    hook_.emplace([&](FaultPoint point) {
        if (point == FaultPoint::ReadEntry) {
            prompter.clock.Advance(90ms);
            if (++entries == 6)
                gate_->Wait();
        }
        return 0;
    });
    {
        ProgressWatch watch = CancelWhenShown();
        Renumber(*dlg);
        EXPECT_EQ(watch.shown, 1);
    }
    hook_.reset();
    EXPECT_TRUE(prompter.questions.empty());
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(files.Names(), before);
    EXPECT_FALSE(RunToUndoIn(files.path()).has_value());
}

// 中止 ends the renumbering after the move in progress, or, inside a cycle
// already begun, once the cycle is closed: no file is left under the
// temporary name, the box counts the files per state and names those not
// done, and undo restores every name.
// A move that fails part way stops the renumbering; the box says why, and
// names a folder that stopped answering as a run's box does.
TEST_F(RenumberMenuTest, AMoveThatFailsStopsItAndTheBoxSaysWhy) {
    const struct {
        const char* what;
        int error;  // of the 2nd move
        const char* heading;
        const char* reason;
    } cases[] = {
        {"a file that may not move", EPERM, ui::text::kRenumberStopped, ui::text::kReasonDenied},
        {"the folder stopped answering", ENOTCONN, ui::text::kRenumberFolderLost,
         ui::text::kReasonNotAnswering},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        // A chain: p3 -> p4, p2 -> p3 (fails), p1 -> p2, new -> p1.
        folder.MakeFile("new.jpg", "new.jpg", 1001);
        folder.MakeFile("p1.jpg", "p1.jpg", 1002);
        folder.MakeFile("p2.jpg", "p2.jpg", 1003);
        folder.MakeFile("p3.jpg", "p3.jpg", 1004);
        WriteIni("p", 1, true, folder.path());
        prompter.messages.clear();
        auto dlg = Open();
        ChooseOrder(*dlg, "更新日時");
        dlg->OnClickSelectAll();
        int moves = 0;
        hook_.emplace([&](FaultPoint point) {
            return point == FaultPoint::Move && ++moves == 2 ? c.error : 0;
        });
        Renumber(*dlg);
        hook_.reset();
        EXPECT_EQ(folder.Names(), (Names{"new.jpg", "p1.jpg", "p2.jpg", "p4.jpg"}));
        ASSERT_EQ(prompter.messages.size(), 1u);
        const RecordingPrompter::Message& box = prompter.messages[0];
        EXPECT_EQ(box.kind, RecordingPrompter::Message::Warning);
        EXPECT_TRUE(box.text.startsWith(ui::text::Q(c.heading) + u'\n')) << box.text.toStdString();
        EXPECT_TRUE(
            box.details.contains(QStringLiteral("p2.jpg → p3.jpg: ") + ui::text::Q(c.reason)))
            << box.details.toStdString();
    }
}

TEST_F(RenumberMenuTest, CancelEndsAfterTheMoveInProgressOrOnceTheCycleIsClosed) {
    using Files = std::vector<std::pair<const char*, int>>;  // name, modification time
    // A shift: new.jpg first, then p1 ... p8: the chain moves from p8 on.
    const Files kChain = {{"new.jpg", 1}, {"p1.jpg", 2}, {"p2.jpg", 3},
                          {"p3.jpg", 4},  {"p4.jpg", 5}, {"p5.jpg", 6},
                          {"p6.jpg", 7},  {"p7.jpg", 8}, {"p8.jpg", 9}};
    // Two rotations of three: p2 p3 p1, then p5 p6 p4; four moves each.
    const Files kRotations = {{"p2.jpg", 1}, {"p3.jpg", 2}, {"p1.jpg", 3},
                              {"p5.jpg", 4}, {"p6.jpg", 5}, {"p4.jpg", 6}};
    const struct {
        const char* what;
        Files files;
        int cancelDuring;             // the move held until 中止
        std::size_t moves;            // moves made by then
        std::size_t done, unchanged;  // files per state
    } cases[] = {
        {"a long chain, at its 3rd move", kChain, 3, 3, 3, 6},
        {"a long chain, at its 7th move", kChain, 7, 7, 7, 2},
        {"inside the first cycle", kRotations, 2, 4, 3, 3},
        {"as the first cycle closes", kRotations, 4, 4, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        Names before;
        for (const auto& [name, time] : c.files) {
            folder.MakeFile(name, name, 1000 + time);
            before.push_back(name);
        }
        std::sort(before.begin(), before.end());
        WriteIni("p", 1, true, folder.path());
        prompter.messages.clear();
        auto dlg = Open();
        dlg->show();
        ChooseOrder(*dlg, "更新日時");
        dlg->OnClickSelectAll();
        HoldAtMove(c.cancelDuring);
        {
            ProgressWatch watch = CancelWhenShown();
            Renumber(*dlg);
            EXPECT_EQ(watch.shown, 1);
        }
        hook_.reset();
        EXPECT_EQ(moves_.load(), static_cast<int>(c.moves));
        ExpectNoTemporaryName(folder);
        // The files done carry their numbers (none had it before).
        std::size_t numbered = 0;
        for (std::size_t row = 0; row < c.files.size(); ++row) {
            const std::string target = "p" + std::to_string(row + 1) + ".jpg";
            numbered += ReadFileAt(folder / target) == c.files[row].first;
        }
        EXPECT_EQ(numbered, c.done);
        ASSERT_EQ(prompter.messages.size(), 1u);
        const RecordingPrompter::Message& box = prompter.messages[0];
        EXPECT_EQ(box.kind, RecordingPrompter::Message::Warning);
        EXPECT_EQ(box.text, ui::text::Q(ui::text::kRenumberCancelled) + u'\n' +
                                ui::text::N(ui::text::kRenumberCountDone, c.done) + u'\n' +
                                ui::text::N(ui::text::kRenumberCountUnchanged, c.unchanged) +
                                u'\n' + ui::text::Q(ui::text::kRunCanBeUndone));
        EXPECT_EQ(box.details.count(ui::text::Q(ui::text::kRenumberLeftUnchanged)),
                  static_cast<qsizetype>(c.unchanged));

        // 元に戻す brings every name back.
        Undo(*dlg);
        Names after = folder.Names();
        EXPECT_EQ(after, before);
        for (const auto& [name, time] : c.files)
            EXPECT_EQ(ReadFileAt(folder / name), name);
    }
}

}  // namespace
}  // namespace korimba::testing
