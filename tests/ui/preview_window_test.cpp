// The preview window: opened from the window menu (and Ctrl+P), it follows
// the selection, the fields, the order and the folder, shows each line's
// fate in words, and every line comes true when 実行 is pressed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <string>
#include <vector>

#include "platform/fault_hook.h"
#include "tests/core/folder/list_order.h"
#include "tests/core/run_in_folder.h"
#include "tests/support/child_process.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/digits_spin_box.h"
#include "ui/file_list_model.h"
#include "ui/preview_window.h"
#include "ui/rename_dlg.h"
#include "ui/strings.h"

namespace korimba::testing {
namespace {

using ui::CRenameDlg;
using ui::PreviewWindow;
using Lines = std::vector<std::string>;

using PreviewWindowTest = DialogTest;

// Opens the preview window from the window menu and waits for its lines.
PreviewWindow& OpenPreview(CRenameDlg& dlg) {
    QMenu menu;
    dlg.BuildWindowMenu(menu);
    for (QAction* action : menu.actions()) {
        if (action->text() == QString::fromUtf8("プレビュー"))
            action->trigger();
    }
    PreviewWindow* preview = dlg.previewWindow();
    EXPECT_NE(preview, nullptr);
    EXPECT_TRUE(preview->WaitUntilShown());
    return *preview;
}

// Each line as "old -> new: fate", as the window shows it.
Lines Shown(PreviewWindow& preview) {
    EXPECT_TRUE(preview.WaitUntilShown());
    Lines lines;
    const QAbstractItemModel* model = preview.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        lines.push_back(model->index(row, 0).data().toString().toStdString() + " -> " +
                        model->index(row, 1).data().toString().toStdString() + ": " +
                        model->index(row, 2).data().toString().toStdString());
    }
    return lines;
}

void Type(CRenameDlg& dlg, int id, const QString& text) {
    QWidget* control = dlg.GetDlgItem(id);
    auto* digits = qobject_cast<ui::DigitsSpinBox*>(control);
    auto* edit = digits != nullptr ? digits->edit() : qobject_cast<QLineEdit*>(control);
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
}

// The preview follows the selection, the added name, the digit count and
// the order, without being asked.
TEST_F(PreviewWindowTest, FollowsTheSelectionTheFieldsAndTheOrder) {
    files.MakeFile("a.txt", "a", 100);
    files.MakeFile("b.txt", "b", 200);
    WriteIni("p", 2);
    auto dlg = Open();
    PreviewWindow& preview = OpenPreview(*dlg);
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(Shown(preview), Lines{});  // nothing selected

    dlg->OnClickSelectAll();
    EXPECT_EQ(Shown(preview),
              (Lines{"a.txt -> p01.txt: 名前を変えます", "b.txt -> p02.txt: 名前を変えます"}));
    Type(*dlg, IDC_ADD_NAME, QStringLiteral("q"));
    EXPECT_EQ(Shown(preview),
              (Lines{"a.txt -> q01.txt: 名前を変えます", "b.txt -> q02.txt: 名前を変えます"}));
    Type(*dlg, IDC_DIGITS, QStringLiteral("3"));
    EXPECT_EQ(Shown(preview),
              (Lines{"a.txt -> q001.txt: 名前を変えます", "b.txt -> q002.txt: 名前を変えます"}));
    // A header click (ascending, then descending by name).
    dlg->OnClickDescending();
    dlg->OnColumnClickFileList(0);
    EXPECT_EQ(Shown(preview),
              (Lines{"b.txt -> q001.txt: 名前を変えます", "a.txt -> q002.txt: 名前を変えます"}));
    EXPECT_EQ(preview.summary().toStdString(),
              "2 個のファイル：\n名前を変える 2 個、変更できない 0 個");

    // A new listing: a file made since shows once the folder is listed again.
    files.MakeFile("c.txt", "c", 300);
    prompter.folderAnswers = {QString()};
    dlg->OnClickBrowse();
    dlg->OnClickSelectAll();
    EXPECT_EQ(Shown(preview).size(), 3u);
}

// Every fate in its words: a move, a group and its members, a target held
// by a file, one held by a folder, a group that fails, a system file, the
// stop and the rows after it.
TEST_F(PreviewWindowTest, ShowsEveryFateInWords) {
    for (const char* name : {".DS_Store", "c.cr2", "c.cr2.xmp", "c.jpg", "d.cr2", "d.jpg", "f.txt",
                             "g.txt", "h.txt", "p06.txt", "z.txt", "p02.jpg"})
        files.MakeFile(name, name);
    files.MakeDir("p04.txt");
    WriteIni("p", 2);
    auto dlg = Open();
    dlg->OnColumnClickFileList(0);  // by name
    PreviewWindow& preview = OpenPreview(*dlg);
    dlg->OnClickSelectAll();
    // The held names stay out of the selection.
    for (int row = 0; row < dlg->listView()->model()->rowCount(); ++row) {
        const QString name = dlg->listView()->model()->index(row, 0).data().toString();
        if (name == QStringLiteral("p02.jpg") || name == QStringLiteral("p04.txt"))
            dlg->listView()->selectionModel()->select(
                dlg->listView()->model()->index(row, 0),
                QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    EXPECT_EQ(
        Shown(preview),
        (Lines{
            ".DS_Store -> : 対象外：システムファイル",
            "c.cr2 -> p01.cr2: 名前を変えます",
            "    c.cr2.xmp -> p01.cr2.xmp: 名前を変えます",
            "    c.jpg -> p01.jpg: 名前を変えます",
            "d.cr2 -> p02.cr2: 変更できません：関連ファイルが移動できないため、移動しませんでした",
            "    d.jpg -> p02.jpg: 変更できません：同じ名前のファイルが既にあります",
            "f.txt -> p03.txt: 名前を変えます",
            "g.txt -> p04.txt: 変更できません：フォルダ「p04.txt」が使っています",
            "h.txt -> p05.txt: 名前を変えます",
            "p06.txt -> p06.txt: 名前が変わらないため、ここで止まります",
            "z.txt -> : 実行されません（その前で止まります）",
        }));
    EXPECT_TRUE(preview.summary().contains(QString::fromUtf8("「p06.txt」で止まります。")))
        << preview.summary().toStdString();
}

// A screen reader hears each column's name and each line's fate in words.
TEST_F(PreviewWindowTest, AScreenReaderNamesEachColumnAndEachFate) {
    files.MakeFile("a.txt", "a");
    files.MakeFile("p02.txt", "p02.txt");
    WriteIni("p", 2);
    auto dlg = Open();
    dlg->OnColumnClickFileList(0);
    PreviewWindow& preview = OpenPreview(*dlg);
    dlg->OnClickSelectAll();
    ASSERT_EQ(Shown(preview).size(), 2u);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(preview.view());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), QString::fromUtf8("プレビュー"));
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->columnDescription(0), QString::fromUtf8("ファイル名"));
    EXPECT_EQ(cells->columnDescription(1), QString::fromUtf8("新しい名前"));
    EXPECT_EQ(cells->columnDescription(2), QString::fromUtf8("結果"));
    QAccessibleInterface* fate = cells->cellAt(0, 2);
    ASSERT_NE(fate, nullptr);
    EXPECT_EQ(fate->text(QAccessible::Name), QString::fromUtf8("名前を変えます"));
    QAccessibleInterface* stop = cells->cellAt(1, 2);  // p02.txt keeps its name
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(QAccessible::Name),
              QString::fromUtf8("名前が変わらないため、ここで止まります"));
}

