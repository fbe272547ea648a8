#include "app/rename_app.h"

#include <QDialog>
#include <clocale>

#include "app/signal_close.h"
#include "ui/app_icon.h"
#include "ui/rename_dlg.h"

namespace korimba {

CRenameApp::CRenameApp(char* programName) : argv_{programName, nullptr}, qt_(argc_, argv_) {
    // Qt sets the locale from the environment; keep it so for the code page
    // the names are compared in.
    std::setlocale(LC_ALL, "");
    QApplication::setWindowIcon(ui::AppIcon());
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
