// What a comparison is made of: one series of records per logger, from
// whatever holds them (.logu files, the archive), with where it came from.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Where a series' records were read: a description for people (a file's
// path) and the SHA-256 of the bytes read, in lower-case hex. A series from
// the archive has the digest of its records first, then each download they
// came from with the SHA-256 of that download's file.
struct SeriesSource {
    enum Kind {
        File,             // a .logu file's bytes
        ArchiveRecords,   // the archive's records as a .logu file lays them out
        ArchiveDownload,  // a download the archive's records came from
    };
    QString description;
    QByteArray sha256;
    Kind kind = File;
};

// The records of one logger as its log holds them: identity, temperature
// unit, the kind of each channel, and per record its time (seconds, see
// CompareTime.h) and one value per channel in the log's own unit. Records
// are in time order.
struct LoggerSeries {
    QByteArray loggerId;     // the 10 identity bytes as stored
    QByteArray loggerName;   // up to 24 bytes, up to its first zero byte
    bool celsius = true;     // false: temperatures are in °F
    int channelCount = 0;    // 1 … 3
    int8_t channelKind[3] = {};
    std::vector<int64_t> times;
    std::vector<float> values[3];  // values[c][i]: channel c + 1 of record i
    std::vector<SeriesSource> sources;

    size_t size() const { return times.size(); }
};

// An input that could not be used at all, and why.
struct SeriesProblem {
    QString source;
    QString reason;
};

// The series to compare and the inputs that were refused; notes say what was
// left out of an input that was used (records without a valid time).
struct SeriesInput {
    std::vector<LoggerSeries> series;
    std::vector<SeriesProblem> refused;
    QStringList notes;
};

// Reads .logu files. A file that cannot be read, is damaged, or has no
// records is refused with its reason; the others are read. A record whose
// stamp is no valid time cannot be placed on a time axis: it is left out and
// a note says how many were. Records out of time order are put in order.
SeriesInput LoadLogFiles(const QStringList& paths);

// Makes a series of the bytes of one .logu file; false with the reason when
// they are not a sound log. description names it in messages and notes.
bool SeriesFromLogBytes(const QByteArray& bytes, const QString& description, LoggerSeries& series,
                        QString& reason, QStringList& notes);