// A file gone since the listing is passed over, as the run would pass it
// over, and its number stays free for the next file.
TEST_F(PreviewWindowTest, AFileGoneSinceTheListingIsPassedOver) {
    files.MakeFile("a.txt", "a");
    files.MakeFile("b.txt", "b");
    WriteIni("p", 2);
    auto dlg = Open();
    dlg->OnColumnClickFileList(0);
    ASSERT_EQ(unlink((files / "a.txt").c_str()), 0);
    PreviewWindow& preview = OpenPreview(*dlg);
    dlg->OnClickSelectAll();
    EXPECT_EQ(Shown(preview),
              (Lines{"a.txt -> : 対象外：" + ui::text::Q(ui::text::kReasonMissing).toStdString(),
                     "b.txt -> p01.txt: 名前を変えます"}));
}

// A new name longer than a folder takes fails, as the run would.
TEST_F(PreviewWindowTest, ANameTooLongFails) {
    files.MakeFile("a.txt", "a");
    WriteIni(std::string(250, 'x'), 2);
    auto dlg = Open();
    PreviewWindow& preview = OpenPreview(*dlg);
    dlg->OnClickSelectAll();
    const Lines lines = Shown(preview);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(lines[0]).endsWith(QString::fromUtf8("変更できません：") +
                                                          ui::text::Q(ui::text::kReasonTooLong)))
        << lines[0];
}

