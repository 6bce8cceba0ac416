// Opening a log for a subcommand and narrowing it with --from/--to and --records.
#include "LogSelection.h"

#include "logdata/DateQuery.h"
#include "logdata/LogDocument.h"
#include "logdata/LogStore.h"

#include <QDate>
#include <QFileInfo>

#include <cstdio>

int LoadLog(const QString& path, LogDocument& document, const ParsedArgs& parsed)
{
    // Without --whole-records the open refuses a log that announces more records than it holds.
    // With it, the open takes the whole records it finds.
    const ShortLogRead shortLog =
        parsed.has(WholeRecordsOption.name) ? ShortLogRead::TakeWholeRecords : ShortLogRead::Refuse;
    // The document is given the absolute form of the path, whatever the working directory is.
    const LogDocument::LoadResult read =
        document.Open(QFileInfo(path).absoluteFilePath(), LogDocument::OpenSource::LogList, false, shortLog);
    // This is checked before ok(), so a refused short log gets the hint with its count of whole
    // records; for example, 480 whole records gives "use the 480 whole records".
    if (read.kind == LogDocument::LoadResult::Truncated)
        return Fail(read.message +
                    QStringLiteral("\nGive --whole-records to use the %1 whole records it holds.").arg(read.whole));
    if (!read.ok())
        return Fail(read.message);
    // This is reached only when whole records were taken. With 500 announced and 480 whole, the
    // note says "announces 500 records but holds 480 whole ones; those 480 are used": arg() fills
    // both %3 markers.
    if (read.announced > read.whole) {
        const QString note = QStringLiteral("The log file %1 is damaged: it announces %2 records but holds %3 whole "
                                            "ones; those %3 are used.")
                                 .arg(QFileInfo(path).fileName())
                                 .arg(read.announced)
                                 .arg(read.whole);
        // Standard output is flushed first, so the note lands after any earlier output when both
        // streams share a terminal or file.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", TerminalText(note).toUtf8().constData());
    }
    return ExitOk;
}

namespace {

// "FIRST:END" as two numbers; false when the text is not of that form.
bool parseRecordRange(const QString& text, qint64& first, qint64& end)
{
    // "5:10" gives two parts. "5", "5:10:2" and ":10" fail, since an empty part does not convert.
    // A sign is accepted here and judged by the caller.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    bool okFirst = false, okEnd = false;
    first = parts[0].toLongLong(&okFirst);
    end = parts[1].toLongLong(&okEnd);
    return okFirst && okEnd;
}

}  // namespace

int ApplyRangeOptions(const ParsedArgs& parsed, LogDocument& document, const char* usage)
{
    const LogStore& store = document.store();
    const bool hasFrom = parsed.has(FromOption.name), hasTo = parsed.has(ToOption.name);
    // One of the pair without the other is a usage error, not a failure.
    if (hasFrom != hasTo)
        return UsageError(QStringLiteral("--from and --to go together"), usage);
    if (hasFrom) {
        const int32_t from = DateFromText(parsed.value(FromOption.name));
        const int32_t to = DateFromText(parsed.value(ToOption.name));
        if (!IsValidDateRange(from, to))
            return Fail(QString::fromUtf8(DateRangeMessage));
        // A false return means no records fall in those days, and the run fails with the no-match
        // message.
        if (!document.NarrowToDates(from, to))
            return Fail(QString::fromLatin1(NoMatchedDataMessage));
    }

    if (parsed.has(RecordsOption.name)) {
        qint64 first = 0, end = 0;
        if (!parseRecordRange(parsed.value(RecordsOption.name), first, end))
            return UsageError(QStringLiteral("--records takes FIRST:END, two record numbers"), usage);
        // The bounds are checked against recordCount as it stands after any date narrowing. With
        // 100 records, "0:100" is accepted, while "0:101" and "-1:5" are refused. Since first <
        // end <= recordCount, both casts to int32_t keep their values.
        if (first < 0 || end > qint64(store.recordCount))
            return UsageError(QStringLiteral("--records %1:%2 lies outside the %3 records of the log")
                                  .arg(first).arg(end).arg(store.recordCount),
                              usage);
        // FIRST >= END leaves the store as it is, as a zoom to nothing does.
        if (first < end)
            document.Narrow(int32_t(first), int32_t(end));
    }
    return ExitOk;
}

std::optional<int32_t> DayOption(const QString& text)
{
    const int32_t day = DateFromText(text);
    // "2024-02-30" gives 20240230, which passes the eight-digit test, but QDate(2024, 2, 30) is
    // invalid, so nothing is returned. Anything below eight digits is refused, so the year has
    // four digits.
    if (day < 10000000 || !QDate(day / 10000, day / 100 % 100, day % 100).isValid())
        return std::nullopt;
    return day;
}
