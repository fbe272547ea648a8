// Work that may last (a run, an undo, a listing), done on a thread of its
// own while the window stays responsive: it repaints and moves, but takes no
// input, so nothing else can be started in it. Once the work has gone on for
// half a second, a modal progress window shows what it does and lets the user
// stop it.
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/run_control.h"

class QWidget;

namespace korimba::ui {

class ProgressDlg;

// What a piece of long work does; the progress window says so.
enum class WorkKind { Renaming, Undoing, Listing, Waiting, ReadingTimes };

// The time long work measures its first half second by. Read on the
// window's thread only.
class WorkClock {
  public:
    virtual ~WorkClock() = default;
    // Time since some fixed point.
    virtual std::chrono::milliseconds Now() const = 0;
};

// The system's steady clock.
const WorkClock& SteadyWorkClock();

class LongWork final : public QObject {
    Q_OBJECT
  public:
    // Work that ends within this shows nothing.
    static constexpr std::chrono::milliseconds kQuiet{500};
    // How often the progress window follows the work.
    static constexpr std::chrono::milliseconds kRefresh{50};

    // What the work sees on its thread.
    class Steps {
      public:
        // Starts a piece of the work (a run, then the listing after it): the
        // progress window shows `kind`, and the piece reports to and looks at
        // the control returned, which lives until the work has ended.
        RunControl& Begin(WorkKind kind);

      private:
        friend class LongWork;
        explicit Steps(LongWork& owner) : owner_(owner) {}
        LongWork& owner_;
    };

    // `window` takes no input while work goes on; `clock` measures the half
    // second.
    LongWork(QWidget& window, const WorkClock& clock);
    ~LongWork() override;

    // Runs `work` on a thread of its own and returns once it has ended; what
    // `work` writes is the caller's to read from then on. Meanwhile events are
    // handled here, but no input reaches the window. False, and nothing done,
    // while other work is under way.
    bool Run(const std::function<void(Steps&)>& work);
    bool Busy() const { return busy_; }

    // As 中止 does: the piece under way ends after the step in progress.
    void RequestStop();
    // The piece under way and every piece still to come end at once (the
    // window is closing).
    void StopAll();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Tick(std::chrono::milliseconds started);
    void ShowProgressWindow();
    void EndProgressWindow();
    void SetBusyCursor(bool busy);

    QWidget& window_;
    const WorkClock& clock_;
    bool busy_ = false;
    bool busyCursor_ = false;
    std::unique_ptr<ProgressDlg> progress_;

    // Shared with the work's thread.
    std::mutex mutex_;
    std::vector<std::unique_ptr<RunControl>> pieces_;  // the last is under way
    WorkKind kind_ = WorkKind::Listing;
    bool stopNext_ = false;  // a stop asked for before the piece began
    bool stopAll_ = false;
};

}  // namespace korimba::ui
