// What the download command asks of the archive commands.
#pragma once

#include "archive/Archive.h"

#include <QString>

#include <memory>
#include <optional>

struct ParsedArgs;

// Archives the log that download just saved at savedPath: into the archive
// named by archiveOption (--archive), else by TESSAVIEW_ARCHIVE, else the
// archive.sqlite of the program folder `folder`. Logs of that folder still
// waiting for the archive go in behind it. Prints what was archived, or the
// failure (the log stays saved and listed to archive later). Returns ExitOk
// or ExitFailure.
int ArchiveDownloadedLog(const QString& savedPath, const QString& folder, const QString& archiveOption);

// The archive that --archive and --home name (else TESSAVIEW_ARCHIVE, else
// archive.sqlite in the program folder), opened as the archive commands open
// it: it must exist, and logs still waiting for it go in first. nullptr with
// exitCode set after the message or usage error.
std::unique_ptr<Archive> OpenNamedArchive(const ParsedArgs& parsed, const char* usage, int& exitCode);
// The logger that --logger names: by its ID, else by a name only one logger
// of the archive has. Nothing with error set (naming the logger and the
// archive) otherwise.
std::optional<ArchivedLogger> FindArchivedLogger(Archive& archive, const QString& named, QString& error);
