#include "ui/progress_dlg.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/dialog_font.h"
#include "ui/strings.h"

namespace korimba::ui {

namespace {

// The window's size in dialog units.
constexpr int kWidth = 220;

// The bar's steps: fine enough for a smooth bar on any count of files.
constexpr int kBarSteps = 1000;

}  // namespace

ProgressDlg::ProgressDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(text::Q(text::kMainCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Over the window and every other of the application, from the first
    // listing on, before the window itself shows.
    setWindowModality(Qt::ApplicationModal);
    setFont(DialogFont());
    const DialogUnits du{QFontMetrics(font())};
    setFixedWidth(du.X(kWidth));

    heading_ = new QLabel(this);
    heading_->setTextFormat(Qt::PlainText);
    count_ = new QLabel(this);
    count_->setTextFormat(Qt::PlainText);
    file_ = new QLabel(this);
    file_->setTextFormat(Qt::PlainText);
    // One line whatever the name: a long name is shortened in its middle.
    file_->setMinimumHeight(QFontMetrics(font()).height());
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    cancel_ = new QPushButton(text::Q(text::kCancel), this);
    // Enter, held down from the 実行 before, must not stop the run.
    cancel_->setAutoDefault(false);
    cancel_->setDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &ProgressDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(du.X(7), du.Y(7), du.X(7), du.Y(7));
    layout->setSpacing(du.Y(4));
    layout->addWidget(heading_);
    layout->addWidget(count_);
    layout->addWidget(file_);
    layout->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_->setFixedSize(du.Size(50, 14));
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    setFixedHeight(sizeHint().height());

    centreOnScreen_ = parent == nullptr || !parent->isVisible();
    cancel_->setFocus(Qt::OtherFocusReason);
}

void ProgressDlg::Show(WorkKind kind, const RunControl::Progress& progress, bool stopping) {
    const char* heading = text::kProgressListing;
    switch (kind) {
        case WorkKind::Renaming:
            heading = text::kProgressRenaming;
            break;
        case WorkKind::Undoing:
            heading = text::kProgressUndoing;
            break;
        case WorkKind::Waiting:
            heading = text::kProgressWaiting;
            break;
        case WorkKind::ReadingTimes:
            heading = text::kProgressReadingTimes;
            break;
        case WorkKind::Listing:
            break;
    }
    heading_->setText(text::Q(stopping ? text::kProgressStopping : heading));
    if (kind == WorkKind::Waiting) {
        count_->clear();
        bar_->setRange(0, 0);  // it ends when the other one does
    } else if (kind == WorkKind::Listing) {
        count_->setText(text::N(text::kProgressRead, progress.done));
        bar_->setRange(0, 0);  // how many there are is not known
    } else {
        count_->setText(
            text::N(text::kProgressOf, progress.total).arg(static_cast<qulonglong>(progress.done)));
        bar_->setRange(0, kBarSteps);
        bar_->setValue(progress.total == 0
                           ? 0
                           : static_cast<int>(static_cast<double>(progress.done) * kBarSteps /
                                              static_cast<double>(progress.total)));
    }
    const QString name = QFile::decodeName(QByteArray::fromStdString(progress.current));
    file_->setText(file_->fontMetrics().elidedText(name, Qt::ElideMiddle, file_->width()));
    file_->setToolTip(name);
    cancel_->setEnabled(!stopping);
}

QString ProgressDlg::headingText() const {
    return heading_->text();
}

QString ProgressDlg::countText() const {
    return count_->text();
}

QString ProgressDlg::fileText() const {
    return file_->toolTip();
}

void ProgressDlg::showEvent(QShowEvent* event) {
    // No window to sit over yet (the listing at start-up): the middle of the
    // screen. Done here, at the size it shows at, before it is on screen.
    if (centreOnScreen_) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), frameGeometry().size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}

void ProgressDlg::reject() {
    // The window goes when the work has ended, not before.
    if (cancel_->isEnabled())
        emit cancelPressed();
}

}  // namespace korimba::ui
