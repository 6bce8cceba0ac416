// Window-timer semantics for the link's exchanges, on QTimer.
#pragma once

#include "link/LinkInterfaces.h"

#include <functional>
#include <map>
#include <memory>

class QTimer;

// One periodic QTimer per id, on the thread that made the object. Starting a
// running timer restarts it with the new period; every expiry calls the
// callback with the id until the timer is stopped.
//
// Every period may run on a shorter scale, given when the timers are made:
// tests against the simulator use it so that they need not wait out every
// time-out. The programs make their timers at the real periods.
class QtLinkTimers : public ILinkTimers {
public:
    using Callback = std::function<void(int id)>;

    // The scales taken: shorter than a quarter, a repeat would come before
    // the answer it repeats could have arrived (a chunk ends only after
    // 200 ms of silence).
    static constexpr double MinScale = 0.25;
    static constexpr double MaxScale = 1.0;

    // Every period is multiplied by scale; a scale out of MinScale …
    // MaxScale (or not a number) keeps the real periods.
    explicit QtLinkTimers(double scale = 1.0, Callback onExpiry = {});
    ~QtLinkTimers() override;
    QtLinkTimers(const QtLinkTimers&) = delete;
    QtLinkTimers& operator=(const QtLinkTimers&) = delete;

    // Where expiries go (LinkSession::OnLinkTimer, as a rule).
    void SetCallback(Callback onExpiry) { onExpiry_ = std::move(onExpiry); }
    double scale() const { return scale_; }

    void StartTimer(int id, int milliseconds) override;
    void StopTimer(int id) override;

    bool IsRunning(int id) const;
    // The period a running timer runs with (scaled); 0 when not running.
    int Interval(int id) const;

private:
    Callback onExpiry_;
    double scale_ = 1.0;
    std::map<int, std::unique_ptr<QTimer>> timers_;
};
