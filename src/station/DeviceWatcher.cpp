// Which serial devices that may be loggers are present, and when one is
// plugged in or pulled out.
#include "station/DeviceWatcher.h"

#include <algorithm>

namespace {

bool SameDevice(const PresentDevice& a, const PresentDevice& b)
{
    return a.record.path == b.record.path && a.identity == b.identity;
}

bool Holds(const QList<PresentDevice>& list, const PresentDevice& device)
{
    return std::any_of(list.begin(), list.end(), [&](const PresentDevice& d) { return SameDevice(d, device); });
}

bool SameDevices(const QList<PresentDevice>& a, const QList<PresentDevice>& b)
{
    if (a.size() != b.size())
        return false;
    return std::all_of(a.begin(), a.end(), [&](const PresentDevice& d) { return Holds(b, d); });
}

}  // namespace

DeviceWatcher::DeviceWatcher(IDeviceListing& listing, IWatchTimer& timer, IHotplugSource* hotplug,
                             IDeviceEvents& events, WatchTimes times)
    : listing_(listing), timer_(timer), hotplug_(hotplug), events_(events), times_(times)
{
}

DeviceWatcher::~DeviceWatcher()
{
    Stop();
}

void DeviceWatcher::Start()
{
    if (running_)
        return;
    running_ = true;
    lastLook_.clear();
    reported_.clear();
    hotplugActive_ = hotplug_ && hotplug_->Start([this] { OnHotplugEvent(); }, [this] { OnHotplugLost(); });
    Look();
}

void DeviceWatcher::Stop()
{
    if (!running_)
        return;
    running_ = false;
    timer_.Stop();
    next_ = Next::None;
    if (hotplugActive_ && hotplug_)
        hotplug_->Stop();
    hotplugActive_ = false;
    lastLook_.clear();
    reported_.clear();
}

QList<PortRecord> DeviceWatcher::Present() const
{
    QList<PortRecord> records;
    for (const PresentDevice& device : reported_)
        records.append(device.record);
    return records;
}

void DeviceWatcher::Look()
{
    if (!running_)
        return;
    const QList<PresentDevice> current = listing_.Present();

    // A device is gone once neither this look nor the one before sees it.
    QList<PortRecord> gone;
    QList<PresentDevice> kept;
    for (const PresentDevice& device : std::as_const(reported_)) {
        if (Holds(lastLook_, device) || Holds(current, device))
            kept.append(device);
        else
            gone.append(device.record);
    }
    // A device has appeared once this look and the one before both see it.
    QList<PortRecord> appeared;
    for (const PresentDevice& device : current) {
        if (Holds(lastLook_, device) && !Holds(kept, device)) {
            kept.append(device);
            appeared.append(device.record);
        }
    }
    // Reported in the order of the listing; a device this look misses keeps
    // its place at the end until it is gone.
    std::stable_sort(kept.begin(), kept.end(), [&current](const PresentDevice& a, const PresentDevice& b) {
        const auto index = [&current](const PresentDevice& d) {
            for (qsizetype i = 0; i < current.size(); ++i)
                if (SameDevice(current.at(i), d))
                    return i;
            return current.size();
        };
        return index(a) < index(b);
    });
    reported_ = kept;
    const bool settled = SameDevices(current, lastLook_);
    lastLook_ = current;
    Schedule(settled ? Next::Poll : Next::Settle);

    // The handlers run last: one of them may stop the watcher.
    for (const PortRecord& record : std::as_const(gone)) {
        if (!running_)
            return;
        events_.DeviceGone(record);
    }
    for (const PortRecord& record : std::as_const(appeared)) {
        if (!running_)
            return;
        events_.DeviceAppeared(record);
    }
}

void DeviceWatcher::Schedule(Next next)
{
    next_ = next;
    int milliseconds = times_.settleMs;
    if (next == Next::Poll)
        milliseconds = hotplugActive_ && !listing_.NeedsLooking() ? times_.quietPollMs : times_.pollMs;
    timer_.Start(milliseconds, [this] {
        next_ = Next::None;
        Look();
    });
}

void DeviceWatcher::OnHotplugEvent()
{
    // A look is due soon anyway while a change settles; an event then changes
    // nothing, so a stream of events cannot put the look off.
    if (running_ && next_ != Next::Settle)
        Schedule(Next::Settle);
}

void DeviceWatcher::OnHotplugLost()
{
    if (!running_ || !hotplugActive_)
        return;
    hotplugActive_ = false;
    if (next_ == Next::Poll)
        Schedule(Next::Poll);
}
