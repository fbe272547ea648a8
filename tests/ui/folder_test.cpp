// The folder field, the drop and the folder browser.
#include <unistd.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSysInfo>
#include <QTest>
#include <algorithm>

#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/file_list_model.h"
#include "ui/folder_edit.h"

namespace korimba::testing {
namespace {

using ui::CRenameDlg;
using ui::FirstLocalPath;

// Returns column 0 of each row as sorted bytes, so tests using it compare which files are listed
// and say nothing about the order the dialog shows them in.
std::vector<std::string> RowNames(const CRenameDlg& dlg) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < dlg.fileList().Count(); ++i)
        names.emplace_back(dlg.fileList().Text(i, 0));
    std::sort(names.begin(), names.end());
    return names;
}

// Turns path bytes into text by Qt's file name decoding. Expectations on the field's text go
// through this, so a folder name that isn't ASCII is compared as the same characters.
QString Shown(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// A uri-list item for a local path, escaped as a file manager does.
QByteArray FileUrl(const std::string& path) {
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/");
}

// Drags `data` onto `target` and drops it; true where the drag was accepted.
bool Drop(QWidget* target, const QMimeData& data) {
    // Both events are delivered synchronously and straight to the widget, with no real drag or
    // window system involved. They hold only a pointer to `data`, which the caller must keep alive
    // until this returns.
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A widget that refuses the drag never gets the drop, as in a real drag. The result is
    // therefore true only if the enter event and the drop event were both accepted.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST(FirstLocalPathTest, TakesTheFirstItemOfAUriListAsBytes) {
    // The host name is passed in, so the results don't depend on the machine that runs the test.
    // "MyHost" in a URL has to match it regardless of case.
    const QString host = QStringLiteral("myhost");
    struct Case {
        const char* list;
        std::optional<std::string> path;
    };
    // The first item that is neither blank nor a comment decides alone: a web address ahead of a
    // usable file URL still yields nothing. Escapes become raw bytes even where they aren't valid
    // UTF-8 (%FF%fe), a lone % stays as it is, and an encoded NUL rejects the item, since a path
    // can't contain one. A trailing slash is dropped, except for the root, which would otherwise
    // be empty.
    const Case cases[] = {
        {"file:///tmp/a%20b\r\nfile:///x\r\n", "/tmp/a b"},
        {"# a comment\r\n\r\nfile:///tmp/x/\r\n", "/tmp/x"},
        {"file:///tmp/x", "/tmp/x"},
        {"file://localhost/tmp/x\r\n", "/tmp/x"},
        {"file://MyHost/tmp/x\r\n", "/tmp/x"},
        {"file:/tmp/x\r\n", "/tmp/x"},
        {"FILE:///tmp/x\r\n", "/tmp/x"},
        {"file:///\r\n", "/"},
        {"file:///tmp/%E5%86%99%E7%9C%9F\r\n", "/tmp/写真"},
        {"file:///tmp/bad%FF%fe\r\n", "/tmp/bad\xff\xfe"},
        {"file:///tmp/50%25off\r\n", "/tmp/50%off"},
        {"file:///tmp/100%\r\n", "/tmp/100%"},
        {"file://otherhost/tmp/x\r\n", std::nullopt},
        {"http://example.com/x\r\nfile:///tmp/x\r\n", std::nullopt},
        {"file:///tmp/a%00b\r\n", std::nullopt},
        {"file://localhost\r\n", std::nullopt},
        {"relative/path\r\n", std::nullopt},
        {"", std::nullopt},
        {"# only a comment\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(FirstLocalPath(QByteArray(c.list), host), c.path);
    }
}

TEST_F(FolderFieldTest, ShowsTheFolderOverThePlaceholderAndSharesIdentifier1003) {
    WriteIni("photo");
    auto dlg = Open();
    ui::CFolderEdit* field = dlg->folderField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), Shown(files.path()));
    // The field has to cover the placeholder control exactly, while its font is taken to match the
    // added-name edit.
    EXPECT_EQ(field->geometry(), dlg->GetDlgItem(IDC_FOLDER_PLACEHOLDER)->geometry());
    EXPECT_EQ(field->font(), dlg->GetDlgItem(IDC_ADD_NAME)->font());
    EXPECT_TRUE(field->hasFrame());
    EXPECT_FALSE(field->focusPolicy() & Qt::TabFocus);
    // The dialog is never shown here, so isVisible() would be false; isVisibleTo() asks whether
    // the field would appear along with the dialog.
    EXPECT_TRUE(field->isVisibleTo(dlg.get()));
    // Both carry 1003; the lookup finds the added-name edit, never the field.
    EXPECT_EQ(field->property("korimbaControlId").toInt(), IDC_ADD_NAME);
    EXPECT_NE(dlg->GetDlgItem(IDC_ADD_NAME), field);
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_ADD_NAME))->text(), "photo");
}

