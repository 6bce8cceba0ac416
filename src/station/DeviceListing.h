// The devices a receiving station may take for loggers, as Connect finds
// them, keeping only those that are there now.
#pragma once

#include "link/PortDirectory.h"
#include "station/DeviceWatcher.h"

#include <functional>

// Lists through PortDirectory, so TESSAVIEW_PORTS (with its patterns, matched
// again at every look) and the USB devices count as they do for Connect. Two
// things differ because nobody is there to choose: a named path counts only
// while it exists (a link to a device that is gone does not), and a built-in
// serial port counts only when it is named, since whatever is wired to it (a
// modem, a console, a UPS) must not be sent requests unasked.
class SystemDeviceListing : public IDeviceListing {
public:
    // The device a path stands for once links are followed; empty when it
    // does not exist.
    using Resolver = std::function<QString(const QString&)>;

    // The system's devices and files.
    SystemDeviceListing();
    // Another directory and resolution (tests).
    SystemDeviceListing(PortDirectory directory, Resolver resolve);

    QList<PresentDevice> Present() override;
    bool NeedsLooking() override;

private:
    PortDirectory directory_;
    Resolver resolve_;
};
