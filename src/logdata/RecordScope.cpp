// What a report says about the part of a log it shows.
#include "logdata/RecordScope.h"

#include "logdata/LogStore.h"

namespace {

// "YYYY-MM-DD" of a YYYYMMDD day.
QString DayText(int32_t day)
{
    // Each part is zero-padded to its width: 20261212 gives 2026, 12 (20261212 / 100 % 100) and
    // 12, so "2026-12-12".
    return QStringLiteral("%1-%2-%3")
        .arg(day / 10000, 4, 10, QLatin1Char('0'))
        .arg(day / 100 % 100, 2, 10, QLatin1Char('0'))
        .arg(day % 100, 2, 10, QLatin1Char('0'));
}

QString DaysText(const RecordScope& scope)
{
    // A one-day query names that day alone, not "day to day".
    if (scope.queryFrom == scope.queryTo)
        return DayText(scope.queryFrom);
    return QStringLiteral("%1 to %2").arg(DayText(scope.queryFrom), DayText(scope.queryTo));
}

// "YYYY-MM-DD hh:mm:ss" of record i; bytes that are no digits show as '?'.
QString StampText(const LogStore& store, uint32_t i)
{
    const char* s = store.timestamp(i);
    QString digits;
    // Every one of the 14 bytes gives exactly one character, so the fixed mid() slices below keep
    // their positions even when stamp bytes are damaged.
    for (int k = 0; k < TimestampLength; ++k)
        digits += s[k] >= '0' && s[k] <= '9' ? QLatin1Char(s[k]) : QLatin1Char('?');
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(digits.mid(0, 4), digits.mid(4, 2), digits.mid(6, 2), digits.mid(8, 2), digits.mid(10, 2),
             digits.mid(12, 2));
}

}  // namespace

QString RecordScopeText(const RecordScope& scope, const LogStore& store)
{
    if (!scope.narrowed())
        return QString();
    // recordCount is what is left after narrowing; logRecords is the whole log, e.g. "1440 of 3000
    // records".
    const QString count = QStringLiteral("%1 of %2 records").arg(store.recordCount).arg(scope.logRecords);
    if (!scope.zoomed)
        return QStringLiteral("%1, %2 (date query)").arg(count, DaysText(scope));
    // With no records left there are no first and last stamps, so the span is omitted instead of
    // reading record −1.
    const QString span = store.recordCount == 0
                             ? QString()
                             : QStringLiteral(", %1 to %2").arg(StampText(store, 0), StampText(store, store.recordCount - 1));
    // A zoom made inside a date query names both.
    if (scope.queried())
        return QStringLiteral("%1%2 (zoom within the date query %3)").arg(count, span, DaysText(scope));
    return QStringLiteral("%1%2 (zoom)").arg(count, span);
}
