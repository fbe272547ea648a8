// Opens the dialog on a real X server (under xvfb-run) with a few files
// listed and saves what the screen shows as PNG files in the folder given as
// the first argument, named with the second (the language: ja, en), for a
// person to look at; a third argument "dark" paints every window as a dark
// desktop theme does.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/ui/dialog_fixture.h"
#include "tests/ui/progress_watch.h"
#include "ui/box_text.h"
#include "ui/dialog_font.h"
#include "ui/failure_text.h"
#include "ui/language.h"
#include "ui/strings.h"

namespace korimba::testing {
namespace {

std::string outputDir = ".";
std::string suffix;

// The colours of a dark desktop theme, on the style that takes them whole.
void PaintDark(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette dark;
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 32);
    const QColor text(230, 230, 230);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::Highlight, QColor(38, 79, 120));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    QApplication::setPalette(dark);
}

// Where a picture goes: korimba-<what>[-<suffix>].png in the output folder.
QString PicturePath(const char* what) {
    const std::string name =
        std::string("korimba-") + what + (suffix.empty() ? "" : "-" + suffix) + ".png";
    return QDir(QString::fromStdString(outputDir)).filePath(QString::fromStdString(name));
}

// What the X server shows of `window` (not a rendering of our own).
QImage ScreenShot(QWidget& window) {
    QApplication::processEvents();
    QTest::qWait(200);  // let the server paint
    QScreen* screen = window.screen();
    return screen->grabWindow(0, window.x(), window.y(), window.width(), window.height()).toImage();
}

// A picture is more than one colour: something was drawn.
bool HasContent(const QImage& image) {
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// What the screen shows of `area`, saved as korimba-<what>.
void SaveArea(QWidget& over, const QRect& area, const char* what) {
    QApplication::processEvents();
    QTest::qWait(200);  // let the server paint
    const QImage image =
        over.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    ASSERT_TRUE(HasContent(image));
    const QString path = PicturePath(what);
    ASSERT_TRUE(image.save(path)) << path.toStdString();
    std::printf("saved %s\n", qPrintable(path));
}

// A menu the dialog builds, opened over its list, as the screen shows it
// together with the dialog.
void SaveMenu(QWidget& dlg, const std::function<void(QMenu&)>& build, const char* what) {
    QMenu menu(&dlg);
    build(menu);
    menu.popup(dlg.mapToGlobal(QPoint(60, 120)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    SaveArea(dlg, dlg.frameGeometry().united(menu.frameGeometry()), what);
    menu.close();
}

// A box the window showed (as the test prompter recorded it), shown again as
// the program shows it, its details open.
void SaveBox(QWidget& dlg, const RecordingPrompter::Message& shown, const char* what) {
    const QMessageBox::Icon icon =
        shown.kind == RecordingPrompter::Message::Question  ? QMessageBox::Question
        : shown.kind == RecordingPrompter::Message::Warning ? QMessageBox::Warning
                                                            : QMessageBox::Information;
    const auto box = ui::MakeMessageBox(
        icon, shown.caption, shown.text,
        icon == QMessageBox::Question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, &dlg);
    if (icon == QMessageBox::Question)
        box->setDefaultButton(QMessageBox::No);
    if (!shown.details.isEmpty()) {
        box->setDetailedText(shown.details);
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::ActionRole)
                button->click();  // "Show Details..."
        }
    }
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    SaveArea(*box, box->frameGeometry(), what);
}

using ScreenshotTest = DialogTest;

TEST_F(ScreenshotTest, TheOpenDialogWithAFewFiles) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run this under xvfb-run";
    files.MakeFile("写真_海.jpg", std::string(123456, 'x'));
    files.MakeFile("ﾃｽﾄ.txt", "half-width katakana");
    files.MakeFile("report.pdf", std::string(5000, 'x'));
    files.MakeFile("archive.tar.gz", std::string(77, 'x'));
    files.MakeFile("bad\xff.txt", "not UTF-8");
    WriteIni("photo", 10, true);

    auto dlg = Open();
    dlg->OnClickSelectAll();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    const QImage shot = ScreenShot(*dlg);
    ASSERT_TRUE(HasContent(shot));
    const QString path = PicturePath("dialog");
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    std::printf("saved %s\n", qPrintable(path));

    // The About box, shown over the dialog as the window menu opens it.
    bool shot_about = false;
    prompter.onModal = [&](QDialog& about) {
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        const QImage aboutShot = ScreenShot(about);
        ASSERT_TRUE(HasContent(aboutShot));
        const QString aboutPath = PicturePath("about");
        ASSERT_TRUE(aboutShot.save(aboutPath)) << aboutPath.toStdString();
        std::printf("saved %s\n", qPrintable(aboutPath));
        shot_about = true;
        about.accept();
    };
    dlg->ShowAboutBox();
    EXPECT_TRUE(shot_about);

    // A question box as the window asks it, over the dialog: undo of a run
    // that renamed groups of companion files.
    const auto box = ui::MakeMessageBox(
        QMessageBox::Question, ui::CRenameDlg::ApplicationTitle(),
        ui::text::N(ui::text::kUndoAsk, 57020).arg(QStringLiteral("2026/01/31 12:34:56")) +
            ui::text::GroupsLine(1204),
        QMessageBox::Yes | QMessageBox::No, dlg.get());
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    const QImage boxShot = ScreenShot(*box);
    ASSERT_TRUE(HasContent(boxShot));
    const QString boxPath = PicturePath("question");
    ASSERT_TRUE(boxShot.save(boxPath)) << boxPath.toStdString();
    std::printf("saved %s\n", qPrintable(boxPath));
}

