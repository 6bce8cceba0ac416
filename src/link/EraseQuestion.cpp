// The question before a logger is erased.
#include "link/EraseQuestion.h"

#include "link/LoggerConfig.h"

#include <QFileInfo>

// Note keeps what a later erase question needs. A refused download returns before attempted_ is
// set, so it counts as no download at all. A download that is neither complete nor untaken, such
// as a partial or unsaved one, only sets attempted_ and leaves the earlier saved file and empty
// flag as they were.
void ConnectionDownloads::Note(const DownloadOutcome& outcome)
{
    // A download refused before it started sent nothing.
    if (outcome.refused != LinkFailure::None)
        return;
    attempted_ = true;
    const bool saved = outcome.save == DownloadOutcome::Save::Saved ||
                       outcome.save == DownloadOutcome::Save::SavedUnderTemporaryName;
    if (outcome.complete() && outcome.records == 0) {
        foundEmpty_ = true;
    } else if (outcome.complete() && saved && !outcome.savedPath.isEmpty()) {
        foundEmpty_ = false;
        savedRecords_ = outcome.records;
        savedFile_ = QFileInfo(outcome.savedPath).fileName();
    } else if (!outcome.taken) {
        // The logger held nothing (its stream began with an empty packet).
        foundEmpty_ = true;
    }
}

QString EraseDownloadLine(const QString& loggerId, const QString& loggerName, const ConnectionDownloads& downloads)
{
    // trimmed() drops the joining space when either part is empty; an id "CR1" with an empty name
    // gives "CR1".
    const QString logger = QStringLiteral("%1 %2").arg(loggerId, loggerName).trimmed();
    // The checks run in a fixed order: a saved file wins, then an empty logger, then any attempt,
    // then nothing downloaded.
    if (downloads.savedComplete())
        return QStringLiteral("%1: its %2 records were saved in %3.")
            .arg(logger)
            .arg(downloads.savedRecords())
            .arg(downloads.savedFile());
    if (downloads.foundEmpty())
        return QStringLiteral("%1: it held no records when it was downloaded in this connection.").arg(logger);
    if (downloads.attempted())
        return QStringLiteral("%1: no complete download of its records was saved in this connection.").arg(logger);
    return QStringLiteral("%1: its records have not been downloaded in this connection.").arg(logger);
}

QString EraseQuestion(const LoggerConfig& config, const ConnectionDownloads& downloads)
{
    return QStringLiteral("Are you sure to delete all the logs?\n") +
           EraseDownloadLine(config.loggerIdText(), config.loggerNameText(), downloads);
}
