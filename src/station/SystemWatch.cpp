// The device watcher as the station runs it.
#include "station/SystemWatch.h"

QtWatchTimer::QtWatchTimer()
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        // The handler may start the timer again, which replaces expired_.
        const std::function<void()> expired = expired_;
        if (expired)
            expired();
    });
}

void QtWatchTimer::Start(int milliseconds, std::function<void()> expired)
{
    expired_ = std::move(expired);
    timer_.start(milliseconds);
}

void QtWatchTimer::Stop()
{
    timer_.stop();
    expired_ = {};
}

SystemWatch::SystemWatch(IDeviceEvents& events, WatchTimes times)
    : watcher_(listing_, timer_, &hotplug_, events, times)
{
}
