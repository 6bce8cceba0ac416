// Which serial devices that may be loggers are present, and when one is
// plugged in or pulled out. The deciding logic is here; what lists the
// devices, the timer and the kernel's hot-plug events are behind small
// interfaces so that tests drive it with fakes.
#pragma once

#include "link/LinkInterfaces.h"

#include <QList>
#include <QString>

#include <functional>

// One device present at a look.
struct PresentDevice {
    PortRecord record;
    // Tells one plugged device from another at the same path: the device a
    // link points to and the USB serial number. A different identity at a
    // path counts as the old device gone and a new one plugged in.
    QString identity;
};

// What is there now.
class IDeviceListing {
public:
    virtual ~IDeviceListing() = default;
    // The devices that may be loggers and exist now, each path once, in the
    // order they are offered.
    virtual QList<PresentDevice> Present() = 0;
    // True when some devices can come and go without a kernel event (links,
    // pseudo-terminals and patterns named by the user): only looking finds them.
    virtual bool NeedsLooking() = 0;
};

// A one-shot timer: Start() arms it, or re-arms it when it runs.
class IWatchTimer {
public:
    virtual ~IWatchTimer() = default;
    virtual void Start(int milliseconds, std::function<void()> expired) = 0;
    virtual void Stop() = 0;
};

// Tells when the system's serial devices may have changed.
class IHotplugSource {
public:
    virtual ~IHotplugSource() = default;
    // Starts calling changed() on every event that may concern a serial
    // device, and lost() once if the events stop coming for good. False when
    // the system offers no such events here (nothing is called then).
    virtual bool Start(std::function<void()> changed, std::function<void()> lost) = 0;
    virtual void Stop() = 0;
};

// Hears the devices come and go. A handler may stop the watcher.
class IDeviceEvents {
public:
    virtual ~IDeviceEvents() = default;
    virtual void DeviceAppeared(const PortRecord& device) = 0;
    virtual void DeviceGone(const PortRecord& device) = 0;
};

struct WatchTimes {
    // Between looks when only looking finds a device.
    int pollMs = 1000;
    // A change is believed only when two looks this far apart agree, so that
    // a device still being set up (udev sets its group and links just after
    // the kernel makes it) or a loose plug is not taken for a logger at once.
    int settleMs = 500;
    // Between looks while kernel events tell every change: a safety net only.
    int quietPollMs = 10000;
};

// Reports a device as appeared once two looks settleMs apart both see it,
// and as gone once two looks both miss it (or see another device at its
// path). Without kernel events, or while devices are named that give none,
// it looks every pollMs, so a change is reported within pollMs + settleMs.
class DeviceWatcher {
public:
    DeviceWatcher(IDeviceListing& listing, IWatchTimer& timer, IHotplugSource* hotplug, IDeviceEvents& events,
                  WatchTimes times = {});
    ~DeviceWatcher();
    DeviceWatcher(const DeviceWatcher&) = delete;
    DeviceWatcher& operator=(const DeviceWatcher&) = delete;

    // Takes a first look at once; the devices already plugged in are reported
    // as they settle, like any other.
    void Start();
    // No more looks and no more events; the devices reported are forgotten.
    void Stop();
    bool running() const { return running_; }
    // Kernel hot-plug events are in use.
    bool hotplugActive() const { return hotplugActive_; }

    // The devices reported present and not reported gone, in listing order.
    QList<PortRecord> Present() const;

private:
    enum class Next { None, Poll, Settle };

    void Look();
    void Schedule(Next next);
    void OnHotplugEvent();
    void OnHotplugLost();

    IDeviceListing& listing_;
    IWatchTimer& timer_;
    IHotplugSource* hotplug_;
    IDeviceEvents& events_;
    WatchTimes times_;
    bool running_ = false;
    bool hotplugActive_ = false;
    Next next_ = Next::None;
    QList<PresentDevice> lastLook_;
    QList<PresentDevice> reported_;
};
