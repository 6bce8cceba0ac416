// The device watcher as the station runs it: the system's devices, a Qt
// timer and the kernel's hot-plug events (looking every second where they
// are not to be had).
#pragma once

#include "station/DeviceListing.h"
#include "station/DeviceWatcher.h"
#include "station/HotplugEvents.h"

#include <QTimer>

// A one-shot QTimer.
class QtWatchTimer : public IWatchTimer {
public:
    QtWatchTimer();
    void Start(int milliseconds, std::function<void()> expired) override;
    void Stop() override;

private:
    QTimer timer_;
    std::function<void()> expired_;
};

// Owns the parts and the watcher; events go to the given handler, on the
// thread that runs the event loop.
class SystemWatch {
public:
    explicit SystemWatch(IDeviceEvents& events, WatchTimes times = {});

    DeviceWatcher& watcher() { return watcher_; }

private:
    SystemDeviceListing listing_;
    QtWatchTimer timer_;
    KernelHotplugSource hotplug_;
    DeviceWatcher watcher_;
};
