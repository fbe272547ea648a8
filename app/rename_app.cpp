#include "app/rename_app.h"

#include <QDialog>
#include <QFont>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/signal_close.h"
#include "ui/app_icon.h"
#include "ui/dialog_font.h"
#include "ui/rename_dlg.h"

namespace korimba {

namespace {

// Qt's messages while it opens its display. The platform plugins say what
// they tried before a failure, which Qt ends with a fatal message and an
// abort: in its place, one line and status 1. What they say on the way is
// left out, failure or not.
void OnStartMessage(QtMsgType type, const QMessageLogContext& /*context*/,
                    const QString& /*message*/) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", kNoDisplayMessage);
        std::_Exit(1);
    }
}

}  // namespace

CRenameApp::DisplayFailureExit::DisplayFailureExit() {
    qInstallMessageHandler(OnStartMessage);
}

CRenameApp::DisplayFailureExit::~DisplayFailureExit() {
    Release();
}

void CRenameApp::DisplayFailureExit::Release() {
    if (active_)
        qInstallMessageHandler(nullptr);
    active_ = false;
}

CRenameApp::CRenameApp(char* programName, const std::string& platform)
    : platform_(platform),
      argc_(platform_.empty() ? 1 : 3),
      argv_{programName, platform_.empty() ? nullptr : const_cast<char*>("-platform"),
            platform_.empty() ? nullptr : platform_.data(), nullptr},
      qt_(argc_, argv_) {
    displayFailureExit_.Release();
    // Qt sets the locale from the environment; keep it so for the code page
    // the names are compared in.
    std::setlocale(LC_ALL, "");
    QApplication::setWindowIcon(ui::AppIcon());
    // Message boxes, menus and the folder browser too: the system's font
    // may be a fixed-pitch one (under a Japanese locale, IPA Gothic).
    QApplication::setFont(ui::DialogFont());
}

int CRenameApp::InitInstance(const std::string& folder) {
    // Set up first, so that a signal that comes while the folder is listed
    // is kept and acted on once the dialog exists.
    ui::CRenameDlg* dialog = nullptr;
    bool signalled = false;
    CloseOnSignals closer([&] {
        signalled = true;
        if (dialog != nullptr)
            CloseForSignal(*dialog);
    });
    // The dialog lists the folder as it is made: a signal meanwhile stops
    // the listing and closes it.
    ui::CRenameDlg window(ui::DialogStart{CRenameSettings::SettingsFileLocation(), folder,
                                          [&](ui::CRenameDlg& made) { dialog = &made; }});
    if (signalled) {
        window.SaveAndClose();
        return 0;
    }
    window.exec();
    return 0;
}

void CloseForSignal(ui::CRenameDlg& dialog) {
    dialog.StopAndClose();
    // A menu or a message box open over the dialog runs a loop of its own
    // inside the dialog's; each is ended so that the dialog's can return.
    for (int i = 0; i < 16 && QApplication::activePopupWidget() != nullptr; ++i)
        QApplication::activePopupWidget()->close();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* other = qobject_cast<QDialog*>(widget);
        if (other != nullptr && other != &dialog && other->isVisible())
            other->reject();
    }
}

}  // namespace korimba
