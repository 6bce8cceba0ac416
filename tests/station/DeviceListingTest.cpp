// What the station takes for a device that may be a logger, and the kernel
// events that make it look.
#include "station/DeviceListing.h"
#include "station/HotplugEvents.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <initializer_list>

namespace {

// Sets TESSAVIEW_PORTS for as long as it lives, and puts the old value back.
class PortsVariable {
public:
    // qgetenv gives a null array when the variable is unset and an empty one when it is set to
    // nothing, so saved_ keeps that difference for the destructor.
    explicit PortsVariable(const QString& value) : saved_(qgetenv(PortDirectory::EnvironmentVariable))
    {
        qputenv(PortDirectory::EnvironmentVariable, value.toLocal8Bit());
    }
    ~PortsVariable()
    {
        // Only a variable that was unset before is removed; one that was set, even to an empty
        // value, gets that value back.
        if (saved_.isNull())
            qunsetenv(PortDirectory::EnvironmentVariable);
        else
            qputenv(PortDirectory::EnvironmentVariable, saved_);
    }

private:
    QByteArray saved_;
};

// Builds a port as the enumerator would report it: a vendor id only when usb is true, 0 otherwise,
// and an empty serial number unless one is given.
PortRecord Found(const char* path, bool usb, const char* serial = "")
{
    PortRecord r;
    r.path = QString::fromLatin1(path);
    r.hasUsbIds = usb;
    r.vendorId = usb ? 0x0403 : 0;
    r.serialNumber = QString::fromLatin1(serial);
    return r;
}

// Serves as the resolver of both the port directory and the listing. QFileInfo::canonicalFilePath
// follows links and returns an empty string for a path that does not exist, so a dangling link
// such as dock/logger-3 resolves to nothing.
QString CanonicalOrEmpty(const QString& path)
{
    // The system's devices of the fake directory count as present.
    if (path.startsWith(QLatin1String("/dev/tty")))
        return path;
    return QFileInfo(path).canonicalFilePath();
}

QStringList Paths(const QList<PresentDevice>& devices)
{
    QStringList paths;
    for (const PresentDevice& d : devices)
        paths << d.record.path;
    return paths;
}

class DeviceListingTest : public ::testing::Test {
protected:
    // The pattern tests link dock entries to pts/4 and pts/5, so these two empty files must exist
    // first; a failed ASSERT here ends the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dir.filePath("dock")));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("pts")));
        for (const char* name : {"pts/4", "pts/5"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }

    // The lambda captures found by value, so every enumeration returns the same ports however
    // often Present() looks.
    SystemDeviceListing Listing(QList<PortRecord> found)
    {
        return SystemDeviceListing(PortDirectory([found] { return found; }, &CanonicalOrEmpty), &CanonicalOrEmpty);
    }

    QString Dock(const char* name) const { return dir.filePath(QStringLiteral("dock/") + QLatin1String(name)); }

    // Created by the fixture and removed with everything in it when the fixture is destroyed, so
    // links never outlive a test.
    QTemporaryDir dir;
};

TEST_F(DeviceListingTest, TakesWhatConnectOffersThatIsThereNow)
{
    ASSERT_TRUE(QFile::link(dir.filePath("pts/4"), Dock("logger-2")));
    ASSERT_TRUE(QFile::link(dir.filePath("pts/5"), Dock("logger-10")));
    ASSERT_TRUE(QFile::link(dir.filePath("pts/gone"), Dock("logger-3")));  // its logger was pulled
    // A colon separates entries: a pattern over the dock, then a path that does not exist and must
    // be skipped.
    const PortsVariable ports(Dock("*") + ":" + dir.filePath("absent"));
    SystemDeviceListing listing = Listing({Found("/dev/ttyS0", false), Found("/dev/ttyUSB0", true, "A1")});

    const QList<PresentDevice> present = listing.Present();
    // ttyS0 has no USB ids and is not named, so it is dropped. The dangling logger-3 and the
    // absent path are dropped too. logger-2 is expected before logger-10, the reverse of a plain
    // character comparison.
    EXPECT_EQ(Paths(present), QStringList({Dock("logger-2"), Dock("logger-10"), "/dev/ttyUSB0"}));
    // Any non-empty TESSAVIEW_PORTS makes the listing ask to be looked at, as the next test checks
    // case by case.
    EXPECT_TRUE(listing.NeedsLooking());
    ASSERT_EQ(present.size(), 3);
    // A link is known by the device it points to, a USB device also by its serial number.
    EXPECT_TRUE(present[0].identity.startsWith(QFileInfo(dir.filePath("pts/4")).canonicalFilePath()));
    // The two links point at different files, so their identities differ even though they sit in
    // the same folder.
    EXPECT_NE(present[0].identity, present[1].identity);
    EXPECT_TRUE(present[2].identity.endsWith("A1"));
}

TEST_F(DeviceListingTest, LeavesABuiltInPortAloneUnlessItIsNamed)
{
    struct Case {
        const char* name;
        const char* variable;
        QStringList expected;
    } cases[] = {
        {"nothing named", "", {}},
        {"a pattern that matches nothing", "*", {}},
        {"the port named", "/dev/ttyS1", {"/dev/ttyS1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "*" is turned into a pattern over the empty dock, so it matches nothing instead of
        // whatever lies in the working directory.
        const QString variable = QString::fromLatin1(c.variable) == "*" ? Dock("*") : QString::fromLatin1(c.variable);
        const PortsVariable ports(variable);
        SystemDeviceListing listing = Listing({Found("/dev/ttyS0", false), Found("/dev/ttyS1", false)});
        EXPECT_EQ(Paths(listing.Present()), c.expected);
        // Only an empty variable lets the listing do without regular looks.
        EXPECT_EQ(listing.NeedsLooking(), !variable.isEmpty());
    }
}

TEST_F(DeviceListingTest, APatternIsMatchedAgainAtEveryLook)
{
    const PortsVariable ports(Dock("logger-*"));
    // The listing starts empty, and links are made and removed afterwards; a result cached from
    // the first look would fail the second and third checks.
    SystemDeviceListing listing = Listing({});
    EXPECT_TRUE(listing.Present().isEmpty());
    ASSERT_TRUE(QFile::link(dir.filePath("pts/4"), Dock("logger-1")));
    EXPECT_EQ(Paths(listing.Present()), QStringList({Dock("logger-1")}));
    ASSERT_TRUE(QFile::remove(Dock("logger-1")));
    EXPECT_TRUE(listing.Present().isEmpty());
}

// The fields of a kernel message joined by NULs; lastNul ends it with one as
// the kernel does.
QByteArray Message(std::initializer_list<const char*> fields, bool lastNul = true)
{
    QByteArray bytes;
    for (const char* field : fields)
        bytes.append(field).append('\0');
    // Example: {"a","b"} gives "a\0b\0", or "a\0b" when lastNul is false; the isEmpty check keeps
    // an empty list from being chopped.
    if (!lastNul && !bytes.isEmpty())
        bytes.chop(1);
    return bytes;
}

TEST(KernelUeventTest, ReadsTheKernelsMessages)
{
    struct Case {
        const char* name;
        QByteArray message;
        bool parsed;
        bool serial;
        const char* devname;
    } cases[] = {
        {"a USB serial adapter plugged",
         Message({"add@/devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0", "ACTION=add",
                  "DEVPATH=/devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0", "SUBSYSTEM=tty", "MAJOR=188",
                  "MINOR=0", "DEVNAME=ttyUSB0", "SEQNUM=4242"}),
         true, true, "ttyUSB0"},
        {"a CDC modem pulled, without the last NUL",
         Message({"remove@/devices/usb1/1-1/1-1:1.0/tty/ttyACM0", "ACTION=remove", "SUBSYSTEM=tty", "DEVNAME=ttyACM0"},
                 false),
         true, true, "ttyACM0"},
        {"the USB device itself", Message({"add@/devices/usb1/1-2", "ACTION=add", "SUBSYSTEM=usb", "DEVTYPE=usb_device"}),
         true, false, ""},
        {"udev's own message", Message({"libudev", "\xfe\xed\xca\xfe"}), false, false, ""},
        {"a head without a path", Message({"add@", "SUBSYSTEM=tty"}), false, false, ""},
        {"a head that its fields contradict", Message({"add@/devices/x", "ACTION=remove", "SUBSYSTEM=tty"}), false,
         false, ""},
        {"noise", QByteArray("\x01\x02garbage"), false, false, ""},
        {"nothing", QByteArray(), false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A default QByteArray still yields a valid constData pointer with size 0, so the
        // "nothing" case tests a zero length and not a null pointer.
        const std::optional<KernelUevent> event = ParseKernelUevent(c.message.constData(), c.message.size());
        ASSERT_EQ(event.has_value(), c.parsed);
        // A rejected message has no fields to check, so the case ends once the rejection is
        // confirmed.
        if (!event)
            continue;
        EXPECT_EQ(ConcernsSerialDevice(*event), c.serial);
        EXPECT_EQ(event->devname, QByteArray(c.devname));
    }
}

}  // namespace
