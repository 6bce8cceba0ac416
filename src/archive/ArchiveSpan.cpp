// Reading a logger's records of any length with the downloads they came from,
// for comparing loggers over a range that may be longer than a log holds.
#include "archive/Archive.h"

#include "archive/ArchiveSql.h"
#include "archive/RecordDays.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstring>

// Reads everything in one read view: the logger's row, then its records with from <= stamp <= to
// and their digest, then the downloads that overlap the range, and, if any of those used the other
// unit, the stamps of records that came from them. into is replaced only when every step succeeds.
// On a failure or an unknown logger it is left as it was.
SeriesResult Archive::ReadSpan(const QByteArray& loggerId, qint64 from, qint64 to, ArchivedSpan& into)
{
    SeriesResult result;
    QString error;
    // Messages pass through Redacted, so a driver error that echoes the password does not show it.
    const auto failed = [&](const QString& why) {
        result.kind = SeriesResult::Failed;
        result.message = location_.Redacted(
            QStringLiteral("The records cannot be read from the archive %1: %2").arg(shownLocation(), why));
        return result;
    };
    // One view of the archive throughout, whatever other programs add meanwhile.
    if (!beginRead(&error))
        return failed(error);
    // Ends the read view on every return after beginRead succeeded, including each failed() return
    // below.
    struct EndRead {
        Archive* archive;
        ~EndRead() { archive->endRead(); }
    } endRead{this};

    QSqlQuery* who = prepared(QStringLiteral("SELECT id, name, channel_count, kind1, kind2, kind3, celsius, "
                                             "first_stamp, last_stamp, record_count FROM loggers WHERE logger_id = ?"),
                              &error);
    if (!who)
        return failed(error);
    who->bindValue(0, ArchiveIdText(loggerId));
    if (!archivesql::Exec(*who, &error))
        return failed(error);
    if (!who->next()) {
        // Releases the result set before returning, as every query here does once it has been
        // read.
        who->finish();
        result.kind = SeriesResult::NoLogger;
        result.message = QStringLiteral("The archive %1 holds no logger %2.").arg(shownLocation(), ArchiveIdText(loggerId));
        return result;
    }
    ArchivedSpan span;
    const qint64 key = who->value(0).toLongLong();
    ArchivedLogger& logger = span.logger;
    logger.loggerId = loggerId;
    logger.loggerName = who->value(1).toString();
    logger.channelCount = who->value(2).toInt();
    for (int c = 0; c < 3; ++c)
        logger.channelKind[c] = int8_t(who->value(3 + c).toInt());
    logger.celsius = who->value(6).toInt() != 0;
    logger.first = who->value(7).toLongLong();
    logger.last = who->value(8).toLongLong();
    logger.records = who->value(9).toLongLong();
    who->finish();
    // A record holds three values, so a stored count outside 0..3 is clamped, and 5 reads as 3.
    const int channels = std::clamp(logger.channelCount, 0, 3);

    // The records, and their digest as a .logu file lays them out: channels
    // the logger does not have are written as 0, as an exported log holds them.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const bool read = readDays(
        key, from, to, false,
        [&](qint64, const char* block, int n) {
            for (int k = 0; k < n; ++k) {
                ArchivedRecord r;
                r.stamp = recorddays::StampAt(block, k);
                // A block may reach past the range. Records outside it are skipped and never enter
                // the digest, so the hash covers exactly the records returned.
                if (r.stamp < from || r.stamp > to)
                    continue;
                char bytes[recorddays::RecordBytes];
                std::memcpy(bytes, recorddays::RecordAt(block, k), sizeof bytes);
                for (int c = 0; c < 3; ++c) {
                    // For a logger with two channels, c = 2 zeroes bytes TimestampLength+8 to +11
                    // of the copy, and that record's value[2] is left unset.
                    if (c < channels)
                        r.value[c] = recorddays::ValueAt(block, k, c);
                    else
                        std::memset(bytes + TimestampLength + 4 * c, 0, 4);
                }
                digest.addData(QByteArrayView(bytes, sizeof bytes));
                span.records.push_back(r);
            }
            return true;
        },
        &error);
    if (!read)
        return failed(error);
    // toHex gives lower-case hex.
    span.recordsSha256 = digest.result().toHex();

    // A download overlaps when first_stamp <= to and last_stamp >= from. Downloads with no records
    // are left out, and the rest come in id order.
    QSqlQuery* downloads = prepared(
        QStringLiteral("SELECT file_name, file_path, sha256, archived_at, host, first_stamp, last_stamp, "
                       "record_count, celsius, channel_count, kind1, kind2, kind3 FROM downloads WHERE logger = ? "
                       "AND record_count > 0 AND first_stamp <= ? AND last_stamp >= ? ORDER BY id"),
        &error);
    if (!downloads)
        return failed(error);
    downloads->bindValue(0, key);
    downloads->bindValue(1, to);
    downloads->bindValue(2, from);
    if (!archivesql::Exec(*downloads, &error))
        return failed(error);
    QList<QString> layouts;
    QList<bool> units;
    while (downloads->next()) {
        ArchivedDownload d;
        d.fileName = downloads->value(0).toString();
        d.path = downloads->value(1).toString();
        d.sha256 = downloads->value(2).toString().toLatin1();
        d.archivedAt = downloads->value(3).toString();
        d.host = downloads->value(4).toString();
        d.first = downloads->value(5).toLongLong();
        d.last = downloads->value(6).toLongLong();
        d.records = downloads->value(7).toLongLong();
        d.celsius = downloads->value(8).toInt() != 0;
        if (!units.contains(d.celsius))
            units << d.celsius;
        // The channel count and the three kinds together form the layout. Two downloads with
        // different layouts mark the span as mixed.
        const QString layout = QStringLiteral("%1 %2 %3 %4")
                                   .arg(downloads->value(9).toInt())
                                   .arg(downloads->value(10).toInt())
                                   .arg(downloads->value(11).toInt())
                                   .arg(downloads->value(12).toInt());
        if (!layouts.contains(layout))
            layouts << layout;
        span.downloads << d;
    }
    downloads->finish();
    span.mixedChannels = layouts.size() > 1;
    // Mixed channels also set mixedUnits.
    span.mixedUnits = span.mixedChannels || units.size() > 1;
    // True when some overlapping download used the unit opposite to the logger row's.
    const bool otherUnit = units.contains(!logger.celsius);

    // Each record keeps the values its first download gave it, in that
    // download's unit: the records of downloads in the other unit are named.
    if (otherUnit) {
        QSqlQuery* other = prepared(QStringLiteral("SELECT r.stamp FROM records r JOIN downloads d ON d.id = r.download "
                                                   "WHERE r.logger = ? AND r.stamp >= ? AND r.stamp <= ? AND "
                                                   "d.celsius <> ? ORDER BY r.stamp"),
                                    &error);
        if (!other)
            return failed(error);
        other->bindValue(0, key);
        other->bindValue(1, from);
        other->bindValue(2, to);
        other->bindValue(3, logger.celsius ? 1 : 0);
        if (!archivesql::Exec(*other, &error))
            return failed(error);
        while (other->next())
            span.otherUnitStamps.push_back(other->value(0).toLongLong());
        other->finish();
    }

    result.kind = SeriesResult::Read;
    result.available = qint64(span.records.size());
    // read saturates at UINT32_MAX, while available keeps the full count.
    result.read = uint32_t(std::min<size_t>(span.records.size(), UINT32_MAX));
    result.mixedUnits = span.mixedUnits;
    into = std::move(span);
    return result;
}
