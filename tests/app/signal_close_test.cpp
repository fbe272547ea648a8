// SIGTERM and SIGHUP close the window as 終了 does.
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <csignal>

#include "app/rename_app.h"
#include "app/signal_close.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"

namespace korimba::testing {
namespace {

using DialogSignalTest = DialogTest;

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

}  // namespace
}  // namespace korimba::testing
