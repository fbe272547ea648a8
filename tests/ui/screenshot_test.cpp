// Opens the dialog on a real X server (under xvfb-run) with a few files
// listed and saves what the screen shows as PNG files in the folder given as
// the first argument, for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <string>

#include "tests/ui/dialog_fixture.h"

namespace korimba::testing {
namespace {

std::string outputDir = ".";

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

using ScreenshotTest = DialogTest;

TEST_F(ScreenshotTest, TheOpenDialogWithAFewFiles) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run this under xvfb-run";
    files.MakeFile("写真_海.jpg", std::string(123456, 'x'));
    files.MakeFile("ﾃｽﾄ.txt", "half-width katakana");
    files.MakeFile("report.pdf", std::string(5000, 'x'));
    files.MakeFile("archive.tar.gz", std::string(77, 'x'));
    files.MakeFile("bad\xff.txt", "not UTF-8");
    WriteIni("photo", 4, true);

    auto dlg = Open();
    dlg->OnClickSelectAll();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    const QImage shot = ScreenShot(*dlg);
    ASSERT_TRUE(HasContent(shot));
    const QString path = QDir(QString::fromStdString(outputDir)).filePath("korimba-dialog.png");
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    std::printf("saved %s\n", qPrintable(path));

    // The About box, shown over the dialog as the window menu opens it.
    bool shot_about = false;
    prompter.onModal = [&](QDialog& about) {
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        const QImage aboutShot = ScreenShot(about);
        ASSERT_TRUE(HasContent(aboutShot));
        const QString aboutPath =
            QDir(QString::fromStdString(outputDir)).filePath("korimba-about.png");
        ASSERT_TRUE(aboutShot.save(aboutPath)) << aboutPath.toStdString();
        std::printf("saved %s\n", qPrintable(aboutPath));
        shot_about = true;
        about.accept();
    };
    dlg->ShowAboutBox();
    EXPECT_TRUE(shot_about);
}

}  // namespace
}  // namespace korimba::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        korimba::testing::outputDir = argv[1];
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
