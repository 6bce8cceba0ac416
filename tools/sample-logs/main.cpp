// Writes sample .logu logs of one, two and three channels into DIR/Logfiles/,
// so the program can be tried and photographed without a logger. With
// --downloads N, each logger is downloaded N times a week apart, every
// download holding its last ten days, as a logger read weekly without being
// erased gives them (overlapping logs for the archive). With --mapping N, the
// logs of N loggers placed around one cold room instead.
#include "logdata/LogFile.h"
#include "logdata/LogFolder.h"
#include "logdata/LogStore.h"
#include "logdata/Units.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Writes the store into folder under its saved-download name, read back
// before it counts as written; prints the path.
bool saveSample(LogStore& store, const QString& folder)
{
    const QString path = folder + SavedLogName(store, QDateTime::currentDateTime());
    const CompleteFileResult written = WriteCheckedLogFile(path, store, store.Scratch());
    if (!written.ok) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(written.reason));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

struct Sample {
    const char* name;
    const char* id;
    int channels;
    int8_t kinds[3];
    int records;
    int intervalSeconds;
    const char* start;  // yyyyMMddHHmmss
    // Value of channel c (1 … 3) at hour h since the start.
    std::function<float(int c, double h)> value;
};

// A small deterministic wobble, so the curves look measured rather than drawn.
double Noise(int i, int c)
{
    const double x = std::sin(i * 12.9898 + c * 78.233) * 43758.5453;
    return x - std::floor(x) - 0.5;
}

float DewPoint(float t, float rh)
{
    const double a = 17.27, b = 237.7;
    const double g = a * t / (b + t) + std::log(std::max(rh, 1.0f) / 100.0);
    return float(b * g / (a - g));
}

const Sample Samples[] = {
    {"FREEZER-2", "FZ20240311", 1, {0, 0, 0}, 432, 600, "20240311080000",
     [](int, double h) {
         // Held at -18 C, with a defrost every eight hours.
         const double phase = std::fmod(h, 8.0);
         const double defrost = phase < 0.5 ? 9.0 * std::sin(phase / 0.5 * M_PI) : 0.0;
         return float(-18.0 + 0.8 * std::sin(h * 1.3) + defrost);
     }},
    {"WAREHOUSE", "WH00000417", 2, {0, 1, 0}, 288, 900, "20240309060000",
     [](int c, double h) {
         const double day = std::sin((h - 9.0) / 24.0 * 2 * M_PI);
         return c == 1 ? float(19.5 + 4.0 * day) : float(55.0 - 12.0 * day + 3.0 * std::sin(h / 5.0));
     }},
    {"LAB-A", "LB20240312", 3, {0, 1, 8}, 288, 300, "20240312000000",
     [](int c, double h) {
         const double t = 21.0 + 1.5 * std::sin((h - 8.0) / 24.0 * 2 * M_PI) + (h > 13.0 && h < 14.0 ? 2.5 : 0.0);
         const double rh = 42.0 + 6.0 * std::cos(h / 24.0 * 2 * M_PI);
         if (c == 1)
             return float(t);
         if (c == 2)
             return float(rh);
         return DewPoint(float(t), float(rh));
     }},
};

// Writes records first … first + count − 1 of the sample as one download.
bool Write(const Sample& s, LogStore& store, const QString& folder, int first, int count)
{
    std::memset(store.loggerName, 0, sizeof store.loggerName);
    std::strncpy(store.loggerName, s.name, 24);
    std::memcpy(store.loggerId, s.id, 10);
    store.celsius = 1;
    store.channelCount = uint32_t(s.channels);
    for (int c = 0; c < 3; ++c)
        store.channelKind[c] = s.kinds[c];
    SetUnitTexts(store);
    store.recordCount = uint32_t(count);
    const QDateTime t0 = QDateTime::fromString(QString::fromLatin1(s.start), QStringLiteral("yyyyMMddHHmmss"));
    for (int k = 0; k < count; ++k) {
        const int i = first + k;
        const QByteArray stamp = t0.addSecs(qint64(i) * s.intervalSeconds).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
        std::memcpy(store.timestamp(uint32_t(k)), stamp.constData(), TimestampLength);
        const double h = double(i) * s.intervalSeconds / 3600.0;
        for (int c = 1; c <= 3; ++c) {
            const float v = c <= s.channels ? s.value(c, h) + float(Noise(i, c) * 0.3) : 0.0f;
            // Loggers report tenths.
            store.value[c][uint32_t(k)] = std::round(v * 10.0f) / 10.0f;
        }
    }
    return saveSample(store, folder);
}

