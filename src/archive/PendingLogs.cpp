// The list of logs waiting for the archive.
#include "archive/PendingLogs.h"

#include "logdata/CompleteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {

// How long change() waits, in milliseconds, for another program to release the list.
constexpr int LockWaitMs = 10000;

// Entries are compared as absolute, cleaned paths, so "./a.logu" and "a.logu" from the same folder
// are one entry.
QString cleanPath(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// A missing or unreadable file gives an empty list. Lines are trimmed, and empty lines and repeats
// are dropped, with the first occurrence kept.
QStringList readList(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line).trimmed();
        if (!path.isEmpty() && !paths.contains(path))
            paths << path;
    }
    return paths;
}

}  // namespace

// The list file's path is plain concatenation, so programFolder must end with a separator.
PendingLogs::PendingLogs(const QString& programFolder) : path_(programFolder + QLatin1String(PendingLogsFileName)) {}

QStringList PendingLogs::List() const
{
    return readList(path_);
}

bool PendingLogs::Add(const QString& path, QString* error)
{
    return change(path, true, error);
}

bool PendingLogs::Remove(const QString& path, QString* error)
{
    return change(path, false, error);
}

// Holds the lock file around the whole read, change and write, so two programs adding at once do
// not lose each other's entry.
bool PendingLogs::change(const QString& path, bool add, QString* error)
{
    const QString entry = cleanPath(path);
    if (entry.contains(QLatin1Char('\n'))) {
        if (error)
            *error = QStringLiteral("the file name holds a line break");
        return false;
    }
    QLockFile lock(path_ + QStringLiteral(".lock"));
    if (!lock.tryLock(LockWaitMs)) {
        if (error)
            *error = QStringLiteral("the list %1 is held by another program").arg(path_);
        return false;
    }
    QStringList paths = readList(path_);
    const bool listed = paths.contains(entry);
    // Adding a listed path or removing an unlisted one succeeds without touching the file.
    if (add == listed)
        return true;
    if (add)
        paths << entry;
    else
        paths.removeAll(entry);
    if (paths.isEmpty()) {
        // An emptied list is deleted rather than written. It counts as done if the file is already
        // gone.
        if (QFile::remove(path_) || !QFileInfo::exists(path_))
            return true;
        if (error)
            *error = QStringLiteral("the list %1 cannot be removed").arg(path_);
        return false;
    }
    // Written whole beside the list and put in its place only when complete:
    // a list cut short would forget logs still to archive.
    const QByteArray bytes = paths.join(QLatin1Char('\n')).toUtf8() + '\n';
    const CompleteFileResult written = WriteCompleteFile(path_, bytes);
    const bool ok = written.ok;
    if (!ok && error)
        *error = QStringLiteral("the list %1 cannot be written: %2").arg(path_, written.reason);
    return ok;
}

// Files that have vanished are reported as gone and taken off the list. Failed imports stay listed
// for the next run. A Remove failure is reported only after a successful import.
PendingRun ArchivePendingLogs(Archive& archive, PendingLogs& pending, const ArchiveContext& context)
{
    PendingRun run;
    for (const QString& path : pending.List()) {
        if (!QFileInfo::exists(path)) {
            run.gone << path;
            pending.Remove(path);
            continue;
        }
        const ImportOutcome outcome = archive.ImportFile(path, ArchiveHow::Download, context);
        if (!outcome.ok) {
            run.failures << outcome.message;
            continue;
        }
        run.archived << outcome;
        QString error;
        if (!pending.Remove(path, &error))
            run.failures << QStringLiteral("The log %1 is in the archive, but %2.").arg(path, error);
    }
    return run;
}

QString SavedButNotArchivedText(const QString& path, const QString& reason)
{
    return QStringLiteral("The log was saved as %1 but could not be added to the archive: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

// The order is: list the log, open the archive, import it, unlist it, then import the leftovers.
// If listing fails, archiving still goes ahead. The outcome of the leftover run is not reported to
// the caller.
SavedLogArchiving ArchiveSavedLog(const ArchiveLocation& location, const QString& programFolder, const QString& path,
                                  const ArchiveContext& context)
{
    SavedLogArchiving result;
    PendingLogs pending(programFolder);
    QString error;
    // Listed first: should anything stop the archiving (the program killed,
    // the server gone), the next start finds the log still to do.
    const bool listed = pending.Add(path, &error);
    std::unique_ptr<Archive> archive = Archive::Open(location, &error);
    if (!archive) {
        result.message = SavedButNotArchivedText(path, error);
        return result;
    }
    result.outcome = archive->ImportFile(path, ArchiveHow::Download, context);
    if (!result.outcome.ok) {
        result.message = SavedButNotArchivedText(path, result.outcome.message);
        return result;
    }
    result.ok = true;
    // The log is unlisted only if it was listed, so a failed Add never leads to removing an entry
    // that another program wrote.
    if (listed)
        pending.Remove(path);
    // Logs left over from earlier go in behind it.
    ArchivePendingLogs(*archive, pending, context);
    return result;
}
