// The open log as a document: open, read again, narrow, empty, save, rename
// and take a download, each announced once.
#include "logdata/LogDocument.h"

#include "logdata/DateQuery.h"
#include "logdata/LogStore.h"

#include <QDir>
#include <QFileInfo>

LogDocument::LogDocument(LogStore& store, QObject* parent) : QObject(parent), store_(store) {}

QString LogDocument::EmptyFileText(OpenSource source)
{
    return QString::fromLatin1(source == OpenSource::Document ? EmptyDocumentText : EmptyLogText);
}

void LogDocument::computeStatistics()
{
    store_.statsPending = false;
    if (store_.recordCount >= 1)
        store_.ComputeStatistics();
}

void LogDocument::EnsureStatistics()
{
    store_.EnsureStatistics();
}

LogDocument::LoadResult LogDocument::read(const QString& path, OpenSource source, ShortLogRead shortLog)
{
    // ReadLogFile reads into the scratch store: a failure leaves the open log as it was.
    const LogReadResult r = ReadLogFile(path, store_, shortLog);
    LoadResult result;
    result.announced = r.announced;
    result.whole = r.whole;
    if (r.error == LogReadError::Empty) {
        result.kind = LoadResult::Empty;
        result.message = EmptyFileText(source);
    } else if (r.error == LogReadError::ShortRecords && r.whole > 0) {
        result.kind = LoadResult::Truncated;
        result.message = r.message;
    } else if (!r.ok()) {
        result.kind = LoadResult::Failed;
        result.message = r.message;
    } else {
        result.kind = LoadResult::Loaded;
        store_.damagedFile = r.truncated();
    }
    return result;
}

LogDocument::LoadResult LogDocument::Open(const QString& path, OpenSource source, bool deferStatistics,
                                          ShortLogRead shortLog)
{
    const LoadResult result = read(path, source, shortLog);
    if (!result.ok())
        return result;
    const QFileInfo info(path);
    store_.currentLogName = info.fileName();
    store_.currentLogPath = info.isAbsolute() ? path : info.absoluteFilePath();
    store_.ForgetUnsaved();
    store_.changedSinceArchived = false;
    if (deferStatistics)
        store_.statsPending = true;
    else
        computeStatistics();
    showWholeLog();
    announce(ChangeKind::Opened);
    return result;
}

LogDocument::LoadResult LogDocument::Reload(ShortLogRead shortLog)
{
    LoadResult result{LoadResult::Loaded, {}};
    // A download that could not be saved has no file to read again.
    if (!store_.RestoreUnsaved()) {
        // A log opened from a damaged file stays what it was opened as.
        if (store_.damagedFile)
            shortLog = ShortLogRead::TakeWholeRecords;
        result = read(store_.currentLogPath, OpenSource::LogList, shortLog);
        if (!result.ok())
            return result;
    }
    computeStatistics();
    showWholeLog();
    announce(ChangeKind::Reloaded);
    return result;
}

void LogDocument::showWholeLog()
{
    scope_ = RecordScope{store_.recordCount};
}

bool LogDocument::narrowTo(int32_t first, int32_t end)
{
    if (first >= end || first < 0 || uint32_t(end) > store_.recordCount)
        return false;
    store_.NarrowRecords(first, end);
    store_.statsPending = false;
    return true;
}

bool LogDocument::Narrow(int32_t first, int32_t end)
{
    if (!narrowTo(first, end))
        return false;
    scope_.zoomed = true;
    announce(ChangeKind::Narrowed);
    return true;
}

bool LogDocument::NarrowToDates(int32_t from, int32_t to)
{
    const DateRangeIndices range = FindDateRange(store_, from, to);
    if (!range.found || !narrowTo(range.first, range.end))
        return false;
    // A query of a zoomed log keeps what the zoom left: the zoom stays told.
    scope_.queryFrom = from;
    scope_.queryTo = to;
    announce(ChangeKind::Narrowed);
    return true;
}

void LogDocument::New()
{
    store_.recordCount = 0;
    store_.damagedFile = false;
    store_.ForgetUnsaved();
    store_.changedSinceArchived = false;
    showWholeLog();
    announce(ChangeKind::Emptied);
}

void LogDocument::ClearRecords()
{
    store_.recordCount = 0;
    showWholeLog();
    announce(ChangeKind::Emptied);
}

QString LogDocument::SaveAsRefusal(const QString& path) const
{
    if (!store_.damagedFile || store_.currentLogPath.isEmpty())
        return {};
    // The same file by any name: a link, "..", or a relative path.
    const QFileInfo target(path), damaged(store_.currentLogPath);
    const QString a = target.exists() ? target.canonicalFilePath() : QDir::cleanPath(target.absoluteFilePath());
    const QString b = damaged.exists() ? damaged.canonicalFilePath() : QDir::cleanPath(damaged.absoluteFilePath());
    if (a != b)
        return {};
    return QStringLiteral("%1 is a damaged log file: the records read from it are not saved over it. "
                          "Save them under another name.")
        .arg(QDir::toNativeSeparators(path));
}

LogDocument::SaveResult LogDocument::SaveAs(const QString& path)
{
    if (const QString refusal = SaveAsRefusal(path); !refusal.isEmpty())
        return {false, refusal};
    const LogStore* unsaved = store_.unsavedLog();
    // Written whole and read back before it replaces a file of that name.
    const CompleteFileResult written = WriteCheckedLogFile(path, unsaved ? *unsaved : store_, store_.Scratch());
    if (!written.ok)
        return {false, QStringLiteral("The log cannot be saved into %1: %2.").arg(QDir::toNativeSeparators(path), written.reason)};
    if (unsaved) {
        // The download now has a file: it is the open log at that path.
        const QFileInfo info(path);
        store_.currentLogPath = info.absoluteFilePath();
        store_.currentLogName = info.fileName();
        store_.ForgetUnsaved();
        announce(ChangeKind::Saved);
    }
    return {true, {}};
}

void LogDocument::Rename(const QString& name, const QString& path)
{
    store_.currentLogName = name;
    store_.currentLogPath = path;
    announce(ChangeKind::Renamed);
}

SaveLogResult LogDocument::TakeDownload(LogStore& downloaded, const QString& programFolder, const QString& logFolder,
                                        const QDateTime& now)
{
    store_.TakeOver(downloaded);
    SaveLogResult saved;
    saved.kind = SaveLogResult::Saved;
    store_.statsPending = false;
    store_.damagedFile = false;
    store_.changedSinceArchived = false;
    // A log of no records is not saved: its name would come from the
    // computer's clock and could replace a real log of the same minute.
    if (store_.recordCount >= 1) {
        store_.ComputeStatistics();
        // The folder is made at start-up; make it again rather than lose the
        // download when it has gone since.
        QDir().mkpath(logFolder);
        saved = SaveDownloadedLog(store_, programFolder, now);
    }
    showWholeLog();
    announce(ChangeKind::Downloaded);
    return saved;
}

void LogDocument::Open(LogStore& series, const QString& title)
{
    store_.TakeOver(series);
    store_.currentLogName = title;
    store_.currentLogPath.clear();
    store_.damagedFile = false;
    store_.changedSinceArchived = false;
    store_.KeepArchiveSeries();
    computeStatistics();
    showWholeLog();
    announce(ChangeKind::Opened);
}

void LogDocument::SetChangedSinceArchived(bool changed)
{
    store_.changedSinceArchived = changed;
}
