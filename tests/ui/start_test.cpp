// The window as it starts: a folder to open on, the language it speaks, a
// settings folder made on first save, and names for screen readers.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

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
using DialogAccessibilityTest = DialogTest;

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