// The photo workflow: the headers' menu of further orders, the window menu
// with 番号を振り直す, the boxes of a renumbering (its question, its
// conflicts, and how it went), and the box of a capture-time order that
// cannot be had.
TEST_F(ScreenshotTest, ThePhotoWorkflowsMenusAndBoxes) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run this under xvfb-run";
    for (int i = 1; i <= 12; ++i)
        files.MakeFile("IMG_" + std::to_string(2000 + i) + "_夏休みの写真.jpg", "x");
    files.MakeDir("p3.jpg");  // a folder holds the third file's target
    WriteIni("p", 1, true);
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    SaveMenu(
        *dlg, [&](QMenu& menu) { dlg->BuildOrderMenu(menu); }, "orders");
    dlg->OnClickSelectAll();
    SaveMenu(
        *dlg, [&](QMenu& menu) { dlg->BuildWindowMenu(menu); }, "window-menu");

    const auto renumber = [&] {
        QMenu menu;
        dlg->BuildWindowMenu(menu);
        for (QAction* action : menu.actions()) {
            if (action->text() == ui::text::Q(ui::text::kMenuRenumber))
                action->trigger();
        }
    };
    renumber();  // the folder holding p3.jpg: the conflicts' box
    ASSERT_EQ(prompter.messages.size(), 1u);
    SaveBox(*dlg, prompter.messages[0], "renumber-conflicts");

    ASSERT_EQ(rmdir((files / "p3.jpg").c_str()), 0);
    prompter.messages.clear();
    prompter.questionAnswers = {true};
    renumber();  // the question, then the box after the run
    ASSERT_EQ(prompter.questions.size(), 1u);
    SaveBox(*dlg, prompter.questions[0], "renumber-ask");
    ASSERT_EQ(prompter.messages.size(), 1u);
    SaveBox(*dlg, prompter.messages[0], "renumber-done");

    // The box of the capture-time order where the Exif helper cannot be
    // run (an install broken by hand), worded as the window words it.
    SaveBox(*dlg,
            {RecordingPrompter::Message::Warning,
             ui::CRenameDlg::ApplicationTitle(),
             ui::text::Q(ui::text::kTakenUnreadable).arg(ui::ReasonText(ENOENT)),
             {}},
            "taken-unreadable");
}

// A raw, its JPEG and its sidecar that could not move together: one target
// is held, so the whole group stays, each member with its reason.
TEST_F(ScreenshotTest, TheBoxOfAGroupThatCouldNotMove) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run this under xvfb-run";
    for (const char* name :
         {"IMG_2001_夏休み.CR2", "IMG_2001_夏休み.JPG", "IMG_2001_夏休み.CR2.xmp"})
        files.MakeFile(name, "x");
    files.MakeFile("p1.JPG", "someone else's");
    WriteIni("p", 1, true);
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->OnColumnClickFileList(0);
    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();
    ASSERT_EQ(prompter.messages.size(), 1u);
    SaveBox(*dlg, prompter.messages[0], "group-failed");
}

