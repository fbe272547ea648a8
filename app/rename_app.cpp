#include "app/rename_app.h"

#include <clocale>
#include <cstring>

#include "ui/app_icon.h"
#include "ui/rename_dlg.h"

namespace korimba {

CRenameApp::CRenameApp(char* programName) : argv_{programName, nullptr}, qt_(argc_, argv_) {
    // Qt sets the locale from the environment; keep it so for the code page
    // the names are compared in.
    std::setlocale(LC_ALL, "");
    QApplication::setWindowIcon(ui::AppIcon());
}

int CRenameApp::InitInstance() {
    ui::CRenameDlg dialog;
    dialog.exec();
    return 0;
}

bool AsksForVersion(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0)
            return true;
    }
    return false;
}

}  // namespace korimba
