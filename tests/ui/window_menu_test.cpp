// The window menu, the About box and F1.
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/undo/undo.h"
#include "core/undo/undo_history.h"
#include "platform/directory.h"
#include "tests/support/scoped_env.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/file_list_model.h"
#include "ui/strings.h"
#include "version.h"

namespace korimba::testing {
namespace {

using ui::CRenameDlg;

// The box's title and the menu entry that opens it are two different strings: the entry has a
// space after "Korimba" and ends in "(&A)...", the title has neither.
const QString kAboutTitle = QString::fromUtf8("Korimbaのﾊﾞｰｼﾞｮﾝ情報");

// A separator becomes "-", so one list comparison covers the entries, their order and the place of
// the line between them.
QStringList MenuTexts(QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The whole text must match, mnemonic and dots included: the About entry is found by "(&A)...",
// not by its words alone. When no entry matches, the result is nullptr.
QAction* ActionNamed(QMenu& menu, const char* text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == QString::fromUtf8(text))
            return action;
    }
    return nullptr;
}

// The whole list is compared, so adding, moving or rewording an entry fails here.
TEST_F(WindowMenuTest, HoldsClosePreviewUndoRenumberAndTheCompanionsSwitchThenTheAboutEntry) {
    WriteIni();
    auto dlg = Open();
    QMenu menu;
    dlg->BuildWindowMenu(menu);
    EXPECT_EQ(MenuTexts(menu),
              (QStringList{QString::fromUtf8("閉じる"), QString::fromUtf8("プレビュー"),
                           QString::fromUtf8("元に戻す"), QString::fromUtf8("番号を振り直す"),
                           QString::fromUtf8("関連ファイルも同じ番号にする"), "-",
                           QString::fromUtf8("Korimba のﾊﾞｰｼﾞｮﾝ情報(&A)...")}));
}

// The companions switch: on at first, so that a raw and its JPEG take one
// number; switched off, every file takes its own, and the next window
// remembers it, in korimba.prefs beside korimba.ini (whose lines stay).
TEST_F(WindowMenuTest, TheCompanionsSwitchIsRememberedAndDecidesTheNumbers) {
    // Destruction runs backwards: the dialogs go first, then the guard of the variable, and last
    // the directory that the variable names.
    TempDir state;
    ScopedEnv home("XDG_STATE_HOME", state.path());
    for (const char* name : {"A.CR2", "A.JPG", "B.JPG"})
        files.MakeFile(name, name);
    WriteIni("p", 2);
    // Taken before the window opens, so that the comparison further down shows whether anything
    // rewrote the file.
    const std::string ini = ReadFileAt(IniPath());
    auto dlg = Open();
    // Looks the entry up afresh in each menu it is given, as every block here builds a menu of its
    // own.
    const auto companions = [&](QMenu& menu) {
        return ActionNamed(menu, "関連ファイルも同じ番号にする");
    };
    {
        QMenu menu;
        dlg->BuildWindowMenu(menu);
        ASSERT_TRUE(companions(menu)->isCheckable());
        EXPECT_TRUE(companions(menu)->isChecked());
    }
    dlg->OnColumnClickFileList(0);
    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();
    // A.CR2 and A.JPG share number 1 and B.JPG takes 2. Each number is padded to two digits after
    // the prefix "p", and the extensions stay.
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"p01.CR2", "p01.JPG", "p02.JPG"}));
    {
        // Undo asks about the files and the groups among them ("No").
        QMenu menu;
        dlg->BuildWindowMenu(menu);
        // One refusal is queued, so the files keep their new names and the undo only serves to
        // show its question.
        prompter.questionAnswers = {false};
        ActionNamed(menu, "元に戻す")->trigger();
        ASSERT_EQ(prompter.questions.size(), 1u);
        // All three renamed files are counted, but only one group: p01.CR2 with p01.JPG. p02.JPG
        // stands alone and adds none.
        const QString& asked = prompter.questions[0].text;
        EXPECT_TRUE(asked.contains(QString::fromUtf8("3 個のファイルを元に戻しますか")))
            << asked.toStdString();
        EXPECT_TRUE(
            asked.endsWith(QString::fromUtf8("\n（写真と関連ファイルのまとまり 1 組を含みます）")))
            << asked.toStdString();
    }

    {
        QMenu menu;
        dlg->BuildWindowMenu(menu);
        // Triggering a checkable action flips it, so the entry that was checked above is now off.
        companions(menu)->trigger();
    }
    EXPECT_FALSE(dlg->preferences().companions);
    // Read while the window is still open: the switch is stored when it is flipped, not when the
    // window closes. The comparison takes in the whole file, so this is its one line.
    EXPECT_EQ(ReadFileAt(config / "korimba.prefs"), "companions=0\n");
    // The window goes before the ini file is compared, so a write made on its way out would be
    // noticed too.
    dlg.reset();
    EXPECT_EQ(ReadFileAt(IniPath()), ini);

    // The refused undo left the p names in the folder. They are cleared and the same three files
    // made again, so that the switch is the only difference between the two runs.
    for (const std::string& name : files.Names())
        ASSERT_EQ(unlink((files / name).c_str()), 0);
    for (const char* name : {"A.CR2", "A.JPG", "B.JPG"})
        files.MakeFile(name, name);
    auto next = Open();
    {
        QMenu menu;
        next->BuildWindowMenu(menu);
        EXPECT_FALSE(companions(menu)->isChecked());
    }
    next->OnColumnClickFileList(0);
    next->OnClickSelectAll();
    next->RenumberSelectedFiles();
    // With the switch off the pair is split: A.CR2 takes 1, A.JPG takes 2, and B.JPG moves from 2
    // to 3.
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"p01.CR2", "p02.JPG", "p03.JPG"}));
}

