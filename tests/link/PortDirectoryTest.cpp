// The candidate rule: TESSAVIEW_PORTS first, then USB devices, built-in serial
// ports only when there is nothing else; natural name order, no duplicates,
// at most 30; and what the system tells of each device.
#include "link/PortDirectory.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A built-in UART: no USB ids, no details.
PortRecord Uart(const char* path)
{
    // Only the path is set, so every other field keeps PortRecord's default and the record is
    // judged by its path alone; UsbByNameWithoutIds shows that a ttyUSB path built this way is
    // still kept while ttyS0 is dropped.
    PortRecord r;
    r.path = QString::fromLatin1(path);
    return r;
}

// A USB serial adapter as QSerialPortInfo reports one.
PortRecord Usb(const char* path, quint16 vid = 0x0403, quint16 pid = 0x6001, const char* serial = "A10K3Z")
{
    PortRecord r;
    r.path = QString::fromLatin1(path);
    // Setting the USB ids makes a record count as USB whatever its path; VendorIdMakesItUsb relies
    // on this to keep /dev/ttyAMA0 and drop ttyS4.
    r.hasUsbIds = true;
    r.vendorId = vid;
    r.productId = pid;
    r.manufacturer = QStringLiteral("FTDI");
    r.product = QStringLiteral("FT232R USB UART");
    r.serialNumber = QString::fromLatin1(serial);
    // The by-id name embeds the serial number, so two adapters with equal ids still differ: with
    // serial "B2" it becomes usb-FTDI_FT232R_USB_UART_B2-if00-port0, the name
    // ByIdPathStandsForItsDevice expects for ttyUSB1.
    r.byIdName = QStringLiteral("usb-FTDI_FT232R_USB_UART_%1-if00-port0").arg(r.serialNumber);
    return r;
}

// One row of the table: the variable's text as the environment would hold it, the records the
// system reports, and the paths Merge must return, in order.
struct CandidateCase {
    const char* name;
    const char* variable;
    QList<PortRecord> found;
    QStringList expected;
};

// gtest prints a parameter with this on failure, so a failing row shows its name instead of a dump
// of its record lists.
void PrintTo(const CandidateCase& c, std::ostream* out) { *out << c.name; }

class PortCandidatesTest : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(PortCandidatesTest, ListsTheLikelyLoggers)
{
    const CandidateCase& c = GetParam();
    // Merge returns paths only, so these rows check which devices are chosen and their order, not
    // kinds or details.
    EXPECT_EQ(PortDirectory::Merge(QString::fromLatin1(c.variable), c.found), c.expected);
}

