// The names of the reports the station writes for a download: the name of
// its .logu file with the report's extension, never another report's name.
#pragma once

#include <QLatin1StringView>
#include <QString>

// "ROOM_20260308_1141.pdf" for "ROOM_20260308_1141.logu" (any folder part is
// dropped); a name without ".logu" keeps its whole name as the base.
QString ReportFileName(const QString& logFileName, QLatin1StringView extension);

struct ReportClaim {
    QString path;    // the file claimed; empty when none could be
    QString reason;  // why not, in the system's words where it refused
    bool ok() const { return !path.isEmpty(); }
};

// Claims the name for a new report in folder: ReportFileName, or the first
// of "<base>-2<ext>", "<base>-3<ext>", … that is free. The dash keeps a
// second report of ROOM_20260308_1141.logu apart from the report of another
// logger's ROOM_20260308_1141_2.logu. The name is taken by
// creating an empty file exclusively, so that two loggers of the same name
// handled at once, by this program or another on a shared folder, never get
// the same name, and an existing report is never replaced. The folder is
// not made: a network share that is not mounted must not be stood in for by
// an empty local folder. The writer then replaces the empty file with the
// whole report (WriteCompleteFile replaces a regular writable file).
ReportClaim ClaimReportFile(const QString& folder, const QString& logFileName, QLatin1StringView extension);

// Gives a claimed name back when its report could not be written: removes
// the file only while it is still empty, so a report written meanwhile stays.
void ReleaseReportFile(const QString& path);