TEST_F(WindowMenuTest, UndoMovesTheLastRunBackAndRebuildsTheList) {
    TempDir state;
    ScopedEnv home("XDG_STATE_HOME", state.path());  // the records of this test alone
    // Each file holds its own original name, so its content still tells which file it is after the
    // renames.
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        files.MakeFile(name, name);
    WriteIni("p", 2);
    auto dlg = Open();
    {
        QMenu menu;
        dlg->BuildWindowMenu(menu);
        EXPECT_FALSE(ActionNamed(menu, "元に戻す")->isEnabled());  // nothing to undo yet
    }
    dlg->OnColumnClickFileList(0);
    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();
    ASSERT_EQ(files.Names(), (std::vector<std::string>{"p01.txt", "p02.txt", "p03.txt"}));
    // Someone takes one of the old names meanwhile: that file stays, and says why.
    files.MakeFile("b.txt", "someone else's");

    // This one menu serves both triggers below, so the entry has to work again after a refusal.
    QMenu menu;
    dlg->BuildWindowMenu(menu);
    QAction* undo = ActionNamed(menu, "元に戻す");
    ASSERT_TRUE(undo->isEnabled());
    // Asked first, naming the run: "No" changes nothing.
    prompter.questionAnswers = {false};
    undo->trigger();
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_TRUE(
        prompter.questions[0].text.contains(QString::fromUtf8("3 個のファイルを元に戻しますか")))
        << prompter.questions[0].text.toStdString();
    // The run was made a moment ago, so the date named in the question is today's.
    EXPECT_TRUE(prompter.questions[0].text.contains(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd"))));
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"b.txt", "p01.txt", "p02.txt", "p03.txt"}));
    EXPECT_TRUE(prompter.messages.empty());

    // The single queued refusal is used up; with nothing queued the prompter's answer lets the
    // undo go ahead.
    undo->trigger();  // "Yes"
    EXPECT_EQ(prompter.questions.size(), 2u);

    // p01 and p03 go back to a.txt and c.txt. p02 cannot, since b.txt is taken, so it keeps its
    // new name: one blocked file does not stop the others.
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "p02.txt"}));
    EXPECT_EQ(files.Read("a.txt"), "a.txt");
    EXPECT_EQ(files.Read("b.txt"), "someone else's");
    // The content shows that p02.txt is the former b.txt and that the newcomer was not
    // overwritten.
    EXPECT_EQ(files.Read("p02.txt"), "b.txt");
    EXPECT_EQ(dlg->fileList().Count(), 4u);  // rebuilt from the folder
    // One message in all: the refused undo before it showed none.
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, RecordingPrompter::Message::Warning);
    EXPECT_TRUE(prompter.messages[0].text.contains("p02.txt"));
    EXPECT_TRUE(
        prompter.messages[0].text.contains(QString::fromUtf8("元の名前のファイルが既にあります")));
}

