// The loggers' series as the archive holds them.
#include "compare/ArchiveSeries.h"

#include "archive/Archive.h"
#include "compare/CompareKind.h"
#include "compare/CompareTime.h"
#include "compare/Comparison.h"
#include "logdata/LogStore.h"

#include <algorithm>

namespace {

// The stamp bounds used when `from` or `to` is left open, so that `ReadSpan` always gets a closed
// range.
constexpr qint64 EarliestStamp = 0;
constexpr qint64 LatestStamp = 99999999999999;

qint64 StampOf(int64_t seconds) { return SecondsStamp(seconds).toLongLong(); }

// Replaces every control character (below 0x20, and DEL) with '?', so that names and hosts read
// from the archive cannot break the one-line notes and sources; "A\tB" becomes "A?B".
QString Printable(const QString& text)
{
    QString out;
    for (const QChar ch : text)
        out += ch.unicode() >= 0x20 && ch.unicode() != 0x7f ? ch : QChar(u'?');
    return out;
}

// Makes `archivedAt` readable: its 'T' becomes a space and a trailing 'Z' becomes " UTC".
QString DownloadText(const ArchivedDownload& d)
{
    QString archived = d.archivedAt;
    archived.replace(QLatin1Char('T'), QLatin1Char(' '));
    if (archived.endsWith(QLatin1Char('Z')))
        archived = archived.left(archived.size() - 1) + QStringLiteral(" UTC");
    return QStringLiteral("download %1, archived %2 on %3").arg(Printable(d.fileName), archived, Printable(d.host));
}

// When `toCelsius` is true the series is in Celsius, so the record arrived in Fahrenheit and is
// converted down. Otherwise it goes from Celsius to Fahrenheit, where 100 gives 100 * 9 / 5 + 32 =
// 212.
double ToOtherUnit(double v, bool toCelsius) { return toCelsius ? FahrenheitToCelsius(v) : v * 9.0 / 5.0 + 32.0; }

}  // namespace

void AddArchiveSeries(Archive& archive, const std::vector<QByteArray>& loggerIds, std::optional<int64_t> from,
                      std::optional<int64_t> to, SeriesInput& input)
{
    const qint64 fromStamp = from ? StampOf(*from) : EarliestStamp;
    const qint64 toStamp = to ? StampOf(*to) : LatestStamp;
    for (const QByteArray& id : loggerIds) {
        ArchivedSpan span;
        // A failed read refuses only this logger, with the archive's message, and the loop goes on
        // to the next logger.
        const SeriesResult read = archive.ReadSpan(id, fromStamp, toStamp, span);
        if (!read.ok()) {
            input.refused.push_back({ArchiveIdText(id), read.message});
            continue;
        }
        const ArchivedLogger& logger = span.logger;
        LoggerSeries series;
        // Fits the id to exactly 10 bytes, padding with NULs or cutting, and the name to at most
        // 24 Latin-1 bytes.
        series.loggerId = logger.loggerId.leftJustified(10, '\0', true);
        series.loggerName = logger.loggerName.toLatin1().left(24);
        series.celsius = logger.celsius;
        // Keeps the channel loops below between one and three channels, whatever count the archive
        // holds.
        series.channelCount = std::clamp(logger.channelCount, 1, 3);
        std::copy(std::begin(logger.channelKind), std::end(logger.channelKind), series.channelKind);
        const QString label = QStringLiteral("%1 (%2)").arg(Printable(logger.loggerName), ArchiveIdText(logger.loggerId));

        series.times.reserve(span.records.size());
        for (int c = 0; c < series.channelCount; ++c)
            series.values[c].reserve(span.records.size());
        // `other` is a cursor into `otherUnitStamps` that only moves forward. Matching in one pass
        // needs both the records and those stamps in ascending stamp order.
        size_t other = 0, converted = 0, withoutTime = 0;
        char digits[TimestampLength];
        for (const ArchivedRecord& r : span.records) {
            // The stamp is turned into digits and then into seconds. A record whose stamp is no
            // valid time is counted and left out.
            StampDigits(r.stamp, digits);
            const std::optional<int64_t> t = StampSeconds(digits);
            if (!t) {
                ++withoutTime;
                continue;
            }
            while (other < span.otherUnitStamps.size() && span.otherUnitStamps[other] < r.stamp)
                ++other;
            // Only an exact stamp match marks the record as downloaded in the other unit.
            const bool inOtherUnit = other < span.otherUnitStamps.size() && span.otherUnitStamps[other] == r.stamp;
            converted += inOtherUnit;
            series.times.push_back(*t);
            for (int c = 0; c < series.channelCount; ++c) {
                float v = r.value[c];
                // Only channels whose kind follows the temperature unit are converted; the other
                // channels keep their values.
                if (inOtherUnit && comparekind::FollowsTemperatureUnit(series.channelKind[c]))
                    v = float(ToOtherUnit(v, series.celsius));
                series.values[c].push_back(v);
            }
        }

        const QString where = QStringLiteral("the archive %1").arg(archive.shownLocation());
        QString description = where;
        // An empty series is described by its location alone, with no count or times.
        if (!series.times.empty())
            description += QStringLiteral(", %1 records from %2 to %3")
                               .arg(series.times.size())
                               .arg(SecondsText(series.times.front()), SecondsText(series.times.back()));
        // The records' hash is the first source, and each download's hash follows it.
        series.sources.push_back({description, span.recordsSha256, SeriesSource::ArchiveRecords});
        for (const ArchivedDownload& d : span.downloads)
            series.sources.push_back({DownloadText(d), d.sha256, SeriesSource::ArchiveDownload});

        if (withoutTime > 0)
            input.notes << QStringLiteral("%1 in %2: %3 of its records have no valid time and are left out.")
                               .arg(label, where)
                               .arg(withoutTime);
        // A Celsius series had Fahrenheit records converted, so the note reads "F" then "C"; a
        // Fahrenheit series reads the other way round.
        if (converted > 0)
            input.notes << QStringLiteral("%1: %2 records downloaded in %3 are converted to %4, the unit of its "
                                          "latest download.")
                               .arg(label)
                               .arg(converted)
                               .arg(series.celsius ? QStringLiteral("F") : QStringLiteral("C"),
                                    series.celsius ? QStringLiteral("C") : QStringLiteral("F"));
        if (span.mixedChannels)
            input.notes << QStringLiteral("The downloads of %1 in this range differ in channels; the records are "
                                          "compared as its latest download describes them.")
                               .arg(label);
        // The series is added even with no records, so that the comparison can name it.
        input.series.push_back(std::move(series));
    }
}
