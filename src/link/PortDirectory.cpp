// The serial devices that may be loggers: those named in TESSAVIEW_PORTS, then
// USB serial devices; built-in serial ports only when there is none of those.
#include "link/PortDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <utility>

#include <glob.h>
#include <sys/stat.h>

namespace {

// Compares names with runs of digits taken as numbers, so that /dev/ttyS2
// comes before /dev/ttyS10.
bool NaturalLess(const QString& a, const QString& b)
{
    // Walks both names side by side and compares each pair of digit runs by numeric value,
    // everything else character by character. For example, "/dev/ttyS2" against "/dev/ttyS10"
    // reaches the runs "2" and "10": the shorter run is the smaller number, so the result is true.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Compare without leading zeros: first by length, then digit by digit.
            qsizetype si = i;
            qsizetype sj = j;
            // Leading zeros are skipped, but at least one digit is always kept, so "0" and "00"
            // both compare as the one-digit run "0", and "007" equals "7".
            while (si + 1 < ei && a[si] == u'0')
                ++si;
            while (sj + 1 < ej && b[sj] == u'0')
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            // The runs now have the same length, so comparing them as text gives their numeric
            // order.
            const int digits = QStringView(a).mid(si, ei - si).compare(QStringView(b).mid(sj, ej - sj));
            if (digits != 0)
                return digits < 0;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // When one name runs out first, the name with fewer characters left comes first, so
    // "/dev/ttyS" sorts before "/dev/ttyS1".
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    // "ttyS01" and "ttyS1" are equal numerically, and this plain comparison puts "ttyS01" first
    // because '0' < '1'. The sort therefore never sees two different names as equal.
    return a < b;  // equal up to zeros: keep a strict order
}

QString CanonicalPath(const QString& path)
{
    // Gives an empty string when the path does not exist; Candidates then matches a named path by
    // its own name only.
    return QFileInfo(path).canonicalFilePath();
}

}  // namespace

// No expander is set here, so Candidates expands patterns with ExpandPattern.
PortDirectory::PortDirectory() : enumerate_(&PortDirectory::SystemPorts), resolve_(&CanonicalPath) {}

PortDirectory::PortDirectory(Enumerator enumerate, Resolver resolve, Expander expand)
    : enumerate_(std::move(enumerate)), resolve_(std::move(resolve)), expand_(std::move(expand))
{
}

QList<PortRecord> PortDirectory::Records()
{
    const QString variable = qEnvironmentVariable(EnvironmentVariable);
    // Without an enumerator no device is found, and only the paths named in the variable can be
    // listed.
    return Candidates(variable, enumerate_ ? enumerate_() : QList<PortRecord>(), resolve_, expand_);
}

QStringList PortDirectory::Devices()
{
    QStringList devices;
    for (const PortRecord& record : Records())
        devices.append(record.path);
    return devices;
}

// A device counts as USB if it has a vendor id or its name is a USB or ACM tty.
bool PortDirectory::IsUsbDevice(const PortRecord& record)
{
    return record.hasUsbIds || record.path.startsWith(QLatin1String("/dev/ttyUSB"))
           || record.path.startsWith(QLatin1String("/dev/ttyACM"));
}

bool PortDirectory::IsPattern(const QString& name)
{
    return name.contains(u'*') || name.contains(u'?') || name.contains(u'[');
}

QStringList PortDirectory::ExpandPattern(const QString& pattern)
{
    QStringList paths;
    glob_t matches{};
    const QByteArray encoded = QFile::encodeName(pattern);
    // When glob fails or matches nothing, the list stays empty. globfree runs in either case.
    if (::glob(encoded.constData(), 0, nullptr, &matches) == 0) {
        for (size_t i = 0; i < matches.gl_pathc; ++i) {
            struct stat info {};
            // stat follows links: a link to a device that is gone fails here.
            if (::stat(matches.gl_pathv[i], &info) == 0 && !S_ISDIR(info.st_mode))
                paths.append(QFile::decodeName(matches.gl_pathv[i]));
        }
    }
    ::globfree(&matches);
    // glob's own order is replaced by natural order, so ttyUSB2 comes before ttyUSB10.
    std::sort(paths.begin(), paths.end(), NaturalLess);
    return paths;
}