// Text that reaches the field never reaches the folder, the run or the
// settings file; the added name is read from its own edit all the same.
TEST_F(FolderFieldTest, TextInTheFieldIsNeverUsed) {
    files.MakeFile("a.txt");
    TempDir elsewhere;
    elsewhere.MakeFile("other.txt");
    WriteIni("n", 2);
    auto dlg = Open();
    // The text typed in is a real folder with a file of its own, so if the dialog did read the
    // field, the run would rename other.txt or the saved folder would change.
    dlg->folderField()->setText(QString::fromStdString(elsewhere.path()));
    // The edit now differs from the "n" in the settings file. The result m01.txt is the edited
    // name, number 1 padded to the two digits set above, and the old extension.
    qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_ADD_NAME))->setText("m");
    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"m01.txt"}));
    EXPECT_EQ(elsewhere.Names(), (std::vector<std::string>{"other.txt"}));
    dlg->SaveAndClose();
    EXPECT_EQ(SavedSettings().executeFolder, files.path());
    EXPECT_EQ(SavedSettings().addFileName, "m");
}

TEST_F(FolderFieldTest, LeftClicksDoNothing) {
    WriteIni();
    auto dlg = Open();
    dlg->show();
    // Without an active window there would be no focus widget before or after the clicks, and the
    // focus comparison below would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    ui::CFolderEdit* field = dlg->folderField();
    // Setting text leaves a line edit's cursor at the end. Starting from 0 makes a click that
    // moves it show up.
    field->setCursorPosition(0);
    QWidget* focusBefore = QApplication::focusWidget();
    // Each gesture would have an effect in an ordinary line edit: the click near the right edge
    // moves the cursor to the end, the double click selects a word, and the press, move and
    // release select by dragging.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 4, field->height() / 2));
    QTest::mouseDClick(field, Qt::LeftButton, {}, QPoint(8, field->height() / 2));
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(2, 4));
    QTest::mouseMove(field, QPoint(field->width() - 2, 4));
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(field->width() - 2, 4));
    EXPECT_EQ(QApplication::focusWidget(), focusBefore);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_EQ(field->cursorPosition(), 0);
}

// --- Drops -------------------------------------------------------------------

TEST_F(FolderDropTest, OnlyALocalFolderFirstInTheDropBecomesTheFolder) {
    files.MakeFile("a.txt");
    TempDir target;
    target.MakeDir("first");
    target.MakeDir("second");
    target.MakeFile("first/in-first.txt");
    target.MakeFile("second/in-second.txt");
    target.MakeFile("plain.txt");
    target.MakeDir("写真 2024");
    target.MakeFile("写真 2024/海.jpg");

    struct Case {
        const char* name;
        QByteArray list;
        std::string expectedFolder;  // empty: unchanged
        std::vector<std::string> rows;
    };
    const std::string first = target / "first";
    const std::vector<std::string> unchanged{"a.txt"};
    // Only the first item of a drop counts, so a plain file ahead of a folder changes nothing. The
    // case for another machine puts a foreign host before the path of `first`, which does exist
    // locally, so the host name alone must be what rules it out.
    const Case cases[] = {
        {"a folder", FileUrl(first) + "\r\n", first, {"in-first.txt"}},
        {"a folder with a trailing slash", FileUrl(first) + "/\r\n", first, {"in-first.txt"}},
        {"a folder with a Japanese name",
         FileUrl(target / "写真 2024") + "\r\n",
         target / "写真 2024",
         {"海.jpg"}},
        {"two folders",
         FileUrl(target / "second") + "\r\n" + FileUrl(first) + "\r\n",
         target / "second",
         {"in-second.txt"}},
        {"a file, then a folder", FileUrl(target / "plain.txt") + "\r\n" + FileUrl(first) + "\r\n",
         "", unchanged},
        {"a missing path", FileUrl(target / "gone") + "\r\n", "", unchanged},
        {"a URL of another machine", "file://elsewhere.example" + FileUrl(first).mid(7) + "\r\n",
         "", unchanged},
        {"a web address", "https://example.com/folder\r\n", "", unchanged},
    };
    // Dropped on the folder field, or on the list (its rows' area).
    for (const bool onList : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(onList ? "on the list" : "on the folder field");
            // The settings file is written afresh for each case because SaveAndClose() below
            // stores the dropped folder in it. Otherwise the next dialog would open there, and the
            // cases that expect no change would start from the wrong folder.
            WriteIni();
            auto dlg = Open();
            QMimeData data;
            data.setData("text/uri-list", c.list);
            // The drop counts as accepted even when its item is unusable; what differs is whether
            // the folder changes. A drag without URLs, by contrast, is refused outright.
            EXPECT_TRUE(Drop(onList ? dlg->listView()->viewport() : dlg->folderField(), data));
            const std::string expected = c.expectedFolder.empty() ? files.path() : c.expectedFolder;
            EXPECT_EQ(dlg->settings().executeFolder, expected);
            EXPECT_EQ(dlg->folderField()->text(), Shown(expected));
            EXPECT_EQ(RowNames(*dlg), c.rows);
            dlg->SaveAndClose();
            EXPECT_EQ(SavedSettings().executeFolder, expected);
        }
    }
}

