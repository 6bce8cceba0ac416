// The packed copy of a logger's day of records that series are read from:
// one row per logger and day, its records in time order, each laid out as a
// record of a .logu file (26 bytes: the 14 digits of its time stamp, then its
// three values as little-endian float32, NaN where the records table holds
// NULL). The records table stays the record; these rows are written again
// from it, in the same transaction, whenever a day gains records.
#pragma once

#include "logdata/LogFile.h"
#include "logdata/LogStore.h"

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace recorddays {

inline constexpr int RecordBytes = LogRecordSize;
inline constexpr qint64 StampsPerDay = 1000000;  // a stamp's day is stamp / StampsPerDay

inline qint64 DayOf(qint64 stamp) { return stamp / StampsPerDay; }

inline void Append(QByteArray& block, qint64 stamp, const float value[3])
{
    char record[RecordBytes];
    for (int k = TimestampLength - 1; k >= 0; --k, stamp /= 10)
        record[k] = char('0' + stamp % 10);
    for (int c = 0; c < 3; ++c) {
        quint32 bits;
        std::memcpy(&bits, &value[c], 4);
        qToLittleEndian<quint32>(bits, record + TimestampLength + 4 * c);
    }
    block.append(record, RecordBytes);
}

inline const char* RecordAt(const char* block, int k) { return block + size_t(k) * RecordBytes; }

inline qint64 StampAt(const char* block, int k)
{
    const char* t = RecordAt(block, k);
    qint64 n = 0;
    for (int d = 0; d < TimestampLength; ++d)
        n = n * 10 + (t[d] - '0');
    return n;
}

inline float ValueAt(const char* block, int k, int c)
{
    const quint32 bits = qFromLittleEndian<quint32>(RecordAt(block, k) + TimestampLength + 4 * c);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

}  // namespace recorddays