// The last argument turns each row's name into its test name, so names must stay unique
// identifiers. In SeveralUsb, ttyACM0 built without ids is kept like the ttyUSB ports and ttyS0 is
// dropped, giving ACM0, USB0, USB1. In VariableFirstAndNotTwice, ttyUSB1 keeps its place from the
// variable, the second /dev/pts/4 is skipped, and only ttyUSB0 is left to follow.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, PortCandidatesTest,
    ::testing::Values(
        CandidateCase{"Nothing", "", {}, {}},
        // One USB logger on a PC with a built-in port connects at once.
        CandidateCase{"UsbBesideBuiltIn", "", {Uart("/dev/ttyS0"), Usb("/dev/ttyUSB0")}, {"/dev/ttyUSB0"}},
        CandidateCase{"BuiltInOnly", "", {Uart("/dev/ttyS1"), Uart("/dev/ttyS0")}, {"/dev/ttyS0", "/dev/ttyS1"}},
        CandidateCase{"BuiltInInNaturalOrder", "", {Uart("/dev/ttyS10"), Uart("/dev/ttyS2")},
                      {"/dev/ttyS2", "/dev/ttyS10"}},
        CandidateCase{"SeveralUsb",
                      "",
                      {Uart("/dev/ttyS0"), Usb("/dev/ttyUSB1"), Uart("/dev/ttyACM0"), Usb("/dev/ttyUSB0")},
                      {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"}},
        CandidateCase{"UsbByNameWithoutIds", "", {Uart("/dev/ttyUSB3"), Uart("/dev/ttyS0")}, {"/dev/ttyUSB3"}},
        CandidateCase{"VendorIdMakesItUsb", "", {Uart("/dev/ttyS4"), Usb("/dev/ttyAMA0")}, {"/dev/ttyAMA0"}},
        CandidateCase{"UsbInNaturalOrder",
                      "",
                      {Usb("/dev/ttyUSB10"), Usb("/dev/ttyUSB2"), Usb("/dev/ttyUSB1")},
                      {"/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB10"}},
        // A named device is a candidate: the built-in port is left out.
        CandidateCase{"VariableBesideBuiltIn", "/dev/pts/7", {Uart("/dev/ttyS0")}, {"/dev/pts/7"}},
        CandidateCase{"VariableInItsOwnOrderThenUsb",
                      "/dev/pts/7:/dev/pts/3",
                      {Uart("/dev/ttyS0"), Usb("/dev/ttyUSB0")},
                      {"/dev/pts/7", "/dev/pts/3", "/dev/ttyUSB0"}},
        CandidateCase{"EmptyPartsSkipped", ": /dev/pts/7::", {}, {"/dev/pts/7"}},
        CandidateCase{"VariableFirstAndNotTwice",
                      "/dev/ttyUSB1:/dev/pts/4:/dev/pts/4",
                      {Usb("/dev/ttyUSB0"), Usb("/dev/ttyUSB1")},
                      {"/dev/ttyUSB1", "/dev/pts/4", "/dev/ttyUSB0"}},
        CandidateCase{"VariableNamesABuiltInPort",
                      "/dev/ttyS1",
                      {Uart("/dev/ttyS0"), Uart("/dev/ttyS1")},
                      {"/dev/ttyS1"}},
        CandidateCase{"ByIdPathStandsForItsDevice",
                      "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B2-if00-port0",
                      {Usb("/dev/ttyUSB0", 0x0403, 0x6001, "A1"), Usb("/dev/ttyUSB1", 0x0403, 0x6001, "B2")},
                      {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B2-if00-port0", "/dev/ttyUSB0"}}),
    [](const ::testing::TestParamInfo<CandidateCase>& info) { return std::string(info.param.name); });

// The named path is resolved to a device found by the system, and the candidate keeps the name it
// was given but carries that device's ids, serial number and by-id name.
TEST(PortDirectoryTest, NamedDeviceTakesTheDetailsOfTheDeviceItNames)
{
    const QList<PortRecord> found = {Uart("/dev/ttyS0"), Usb("/dev/ttyUSB0", 0x10c4, 0xea60, "0001")};
    // A udev link such as /dev/logger resolves to the USB device.
    const auto resolve = [](const QString& path) {
        // Any other path resolves to an empty string, meaning no known device stands behind it.
        return path == QLatin1String("/dev/logger") ? QStringLiteral("/dev/ttyUSB0") : QString();
    };
    const QList<PortRecord> records = PortDirectory::Candidates(QStringLiteral("/dev/logger"), found, resolve);
    // A single record: ttyUSB0 is not listed again beside the link that resolves to it, and ttyS0
    // is left out because a named device exists.
    ASSERT_EQ(records.size(), 1);
    const PortRecord& r = records.first();
    EXPECT_EQ(r.path, "/dev/logger");
    EXPECT_EQ(r.serialNumber, "0001");
    // Each id is written as four lowercase hex digits joined by a colon: 0x10c4 and 0xea60 give
    // 10c4:ea60.
    EXPECT_EQ(r.VidPid(), "10c4:ea60");
    EXPECT_EQ(r.byIdName, "usb-FTDI_FT232R_USB_UART_0001-if00-port0");
}

TEST(PortDirectoryTest, EachCandidateSaysWhyItIsOffered)
{
    const QList<PortRecord> withUsb =
        PortDirectory::Candidates(QStringLiteral("/dev/pts/2"), {Uart("/dev/ttyS0"), Usb("/dev/ttyUSB0")});
    ASSERT_EQ(withUsb.size(), 2);
    // The named path comes first, then the USB device; ttyS0 is dropped because both of the others
    // are present.
    EXPECT_EQ(withUsb[0].kind, PortKind::Named);
    EXPECT_EQ(withUsb[1].kind, PortKind::Usb);
    // An empty variable names nothing, so a lone UART is offered and marked BuiltIn.
    const QList<PortRecord> builtIn = PortDirectory::Candidates(QString(), {Uart("/dev/ttyS0")});
    ASSERT_EQ(builtIn.size(), 1);
    EXPECT_EQ(builtIn[0].kind, PortKind::BuiltIn);
    EXPECT_EQ(PortDirectory::KindText(PortKind::Named), "named in TESSAVIEW_PORTS");
    EXPECT_EQ(PortDirectory::KindText(PortKind::BuiltIn), "built-in serial port");
    // Unknown has no caption, while the other kinds have fixed texts shown to the user.
    EXPECT_TRUE(PortDirectory::KindText(PortKind::Unknown).isEmpty());
}

// Forty USB devices and one named path exceed the limit, so the list is cut after ordering: the
// named path, then ttyUSB0 to ttyUSB28. Natural order matters here, since plain text order would
// place ttyUSB10 after ttyUSB1 and end the list elsewhere.
TEST(PortDirectoryTest, KeepsAtMostThirtyDevices)
{
    QList<PortRecord> found;
    for (int i = 0; i < 40; ++i)
        found.append(Usb(qPrintable(QStringLiteral("/dev/ttyUSB%1").arg(i))));
    const QStringList devices = PortDirectory::Merge(QStringLiteral("/dev/pts/1"), found);
    ASSERT_EQ(devices.size(), PortDirectory::MaxDevices);
    EXPECT_EQ(devices.first(), "/dev/pts/1");
    EXPECT_EQ(devices.last(), "/dev/ttyUSB28");
}

TEST(PortDirectoryTest, ReadsTheVariableAndTheSystemAtEveryCall)
{
    const QByteArray saved = qgetenv(PortDirectory::EnvironmentVariable);
    int enumerations = 0;
    // The constructor takes the function that lists the system's ports, and the counter records
    // how often the directory calls it.
    PortDirectory directory([&enumerations] {
        ++enumerations;
        return QList<PortRecord>{Uart("/dev/ttyS0"), Usb("/dev/ttyUSB0")};
    });
    qputenv(PortDirectory::EnvironmentVariable, "/dev/pts/9");
    // Devices reads the variable at call time, so setting it just before takes effect at once.
    EXPECT_EQ(directory.Devices(), QStringList({"/dev/pts/9", "/dev/ttyUSB0"}));
    qunsetenv(PortDirectory::EnvironmentVariable);
    EXPECT_EQ(directory.Devices(), QStringList({"/dev/ttyUSB0"}));
    // Records gives the full records in the same choice and order as Devices, here the USB adapter
    // with its product text.
    const QList<PortRecord> records = directory.Records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().product, "FT232R USB UART");
    // Two Devices calls and one Records call make three listings: nothing is cached between calls.
    EXPECT_EQ(enumerations, 3) << "a logger plugged in meanwhile is found";
    if (!saved.isNull())
        qputenv(PortDirectory::EnvironmentVariable, saved);
}

// A pattern stands in its place for the devices it matches, in natural
// order; one that matches nothing adds none, so the built-in ports may follow.
TEST(PortDirectoryTest, PatternsStandForTheDevicesTheyMatch)
{
    // The expand function replaces matching against the file system: two patterns give fixed
    // lists, and any other gives none.
    const auto expand = [](const QString& pattern) {
        if (pattern == QLatin1String("/run/dock/*"))
            return QStringList{"/run/dock/a", "/run/dock/b"};
        if (pattern == QLatin1String("/dev/serial/by-id/usb-*"))
            return QStringList{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B2-if00-port0"};
        return QStringList();
    };
    // In the second row /run/dock/b is named first, so the pattern adds only a. In the last row
    // the matched by-id path stands for ttyUSB1, so only ttyUSB0 follows it.
    const struct {
        const char* name;
        const char* variable;
        QList<PortRecord> found;
        QStringList expected;
    } cases[] = {
        {"in their place", "/dev/pts/3:/run/dock/*:/dev/pts/1", {Usb("/dev/ttyUSB0")},
         {"/dev/pts/3", "/run/dock/a", "/run/dock/b", "/dev/pts/1", "/dev/ttyUSB0"}},
        {"a path named twice counts once", "/run/dock/b:/run/dock/*", {}, {"/run/dock/b", "/run/dock/a"}},
        {"matching nothing", "/run/empty/*", {Uart("/dev/ttyS0")}, {"/dev/ttyS0"}},
        {"a by-id pattern takes its device's place",
         "/dev/serial/by-id/usb-*",
         {Usb("/dev/ttyUSB0", 0x0403, 0x6001, "A1"), Usb("/dev/ttyUSB1", 0x0403, 0x6001, "B2")},
         {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B2-if00-port0", "/dev/ttyUSB0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList paths;
        // The empty third argument leaves resolution at its default; the fourth is the pattern
        // expander.
        for (const PortRecord& r : PortDirectory::Candidates(QString::fromLatin1(c.variable), c.found, {}, expand))
            paths << r.path;
        EXPECT_EQ(paths, c.expected);
    }
    // Any of *, ? or a bracket set marks a pattern; a plain by-id path has none and is used as it
    // stands.
    EXPECT_TRUE(PortDirectory::IsPattern("/run/dock/*"));
    EXPECT_TRUE(PortDirectory::IsPattern("/dev/ttyUSB[0-3]"));
    EXPECT_TRUE(PortDirectory::IsPattern("/dev/pts/?"));
    EXPECT_FALSE(PortDirectory::IsPattern("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"));
}

TEST(PortDirectoryTest, APatternMatchesWhatExistsNow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dock = dir.filePath("dock");
    ASSERT_TRUE(QDir().mkpath(dock + "/sub"));
    for (const char* name : {"pty7", "pty8"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The links are made in reverse of natural order, so the expected order cannot come from
    // creation order.
    ASSERT_TRUE(QFile::link(dir.filePath("pty7"), dock + "/logger10"));
    ASSERT_TRUE(QFile::link(dir.filePath("pty8"), dock + "/logger2"));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dock + "/logger3"));  // its device is gone
    QFile star(dock + "/a*b");  // a name holding a wildcard, matched by quoting it
    ASSERT_TRUE(star.open(QIODevice::WriteOnly));
    star.close();

    // Natural order puts logger2 before logger10, and logger3 is left out because its target does
    // not exist.
    EXPECT_EQ(PortDirectory::ExpandPattern(dock + "/logger*"), QStringList({dock + "/logger2", dock + "/logger10"}));
    // A bracket set matches one character, so logger10 is too long, and logger3 is outside the
    // range as well as dangling.
    EXPECT_EQ(PortDirectory::ExpandPattern(dock + "/logger[0-2]"), QStringList({dock + "/logger2"}));
    // A backslash quotes the star, so only the file actually named a*b matches.
    EXPECT_EQ(PortDirectory::ExpandPattern(dock + "/a\\*b"), QStringList({dock + "/a*b"}));
    // The folder holds sub, logger2, logger10, logger3 and a*b; dropping the folder and the
    // dangling link leaves three.
    EXPECT_EQ(PortDirectory::ExpandPattern(dock + "/*").size(), 3) << "the folder and the dangling link are left out";
    // A pattern in a folder that does not exist yields an empty list rather than failing.
    EXPECT_TRUE(PortDirectory::ExpandPattern(dir.filePath("missing/*")).isEmpty());

    // Matched again at every look, through the environment as Connect reads it.
    const QByteArray saved = qgetenv(PortDirectory::EnvironmentVariable);
    // The path is encoded with the file-name encoding because the environment holds bytes.
    qputenv(PortDirectory::EnvironmentVariable, QFile::encodeName(dock + "/logger*"));
    PortDirectory directory([] { return QList<PortRecord>{Uart("/dev/ttyS0")}; });
    EXPECT_EQ(directory.Devices(), QStringList({dock + "/logger2", dock + "/logger10"}));
    ASSERT_TRUE(QFile::remove(dock + "/logger2"));
    ASSERT_TRUE(QFile::remove(dock + "/logger10"));
    // With both links gone the pattern matches nothing, so no candidate comes from the variable
    // and the built-in port is offered again.
    EXPECT_EQ(directory.Devices(), QStringList({"/dev/ttyS0"})) << "an empty dock leaves the built-in port";
    if (saved.isNull())
        qunsetenv(PortDirectory::EnvironmentVariable);
    else
        qputenv(PortDirectory::EnvironmentVariable, saved);
}

TEST(PortDirectoryTest, ByIdNamesMapEachDeviceToItsLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString devices = dir.filePath("dev");
    const QString byId = dir.filePath("by-id");
    ASSERT_TRUE(QDir().mkpath(devices));
    ASSERT_TRUE(QDir().mkpath(byId));
    for (const char* name : {"ttyUSB0", "ttyUSB1"}) {
        QFile f(devices + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Two interfaces of one adapter: the first name wins. A dangling link
    // and a plain file are no devices.
    ASSERT_TRUE(QFile::link(devices + "/ttyUSB0", byId + "/usb-Acme_Logger_7-if01"));
    ASSERT_TRUE(QFile::link(devices + "/ttyUSB0", byId + "/usb-Acme_Logger_7-if00"));
    // A relative target is resolved from the link's own folder, here by-id/../dev/ttyUSB1.
    ASSERT_TRUE(QFile::link("../dev/ttyUSB1", byId + "/usb-Other_9-if00-port0"));
    ASSERT_TRUE(QFile::link(devices + "/gone", byId + "/usb-Gone-if00"));
    QFile plain(byId + "/README");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    const QHash<QString, QString> names = PortDirectory::ByIdNames(byId);
    // Keys are canonical paths, so the expected keys must be canonical too, in case the temporary
    // folder's path itself runs through a link.
    const QString canonicalDevices = QDir(devices).canonicalPath();
    // Two entries: both ttyUSB0 links fold into one, and the dangling link and the plain file add
    // none.
    EXPECT_EQ(names.size(), 2);
    EXPECT_EQ(names.value(canonicalDevices + "/ttyUSB0"), "usb-Acme_Logger_7-if00");
    EXPECT_EQ(names.value(canonicalDevices + "/ttyUSB1"), "usb-Other_9-if00-port0");
    // A missing folder gives an empty map rather than an error.
    EXPECT_TRUE(PortDirectory::ByIdNames(dir.filePath("missing")).isEmpty());
}

TEST(PortDirectoryTest, DeviceStringsLoseTheirControlCharacters)
{
    // Each control character becomes a backslash, x and two lowercase hex digits: ESC 0x1b, tab,
    // newline, DEL 0x7f and the C1 code 0x9b alike.
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"FT232R USB UART", u"FT232R USB UART"},
        {u"\x1b[2JEvil", u"\\x1b[2JEvil"},
        {u"a\tb\nc\u007f", u"a\\x09b\\x0ac\\x7f"},
        {u"\u009bC1", u"\\x9bC1"},
        {u"Gr\u00fcn \u00b0C", u"Gr\u00fcn \u00b0C"},  // printable letters stay
    };
    for (const auto& k : cases)
        EXPECT_EQ(PortDirectory::PrintableText(QString::fromUtf16(k.in)), QString::fromUtf16(k.out));
}

TEST(PortDirectoryTest, DetailsInTheirFixedOrder)
{
    // Kind is set by hand because the Usb helper leaves it at its default, and the expected Kind
    // text depends on it.
    PortRecord r = Usb("/dev/ttyUSB0", 0x0403, 0x0001, "A10K3Z");
    r.kind = PortKind::Usb;
    const QList<QPair<QString, QString>> expected = {
        {"Kind", "USB serial device"},
        {"By-id name", "usb-FTDI_FT232R_USB_UART_A10K3Z-if00-port0"},
        {"Manufacturer", "FTDI"},
        {"Product", "FT232R USB UART"},
        {"Serial number", "A10K3Z"},
        {"VID:PID", "0403:0001"},
    };
    // The whole list is compared, so both the captions and their fixed order are checked.
    EXPECT_EQ(PortDirectory::Details(r), expected);
    // A device known by its path alone: the captions stay, the values are empty.
    for (const auto& [caption, value] : PortDirectory::Details(Uart("/dev/pts/3")))
        EXPECT_TRUE(value.isEmpty()) << qPrintable(caption);
}

}  // namespace
