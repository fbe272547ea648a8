// Helpers for tests of long work in the dialog: a gate the work waits at,
// a run slow enough for its progress window, and a watch on the progress
// windows that show.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/fault_hook.h"
#include "tests/support/scoped_fault_hook.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/progress_dlg.h"

namespace korimba::testing {

// Holds the work at a step until the test opens it. Opened at the end in
// any case, so a failing test cannot leave the work waiting.
class Gate {
  public:
    ~Gate() { Open(); }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        // Not a timing: only a test that never opens the gate gets here.
        if (!changed_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; }))
            stuck_ = true;
    }
    bool stuck() {
        std::lock_guard lock(mutex_);
        return stuck_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool stuck_ = false;
};

// While it lives, each move of a run takes `step` of `clock`'s time, and the
// `waitAt`th waits until `gate` opens: the progress window shows, and the
// run holds there while a test looks at it.
class SlowMoves {
  public:
    SlowMoves(FakeClock& clock, Gate& gate, int waitAt,
              std::chrono::milliseconds step = std::chrono::milliseconds(90))
        : hook_([this, &clock, &gate, waitAt, step](platform::FaultPoint point) {
              if (point == platform::FaultPoint::Move) {
                  clock.Advance(step);
                  if (++moves_ == waitAt)
                      gate.Wait();
              }
              return 0;
          }) {}

  private:
    int moves_ = 0;
    ScopedFaultHook hook_;  // after moves_: removed before it goes
};

// Calls `onShown` with every progress window, once it shows what the work
// reports.
class ProgressWatch final : public QObject {
  public:
    explicit ProgressWatch(std::function<void(ui::ProgressDlg&)> onShown)
        : onShown_(std::move(onShown)) {
        qApp->installEventFilter(this);
    }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* window = qobject_cast<ui::ProgressDlg*>(watched)) {
                ++shown;
                QPointer<ui::ProgressDlg> alive(window);
                QTimer::singleShot(0, this, [this, alive] {
                    if (alive && onShown_)
                        onShown_(*alive);
                });
            }
        }
        return false;
    }

  private:
    std::function<void(ui::ProgressDlg&)> onShown_;
};

}  // namespace korimba::testing
