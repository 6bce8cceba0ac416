// What a comparison is made of: one series of records per logger.
#include "compare/LoggerSeries.h"

#include "compare/CompareTime.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>

namespace {

// One store, reused for every file read: a store reserves room for a full
// log, which is too much to make per file.
LogStore& ReadingStore()
{
    // The store is made on the first call and reused after that. Each read overwrites it, so
    // SeriesFromLogBytes copies everything it needs into the series before it returns.
    static std::unique_ptr<LogStore> store = std::make_unique<LogStore>();
    return *store;
}

}  // namespace

bool SeriesFromLogBytes(const QByteArray& bytes, const QString& description, LoggerSeries& series, QString& reason,
                        QStringList& notes)
{
    QByteArray copy = bytes;  // QBuffer wants a buffer it may point at
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    LogStore& store = ReadingStore();
    const LogReadResult read = ReadLogFile(buffer, store, description);
    if (!read.ok()) {
        // An empty file gets its own message; for any other failure the reader's message is passed
        // on.
        reason = read.error == LogReadError::Empty ? QStringLiteral("The log file %1 is empty.").arg(description)
                                                   : read.message;
        return false;
    }
    // The series holds three channel slots (three kind bytes are copied below), so a channel count
    // outside 1 to 3 is refused before any channel is indexed.
    if (store.channelCount < 1 || store.channelCount > 3) {
        reason = QStringLiteral("The log file %1 is damaged: it names %2 channels, where a log has 1 to 3.")
                     .arg(description)
                     .arg(store.channelCount);
        return false;
    }
    if (store.recordCount == 0) {
        reason = QStringLiteral("The log file %1 holds no records.").arg(description);
        return false;
    }

    series = LoggerSeries();
    // The id is always all 10 bytes; the name stops at its first zero byte, or after 24 bytes if
    // there is none.
    series.loggerId = QByteArray(store.loggerId, 10);
    series.loggerName = QByteArray(store.loggerName, int(strnlen(store.loggerName, 24)));
    series.celsius = store.celsius != 0;
    series.channelCount = int(store.channelCount);
    std::memcpy(series.channelKind, store.channelKind, 3);

    const uint32_t n = store.recordCount;
    std::vector<int64_t> times;
    std::vector<uint32_t> kept;
    times.reserve(n);
    kept.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        if (const std::optional<int64_t> t = StampSeconds(store.timestamp(i))) {
            times.push_back(*t);
            kept.push_back(i);
        }
    if (kept.empty()) {
        reason = QStringLiteral("The log file %1 is damaged: none of its %2 records has a valid time.")
                     .arg(description)
                     .arg(n);
        return false;
    }
    // Dropped records are counted in a note; the file is refused only when every record is
    // dropped.
    if (kept.size() < n)
        notes << QStringLiteral("%1: %2 of its %3 records have no valid time and are left out.")
                     .arg(description)
                     .arg(n - kept.size())
                     .arg(n);

    // A clock set back while logging leaves records out of order; a time
    // axis needs them in order (a stable sort keeps equal times as logged).
    std::vector<uint32_t> order(kept.size());
    std::iota(order.begin(), order.end(), 0u);
    if (!std::is_sorted(times.begin(), times.end())) {
        // order indexes times and kept, which share positions, so sorting it reorders the times
        // and the store indices together.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return times[a] < times[b]; });
        notes << QStringLiteral("%1: its records are not in time order; they are compared in time order.")
                     .arg(description);
    }
    series.times.resize(order.size());
    for (int c = 0; c < series.channelCount; ++c)
        series.values[c].resize(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        series.times[k] = times[order[k]];
        // i is the record's index in the store, and channel c of the series is read from
        // store.value[c + 1] at that index.
        const uint32_t i = kept[order[k]];
        for (int c = 0; c < series.channelCount; ++c)
            series.values[c][k] = store.value[c + 1][i];
    }
    // The source records the description and the SHA-256 of the bytes exactly as they were passed
    // in, as hex text.
    series.sources.push_back(
        {description, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()});
    return true;
}

SeriesInput LoadLogFiles(const QStringList& paths)
{
    SeriesInput input;
    for (const QString& path : paths) {
        QFile file(path);
        // A file that cannot be opened or read is refused with its path and the error text, and
        // the remaining files are still loaded.
        if (!file.open(QIODevice::ReadOnly)) {
            input.refused.push_back(
                {path, QStringLiteral("The log file %1 cannot be opened: %2.").arg(path, file.errorString())});
            continue;
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            input.refused.push_back(
                {path, QStringLiteral("The log file %1 could not be read: %2.").arg(path, file.errorString())});
            continue;
        }
        LoggerSeries series;
        QString reason;
        // Notes from every file are added to the one shared input.notes list; a file that fails is
        // put in input.refused with its reason.
        if (!SeriesFromLogBytes(bytes, path, series, reason, input.notes)) {
            input.refused.push_back({path, reason});
            continue;
        }
        input.series.push_back(std::move(series));
    }
    return input;
}
