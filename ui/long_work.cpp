/*
 * Runs a function on a second thread while a nested event loop keeps the window's thread going.
 * Meanwhile an application-wide event filter swallows input meant for the window, and a timer
 * polls the newest RunControl to feed the progress window. The pieces, their kind and the two stop
 * flags pass between the threads under mutex_; the widgets, the cursor and busy_ belong to the
 * window's thread.
 */
#include "ui/long_work.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <thread>

#include "ui/progress_dlg.h"

namespace korimba::ui {

namespace {

class SteadyClock final : public WorkClock {
  public:
    std::chrono::milliseconds Now() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

// What the user does to a window: kept from the window while work goes on.
bool IsInput(QEvent::Type type) {
    // Close is not among these, so a request to close the window still reaches it during the work,
    // as do paint and move events.
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}

// The window a receiver belongs to: a widget's own, or that of the widget
// that owns it (a shortcut).
const QWidget* WindowOf(const QObject* object) {
    for (; object != nullptr; object = object->parent()) {
        if (object->isWidgetType())
            return static_cast<const QWidget*>(object)->window();
    }
    return nullptr;
}

}  // namespace

const WorkClock& SteadyWorkClock() {
    static const SteadyClock clock;
    return clock;
}

RunControl& LongWork::Steps::Begin(WorkKind kind) {
    std::lock_guard lock(owner_.mutex_);
    // Earlier controls are kept, since the work may still hold references to them; behind
    // unique_ptr they stay put when the vector grows.
    owner_.pieces_.push_back(std::make_unique<RunControl>());
    owner_.kind_ = kind;
    RunControl& control = *owner_.pieces_.back();
    if (owner_.stopNext_ || owner_.stopAll_)
        control.RequestStop();
    // Spent on this one piece, whereas stopAll_ stays set and stops each later piece as it begins.
    owner_.stopNext_ = false;
    return control;
}

LongWork::LongWork(QWidget& window, const WorkClock& clock) : window_(window), clock_(clock) {}

LongWork::~LongWork() {
    SetBusyCursor(false);
}

bool LongWork::Run(const std::function<void(Steps&)>& work) {
    if (busy_)
        return false;  // never two at once
    busy_ = true;
    {
        std::lock_guard lock(mutex_);
        pieces_.clear();
        stopNext_ = false;
        stopAll_ = false;
    }
    const std::chrono::milliseconds started = clock_.Now();
    qApp->installEventFilter(this);

    QEventLoop loop;
    QTimer refresh;
    refresh.setInterval(kRefresh);
    connect(&refresh, &QTimer::timeout, this, [this, started] { Tick(started); });
    refresh.start();

    std::exception_ptr failure;
    std::thread worker([&] {
        Steps steps(*this);
        try {
            work(steps);
        } catch (...) {
            // An exception leaving a std::thread's function would end the program, so it is
            // carried over to Run's caller.
            failure = std::current_exception();
        }
        // Queued, so the quit waits in the loop's thread even where the work ends before exec()
        // has begun; a direct call that early would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // Only after the join may failure be read and the loop, which the worker refers to, go out of
    // scope.
    worker.join();

    refresh.stop();
    qApp->removeEventFilter(this);
    EndProgressWindow();
    busy_ = false;
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

void LongWork::RequestStop() {
    std::lock_guard lock(mutex_);
    if (pieces_.empty())
        stopNext_ = true;
    else
        pieces_.back()->RequestStop();
}

void LongWork::StopAll() {
    std::lock_guard lock(mutex_);
    stopAll_ = true;
    if (!pieces_.empty())
        pieces_.back()->RequestStop();
}

void LongWork::Tick(std::chrono::milliseconds started) {
    // At 450 ms since the start nothing is shown; from 500 ms on, the first tick that finds no
    // other modal box opens the window.
    if (!progress_) {
        if (clock_.Now() - started < kQuiet)
            return;
        // Not over a box the user is answering (whether to close).
        const QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != &window_)
            return;
        ShowProgressWindow();
    }
    WorkKind kind;
    RunControl::Progress progress;
    bool stopping = false;
    {
        // Copied under the lock and shown after it, so the work's thread is not held up by
        // drawing.
        std::lock_guard lock(mutex_);
        kind = kind_;
        if (!pieces_.empty()) {
            progress = pieces_.back()->Read();
            stopping = pieces_.back()->StopRequested();
        }
        stopping = stopping || stopNext_;
    }
    SetBusyCursor(kind == WorkKind::Listing);
    progress_->Show(kind, progress, stopping);
}

void LongWork::ShowProgressWindow() {
    progress_ = std::make_unique<ProgressDlg>(window_.isVisible() ? &window_ : nullptr);
    connect(progress_.get(), &ProgressDlg::cancelPressed, this, [this] {
        RequestStop();
        // Say so at once, not at the next refresh.
        if (progress_)
            progress_->cancelButton()->setEnabled(false);
    });
    progress_->show();
}

void LongWork::EndProgressWindow() {
    SetBusyCursor(false);
    if (progress_) {
        progress_->hide();
        progress_.reset();
    }
}

// Qt stacks override cursors, so each one set needs exactly one restore; busyCursor_ makes a
// repeated call with the same value do nothing.
void LongWork::SetBusyCursor(bool busy) {
    if (busy == busyCursor_)
        return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Input for other windows passes, which keeps the progress window's cancel button working.
bool LongWork::eventFilter(QObject* watched, QEvent* event) {
    if (!busy_ || !IsInput(event->type()) || WindowOf(watched) != &window_)
        return false;
    // Taken here, a key is no shortcut of the window either.
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    return true;
}

}  // namespace korimba::ui