// Ctrl+Z does what 元に戻す does, where it is offered; in the added name's
// field it is the field's own undo.
TEST_F(WindowMenuTest, CtrlZUndoesTheLastRunExceptInATextField) {
    TempDir state;
    ScopedEnv home("XDG_STATE_HOME", state.path());
    files.MakeFile("a.txt", "a");
    WriteIni("p", 2);
    auto dlg = Open();
    dlg->show();
    // Without an active window QApplication::focusWidget() may be null, and the key presses below
    // are sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    dlg->listView()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(prompter.questions.empty()) << "nothing to undo: nothing asked";

    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();
    ASSERT_EQ(files.Names(), (std::vector<std::string>{"p01.txt"}));
    auto* name = qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_ADD_NAME));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("q"));
    // Typing made the text "pq". The shortcut takes back the "q" in the field and must leave
    // p01.txt alone.
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(name->text(), QStringLiteral("p")) << "the field's own undo";
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"p01.txt"}));

    dlg->listView()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    // One question in all three presses: the first had nothing to undo and the second belonged to
    // the field. No answer is queued, so this one goes ahead.
    EXPECT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"a.txt"}));
}

// The entry is offered where the working folder can be opened and has a
// record of a run; a folder that has gone (its record still kept) offers
// nothing.
TEST_F(WindowMenuTest, UndoIsOfferedOnlyForAFolderThatOpensAndHasARecord) {
    TempDir state;
    ScopedEnv home("XDG_STATE_HOME", state.path());
    files.MakeDir("work");
    files.MakeFile("work/a.txt");
    const std::string work = files / "work";
    WriteIni("p", 2, true, work);
    auto dlg = Open();
    // A new menu is built at each call, so that the answer reflects the folder as it is at that
    // moment.
    const auto offered = [&] {
        QMenu menu;
        dlg->BuildWindowMenu(menu);
        return ActionNamed(menu, "元に戻す")->isEnabled();
    };
    EXPECT_FALSE(offered()) << "no run yet";
    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();
    ASSERT_TRUE(files.Exists("work/p01.txt"));
    EXPECT_TRUE(offered()) << "a recorded run";
    // The folder lives on under another name, but the configured path now leads nowhere.
    ASSERT_EQ(rename(work.c_str(), (files / "moved").c_str()), 0);
    EXPECT_FALSE(offered()) << "the folder has gone";
    files.MakeFile("work");
    EXPECT_FALSE(offered()) << "a file in the folder's place";
    // The plain file has to go first: rename() does not put a directory in the place of a file.
    ASSERT_EQ(unlink(work.c_str()), 0);
    ASSERT_EQ(rename((files / "moved").c_str(), work.c_str()), 0);
    EXPECT_TRUE(offered()) << "the folder is back";
}

TEST_F(WindowMenuTest, TheAboutBoxShowsNameVersionIconAndOk) {
    WriteIni();
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // The checks sit in a callback that runs only if the box opens. Without this flag the test
    // would pass when nothing was shown.
    bool looked = false;
    prompter.onModal = [&](QDialog& about) {
        looked = true;
        EXPECT_EQ(about.windowTitle(), kAboutTitle);
        EXPECT_EQ(about.parentWidget(), dlg.get());  // centred over it, modal to it
        EXPECT_TRUE(about.isModal());
        QStringList texts;
        for (QLabel* label : about.findChildren<QLabel*>()) {
            // The icon is a label too. It is told apart by its pixmap, which leaves three texts:
            // the version and two credit lines.
            if (!label->pixmap().isNull())
                EXPECT_EQ(label->pixmap().width(), 32);
            else
                texts << label->text();
        }
        EXPECT_EQ(texts.size(), 3);
        EXPECT_TRUE(texts.contains("Korimba Version " KORIMBA_VERSION));
        const auto buttons = about.findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0]->text(), "OK");
        EXPECT_TRUE(buttons[0]->isDefault());
        EXPECT_EQ(about.focusWidget(), buttons[0]);
    };
    QMenu menu;
    dlg->BuildWindowMenu(menu);
    ActionNamed(menu, "Korimba のﾊﾞｰｼﾞｮﾝ情報(&A)...")->trigger();
    EXPECT_TRUE(looked);
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(WindowMenuTest, F1AndAltSpaceThenAOpenTheAboutBox) {
    WriteIni();
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(prompter.modalTitles, (std::vector<QString>{kAboutTitle}));

    // The callback must be in place before Alt+Space is pressed. popup() returns at once, unlike
    // exec(), so the key can then be sent to the open menu, where A is the mnemonic of the About
    // entry.
    prompter.onMenu = [](QMenu& menu) {
        menu.popup(QPoint(0, 0));
        QTest::keyClick(&menu, Qt::Key_A);
    };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(prompter.menusShown, 1);
    // The same title twice: once from F1 and once through the menu.
    EXPECT_EQ(prompter.modalTitles, (std::vector<QString>{kAboutTitle, kAboutTitle}));
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(WindowMenuTest, CloseFromTheMenuSavesTheSettings) {
    WriteIni("old", 4);
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // The ini file says "old", so finding "new" there afterwards shows that closing stored what
    // the field held.
    qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_ADD_NAME))->setText("new");
    QMenu menu;
    dlg->BuildWindowMenu(menu);
    ActionNamed(menu, "閉じる")->trigger();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(SavedSettings().addFileName, "new");
}

