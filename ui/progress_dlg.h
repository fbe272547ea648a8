// The progress window of long work: what is being done, how many of how
// many files (or how many read so far), the file at hand, and 中止.
#pragma once

#include <QDialog>

#include "core/run_control.h"
#include "ui/long_work.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace korimba::ui {

class ProgressDlg final : public QDialog {
    Q_OBJECT
  public:
    // Without a `parent` shown on screen, the window is centred on the screen.
    explicit ProgressDlg(QWidget* parent);

    // Shows the progress of a piece of work of `kind`; `stopping` once a stop
    // has been asked for and the work has not yet ended.
    void Show(WorkKind kind, const RunControl::Progress& progress, bool stopping);

    QPushButton* cancelButton() const { return cancel_; }
    QString headingText() const;
    QString countText() const;
    QString fileText() const;

  signals:
    // 中止 was pressed (or Escape, or the close box).
    void cancelPressed();

  public slots:
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool centreOnScreen_ = false;
    QLabel* heading_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* file_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace korimba::ui
