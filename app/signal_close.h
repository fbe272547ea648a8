// Logging out or a `kill` (SIGTERM, SIGHUP) closes the window the way 終了
// does, so that the settings are saved.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>

namespace korimba {

// While it lives, SIGTERM and SIGHUP no longer end the process at once: the
// handler only writes a byte to a pipe, and the event loop then calls
// `onSignal` on the GUI thread. The signals are unblocked here, so that one
// that arrived while they were blocked (inherited from the parent) is
// delivered now. The old handlers come back when it goes.
class CloseOnSignals final : public QObject {
    Q_OBJECT
  public:
    explicit CloseOnSignals(std::function<void()> onSignal);
    ~CloseOnSignals() override;
    CloseOnSignals(const CloseOnSignals&) = delete;
    CloseOnSignals& operator=(const CloseOnSignals&) = delete;

    // False where the pipe or the handlers could not be set up; the signals
    // then keep their default action.
    bool active() const { return notifier_ != nullptr; }

  private:
    void OnReadable();

    std::function<void()> onSignal_;
    int readFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldTerm_ {};
    struct sigaction oldHup_ {};
};

}  // namespace korimba
