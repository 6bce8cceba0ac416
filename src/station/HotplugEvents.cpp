// The kernel's hot-plug events, read from a netlink socket.
#include "station/HotplugEvents.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The kernel's multicast group of uevents (udev's own resent events use group 2).
constexpr unsigned KernelGroup = 1;

}  // namespace

std::optional<KernelUevent> ParseKernelUevent(const char* data, qsizetype size)
{
    if (!data || size <= 0)
        return std::nullopt;
    // The fields are NUL-separated; the last may lack its NUL.
    const QList<QByteArray> fields = QByteArray(data, size).split('\0');
    const QByteArray& head = fields.first();
    const qsizetype at = head.indexOf('@');
    if (at <= 0 || at + 1 >= head.size() || head.at(at + 1) != '/')
        return std::nullopt;  // not "action@/devpath": a libudev message or noise
    KernelUevent event;
    event.action = head.left(at);
    event.devpath = head.mid(at + 1);
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QByteArray& field = fields.at(i);
        if (field.startsWith("SUBSYSTEM="))
            event.subsystem = field.mid(10);
        else if (field.startsWith("DEVNAME="))
            event.devname = field.mid(8);
        else if (field.startsWith("ACTION=") && field.mid(7) != event.action)
            return std::nullopt;  // contradicts its own head
        else if (field.startsWith("DEVPATH=") && field.mid(8) != event.devpath)
            return std::nullopt;
    }
    return event;
}

bool ConcernsSerialDevice(const KernelUevent& event)
{
    return event.subsystem == "tty";
}

KernelHotplugSource::KernelHotplugSource() = default;

KernelHotplugSource::~KernelHotplugSource()
{
    Stop();
}

bool KernelHotplugSource::Start(std::function<void()> changed, std::function<void()> lost)
{
    Stop();
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        return false;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = KernelGroup;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    changed_ = std::move(changed);
    lost_ = std::move(lost);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { ReadEvents(); });
    return true;
}

void KernelHotplugSource::Stop()
{
    if (notifier_) {
        notifier_->setEnabled(false);
        // Stopped from a handler of its own event: the notifier is deleted
        // once its signal has returned.
        if (reading_)
            notifier_.release()->deleteLater();
        notifier_.reset();
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    changed_ = {};
    lost_ = {};
}

void KernelHotplugSource::ReadEvents()
{
    reading_ = true;
    ReadWaitingEvents();
    reading_ = false;
}

void KernelHotplugSource::ReadWaitingEvents()
{
    bool change = false;
    for (;;) {
        char buffer[8192];
        sockaddr_nl sender{};
        iovec part{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t n = ::recvmsg(fd_, &message, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            if (errno == ENOBUFS) {
                change = true;  // events were lost: look again to be sure
                continue;
            }
            // The socket no longer works: the watcher goes back to looking.
            const std::function<void()> lost = lost_;
            Stop();
            if (lost)
                lost();
            return;
        }
        // Only the kernel (port 0) sends on its group; anything else is ignored.
        if (sender.nl_pid != 0)
            continue;
        if (message.msg_flags & MSG_TRUNC) {
            change = true;  // too long to read whole: look again to be sure
            continue;
        }
        const std::optional<KernelUevent> event = ParseKernelUevent(buffer, n);
        if (event && ConcernsSerialDevice(*event))
            change = true;
    }
    if (change && changed_)
        changed_();
}