QList<PortRecord> PortDirectory::Candidates(const QString& portsVariable, QList<PortRecord> found,
                                            const Resolver& resolve, const Expander& expand)
{
    // Stable, so the enumerator's order survives among equal names. USB devices go first and each
    // group is in natural order.
    std::stable_sort(found.begin(), found.end(), [](const PortRecord& a, const PortRecord& b) {
        const bool usbA = IsUsbDevice(a);
        const bool usbB = IsUsbDevice(b);
        if (usbA != usbB)
            return usbA;
        return NaturalLess(a.path, b.path);
    });
    // Which found devices are already listed, by their position in found.
    QList<bool> taken(found.size(), false);
    QList<PortRecord> records;
    QStringList paths;
    // Drops a path that is already listed and stops adding at MaxDevices; whatever comes later is
    // lost without notice.
    auto add = [&](const PortRecord& record) {
        if (records.size() < MaxDevices && !paths.contains(record.path)) {
            records.append(record);
            paths.append(record.path);
        }
    };

    // The named paths in their order, every pattern replaced by what it matches now.
    QStringList named;
    // The value is split at ':' and each part is trimmed; empty and blank parts are skipped. For
    // example, "/dev/ttyUSB* : /dev/logger" gives the current USB matches in natural order, then
    // "/dev/logger".
    for (const QString& part : portsVariable.split(u':', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        if (IsPattern(name))
            named.append(expand ? expand(name) : ExpandPattern(name));
        else
            named.append(name);
    }

    const QString byIdPrefix = QString::fromLatin1(ByIdFolder) + QLatin1Char('/');
    for (const QString& path : std::as_const(named)) {
        if (paths.contains(path))
            continue;
        // A named link, such as a by-id name, resolves to its device node so that it can meet the
        // enumerated record.
        const QString target = resolve ? resolve(path) : QString();
        PortRecord record;
        record.path = path;
        for (qsizetype i = 0; i < found.size(); ++i) {
            const PortRecord& f = found.at(i);
            // A named path matches a found device by exact path, by canonical target, or by that
            // device's by-id link path.
            const bool same = f.path == path || (!target.isEmpty() && f.path == target)
                              || (!f.byIdName.isEmpty() && byIdPrefix + f.byIdName == path);
            if (same && !taken.at(i)) {
                // The device keeps the name it was given; the system adds what it knows.
                record = f;
                record.path = path;
                taken[i] = true;
                break;
            }
        }
        // A named path that matches no device is still listed, with only its path and this kind
        // set.
        record.kind = PortKind::Named;
        add(record);
    }
    // Named entries count even when they matched no device. Built-in ports therefore appear only
    // when nothing is named and no USB device exists.
    bool anyCandidate = !records.isEmpty();
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (!taken.at(i) && IsUsbDevice(found.at(i))) {
            PortRecord record = found.at(i);
            record.kind = PortKind::Usb;
            add(record);
            anyCandidate = true;
        }
    }
    if (!anyCandidate) {
        for (qsizetype i = 0; i < found.size(); ++i) {
            if (!taken.at(i)) {
                PortRecord record = found.at(i);
                record.kind = PortKind::BuiltIn;
                add(record);
            }
        }
    }
    return records;
}

QStringList PortDirectory::Merge(const QString& portsVariable, const QList<PortRecord>& found)
{
    QStringList paths;
    // The same order and cap as Candidates, reduced to paths.
    for (const PortRecord& record : Candidates(portsVariable, found))
        paths.append(record.path);
    return paths;
}

QHash<QString, QString> PortDirectory::ByIdNames(const QString& folder)
{
    QHash<QString, QString> names;
    const QDir dir(folder);
    // Entries come sorted by name, so the check below keeps the link that comes first
    // alphabetically for each device.
    const QFileInfoList links = dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        if (!link.isSymLink())
            continue;
        // A dangling link resolves to an empty path and is skipped.
        const QString target = link.canonicalFilePath();
        // A device with several links (one per interface) keeps the first by name.
        if (!target.isEmpty() && !names.contains(target))
            names.insert(target, link.fileName());
    }
    return names;
}

QList<PortRecord> PortDirectory::SystemPorts()
{
    // The map runs from a device's canonical path to its by-id link name.
    const QHash<QString, QString> byId = ByIdNames(QString::fromLatin1(ByIdFolder));
    QList<PortRecord> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortRecord record;
        record.path = info.systemLocation();
        const QString canonical = CanonicalPath(record.path);
        // A device whose path cannot be resolved is looked up by its raw path; a device with no
        // link gets an empty name.
        record.byIdName = PrintableText(byId.value(canonical.isEmpty() ? record.path : canonical));
        // The strings come from the device itself: shown, never obeyed.
        record.manufacturer = PrintableText(info.manufacturer().trimmed());
        // On Linux the description is the USB product string.
        record.product = PrintableText(info.description().trimmed());
        record.serialNumber = PrintableText(info.serialNumber().trimmed());
        // vendorId and productId are read as the port reports them; productId is 0 when the port
        // has none.
        record.hasUsbIds = info.hasVendorIdentifier();
        record.vendorId = info.vendorIdentifier();
        record.productId = info.hasProductIdentifier() ? info.productIdentifier() : 0;
        ports.append(record);
    }
    return ports;
}

QString PortDirectory::PrintableText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // C0 controls and the range 0x7F–0x9F are written as two-digit hex escapes, so a newline
        // becomes "\x0a". All other characters pass through unchanged.
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QStringList PortDirectory::DetailCaptions()
{
    // Six captions, matched by position to the six values that Details builds.
    return {QStringLiteral("Kind"),         QStringLiteral("By-id name"),    QStringLiteral("Manufacturer"),
            QStringLiteral("Product"),      QStringLiteral("Serial number"), QStringLiteral("VID:PID")};
}

QString PortDirectory::KindText(PortKind kind)
{
    switch (kind) {
    case PortKind::Named: return QStringLiteral("named in TESSAVIEW_PORTS");
    case PortKind::Usb: return QStringLiteral("USB serial device");
    case PortKind::BuiltIn: return QStringLiteral("built-in serial port");
    // An Unknown kind gives an empty text.
    case PortKind::Unknown: break;
    }
    return {};
}

QList<QPair<QString, QString>> PortDirectory::Details(const PortRecord& record)
{
    const QStringList captions = DetailCaptions();
    const QString values[] = {KindText(record.kind), record.byIdName,     record.manufacturer,
                              record.product,        record.serialNumber, record.VidPid()};
    QList<QPair<QString, QString>> details;
    // The loop is bounded by the captions, so the values array must keep the same length and order
    // as DetailCaptions.
    for (qsizetype i = 0; i < captions.size(); ++i)
        details.append({captions.at(i), values[i]});
    return details;
}