// The field itself only reports the first local path of a drop, under the
// identifier it was given; what that path is, is for the dialog to find out.
TEST_F(FolderDropTest, TheFieldSignalsTheFirstLocalPathOfADrop) {
    TempDir target;
    target.MakeDir("first");
    target.MakeFile("plain.txt");
    struct Case {
        const char* name;
        QByteArray list;
        std::optional<std::string> reported;
    };
    const std::string first = target / "first";
    const Case cases[] = {
        {"a folder", FileUrl(first) + "\r\n", first},
        {"a file, then a folder", FileUrl(target / "plain.txt") + "\r\n" + FileUrl(first) + "\r\n",
         target / "plain.txt"},
        {"a missing path", FileUrl(target / "gone") + "\r\n", target / "gone"},
        {"a web address", "https://example.com/folder\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::CFolderEdit field(nullptr);
        // The number comes back as the first argument of the signal, which is how a receiver can
        // tell which field reported.
        field.SetOwner(1003);
        field.setText("shown");
        std::vector<std::pair<int, std::string>> reports;
        // A lambda connected without a context object runs directly inside the emit, so `reports`
        // is already filled when Drop() returns.
        QObject::connect(
            &field, &ui::CFolderEdit::folderDropped,
            [&](int ownerId, const std::string& path) { reports.emplace_back(ownerId, path); });
        QMimeData data;
        data.setData("text/uri-list", c.list);
        EXPECT_TRUE(Drop(&field, data));
        if (c.reported) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].first, 1003);
            // The path is reported unchecked: the plain file and the missing path arrive here just
            // as a folder does.
            EXPECT_EQ(reports[0].second, *c.reported);
        } else {
            EXPECT_TRUE(reports.empty());
        }
        // A line edit normally inserts what is dropped on it. Here the text must stay, because
        // showing a new folder is left to whoever receives the signal.
        EXPECT_EQ(field.text(), "shown");
    }
}

// A drag of URLs that a file manager offers only in Qt's own conversion.
TEST_F(FolderDropTest, UrlsWithoutARawUriListWorkToo) {
    TempDir target;
    WriteIni();
    auto dlg = Open();
    QMimeData data;
    // Qt builds the URL and its escaping here, instead of the hand-made bytes of FileUrl().
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(target.path()))});
    ASSERT_TRUE(Drop(dlg->folderField(), data));
    EXPECT_EQ(dlg->settings().executeFolder, target.path());
}

TEST_F(FolderDropTest, PlainTextIsRefusedAndNeverTyped) {
    files.MakeFile("a.txt");
    TempDir other;
    WriteIni();
    auto dlg = Open();
    QMimeData data;
    // The text is the path of an existing folder, so the refusal can't be due to a bad path; it
    // must come from the drag carrying text and no URLs.
    data.setText(QString::fromStdString(other.path()));
    EXPECT_FALSE(Drop(dlg->folderField(), data));
    EXPECT_FALSE(Drop(dlg->listView()->viewport(), data));
    EXPECT_EQ(dlg->folderField()->text(), Shown(files.path()));
    EXPECT_EQ(RowNames(*dlg), std::vector<std::string>{"a.txt"});
}

TEST_F(FolderDropTest, TheRestOfTheDialogRefusesDrops) {
    WriteIni();
    auto dlg = Open();
    // The dialog is checked by itself because findChildren() returns descendants only, not the
    // widget it is called on.
    EXPECT_FALSE(dlg->acceptDrops());
    // The list appears twice because drops over a scroll area's rows arrive at its viewport, which
    // is a separate widget with its own accept flag.
    const QWidget* takers[] = {dlg->folderField(), dlg->listView(), dlg->listView()->viewport()};
    for (QWidget* child : dlg->findChildren<QWidget*>()) {
        if (std::find(std::begin(takers), std::end(takers), child) != std::end(takers))
            continue;
        EXPECT_FALSE(child->acceptDrops()) << child->metaObject()->className();
    }
    for (const QWidget* taker : takers)
        EXPECT_TRUE(taker->acceptDrops());
}

// --- The folder browser -------------------------------------------------------

