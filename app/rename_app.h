// The application: runs the main dialog modally; the process ends when it
// closes.
#pragma once

#include <QApplication>
#include <string>

#include "ui/language.h"

namespace korimba {

namespace ui {
class CRenameDlg;
}

class CRenameApp {
  public:
    // Only the program's name and `platform` (see ChooseDisplay; empty: Qt's
    // own choice) are handed to Qt: Korimba's own command line is read by
    // ParseWindowCommand, and Qt's other options are not offered. Where Qt
    // cannot open a display, the process prints kNoDisplayMessage and a
    // second line naming the display (`displayName`, "DISPLAY=:0") and Qt's
    // reason, and ends with status 1. The window speaks the user's language
    // (WindowLanguage) and every window of it, message boxes and menus too,
    // is drawn in the dialogs' font.
    explicit CRenameApp(char* programName, const std::string& platform = {},
                        const std::string& displayName = {});

    // Runs the main dialog modally, on `folder` where it is not empty (see
    // ui::DialogStart), and returns once it has closed. SIGTERM and SIGHUP
    // close it as 終了 does. The result is the process's exit status.
    int InitInstance(const std::string& folder = {});

  private:
    // While Qt opens its display: the platform plugins' warnings are held
    // back, and Qt's failure to open one ends the process with
    // kNoDisplayMessage and the first of them (its reason) instead of an
    // abort.
    class DisplayFailureExit {
      public:
        explicit DisplayFailureExit(const std::string& displayName);
        ~DisplayFailureExit();
        DisplayFailureExit(const DisplayFailureExit&) = delete;
        DisplayFailureExit& operator=(const DisplayFailureExit&) = delete;
        void Release();

      private:
        bool active_ = true;
    };

    std::string platform_;
    int argc_ = 1;
    char* argv_[4];
    DisplayFailureExit displayFailureExit_;  // before qt_: guards its construction
    QApplication qt_;
    ui::WindowLanguage language_;
};

// Closes `dialog` as 終了 does (the settings are saved), and ends every menu
// and window open over it, so that its modal run can return.
void CloseForSignal(ui::CRenameDlg& dialog);

}  // namespace korimba
