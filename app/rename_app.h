// The application: runs the main dialog modally; the process ends when it
// closes.
#pragma once

#include <QApplication>
#include <string>

namespace korimba {

namespace ui {
class CRenameDlg;
}

class CRenameApp {
  public:
    // Only the program's name is handed to Qt: Korimba's own command line is
    // read by ParseWindowCommand, and Qt's options are not offered.
    explicit CRenameApp(char* programName);

    // Runs the main dialog modally, on `folder` where it is not empty (see
    // ui::DialogStart), and returns once it has closed. SIGTERM and SIGHUP
    // close it as 終了 does. The result is the process's exit status.
    int InitInstance(const std::string& folder = {});

  private:
    int argc_ = 1;
    char* argv_[2];
    QApplication qt_;
};

// Closes `dialog` as 終了 does (the settings are saved), and ends every menu
// and window open over it, so that its modal run can return.
void CloseForSignal(ui::CRenameDlg& dialog);

}  // namespace korimba
