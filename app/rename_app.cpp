#include "app/rename_app.h"

#include <QDialog>
#include <QFont>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_line.h"
#include "app/signal_close.h"
#include "ui/app_icon.h"
#include "ui/dialog_font.h"
#include "ui/rename_dlg.h"

namespace korimba {

namespace {

// What Qt said while it opened its display, and that display's name: kept
// for the one start a process makes, as Qt's message handler is a plain
// function.
struct StartMessages {
    std::string displayName;
    std::string reason;  // the first line of Qt's first message
};
StartMessages& Start() {
    static StartMessages start;
    return start;
}

std::string FirstLine(const QString& message) {
    const QString line = message.section(u'\n', 0, 0).trimmed();
    return line.toStdString();
}

// Qt's messages while it opens its display. The platform plugins say what
// they tried before a failure, which Qt ends with a fatal message and an
// abort: in its place, the no-display line, then the display's name and
// the first thing Qt said (its reason), and status 1. What they say on the
// way is left out where the display opens.
void OnStartMessage(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
    StartMessages& start = Start();
    if (type != QtFatalMsg) {
        if (start.reason.empty())
            start.reason = FirstLine(message);
        return;
    }
    const std::string reason = start.reason.empty() ? FirstLine(message) : start.reason;
    std::fprintf(stderr, "%s\n", kNoDisplayMessage);
    if (!start.displayName.empty())
        std::fprintf(stderr, "korimba: %s: %s\n", start.displayName.c_str(), reason.c_str());
    else
        std::fprintf(stderr, "korimba: %s\n", reason.c_str());
    std::_Exit(1);
}

}  // namespace

CRenameApp::DisplayFailureExit::DisplayFailureExit(const std::string& displayName) {
    Start().displayName = displayName;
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

CRenameApp::CRenameApp(char* programName, const std::string& platform,
                       const std::string& displayName)
    : platform_(platform),
      argc_(platform_.empty() ? 1 : 3),
      argv_{programName, platform_.empty() ? nullptr : const_cast<char*>("-platform"),
            platform_.empty() ? nullptr : platform_.data(), nullptr},
      displayFailureExit_(displayName),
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