// A folder that cannot be written: every line fails with the reason the
// run would give.
TEST_F(PreviewWindowTest, AFolderThatCannotBeWrittenFailsEveryLine) {
    files.MakeFile("a.txt", "a");
    files.MakeFile("b.txt", "b");
    WriteIni("p", 2);
    auto dlg = Open();
    dlg->OnColumnClickFileList(0);
    ASSERT_EQ(chmod(files.path().c_str(), 0555), 0);
    Lines lines;
    {
        // Root writes anywhere: the listing and the preview act as nobody.
        const ActingUnprivileged nobody;
        if (!nobody.ok()) {
            chmod(files.path().c_str(), 0700);
            GTEST_SKIP() << "root could not act as the user nobody here";
        }
        prompter.folderAnswers = {QString()};
        dlg->OnClickBrowse();  // listed again, as nobody
        PreviewWindow& preview = OpenPreview(*dlg);
        dlg->OnClickSelectAll();
        lines = Shown(preview);
    }
    ASSERT_EQ(chmod(files.path().c_str(), 0700), 0);
    const std::string fails =
        "変更できません：" + ui::text::Q(ui::text::kReasonDenied).toStdString();
    EXPECT_EQ(lines, (Lines{"a.txt -> p01.txt: " + fails, "b.txt -> p02.txt: " + fails}));
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A run killed between the link and the unlink of its first move leaves
// a.txt and p01.txt; where the folder cannot show them to be one file, the
// preview passes over both names with the words of the run, and 実行 warns
// naming both before it passes over both.
TEST_F(PreviewWindowTest, OneFileUnderTwoNamesIsPassedOverAndNamed) {
    files.MakeFile("a.txt", "a");
    files.MakeFile("b.txt", "b");
    ASSERT_TRUE(KilledAt(
        platform::FaultPoint::Unlink, 1,
        [&] {
            FileList list;
            ListPath(list, files.path(), SortDirection::Ascending);
            PutInOrder(list, {"a.txt", "b.txt"});
            for (std::size_t i = 0; i < list.Count(); ++i)
                list.SetSelected(i, true);
            RunInFolder(list, files.path(), "p", 2);
        },
        [](platform::FaultPoint point) {
            return point == platform::FaultPoint::RenameNoReplace ? EINVAL : 0;
        }));
    ASSERT_EQ(files.Names(), (std::vector<std::string>{"a.txt", "b.txt", "p01.txt"}));
    // As a file system that gives each name an inode number of its own shows
    // them: p01.txt another file of the same bytes, each counted twice.
    ASSERT_EQ(link((files / "a.txt").c_str(), (config / "a-elsewhere").c_str()), 0);
    files.MakeFile("p01.new", "a");
    ASSERT_EQ(link((files / "p01.new").c_str(), (config / "p01-elsewhere").c_str()), 0);
    ASSERT_EQ(rename((files / "p01.new").c_str(), (files / "p01.txt").c_str()), 0);

    WriteIni("q", 2);
    auto dlg = Open();
    dlg->OnColumnClickFileList(0);
    PreviewWindow& preview = OpenPreview(*dlg);
    dlg->OnClickSelectAll();
    const std::string passedOver =
        "対象外：" + ui::text::Q(ui::text::kReasonUnderTwoNames).toStdString();
    EXPECT_EQ(Shown(preview), (Lines{"a.txt -> : " + passedOver, "b.txt -> q01.txt: 名前を変えます",
                                     "p01.txt -> : " + passedOver}));
    dlg->RenumberSelectedFiles();
    ASSERT_FALSE(prompter.messages.empty());
    const QString warning = prompter.messages.front().text;
    EXPECT_TRUE(warning.contains(QStringLiteral("「a.txt」")) &&
                warning.contains(QStringLiteral("「p01.txt」")))
        << warning.toStdString();
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"a.txt", "p01.txt", "q01.txt"}));
}

