// Whether the station may erase a logger it has downloaded.
#include "station/EraseDecision.h"

namespace {

EraseVerdict No(const QString& reason)
{
    // Every refusal reads "Not erased: <reason>.".
    return {false, QStringLiteral("Not erased: %1.").arg(reason)};
}

}  // namespace

EraseVerdict DecideErase(const EraseEvidence& e)
{
    // The checks run in a fixed order, and the first that fails decides. Not being asked refuses
    // with an empty message, so nothing is reported.
    if (!e.asked)
        return {false, {}};
    if (!e.downloadComplete)
        return No(QStringLiteral("the download is partial"));
    if (!e.setupLogCount)
        return No(QStringLiteral("the logger's Log Count was not read before the download"));
    // Both counts at zero means there is nothing to erase.
    if (*e.setupLogCount == 0 && e.recordsDecoded == 0)
        return No(QStringLiteral("the logger holds no records"));
    // For example, a setup count of 500 with 498 records decoded refuses with "reported 500
    // records, but 498 were downloaded".
    if (e.recordsDecoded != *e.setupLogCount)
        return No(QStringLiteral("the logger's setup reported %1 records, but %2 were downloaded")
                      .arg(*e.setupLogCount)
                      .arg(e.recordsDecoded));
    // An empty savedFile means no save was made. The failure's detail is added only when one was
    // given.
    if (e.savedFile.isEmpty())
        return No(e.saveFailure.isEmpty() ? QStringLiteral("the download was not saved")
                                          : QStringLiteral("the download was not saved (%1)").arg(e.saveFailure));
    if (!e.fileReadBack)
        return No(QStringLiteral("%1 was not read back after saving").arg(e.savedFile));
    if (!e.fileDifference.isEmpty())
        return No(QStringLiteral("%1 does not hold the download: %2").arg(e.savedFile, e.fileDifference));
    if (e.fileRecords != e.recordsDecoded)
        return No(QStringLiteral("%1 holds %2 records instead of %3")
                      .arg(e.savedFile)
                      .arg(e.fileRecords)
                      .arg(e.recordsDecoded));
    if (!e.archived)
        return No(e.archiveFailure.isEmpty()
                      ? QStringLiteral("the download was not archived")
                      : QStringLiteral("the download was not archived (%1)").arg(e.archiveFailure));
    // Only an archive holding fewer records than were decoded refuses; more is accepted.
    if (e.archivedRecords < e.recordsDecoded)
        return No(QStringLiteral("the archive holds %1 of the %2 records").arg(e.archivedRecords).arg(e.recordsDecoded));
    if (!e.reportFailure.isEmpty())
        return No(QStringLiteral("a report was not written (%1)").arg(e.reportFailure));
    // Erasing is allowed only when every check above has passed.
    return {true, {}};
}
