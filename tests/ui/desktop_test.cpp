// The window on a desktop: the command line's folder, closing on SIGTERM and
// SIGHUP, a settings folder made on first save, and names for screen readers.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <csignal>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/rename_app.h"
#include "app/signal_close.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/digits_spin_box.h"
#include "ui/file_list_model.h"
#include "ui/folder_edit.h"
#include "ui/language.h"

namespace korimba::testing {
namespace {

using ui::CRenameDlg;
using ui::DialogStart;

using DialogStartTest = DialogTest;
using DialogSignalTest = DialogTest;
using DialogAccessibilityTest = DialogTest;

// --- The command line ------------------------------------------------------

TEST(WindowCommandTest, ReadsOneFolderMadeAbsoluteAndTheTwoOptions) {
    TempDir cwd;
    cwd.MakeDir("photos");
    cwd.MakeDir("photos/2024");
    const std::string here = cwd.path();
    using Action = WindowCommand::Action;
    const struct {
        std::vector<std::string> args;
        Action action;
        std::string folder;
        std::string platform = {};
    } cases[] = {
        {{}, Action::Open, ""},
        {{"-platform", "offscreen", "photos"}, Action::Open, here + "/photos", "offscreen"},
        {{"photos", "-platform", "wayland"}, Action::Open, here + "/photos", "wayland"},
        {{"--", "-platform"}, Action::Open, here + "/-platform"},
        {{"-platform"}, Action::Usage, ""},
        {{"-platform", ""}, Action::Usage, ""},
        {{"photos"}, Action::Open, here + "/photos"},
        {{"photos/"}, Action::Open, here + "/photos"},
        {{"./photos//2024/."}, Action::Open, here + "/photos/2024"},
        {{"photos/2024/.."}, Action::Open, here + "/photos"},
        {{"."}, Action::Open, here},
        {{"/"}, Action::Open, "/"},
        {{"/.."}, Action::Open, "/"},
        {{"missing/.."}, Action::Open, here + "/missing/.."},  // no folder to stand for it
        {{"/abs/olute"}, Action::Open, "/abs/olute"},
        {{"--", "-dash"}, Action::Open, here + "/-dash"},
        {{"-"}, Action::Open, here + "/-"},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"photos", "--version"}, Action::Version, ""},
        {{"--bogus"}, Action::Usage, ""},
        {{"-dash"}, Action::Usage, ""},
        {{"a", "b"}, Action::Usage, ""},
        {{""}, Action::Usage, ""},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        const WindowCommand command = ParseWindowCommand(c.args, here);
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.folder, c.folder);
        EXPECT_EQ(command.error.empty(), c.action != Action::Usage);
        if (c.action == Action::Open) {
            EXPECT_EQ(command.platform, c.platform);
        }
    }
}