// A temperature-mapping study: n loggers placed around a cold room held at
// 2 to 8 C, three days at five-minute intervals. Each position sits a little
// warmer or colder; the door opens twice a day, warming the positions near
// it most; the defrost warms all of them a little every eight hours. So that
// a comparison has something to say: position 2 (by the door) goes above 8 C
// on the second afternoon, position 4 records in F, and position 6 was
// started two and a half minutes late and missed an hour of records.
bool WriteMappingStudy(int n, LogStore& store, const QString& folder)
{
    const QDateTime t0 = QDateTime::fromString(QStringLiteral("20240311080000"), QStringLiteral("yyyyMMddHHmmss"));
    constexpr int Interval = 300;
    constexpr int Records = 3 * 24 * 12;
    for (int k = 1; k <= n; ++k) {
        std::memset(store.loggerName, 0, sizeof store.loggerName);
        std::snprintf(store.loggerName, sizeof store.loggerName, "COLDROOM-P%02d", k);
        // Room for any int, so the formatter can never cut it; the study's
        // ids are 10 characters (MP24031101 ...).
        char id[16];
        std::snprintf(id, sizeof id, "MP%08d", 24031100 + k);
        std::memcpy(store.loggerId, id, 10);
        const bool fahrenheit = k == 4;
        store.celsius = fahrenheit ? 0 : 1;
        store.channelCount = 1;
        store.channelKind[0] = 0;
        store.channelKind[1] = 0;
        store.channelKind[2] = 0;
        SetUnitTexts(store);
        const double offset = double((k * 37) % 11) / 5.0 - 1.0;  // -1 to +1, positions spread apart
        const double nearDoor = k == 2 ? 1.0 : 1.0 / (1 + std::abs(k - 2));
        const int lateSeconds = k == 6 ? 150 : 0;
        uint32_t count = 0;
        for (int i = 0; i < Records; ++i) {
            if (k == 6 && i >= 400 && i < 412)  // an hour without records
                continue;
            const double h = double(i) * Interval / 3600.0;
            const double hourOfDay = std::fmod(h + 8.0, 24.0);
            double t = 4.6 + offset + 0.5 * std::sin(h / 24.0 * 2 * M_PI);
            // Door openings at 10:00 and 15:00, about twenty minutes each.
            for (const double door : {10.0, 15.0})
                if (hourOfDay >= door && hourOfDay < door + 0.35)
                    t += 2.2 * nearDoor * std::sin((hourOfDay - door) / 0.35 * M_PI);
            // A long delivery on the second afternoon.
            if (k == 2 && h > 30.0 && h < 31.0)
                t += 3.6 * std::sin((h - 30.0) * M_PI);
            if (std::fmod(h, 8.0) < 0.4)
                t += 0.9 * std::sin(std::fmod(h, 8.0) / 0.4 * M_PI);
            t += Noise(i, k) * 0.12;
            const double shown = fahrenheit ? t * 9.0 / 5.0 + 32.0 : t;
            const QByteArray stamp =
                t0.addSecs(qint64(i) * Interval + lateSeconds).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
            std::memcpy(store.timestamp(count), stamp.constData(), TimestampLength);
            store.value[1][count] = float(std::round(shown * 10.0) / 10.0);
            store.value[2][count] = 0;
            store.value[3][count] = 0;
            ++count;
        }
        store.recordCount = count;
        if (!saveSample(store, folder))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int mapping = 0;
    int downloads = 0;
    QString dir;
    bool usage = false;
    // DIR, with at most one of --mapping N and --downloads N, in any order.
    for (int i = 1; i < args.size() && !usage; ++i) {
        const bool isMapping = args[i] == QLatin1String("--mapping");
        if (isMapping || args[i] == QLatin1String("--downloads")) {
            bool ok = i + 1 < args.size();
            const int n = ok ? args[++i].toInt(&ok) : 0;
            int& target = isMapping ? mapping : downloads;
            usage = !ok || target != 0 || n < 1 || n > (isMapping ? 99 : 52);
            target = n;
        } else if (dir.isEmpty() && !args[i].startsWith(QLatin1Char('-'))) {
            dir = args[i];
        } else {
            usage = true;
        }
    }
    if (usage || dir.isEmpty() || (mapping > 0 && downloads > 0)) {
        std::fprintf(stderr, "usage: tessaview-sample-logs DIR [--mapping N | --downloads N]\n"
                             "       (writes DIR/Logfiles/*.logu; with --mapping, N loggers of a cold-room\n"
                             "       mapping study, N from 1 to 99; with --downloads, each sample logger\n"
                             "       downloaded N times a week apart, N from 1 to 52)\n");
        return 2;
    }
    const QString folder = LogFolderPath(QDir(dir).absolutePath() + QLatin1Char('/'));
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    auto store = std::make_unique<LogStore>();
    if (mapping > 0)
        return WriteMappingStudy(mapping, *store, folder) ? 0 : 1;
    for (const Sample& s : Samples) {
        if (downloads == 0) {
            if (!Write(s, *store, folder, 0, s.records))
                return 1;
            continue;
        }
        const int perDay = 86400 / s.intervalSeconds;
        for (int n = 1; n <= downloads; ++n) {
            const int end = 7 * n * perDay;
            const int first = std::max(0, end - 10 * perDay);
            if (!Write(s, *store, folder, first, end - first))
                return 1;
        }
    }
    return 0;
}
