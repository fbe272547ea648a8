// The application: runs the main dialog modally; the process ends when it
// closes.
#pragma once

#include <QApplication>

namespace korimba {

class CRenameApp {
  public:
    // Only the program's name is handed to Qt: Korimba reads nothing from
    // its command line but --version.
    explicit CRenameApp(char* programName);

    // Runs the main dialog modally and returns once it has closed. The
    // result is the process's exit status.
    int InitInstance();

  private:
    int argc_ = 1;
    char* argv_[2];
    QApplication qt_;
};

// True where the command line asks for the version.
bool AsksForVersion(int argc, const char* const* argv);

}  // namespace korimba
