// The station's journal: one JSON line for every logger it handled, appended
// to a file per day, so that a day's work can be read back, audited and
// processed by other programs.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// How handling one logger ended.
enum class StationOutcome {
    Complete,  // every record the logger holds was downloaded and saved
    Partial,   // some records arrived and were kept (cable pulled, stream damaged, cancelled)
    Empty,     // the logger holds no records
    Failed,    // nothing was downloaded, or nothing could be saved
};

// "complete", "partial", "empty", "failed": the words the journal holds.
QString OutcomeName(StationOutcome outcome);
std::optional<StationOutcome> OutcomeFromName(const QString& name);

struct JournalEntry {
    QDateTime time;      // when handling the logger ended
    QString device;      // the path it was plugged in at
    QString loggerId;    // empty when the device did not identify itself
    QString loggerName;
    uint32_t records = 0;
    StationOutcome outcome = StationOutcome::Failed;
    QString reason;      // what went wrong or was left undone; empty when nothing
    QString file;        // the .logu file saved; empty when none
    QStringList reports; // the report files written
    bool archived = false;
    bool erased = false;
    int excursions = 0;  // excursions against the logger's alarm limits

    bool operator==(const JournalEntry&) const = default;
};

// "2026-03-08T11:41:44+01:00": local time with its offset from UTC ("Z" is
// never used, so every line reads the same way).
QString IsoTimeWithOffset(const QDateTime& time);

// One line, ending with '\n', of the fields in a fixed order: time, device,
// loggerId, loggerName, records, outcome, reason (only when there is one),
// file, reports, archived, erased, excursions. An empty text is null. Texts
// are UTF-8 with JSON's escapes, so that a logger's name holding control
// characters or quotes cannot break the line.
QByteArray JournalLine(const JournalEntry& entry);
// Reads a line back; nothing when it is no journal line (a line cut short).
std::optional<JournalEntry> ParseJournalLine(const QByteArray& line);

// Appends one whole line to the file at path, creating it (and nothing
// else) when missing. The file is opened for appending and locked against
// other writers, the line goes out in one piece and is synced to disk; when
// the file does not end with a line end (a line cut short by a crash), one
// is written first, so that the new line stands on its own. A write that
// fails half-way is cut off again, so the file ends as it was. Returns why
// the line could not be written, in the system's words ("No space left on
// device"), or an empty text once it is on disk.
//
// Lines are appended rather than the file rewritten whole through
// WriteCompleteFile: a day's journal grows with every logger, rewriting it
// each time would copy it over and over, and two writers replacing the file
// would lose each other's lines. Earlier lines are never touched.
QString AppendJournalLine(const QString& path, const QByteArray& line);

struct JournalWrite {
    bool ok = false;
    QString path;     // the file written, or meant to be
    QString message;  // for the user when not ok: the file and the reason
};

// Where the journal goes: one file per day, "Station/YYYY-MM-DD.jsonl" in the
// program's data folder (the day of each entry's own time), or one file
// chosen by the user for every entry.
class StationJournal {
public:
    // dataFolder ends with a separator, as the program folder does.
    static StationJournal Daily(const QString& dataFolder);
    static StationJournal SingleFile(const QString& path);

    static constexpr const char* FolderName = "Station";

    // The file that holds the entries of that day.
    QString PathFor(const QDate& day) const;

    // Writes the entry's line, making the Station folder when needed.
    JournalWrite Append(const JournalEntry& entry) const;

    // The entries of a day in the order written; lines that are not journal
    // lines (cut short by a crash, edited by hand) are left out and counted
    // in skipped. A missing file holds none.
    QList<JournalEntry> Read(const QDate& day, int* skipped = nullptr) const;

private:
    QString folder_;  // daily files here, when file_ is empty
    QString file_;
};
