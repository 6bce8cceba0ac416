// What the archive's commands share: where the archive is, opening it (with
// the logs still waiting for it), a logger named on the command line, a range
// of days, and printing.
#pragma once

#include "CliCommon.h"

#include "archive/Archive.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <memory>
#include <optional>

namespace archivecli {

extern const CliOption ArchiveOption;
extern const CliOption HomeOption;
extern const CliOption JsonOption;
extern const CliOption LoggerOption;

inline constexpr qint64 EarliestStamp = 0;
inline constexpr qint64 LatestStamp = 99999999999999;

// The options --archive and --home, for a usage text.
extern const char* const WhereUsage;
// A usage text: head, then "Options:" with WhereUsage and tail.
QByteArray usageWith(const char* head, const char* tail = "");

// A status line on stderr, after what stdout holds so far.
void PrintStatus(const QString& text);
void PrintJson(const QJsonDocument& json);
QString folderWithSlash(const QString& folder);

// Where the archive and the program folder are.
struct ArchivePlace {
    QString home;  // the program folder, ending with "/"
    ArchiveLocation location;
};

// From --archive and --home, else TESSAVIEW_ARCHIVE and TESSAVIEW_HOME, else
// the program folder's archive.sqlite. A malformed one prints the reason and
// sets exitCode.
bool Place(const ParsedArgs& parsed, const char* usage, ArchivePlace& place, int& exitCode);
// Opens the archive and adds the logs still waiting for it; nullptr after
// printing why, with exitCode set.
std::unique_ptr<Archive> OpenArchive(const ArchivePlace& place, bool mustExist, int& exitCode);
// --from/--to as stamps: the first second of the first day, the last of the
// last. Either may be left out.
bool DateRange(const ParsedArgs& parsed, const char* usage, qint64& from, qint64& to, int& exitCode);
// The logger an --logger names: by identity, else by a name only one logger has.
std::optional<ArchivedLogger> FindNamedLogger(Archive& archive, const QString& named, QString& error);

}  // namespace archivecli
