// What the download command asks of the archive commands.
#pragma once

#include <QString>

// Archives the log that download just saved at savedPath: into the archive
// named by archiveOption (--archive), else by TESSAVIEW_ARCHIVE, else the
// archive.sqlite of the program folder `folder`. Logs of that folder still
// waiting for the archive go in behind it. Prints what was archived, or the
// failure (the log stays saved and listed to archive later). Returns ExitOk
// or ExitFailure.
int ArchiveDownloadedLog(const QString& savedPath, const QString& folder, const QString& archiveOption);