// The renumbering's plan: a numbered folder where a file not selected holds
// a target.
TEST_F(PreviewWindowTest, ShowsTheRenumberingsPlan) {
    for (const char* name : {"p01.txt", "p03.txt", "x.txt", "p02.txt"})
        files.MakeFile(name, name);
    WriteIni("p", 2);
    auto dlg = Open();
    dlg->OnColumnClickFileList(0);
    PreviewWindow& preview = OpenPreview(*dlg);
    preview.SetKind(PreviewKind::Renumber);
    dlg->OnClickSelectAll();
    // p02.txt stays out: p03.txt's target is held by it.
    dlg->listView()->selectionModel()->select(
        dlg->listView()->model()->index(1, 0),
        QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    EXPECT_EQ(Shown(preview),
              (Lines{
                  "p01.txt -> p01.txt: すでにこの名前です",
                  "p03.txt -> p02.txt: 変更できません：選択していない「p02.txt」が使っています",
                  // p03.txt keeps its name, so its name stays taken.
                  "x.txt -> p03.txt: 変更できません：選択していない「p03.txt」が使っています",
              }));
}

// Previewed, then run: every line comes true.
TEST_F(PreviewWindowTest, EveryLineComesTrue) {
    for (const char* name : {"a.cr2", "a.jpg", "a.cr2.xmp", "b.txt", "p03.txt", "c.txt"})
        files.MakeFile(name, name);
    WriteIni("p", 2);
    auto dlg = Open();
    dlg->OnColumnClickFileList(0);
    PreviewWindow& preview = OpenPreview(*dlg);
    dlg->OnClickSelectAll();
    const Lines lines = Shown(preview);
    ASSERT_FALSE(lines.empty());
    std::vector<std::pair<std::string, std::string>> renamed;
    for (int row = 0; row < preview.model()->rowCount(); ++row) {
        if (preview.model()->index(row, 2).data().toString() == QString::fromUtf8("名前を変えます"))
            renamed.emplace_back(preview.model()->OldName(static_cast<std::size_t>(row)),
                                 preview.model()->NewName(static_cast<std::size_t>(row)));
    }
    dlg->RenumberSelectedFiles();
    for (const auto& [from, to] : renamed)
        EXPECT_EQ(files.Read(to), from) << to;
    // The run listed the folder again: the preview shows the new names.
    EXPECT_TRUE(preview.WaitUntilShown());
}

// A folder moved away and another put at its path since the listing: the
// summary says that 実行 would refuse it.
TEST_F(PreviewWindowTest, AFolderReplacedSinceTheListingIsNoted) {
    files.MakeFile("a.txt", "a");
    WriteIni("p", 2);
    auto dlg = Open();
    PreviewWindow& preview = OpenPreview(*dlg);
    const std::string moved = files.path() + "-moved";
    ASSERT_EQ(rename(files.path().c_str(), moved.c_str()), 0);
    ASSERT_EQ(mkdir(files.path().c_str(), 0755), 0);
    dlg->OnClickSelectAll();
    EXPECT_TRUE(preview.WaitUntilShown());
    EXPECT_TRUE(preview.summary().contains(ui::text::Q(ui::text::kPreviewFolderReplaced)))
        << preview.summary().toStdString();
    ASSERT_EQ(rmdir(files.path().c_str()), 0);
    ASSERT_EQ(rename(moved.c_str(), files.path().c_str()), 0);
}

// Closed, the window's size and place are remembered in korimba.prefs
// (korimba.ini keeps its lines), and the next window opens there.
TEST_F(PreviewWindowTest, OpensAgainWhereItWasClosed) {
    files.MakeFile("a.txt", "a");
    WriteIni("p", 2);
    const std::string ini = ReadFileAt(IniPath());
    {
        auto dlg = Open();
        PreviewWindow& preview = OpenPreview(*dlg);
        preview.resize(500, 300);
        preview.move(40, 50);
        preview.close();
        EXPECT_EQ(ReadFileAt(config / "korimba.prefs"),
                  "companions=1\npreview_size=500x300\npreview_at=40,50\n");
    }
    EXPECT_EQ(ReadFileAt(IniPath()), ini);
    auto dlg = Open();
    PreviewWindow& preview = OpenPreview(*dlg);
    EXPECT_EQ(preview.size(), QSize(500, 300));
    EXPECT_EQ(preview.frameGeometry().topLeft(), QPoint(40, 50));
}

// Ctrl+C copies the selected lines as old<TAB>new, a byte that is not
// UTF-8, a tab, a newline and a backslash written out.
TEST_F(PreviewWindowTest, CopiesLinesAsOldTabNew) {
    EXPECT_EQ(ui::CopiedLine("写真.jpg", "p01.jpg"), "写真.jpg\tp01.jpg");
    EXPECT_EQ(ui::CopiedLine(std::string("a\tb\nc\\d\xff.jpg"), "p01.jpg"),
              "a\\tb\\nc\\\\d\\xFF.jpg\tp01.jpg");
    files.MakeFile("a.txt", "a");
    files.MakeFile("b.txt", "b");
    WriteIni("p", 2);
    auto dlg = Open();
    PreviewWindow& preview = OpenPreview(*dlg);
    dlg->OnClickSelectAll();
    ASSERT_EQ(Shown(preview).size(), 2u);
    preview.view()->selectAll();
    preview.CopySelectedLines();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "a.txt\tp01.txt\nb.txt\tp02.txt\n");
    // Escape closes it; the dialog goes on as before.
    QTest::keyClick(preview.view(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->previewWindow() == nullptr || !dlg->previewWindow()->isVisible());
}

}  // namespace
}  // namespace korimba::testing