// Where the window opens: a platform chosen is taken as it stands; without
// one, an X display as Qt chooses, Wayland where it is the only display,
// and nowhere where there is none (korimba then says so and ends).
TEST(WindowCommandTest, TheWindowOpensOnTheDisplayThereIs) {
    const struct {
        const char* what;
        const char* option;
        const char* qpa;
        const char* display;
        const char* wayland;
        bool found;
        const char* platform;
    } cases[] = {
        {"nothing at all", "", "", "", "", false, ""},
        {"X11", "", "", ":0", "", true, ""},
        {"X11 and Wayland: Qt chooses by the session", "", "", ":0", "wayland-0", true, ""},
        {"Wayland only", "", "", "", "wayland-0", true, "wayland"},
        {"QT_QPA_PLATFORM without a display", "", "offscreen", "", "", true, ""},
        {"QT_QPA_PLATFORM over Wayland", "", "xcb", "", "wayland-0", true, ""},
        {"-platform without a display", "offscreen", "", "", "", true, "offscreen"},
        {"-platform over QT_QPA_PLATFORM", "offscreen", "xcb", ":0", "", true, "offscreen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DisplayChoice choice = ChooseDisplay(c.option, c.qpa, c.display, c.wayland);
        EXPECT_EQ(choice.found, c.found);
        EXPECT_EQ(choice.platform, c.platform);
    }
}

// --- The window's language -------------------------------------------------

// gettext's rule: under the C locale the program's own texts (Japanese)
// whatever LANGUAGE says; otherwise LANGUAGE's languages, then the locale's,
// the first with a translation; English where none has one.
TEST(WindowLanguageTest, ChosenFromTheEnvironmentAsGettextDoes) {
    const QStringList available = {QStringLiteral("ja"), QStringLiteral("en"),
                                   QStringLiteral("pt_BR")};
    const struct {
        ui::LocaleEnvironment env;  // LC_ALL, LC_MESSAGES, LANG, LANGUAGE
        const char* language;
    } cases[] = {
        {{"", "", "", ""}, "ja"},
        {{"", "", "C", ""}, "ja"},
        {{"", "", "POSIX", "de:en"}, "ja"},
        {{"", "", "C.UTF-8", "en"}, "ja"},
        {{"C.UTF-8", "", "de_DE.UTF-8", "en"}, "ja"},
        {{"", "C", "de_DE.UTF-8", "en"}, "ja"},
        {{"", "", "ja_JP.UTF-8", ""}, "ja"},
        {{"", "", "ja_JP.eucJP", "en"}, "en"},
        {{"", "", "de_DE.UTF-8", ""}, "en"},
        {{"", "", "de_DE.UTF-8", "ja:en"}, "ja"},
        {{"", "", "ja_JP.UTF-8", "fr:de"}, "ja"},
        {{"", "", "fr_FR.UTF-8", "de"}, "en"},
        {{"", "", "en_GB.UTF-8", ""}, "en"},
        {{"de_DE.UTF-8", "", "ja_JP.UTF-8", ""}, "en"},
        {{"", "ja_JP.UTF-8", "de_DE.UTF-8", ""}, "ja"},
        {{"", "", "pt_BR.UTF-8@latin", ""}, "pt_BR"},
        {{"", "", "pt_PT.UTF-8", ""}, "en"},
        {{"", "", "de_DE.UTF-8", "::C:ja"}, "ja"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.lcAll + "|" + c.env.lcMessages + "|" + c.env.lang + "|" +
                     c.env.language);
        EXPECT_EQ(ui::ChooseLanguage(c.env, available), QString::fromLatin1(c.language));
    }
}

TEST(WindowCommandTest, DotDotAfterALinkFollowsTheLink) {
    TempDir cwd;
    cwd.MakeDir("real");
    cwd.MakeDir("real/inner");
    cwd.MakeDir("elsewhere");
    ASSERT_EQ(symlink((cwd / "real/inner").c_str(), (cwd / "elsewhere/link").c_str()), 0);
    // elsewhere/link/.. is real, not elsewhere: the text keeps the "..".
    EXPECT_EQ(AbsoluteFolder("elsewhere/link/..", cwd.path()), cwd / "elsewhere/link/..");
    EXPECT_EQ(AbsoluteFolder("elsewhere/link", cwd.path()), cwd / "elsewhere/link");
}

// --- Opening on a folder ---------------------------------------------------

TEST_F(DialogStartTest, AStartFolderReplacesTheSavedOneAndIsSavedOnClose) {
    TempDir other;
    other.MakeFile("x.txt");
    files.MakeFile("saved.txt");
    WriteIni("n", 3);
    CRenameDlg dlg(DialogStart{{IniPath(), {}}, other.path(), {}}, &prompter);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.messages.empty());
    ASSERT_EQ(dlg.fileList().Count(), 1u);
    EXPECT_EQ(dlg.fileList().Text(0, 0), "x.txt");
    EXPECT_EQ(dlg.folderField()->text(), QString::fromStdString(other.path()));
    dlg.SaveAndClose();
    const CRenameSettings saved = SavedSettings();
    EXPECT_EQ(saved.executeFolder, other.path());
    EXPECT_EQ(saved.addFileName, "n");
    EXPECT_EQ(saved.dataLength, 3);
}

TEST_F(DialogStartTest, AStartFolderThatIsNoFolderOpensTheSavedOneAndSaysWhy) {
    files.MakeFile("saved.txt");
    TempDir elsewhere;
    elsewhere.MakeFile("plain.txt");
    ASSERT_EQ(symlink("loop", (elsewhere / "loop").c_str()), 0);
    const std::string deep = elsewhere / (std::string(60, 'd') + "/" + std::string(60, 'e') + "/" +
                                          std::string(60, 'f') + "/last-folder");
    const struct {
        const char* what;
        std::string start;
        const char* says;
        bool cut;  // the path is too long for its line and is cut in its middle
    } cases[] = {
        {"a file", elsewhere / "plain.txt", "フォルダではありません", false},
        {"nothing there", elsewhere / "missing", "見つかりません", false},
        {"under a file", elsewhere / "plain.txt/sub", "見つかりません", false},
        {"a link that loops", elsewhere / "loop", "開けません", false},
        {"a long path", deep, "見つかりません", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteIni("n", 3);
        prompter.messages.clear();
        CRenameDlg dlg(DialogStart{{IniPath(), {}}, c.start, {}}, &prompter);
        EXPECT_TRUE(prompter.messages.empty()) << "shown once the event loop runs";
        QCoreApplication::processEvents();
        ASSERT_EQ(prompter.messages.size(), 1u);
        const auto& message = prompter.messages[0];
        EXPECT_EQ(message.kind, RecordingPrompter::Message::Warning);
        EXPECT_EQ(message.caption, CRenameDlg::ApplicationTitle());
        if (c.cut) {
            EXPECT_FALSE(message.text.contains(QString::fromStdString(c.start)));
            EXPECT_TRUE(message.text.contains(QString::fromUtf8("…")))
                << message.text.toStdString();
            EXPECT_TRUE(message.text.contains(QStringLiteral("last-folder」")))
                << message.text.toStdString();
        } else {
            EXPECT_TRUE(message.text.contains(QString::fromStdString(c.start)))
                << message.text.toStdString();
        }
        EXPECT_TRUE(message.text.contains(QString::fromUtf8(c.says))) << message.text.toStdString();
        ASSERT_EQ(dlg.fileList().Count(), 1u);
        EXPECT_EQ(dlg.fileList().Text(0, 0), "saved.txt");
        dlg.SaveAndClose();
        EXPECT_EQ(SavedSettings().executeFolder, files.path());
    }
}

// --- Saving into a config folder that does not exist yet --------------------

// An installed copy keeps korimba.ini in the user's config folder, which a
// fresh account does not have: the window's own close makes it.
TEST_F(DialogStartTest, ClosingMakesTheConfigFolderOfAFreshAccount) {
    const std::string folder = config / "fresh/.config/korimba";
    const std::string ini = folder + "/korimba.ini";
    CRenameDlg dlg(DialogStart{{ini, folder}, files.path(), {}}, &prompter);
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_ADD_NAME))->setText("fresh");
    dlg.reject();
    CRenameSettings saved;
    saved.Load(ini);
    EXPECT_EQ(saved.addFileName, "fresh");
    EXPECT_EQ(saved.executeFolder, files.path());
}