// The boxes about what a cut-off run left behind, with long names: one file
// under two names, a parked file brought back or left, parked files listed.
TEST_F(ScreenshotTest, TheBoxesAboutWhatACutOffRunLeft) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run this under xvfb-run";
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    const QString parked = ui::Shown(".korimba-3f09a1c2b7e4d580.tmp");
    const QString longName = ui::Shown("IMG_2002_夏休みの海と山.JPG");
    using Message = RecordingPrompter::Message;
    const struct {
        Message::Kind kind;
        QString text;
        const char* what;
    } boxes[] = {
        {Message::Warning,
         ui::text::Q(ui::text::kInterruptedMoveLeft).arg(longName, ui::Shown("photo0002.JPG")),
         "two-names"},
        {Message::Information, ui::text::Q(ui::text::kParkedFilePlaced).arg(parked, longName),
         "parked-placed"},
        {Message::Warning, ui::text::Q(ui::text::kParkedFileLeft).arg(parked, longName),
         "parked-left"},
        {Message::Information,
         ui::text::Q(ui::text::kParkedFilesListed)
             .arg(parked + u'\n' + ui::Shown(".korimba-0000000000000001.tmp")),
         "parked-listed"},
    };
    for (const auto& box : boxes)
        SaveBox(*dlg, {box.kind, ui::CRenameDlg::ApplicationTitle(), box.text, {}}, box.what);
}

// The preview window beside the dialog: a group, a held name, a stop.
TEST_F(ScreenshotTest, ThePreviewWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run this under xvfb-run";
    for (const char* name :
         {"IMG_2001_夏休み.CR2", "IMG_2001_夏休み.JPG", "IMG_2001_夏休み.CR2.xmp", "IMG_2002.jpg",
          "IMG_2003.jpg", "memo.txt", "p4.txt"})
        files.MakeFile(name, "x");
    files.MakeFile("p2.jpg", "someone else's");
    WriteIni("p", 1, true);
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->OnColumnClickFileList(0);
    dlg->OnMenuPreview();
    dlg->OnClickSelectAll();
    ui::PreviewWindow& preview = *dlg->previewWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    ASSERT_TRUE(preview.WaitUntilShown());
    const QImage shot = ScreenShot(preview);
    ASSERT_TRUE(HasContent(shot));
    const QString path = PicturePath("preview");
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    std::printf("saved %s\n", qPrintable(path));
}

TEST_F(ScreenshotTest, TheProgressWindowOverTheDialog) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run this under xvfb-run";
    for (int i = 1; i <= 40; ++i)
        files.MakeFile("IMG_" + std::to_string(1000 + i) + "_夏休み.jpg",
                       std::string(i * 100, 'x'));
    WriteIni("photo", 4, true);
    auto dlg = Open();
    dlg->OnClickSelectAll();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));

    // The run takes 90 ms of the dialog's clock per move and waits at the
    // 15th until the picture is taken.
    Gate gate;
    const SlowMoves slow(prompter.clock, gate, 15);
    bool shot = false;
    ProgressWatch watch([&](ui::ProgressDlg& progress) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&progress));
        // The dialog and the window over it, as the screen shows them.
        const QRect area = dlg->frameGeometry().united(progress.frameGeometry());
        QApplication::processEvents();
        QTest::qWait(200);  // let the server paint
        const QImage image =
            dlg->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        EXPECT_TRUE(HasContent(image));
        const QString path = PicturePath("progress");
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        std::printf("saved %s\n", qPrintable(path));
        shot = true;
        progress.cancelButton()->click();
        gate.Open();
    });
    dlg->RenumberSelectedFiles();
    EXPECT_TRUE(shot);
    EXPECT_FALSE(gate.stuck());
}

}  // namespace
}  // namespace korimba::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        korimba::testing::outputDir = argv[1];
    if (argc > 2)
        korimba::testing::suffix = argv[2];
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    const korimba::ui::WindowLanguage language;
    // As the program does: every window in the dialogs' font.
    QApplication::setFont(korimba::ui::DialogFont());
    if (argc > 3 && std::string(argv[3]) == "dark")
        korimba::testing::PaintDark(app);
    return RUN_ALL_TESTS();
}