// A right click opens the window menu on the dialog's free area only.
TEST_F(WindowMenuTest, TheContextMenuBelongsToTheFreeArea) {
    WriteIni();
    auto dlg = Open();
    const auto rightClick = [&](QWidget* target, QPoint at) {
        // sendEvent delivers before it returns, so the menu count can be checked straight after
        // each click.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
    };
    // Between the folder label and the Browse button there is nothing.
    const QWidget* browse = dlg->GetDlgItem(IDC_BROWSE);
    rightClick(dlg.get(), QPoint(browse->x() - 20, 4));
    EXPECT_EQ(prompter.menusShown, 1);
    // Qt passes an ignored context menu event on to the parent widget, so a click on the list
    // could still reach the dialog. The count staying at 1 shows that it opens no menu there.
    rightClick(dlg->listView()->viewport(), QPoint(5, 5));
    EXPECT_EQ(prompter.menusShown, 1);
}

// Another run or undo in the working folder holds its lock: the window says
// so and waits for as long as the user chooses, or gives up.
TEST_F(WindowMenuTest, ARunWaitsForAnotherInTheSameFolderOrIsGivenUp) {
    TempDir state;
    ScopedEnv home("XDG_STATE_HOME", state.path());
    for (const char* name : {"a.txt", "b.txt"})
        files.MakeFile(name, name);
    WriteIni("p", 2);
    auto dlg = Open();
    dlg->OnClickSelectAll();

    const platform::Directory dir = platform::Directory::Open(files.path()).value();
    // The test itself plays the other run by holding the folder's lock. The pointer lets it
    // release the lock at a chosen moment.
    auto other = std::make_unique<FolderLock>();
    // Wait::No makes a lock that is already taken fail the test here instead of holding it up.
    ASSERT_TRUE(other->Acquire(HistoryOf(dir), FolderLock::Wait::No));
    prompter.questionAnswers = {false};  // give up
    dlg->RenumberSelectedFiles();
    EXPECT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"a.txt", "b.txt"}));

    // Waited for: the other run ends (and has changed the folder), the list
    // is made again, and nothing is renamed from a list that no longer holds.
    prompter.questionAnswers = {true};
    // The timer fires only if the event loop keeps turning during the wait; a wait that blocked
    // this thread would never see the lock released. The new file is made before the release, so
    // the folder has already changed when the waiting run gets its turn.
    QTimer::singleShot(100, [&] {
        files.MakeFile("c.txt", "c.txt");
        other.reset();
    });
    dlg->RenumberSelectedFiles();
    // The count runs on from the first attempt: one question there and one here.
    EXPECT_EQ(prompter.questions.size(), 2u);  // asked once, then waited
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    // c.txt is in the list now, though nobody asked for a refresh.
    EXPECT_EQ(dlg->fileList().Count(), 3u);
    ASSERT_FALSE(prompter.messages.empty());
    EXPECT_EQ(prompter.messages.back().text, ui::text::Q(ui::text::kFolderChangedWhileWaiting));

    // The files are selected again in the rebuilt list, and this time c.txt is numbered with the
    // others.
    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();
    EXPECT_EQ(prompter.questions.size(), 2u);  // not asked: nobody else is at work
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"p01.txt", "p02.txt", "p03.txt"}));
}

}  // namespace
}  // namespace korimba::testing
