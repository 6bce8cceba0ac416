// Logs saved but not yet in the archive: a download is listed here before it
// is archived and taken off once it is in, so that a log the archive could
// not take (a server that was off, a program killed half-way) is added at the
// next start or the next archive command.
#pragma once

#include "archive/Archive.h"

#include <QList>
#include <QString>
#include <QStringList>

// The list's file in the program folder, one absolute path a line.
inline constexpr const char* PendingLogsFileName = "archive-pending.txt";

class PendingLogs {
public:
    // programFolder ends with a separator.
    explicit PendingLogs(const QString& programFolder);

    QString filePath() const { return path_; }
    QStringList List() const;
    // Adds or takes off one path; other programs may do the same at once (a
    // lock file keeps them in turn). false with error set when the list
    // cannot be written.
    bool Add(const QString& path, QString* error = nullptr);
    bool Remove(const QString& path, QString* error = nullptr);

private:
    bool change(const QString& path, bool add, QString* error);
    QString path_;
};

// What archiving the pending logs did.
struct PendingRun {
    QList<ImportOutcome> archived;  // taken into the archive and off the list
    QStringList gone;               // files no longer there, taken off the list
    QStringList failures;           // messages of those that stay listed
};

// Archives every pending log into archive.
PendingRun ArchivePendingLogs(Archive& archive, PendingLogs& pending, const ArchiveContext& context);

// A download just saved at path, into the archive at location: listed as
// pending first, archived, then taken off the list. On failure the file
// stays listed and message says so in the words the user is shown.
struct SavedLogArchiving {
    bool ok = false;
    ImportOutcome outcome;
    QString message;  // "The log was saved as … but could not be added to the archive: …"
};
SavedLogArchiving ArchiveSavedLog(const ArchiveLocation& location, const QString& programFolder, const QString& path,
                                  const ArchiveContext& context);

// The words for a saved log the archive could not take.
QString SavedButNotArchivedText(const QString& path, const QString& reason);
