// The kernel's hot-plug events (the uevents udev also listens to), read from
// a netlink socket, so that a plugged logger is seen without waiting for the
// next look.
#pragma once

#include "station/DeviceWatcher.h"

#include <QByteArray>

#include <memory>
#include <optional>

class QSocketNotifier;

// One kernel event: "add@/devices/…/ttyUSB0" followed by KEY=VALUE fields.
struct KernelUevent {
    QByteArray action;     // add, remove, change, bind, unbind, …
    QByteArray devpath;
    QByteArray subsystem;  // tty for every serial device
    QByteArray devname;    // ttyUSB0; empty when the event has no device node
};

// Reads one message as the kernel sends it; nothing for anything else (the
// messages udev sends again carry a "libudev" header and are not taken).
std::optional<KernelUevent> ParseKernelUevent(const char* data, qsizetype size);

// True for an event that may add or remove a serial device.
bool ConcernsSerialDevice(const KernelUevent& event);

// Listens on NETLINK_KOBJECT_UEVENT to the kernel's own group. Start fails
// where the socket cannot be made or bound (some containers, other systems);
// messages not sent by the kernel itself are ignored. A lost message (the
// socket's buffer ran over) counts as a change; a failed socket as lost.
class KernelHotplugSource : public IHotplugSource {
public:
    KernelHotplugSource();
    ~KernelHotplugSource() override;
    KernelHotplugSource(const KernelHotplugSource&) = delete;
    KernelHotplugSource& operator=(const KernelHotplugSource&) = delete;

    bool Start(std::function<void()> changed, std::function<void()> lost) override;
    void Stop() override;

private:
    void ReadEvents();
    void ReadWaitingEvents();

    int fd_ = -1;
    bool reading_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> changed_;
    std::function<void()> lost_;
};