// --- SIGTERM and SIGHUP -----------------------------------------------------

TEST_F(DialogSignalTest, SigtermAndSighupCloseTheWindowAndSaveAsExitDoes) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        WriteIni("old", 4);
        auto dlg = Open();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_ADD_NAME))->setText("typed");
        int closes = 0;
        {
            CloseOnSignals closer([&] {
                ++closes;
                CloseForSignal(*dlg);
            });
            ASSERT_TRUE(closer.active());
            ASSERT_EQ(raise(signal), 0);  // the process lives on: only a byte is written
            EXPECT_EQ(closes, 0) << "nothing is done inside the handler";
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(SavedSettings().addFileName, "typed");
    }
}

// A message box open over the window ends too, so that the window's own loop
// can return.
TEST_F(DialogSignalTest, ASignalEndsAMessageBoxOpenOverTheWindow) {
    WriteIni();
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    CloseOnSignals closer([&] { CloseForSignal(*dlg); });
    QDialog box(dlg.get());
    box.setModal(true);
    QMetaObject::invokeMethod(
        &box, [] { raise(SIGTERM); }, Qt::QueuedConnection);
    const int result = box.exec();  // returns only because the signal ends it
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(config.Read("korimba.ini").empty());
}

// --- Screen readers --------------------------------------------------------

// Every control that takes the keyboard focus has a name a screen reader can
// say: its label's text where it has a label (the label is its buddy), else
// its own text or an accessible name.
TEST_F(DialogAccessibilityTest, EveryFocusableControlHasANameAndEachLabelItsBuddy) {
    files.MakeFile("a.txt");
    WriteIni();
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));

    const auto labelFor = [&](const char* text) -> QWidget* {
        for (QLabel* label : dlg->findChildren<QLabel*>()) {
            if (label->text() == QString::fromUtf8(text))
                return label->buddy();
        }
        return nullptr;
    };
    EXPECT_EQ(labelFor("現在のフォルダ："), static_cast<QWidget*>(dlg->folderField()));
    EXPECT_EQ(labelFor("ファイルの一覧："), static_cast<QWidget*>(dlg->listView()));
    EXPECT_EQ(labelFor("付加ファイル名："), dlg->GetDlgItem(IDC_ADD_NAME));
    EXPECT_EQ(labelFor("桁数："), dlg->GetDlgItem(IDC_DIGITS));

    // Walk the tree as the AT-SPI bridge does.
    std::vector<std::string> unnamed;
    int focusable = 0;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node,
                                                                     int depth) {
        if (node == nullptr || depth > 12)
            return;
        if (node->state().focusable && !node->state().invisible) {
            ++focusable;
            if (node->text(QAccessible::Name).trimmed().isEmpty())
                unnamed.push_back(node->object() ? node->object()->metaObject()->className() : "?");
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(dlg.get()), 0);
    EXPECT_GE(focusable, 9) << "every tab stop is reached";
    EXPECT_TRUE(unnamed.empty()) << "without a name: " << ::testing::PrintToString(unnamed);

    // The radio buttons say which group they belong to.
    QAccessibleInterface* ascending =
        QAccessible::queryAccessibleInterface(dlg->GetDlgItem(IDC_ASCENDING));
    ASSERT_NE(ascending, nullptr);
    EXPECT_EQ(ascending->text(QAccessible::Name), QString::fromUtf8("昇順"));
    EXPECT_TRUE(
        ascending->text(QAccessible::Description).contains(QString::fromUtf8("ソート方向")));
    // The folder field and the digits field are named by their labels.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dlg->folderField())->text(QAccessible::Name),
              QString::fromUtf8("現在のフォルダ"));
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(dlg->GetDlgItem(IDC_DIGITS))->text(QAccessible::Name),
        QString::fromUtf8("桁数"));
}

}  // namespace
}  // namespace korimba::testing