TEST_F(FolderBrowseTest, AConfirmedFolderBecomesTheFolderAndTheListFollows) {
    files.MakeFile("a.txt");
    TempDir chosen;
    chosen.MakeFile("b.txt");
    WriteIni();
    auto dlg = Open();
    // The added slash must not survive: the folder kept, shown and saved is expected without it.
    prompter.folderAnswers.push_back(QString::fromStdString(chosen.path() + "/"));
    // Clicking the button, rather than calling OnClickBrowse(), also covers the connection between
    // the two. The prompter answers at once, so everything has happened when the click returns.
    QTest::mouseClick(dlg->GetDlgItem(IDC_BROWSE), Qt::LeftButton);

    ASSERT_EQ(prompter.browses.size(), 1u);
    EXPECT_EQ(prompter.browses[0].title, QString::fromUtf8("フォルダを選択してください"));
    EXPECT_EQ(prompter.browses[0].start, Shown(files.path()));
    EXPECT_EQ(dlg->settings().executeFolder, chosen.path());
    EXPECT_EQ(dlg->folderField()->text(), Shown(chosen.path()));
    EXPECT_EQ(RowNames(*dlg), (std::vector<std::string>{"b.txt"}));
    dlg->SaveAndClose();
    EXPECT_EQ(SavedSettings().executeFolder, chosen.path());
}

TEST_F(FolderBrowseTest, CancelledOrUnusableTheFolderStaysAndTheListIsRebuilt) {
    // The null QString is what the prompter turns into a cancelled browser; the other answer is a
    // confirmed choice that can't be opened.
    const std::pair<const char*, QString> answers[] = {
        {"cancelled", QString()},
        {"a folder that is not there", QStringLiteral("/nonexistent/korimba")},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        // Each round gets its own folder, because new.txt is created halfway through and would
        // otherwise already be listed when the second dialog opens.
        TempDir folder;
        folder.MakeFile("a.txt");
        WriteIni("", 4, true, folder.path());
        auto dlg = Open();
        // Three things are disturbed before browsing: the selection, the field's text and the
        // folder's content. Afterwards the selection must be gone, the text restored and new.txt
        // listed, which shows that the list was read again and not merely kept.
        dlg->OnClickSelectAll();
        dlg->folderField()->setText("typed");
        folder.MakeFile("new.txt");
        prompter.folderAnswers.push_back(answer);
        dlg->OnClickBrowse();
        EXPECT_EQ(dlg->settings().executeFolder, folder.path());
        EXPECT_EQ(dlg->folderField()->text(), Shown(folder.path()));
        EXPECT_EQ(RowNames(*dlg), (std::vector<std::string>{"a.txt", "new.txt"}));
        EXPECT_FALSE(dlg->fileList().IsSelected(0));
    }
}

// A link that cannot be followed (in a loop, through a file) is a row of
// its own, as korimba-cli lists it.
TEST_F(FolderBrowseTest, LinksThatCannotBeFollowedAreRows) {
    files.MakeFile("a.txt");
    // Link targets are relative to the folder holding the link, so "loop" points to itself, and
    // "a.txt/x" needs a.txt to be a directory, which it isn't.
    ASSERT_EQ(symlink("loop", (files / "loop").c_str()), 0);
    ASSERT_EQ(symlink("a.txt/x", (files / "through").c_str()), 0);
    WriteIni();
    auto dlg = Open();
    std::vector<std::string> rows = RowNames(*dlg);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"a.txt", "loop", "through"}));
    // Such links are listed without any message box, unlike the parked file in the next test.
    EXPECT_TRUE(prompter.messages.empty());
}

// A file under Korimba's temporary name that no record places is no row of
// the list; a box names it once the folder is listed, at start-up (over the
// dialog once it is up) and on a new choice of folder alike.
TEST_F(FolderBrowseTest, AParkedFileIsNoRowAndABoxNamesIt) {
    const std::string parked = ".korimba-00112233aabbccdd.tmp";
    files.MakeFile("a.txt");
    files.MakeFile(parked, "a photo");
    WriteIni();
    auto dlg = Open();
    EXPECT_EQ(RowNames(*dlg), (std::vector<std::string>{"a.txt"}));
    QApplication::processEvents();  // the box queued at start-up
    // Cancelling keeps the same folder but still lists it again, and that second listing must
    // bring up its own box.
    prompter.folderAnswers.push_back(QString());
    dlg->OnClickBrowse();
    QApplication::processEvents();
    // One box belongs to opening the dialog and one to browsing. The count is asserted so that the
    // loop can't pass on an empty list.
    ASSERT_EQ(prompter.messages.size(), 2u);
    for (const RecordingPrompter::Message& message : prompter.messages) {
        EXPECT_EQ(message.kind, RecordingPrompter::Message::Information);
        // Only the end of the text is compared: the parked name has to stand alone on the last
        // line, whatever the wording before it.
        EXPECT_TRUE(message.text.endsWith(QString::fromStdString("\n" + parked)))
            << message.text.toStdString();
    }
}

}  // namespace
}  // namespace korimba::testing
