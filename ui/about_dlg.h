// The About box: the program's icon, name and version.
#pragma once

#include <QDialog>

namespace korimba::ui {

class CAboutDlg final : public QDialog {
    Q_OBJECT
  public:
    // Opens centred over `owner`, which takes no input while the box is
    // open (it runs modally).
    explicit CAboutDlg(QWidget* owner);
};

}  // namespace korimba::ui
