// tessaview-cli archive: every download of every logger in one database.
// import, list, export, excursions and check, and the archiving of what
// download saves.
#include "ArchiveCommands.h"
#include "ArchiveAccess.h"

#include "CliCommon.h"
#include "ExportOutputs.h"
#include "LimitOptions.h"
#include "LogSelection.h"

#include "archive/Archive.h"
#include "archive/PendingLogs.h"
#include "archive/SeriesExcursions.h"
#include "formats/PdfReport.h"
#include "logdata/limits/LimitSettings.h"
#include "logdata/LogStore.h"
#include "logdata/ProgramFolder.h"
#include "logdata/Units.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cstdio>
#include <memory>

namespace archivecli {

// The second field tells whether the option takes a value: --json stands alone, the others take a
// location, folder or logger.
const CliOption ArchiveOption{"--archive", true};
const CliOption HomeOption{"--home", true};
const CliOption JsonOption{"--json", false};
const CliOption LoggerOption{"--logger", true};

// Every archive command's usage text includes this through usageWith, so all of them describe
// --archive and --home alike.
const char* const WhereUsage =
    "  --archive LOCATION the archive: a file path, sqlite:PATH, or\n"
    "                     postgresql://[user@]host[:port]/dbname (a socket folder as\n"
    "                     ?host=/run/postgresql); default TESSAVIEW_ARCHIVE, else\n"
    "                     archive.sqlite in the program folder\n"
    "  --home DIR         the program folder (also: TESSAVIEW_HOME), which holds\n"
    "                     Logger.ini, Logfiles/ and the default archive\n";

// The command's own options, given as tail, follow the shared --archive and --home lines under one
// "Options:" heading.
QByteArray usageWith(const char* head, const char* tail)
{
    return QByteArray(head) + "\nOptions:\n" + WhereUsage + tail;
}

void PrintStatus(const QString& text)
{
    // Flushing stdout first makes the status appear after the lines already printed when both
    // streams go to one terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", TerminalText(text, true).toUtf8().constData());
}

void PrintJson(const QJsonDocument& json)
{
    const QByteArray bytes = json.toJson(QJsonDocument::Indented);
    // The indented JSON is written as raw bytes to stdout with no status text mixed in, so it can
    // be piped.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Gives the absolute folder with exactly one trailing slash; for example, "data" run from /srv
// becomes "/srv/data/", and "/" stays "/".
QString folderWithSlash(const QString& folder)
{
    QString f = QDir(folder).absolutePath();
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// An empty --home is rejected outright. Otherwise the program folder comes first, because the
// default archive location is derived from it.
bool Place(const ParsedArgs& parsed, const char* usage, ArchivePlace& place, int& exitCode)
{
    if (parsed.has(HomeOption.name) && parsed.value(HomeOption.name).isEmpty()) {
        exitCode = UsageError(QStringLiteral("--home needs a folder"), usage);
        return false;
    }
    place.home = ResolveProgramFolder(parsed.value(HomeOption.name), qEnvironmentVariable("TESSAVIEW_HOME"),
                                      QCoreApplication::applicationDirPath(), UserDataFolder());
    const QString text = ChooseArchiveLocation(parsed.value(ArchiveOption.name),
                                               qEnvironmentVariable(ArchiveEnvironmentVariable), place.home);
    const LocationParse p = ParseArchiveLocation(text);
    if (!p.ok) {
        // Only a location typed with --archive is a usage error. One taken from the environment or
        // the default fails as a plain error, without the usage text.
        exitCode = parsed.has(ArchiveOption.name) ? UsageError(p.error, usage) : Fail(p.error);
        return false;
    }
    place.location = p.location;
    return true;
}

// Logs saved before but not yet archived go in first, as the next archive
// command is the moment to catch up.
void AddPendingLogs(Archive& archive, const QString& home)
{
    // An empty list returns before any archiving run is started. Otherwise every log archived,
    // every file gone and every failure gets its own status line.
    PendingLogs pending(home);
    if (pending.List().isEmpty())
        return;
    const PendingRun run = ArchivePendingLogs(archive, pending, ArchiveContext::Now());
    for (const ImportOutcome& out : run.archived)
        PrintStatus(QStringLiteral("Added a log saved earlier to the archive: %1 (%2 new records).")
                        .arg(out.loggerName)
                        .arg(out.added));
    for (const QString& gone : run.gone)
        PrintStatus(QStringLiteral("A log saved earlier is no longer there and was not archived: %1").arg(gone));
    for (const QString& failure : run.failures)
        PrintStatus(failure);
}

// Every command that opens the archive here first catches up on pending logs, so even list and
// check can add records before they report.
std::unique_ptr<Archive> OpenArchive(const ArchivePlace& place, bool mustExist, int& exitCode)
{
    QString error;
    // mustExist goes straight to Archive::Open: import passes false, so it may create a new
    // archive, while the reading commands pass true.
    std::unique_ptr<Archive> archive = Archive::Open(place.location, &error, mustExist);
    if (!archive) {
        exitCode = Fail(error);
        return nullptr;
    }
    AddPendingLogs(*archive, place.home);
    return archive;
}

// --from/--to as stamps: the first second of the first day, the last of the
// last. Either may be left out.
bool DateRange(const ParsedArgs& parsed, const char* usage, qint64& from, qint64& to, int& exitCode)
{
    from = EarliestStamp;
    to = LatestStamp;
    // Each option given overrides its default bound; one left out keeps EarliestStamp or
    // LatestStamp, so the range is open on that side.
    for (const char* name : {"--from", "--to"}) {
        if (!parsed.has(name))
            continue;
        const QString text = parsed.value(name);
        const std::optional<int32_t> day = DayOption(text);
        if (!day) {
            exitCode = UsageError(
                QStringLiteral("%1 takes a day as YYYY-MM-DD or YYYYMMDD, not %2").arg(QLatin1String(name), text), usage);
            return false;
        }
        // The day number becomes a 14-digit stamp; for example, 20230201 becomes 20230201000000 as
        // a start or 20230201235959 as an end.
        const qint64 stamp = qint64(*day) * 1000000;
        // The third character separates "--from" ('f') from "--to" ('t').
        if (name[2] == 'f')
            from = stamp;
        else
            to = stamp + 235959;
    }
    // The same day given as both bounds passes, covering 000000 to 235959 of that day; only a
    // start after the end is refused.
    if (from > to) {
        exitCode = UsageError(QStringLiteral("--from is after --to"), usage);
        return false;
    }
    return true;
}

QString stampOrDash(qint64 stamp) { return StampText(stamp); }
// A stamp of zero or below becomes JSON null, as does an empty byte stamp in the overload below.
QJsonValue jsonStamp(qint64 stamp) { return stamp > 0 ? QJsonValue(QString::number(stamp)) : QJsonValue(); }
QJsonValue jsonStamp(const QByteArray& stamp) { return stamp.isEmpty() ? QJsonValue() : QJsonValue(QString::fromLatin1(stamp)); }

// The logger an --logger names: by identity, else by a name only one logger has.
std::optional<ArchivedLogger> FindNamedLogger(Archive& archive, const QString& named, QString& error)
{
    // The text is tried as an identity first. A lookup error stops the search there, and only a
    // plain miss goes on to match by name.
    if (std::optional<ArchivedLogger> byId = archive.FindLogger(ArchiveIdBytes(named), &error))
        return byId;
    if (!error.isEmpty())
        return std::nullopt;
    QList<ArchivedLogger> loggers;
    if (!archive.Loggers(loggers, &error))
        return std::nullopt;
    std::optional<ArchivedLogger> found;
    int matches = 0;
    // Names must match exactly. Every logger is counted, so a name shared by two is refused
    // instead of the first one being picked.
    for (const ArchivedLogger& l : loggers)
        if (l.loggerName == named) {
            found = l;
            ++matches;
        }
    if (matches == 1)
        return found;
    // Zero matches and several matches get different messages, both pointing to archive list.
    error = matches > 1
                ? QStringLiteral("Several loggers of the archive %1 are named %2; name one by its ID (see `tessaview-cli "
                                 "archive list`).")
                      .arg(archive.shownLocation(), named)
                : QStringLiteral("The archive %1 holds no logger %2; `tessaview-cli archive list` lists those it holds.")
                      .arg(archive.shownLocation(), named);
    return std::nullopt;
}

}  // namespace archivecli

using namespace archivecli;

namespace {

// ---------------------------------------------------------------- import

// The .logu files a path names: itself, or those in a folder and below it.
QStringList LogFilesOf(const QString& path)
{
    // A path that is not a folder is passed on unchecked, and ImportFile then reports it if it is
    // missing or not a log.
    if (!QFileInfo(path).isDir())
        return {path};
    QStringList files;
    QDirIterator it(path, {QStringLiteral("*.logu")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorted so a folder's files are imported and printed in the same order on every run.
    files.sort();
    return files;
}

int RunImport(const QStringList& args)
{
    static const QByteArray usage = usageWith(
        "Usage: tessaview-cli archive import PATH... [--archive LOCATION] [--home DIR] [--json]\n"
        "\n"
        "Adds .logu files to the archive; a folder adds the .logu files in it and its\n"
        "subfolders. Prints for each file its logger ID and the records that were new,\n"
        "already held (duplicates) and in conflict (held with other values; both are\n"
        "kept), or why it was not archived. Exit status 1 when any file failed.\n",
        "  --json             print a JSON array, one object per file\n");
    ParsedArgs parsed;
    int exitCode = ExitOk;
    // Only --archive, --home and --json are accepted; the paths come as positional arguments.
    if (!ParseCommandLine(args, {ArchiveOption, HomeOption, JsonOption}, usage.constData(), parsed, exitCode))
        return exitCode;
    if (parsed.positional.isEmpty())
        return UsageError(QStringLiteral("import takes the .logu files or folders to archive"), usage.constData());
    ArchivePlace place;
    if (!Place(parsed, usage.constData(), place, exitCode))
        return exitCode;
    // mustExist is false, so importing into a location that holds no archive yet creates one.
    std::unique_ptr<Archive> archive = OpenArchive(place, false, exitCode);
    if (!archive)
        return exitCode;

    const bool json = parsed.has(JsonOption.name);
    const ArchiveContext context = ArchiveContext::Now();
    QJsonArray results;
    int failed = 0, files = 0;
    // Running totals for the closing summary, kept over the files that imported successfully.
    uint64_t added = 0, held = 0, conflicts = 0;
    for (const QString& argument : parsed.positional) {
        const QStringList found = LogFilesOf(argument);
        if (found.isEmpty())
            PrintStatus(QStringLiteral("The folder %1 holds no .logu files.").arg(argument));
        for (const QString& file : found) {
            ++files;
            // Each file is imported on its own, so one failure is counted and reported while the
            // remaining files are still imported.
            const ImportOutcome out = archive->ImportFile(file, ArchiveHow::Import, context);
            QJsonObject entry{{QStringLiteral("file"), file}};
            if (!out.ok) {
                ++failed;
                entry.insert(QStringLiteral("error"), out.message);
                if (!json)
                    Fail(QStringLiteral("%1: %2").arg(file, out.message));
            } else {
                added += out.added;
                held += out.held;
                conflicts += out.conflicts;
                entry.insert(QStringLiteral("loggerId"), ArchiveIdText(out.loggerId));
                entry.insert(QStringLiteral("loggerName"), out.loggerName);
                entry.insert(QStringLiteral("records"), qint64(out.records));
                entry.insert(QStringLiteral("new"), qint64(out.added));
                // The archive's held count is reported as "duplicates", the word the usage text
                // gives for records already held.
                entry.insert(QStringLiteral("duplicates"), qint64(out.held));
                entry.insert(QStringLiteral("conflicts"), qint64(out.conflicts));
                if (!json)
                    PrintLine(QStringLiteral("%1: %2 (%3), %4 records: %5 new, %6 duplicates, %7 conflicts")
                                  .arg(file, ArchiveIdText(out.loggerId), out.loggerName)
                                  .arg(out.records)
                                  .arg(out.added)
                                  .arg(out.held)
                                  .arg(out.conflicts));
            }
            results.append(entry);
        }
    }
    if (json)
        PrintJson(QJsonDocument(results));
    else
        PrintStatus(QStringLiteral("Archived %1 of %2 files into %3: %4 new records, %5 duplicates, %6 conflicts.")
                        .arg(files - failed)
                        .arg(files)
                        .arg(archive->shownLocation())
                        .arg(added)
                        .arg(held)
                        .arg(conflicts));
    // Failure if any file failed, or if the paths named no files at all, as with a folder that
    // holds no .logu files.
    return failed > 0 || files == 0 ? ExitFailure : ExitOk;
}

// ---------------------------------------------------------------- list

int RunList(const QStringList& args)
{
    static const QByteArray usage = usageWith(
        "Usage: tessaview-cli archive list [--archive LOCATION] [--home DIR] [--json]\n"
        "\n"
        "Lists the loggers the archive holds: ID, name (of its latest download), first\n"
        "and last record, records, downloads, and records held in conflict.\n",
        "  --json             print a JSON array, one object per logger (first and last\n"
        "                     as 14-digit stamps)\n");
    ParsedArgs parsed;
    int exitCode = ExitOk;
    if (!ParseCommandLine(args, {ArchiveOption, HomeOption, JsonOption}, usage.constData(), parsed, exitCode))
        return exitCode;
    if (!parsed.positional.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(parsed.positional.first()), usage.constData());
    ArchivePlace place;
    if (!Place(parsed, usage.constData(), place, exitCode))
        return exitCode;
    // The archive must already exist; listing does not create one.
    std::unique_ptr<Archive> archive = OpenArchive(place, true, exitCode);
    if (!archive)
        return exitCode;
    QList<ArchivedLogger> loggers;
    QString error;
    if (!archive->Loggers(loggers, &error))
        return Fail(error);
    // In JSON mode an archive with no loggers prints an empty array, whereas the text mode prints
    // a status line instead.
    if (parsed.has(JsonOption.name)) {
        QJsonArray rows;
        for (const ArchivedLogger& l : loggers)
            rows.append(QJsonObject{{QStringLiteral("loggerId"), ArchiveIdText(l.loggerId)},
                                    {QStringLiteral("loggerName"), l.loggerName},
                                    {QStringLiteral("first"), jsonStamp(l.first)},
                                    {QStringLiteral("last"), jsonStamp(l.last)},
                                    {QStringLiteral("records"), l.records},
                                    {QStringLiteral("downloads"), l.downloads},
                                    {QStringLiteral("conflicts"), l.conflicts}});
        PrintJson(QJsonDocument(rows));
        return ExitOk;
    }
    if (loggers.isEmpty()) {
        PrintStatus(QStringLiteral("The archive %1 holds no loggers yet.").arg(archive->shownLocation()));
        return ExitOk;
    }
    // Negative field widths left-align the text columns and positive ones right-align the counts,
    // so the header lines up with the rows below.
    PrintLine(QStringLiteral("%1  %2  %3  %4  %5  %6  %7")
                  .arg(QStringLiteral("Logger ID"), -10)
                  .arg(QStringLiteral("Name"), -24)
                  .arg(QStringLiteral("First"), -19)
                  .arg(QStringLiteral("Last"), -19)
                  .arg(QStringLiteral("Records"), 9)
                  .arg(QStringLiteral("Downloads"), 9)
                  .arg(QStringLiteral("Conflicts"), 9));
    for (const ArchivedLogger& l : loggers)
        PrintLine(QStringLiteral("%1  %2  %3  %4  %5  %6  %7")
                      .arg(TerminalText(ArchiveIdText(l.loggerId)), -10)
                      .arg(TerminalText(l.loggerName), -24)
                      .arg(stampOrDash(l.first), -19)
                      .arg(stampOrDash(l.last), -19)
                      .arg(l.records, 9)
                      .arg(l.downloads, 9)
                      .arg(l.conflicts, 9));
    return ExitOk;
}

// ---------------------------------------------------------------- export

const char* const ExportOutputOptions[] = {"--logu", "--txt", "--csv", "--xls", "--bmp", "--pdf"};

int RunArchiveExport(const QStringList& args)
{
    static const QByteArray usage = usageWith(
        "Usage: tessaview-cli archive export --logger ID [--from DATE] [--to DATE]\n"
        "                     (--logu OUT | --txt OUT | --csv OUT | --xls OUT | --bmp OUT | --pdf OUT)...\n"
        "                     [--size WxH] [--limit CH:LOW:HIGH]...\n"
        "                     [--rule CH:above|below:VALUE:MINUTES[:cumulative]]... [--newest]\n"
        "\n"
        "Writes a logger's continuous series from the archive, its records in time\n"
        "order, by the same writers as `tessaview-cli export` (see there), or as a\n"
        ".logu file with --logu. A range of more records than a log holds (140000)\n"
        "is refused unless --newest takes its newest 140000.\n",
        "  --logger ID        the logger, by its ID (or a name only one logger has)\n"
        "  --from DATE        the first day, YYYY-MM-DD or YYYYMMDD (default: the first\n"
        "                     record)\n"
        "  --to DATE          the last day (default: the last record)\n"
        "  --newest           take the newest 140000 records of a longer range\n"
        "  --size WxH         the picture's size for --bmp (default 1280x800)\n"
        "  --limit CH:LOW:HIGH\n"
        "                     alarm limits for the PDF instead of those kept for the logger\n"
        "  --rule CH:above|below:VALUE:MINUTES[:cumulative]\n"
        "                     alarm rules for the PDF instead of those kept for the logger\n"
        "                     (as export takes them)\n");
    ParsedArgs parsed;
    int exitCode = ExitOk;
    // --from and --to take a day each and --newest takes none; each output option is added from
    // the list below.
    std::vector<CliOption> options{ArchiveOption, HomeOption, LoggerOption, {"--from", true}, {"--to", true},
                                   LimitOption,   RuleOption,       {"--size", true}, {"--newest", false}};
    for (const char* output : ExportOutputOptions)
        options.push_back({output, true});
    if (!ParseCommandLine(args, options, usage.constData(), parsed, exitCode))
        return exitCode;
    if (!parsed.positional.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(parsed.positional.first()), usage.constData());
    if (parsed.value(LoggerOption.name).isEmpty())
        return UsageError(QStringLiteral("archive export needs --logger ID"), usage.constData());
    QStringList outputs;
    for (const char* output : ExportOutputOptions) {
        if (!parsed.has(output))
            continue;
        if (parsed.value(output).isEmpty())
            return UsageError(QStringLiteral("%1 needs a file name").arg(QLatin1String(output)), usage.constData());
        outputs << QLatin1String(output);
    }
    if (outputs.isEmpty())
        return UsageError(QStringLiteral("archive export needs an output: --logu, --txt, --csv, --xls, --bmp or --pdf"),
                          usage.constData());
    QSize pictureSize = DefaultPictureSize;
    // --size applies to the bitmap alone, so it is refused when no --bmp is given.
    if (parsed.has("--size")) {
        if (!parsed.has("--bmp"))
            return UsageError(QStringLiteral("--size goes with --bmp"), usage.constData());
        if (!ParsePictureSize(parsed.value("--size"), pictureSize))
            return UsageError(QStringLiteral("--size takes WxH, each from 1 to %1 pixels").arg(MaxPictureSide),
                              usage.constData());
    }
    qint64 from = 0, to = 0;
    if (!DateRange(parsed, usage.constData(), from, to, exitCode))
        return exitCode;
    // These parsers report an error through exitCode instead of their return value, so exitCode is
    // checked after each call.
    const std::optional<LogLimits> given = ParseLimitOptions(parsed, usage.constData(), exitCode);
    if (exitCode != ExitOk)
        return exitCode;
    const std::optional<std::vector<GivenRule>> rules = ParseRuleOptions(parsed, usage.constData(), exitCode);
    if (exitCode != ExitOk)
        return exitCode;
    // All argument checks come before the archive is located and opened, so a usage error never
    // touches the database.
    ArchivePlace place;
    if (!Place(parsed, usage.constData(), place, exitCode))
        return exitCode;
    std::unique_ptr<Archive> archive = OpenArchive(place, true, exitCode);
    if (!archive)
        return exitCode;
    QString error;
    const std::optional<ArchivedLogger> logger = FindNamedLogger(*archive, parsed.value(LoggerOption.name), error);
    if (!logger)
        return Fail(error);

    LogStore store;
    // Without --newest, a range longer than a log's capacity is refused with TooMany; with it,
    // only the newest records are kept.
    const SeriesResult read = archive->ReadSeries(logger->loggerId, from, to, store,
                                                  parsed.has("--newest") ? SeriesCut::Newest : SeriesCut::Refuse);
    if (read.kind == SeriesResult::TooMany)
        return Fail(read.message + QStringLiteral(" Narrow the range with --from and --to, or take the newest %1 "
                                                  "records with --newest.")
                                       .arg(LogCapacity));
    if (!read.ok())
        return Fail(read.message);
    // An empty read is refused here, which also guarantees that timestamp(0) and
    // timestamp(recordCount − 1) below exist.
    if (store.recordCount == 0)
        return Fail(QStringLiteral("The archive holds no records of %1 in that range: there is nothing to export.")
                        .arg(logger->loggerName));
    if (read.newestOnly)
        PrintStatus(QStringLiteral("The range holds %1 records; the newest %2 were taken.")
                        .arg(read.available)
                        .arg(LogCapacity));
    if (read.mixedUnits)
        PrintStatus(QStringLiteral("The downloads in this range differ in unit or channels; the records are shown as "
                                   "the latest download describes them."));
    qint64 first = 0, last = 0;
    StampNumber(store.timestamp(0), first);
    StampNumber(store.timestamp(store.recordCount - 1), last);
    // The title uses the range that was asked for where it was given and the records' own ends
    // elsewhere. For example, --from 2023-02-01 alone gives 20230201000000 to the stamp of the
    // last record read.
    store.currentLogName = ArchiveSeriesTitle(logger->loggerName, logger->loggerId,
                                              from > EarliestStamp ? from : first, to < LatestStamp ? to : last);
    // Statistics are computed before LimitsForLog, which is given the store.
    store.ComputeStatistics();
    const LogLimits limits = LimitsForLog(given, rules, store, usage.constData(), exitCode);
    if (exitCode != ExitOk)
        return exitCode;
    // The series read is the whole log written: the report names no narrower part.
    const RecordScope scope{store.recordCount};
    // A series is no file that could be signed: the report prints the
    // acknowledgements of the logger's alarms.
    const ReportSignOff signOff =
        parsed.has("--pdf") ? ReadReportSignOff(*archive, logger->loggerId, QByteArray()) : ReportSignOff{};
    bool allWritten = true;
    for (const QString& option : outputs)
        allWritten &= WriteExportOutput(option, ExportOutputPath(option, parsed.value(option.toLatin1().constData())),
                                        store, pictureSize, limits, scope, signOff);
    return allWritten ? ExitOk : ExitFailure;
}

// ---------------------------------------------------------------- excursions

QString limitText(const std::optional<double>& limit)
{
    // The shortest form that reads back as the same double: a limit of 8 prints "8" and 2.5 prints
    // "2.5".
    return limit ? QString::number(*limit, 'g', QLocale::FloatingPointShortest) : QStringLiteral("none");
}

QString summaryStamp(const QByteArray& stamp)
{
    qint64 n = 0;
    // Only a 14-byte stamp that parses is shown as a time; anything else prints "-".
    return stamp.size() == 14 && StampNumber(stamp.constData(), n) ? StampText(n) : QStringLiteral("-");
}

QJsonValue jsonLimit(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

// Per channel as info reports it: an array of three, null where it does not apply.
template <typename Pick>
QJsonArray channelArray(const LogSummary& s, Pick pick)
{
    // Gives one entry per element of s.channel; a channel that is absent gets null instead of the
    // picked value.
    QJsonArray a;
    for (const ChannelSummary& ch : s.channel)
        a.append(ch.present ? pick(ch) : QJsonValue());
    return a;
}

int RunExcursions(const QStringList& args)
{
    static const QByteArray usage = usageWith(
        "Usage: tessaview-cli archive excursions [--from DATE] [--to DATE] [--logger ID]\n"
        "                     [--archive LOCATION] [--home DIR] [--json]\n"
        "\n"
        "For each logger of the archive (or the one named), and each of its channels,\n"
        "the excursions beyond the alarm limits kept for it, as `info` counts them: a\n"
        "run of records beyond a limit counts once; the time beyond it (records x\n"
        "interval) and the first record beyond it. Then each alarm rule kept for the\n"
        "logger, numbered as `tessaview-cli ack --alarm N` takes them: whether and when\n"
        "it was raised, its time beyond, and its acknowledgements.\n",
        "  --from DATE        the first day, YYYY-MM-DD or YYYYMMDD (default: the first\n"
        "                     record)\n"
        "  --to DATE          the last day (default: the last record)\n"
        "  --logger ID        only this logger\n"
        "  --json             print a JSON array, one object per logger\n");
    ParsedArgs parsed;
    int exitCode = ExitOk;
    if (!ParseCommandLine(args, {ArchiveOption, HomeOption, JsonOption, LoggerOption, {"--from", true}, {"--to", true}},
                          usage.constData(), parsed, exitCode))
        return exitCode;
    if (!parsed.positional.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(parsed.positional.first()), usage.constData());
    qint64 from = 0, to = 0;
    if (!DateRange(parsed, usage.constData(), from, to, exitCode))
        return exitCode;
    ArchivePlace place;
    if (!Place(parsed, usage.constData(), place, exitCode))
        return exitCode;
    std::unique_ptr<Archive> archive = OpenArchive(place, true, exitCode);
    if (!archive)
        return exitCode;
    QString error;
    QList<ArchivedLogger> loggers;
    // A named logger narrows the run to that one; otherwise every logger in the archive is
    // counted.
    if (parsed.has(LoggerOption.name)) {
        const std::optional<ArchivedLogger> one = FindNamedLogger(*archive, parsed.value(LoggerOption.name), error);
        if (!one)
            return Fail(error);
        loggers << *one;
    } else if (!archive->Loggers(loggers, &error)) {
        return Fail(error);
    }

    const bool json = parsed.has(JsonOption.name);
    QJsonArray rows;
    for (const ArchivedLogger& logger : loggers) {
        // Each logger's excursions are counted against the limits kept for its own identity.
        const LogLimits limits = LoadLimits(logger.loggerId);
        LogSummary s;
        // An error on any logger ends the command, even when earlier loggers have already been
        // printed in text mode.
        if (!CountExcursions(*archive, logger, from, to, limits, s, &error))
            return Fail(error);
        std::vector<AlarmAcknowledgement> acks;
        // Acknowledgements are read only for loggers that have alarm rules.
        if (!s.alarms.empty() && !archive->Acknowledgements(logger.loggerId, acks, &error))
            return Fail(error);
        ReportSignOff signOff;
        signOff.acknowledgements = acks;
        // The store serves only to derive unit texts from the logger's unit flag and channel
        // kinds; it holds no records.
        LogStore units;  // for the unit texts of the logger's channels
        units.celsius = logger.celsius ? 1 : 0;
        for (int c = 0; c < 3; ++c)
            units.channelKind[c] = logger.channelKind[c];
        SetUnitTexts(units);
        if (json) {
            const auto number = [](auto v) { return QJsonValue(qint64(v)); };
            QJsonObject row{{QStringLiteral("loggerId"), ArchiveIdText(logger.loggerId)},
                            {QStringLiteral("loggerName"), logger.loggerName},
                            {QStringLiteral("recordCount"), qint64(s.recordCount)},
                            {QStringLiteral("first"), jsonStamp(s.first)},
                            {QStringLiteral("last"), jsonStamp(s.last)},
                            {QStringLiteral("intervalSeconds"), qint64(s.intervalSeconds)},
                            {QStringLiteral("durationSeconds"), qint64(s.durationSeconds)}};
            QJsonArray unitTexts;
            for (int c = 0; c < 3; ++c)
                unitTexts.append(QString::fromLatin1(units.unitText[c].c_str()));
            row.insert(QStringLiteral("unitText"), unitTexts);
            row.insert(QStringLiteral("limitLow"), channelArray(s, [](const ChannelSummary& ch) { return jsonLimit(ch.limitLow); }));
            row.insert(QStringLiteral("limitHigh"), channelArray(s, [](const ChannelSummary& ch) { return jsonLimit(ch.limitHigh); }));
            // The high and low wrappers give null on a channel whose limit on that side is not
            // set, so the counts for a missing limit never look like zero.
            const auto high = [&](auto f) {
                return channelArray(s, [f](const ChannelSummary& ch) { return ch.limitHigh ? f(ch) : QJsonValue(); });
            };
            const auto low = [&](auto f) {
                return channelArray(s, [f](const ChannelSummary& ch) { return ch.limitLow ? f(ch) : QJsonValue(); });
            };
            row.insert(QStringLiteral("excursionsAbove"), high([&](const ChannelSummary& ch) { return number(ch.excursionsAbove); }));
            row.insert(QStringLiteral("excursionsBelow"), low([&](const ChannelSummary& ch) { return number(ch.excursionsBelow); }));
            row.insert(QStringLiteral("secondsAbove"), high([&](const ChannelSummary& ch) { return number(ch.secondsAbove); }));
            row.insert(QStringLiteral("secondsBelow"), low([&](const ChannelSummary& ch) { return number(ch.secondsBelow); }));
            row.insert(QStringLiteral("firstAbove"), high([](const ChannelSummary& ch) { return jsonStamp(ch.firstAbove); }));
            row.insert(QStringLiteral("firstBelow"), low([](const ChannelSummary& ch) { return jsonStamp(ch.firstBelow); }));
            QJsonArray alarms;
            // Alarms are numbered from 1, in the order of s.alarms, the numbering the usage text
            // ties to ack --alarm N.
            for (size_t k = 0; k < s.alarms.size(); ++k) {
                const AlarmResult& a = s.alarms[k];
                QJsonArray acked;
                // Acknowledgements are looked up only for raised alarms; an alarm that was not
                // raised carries an empty array.
                if (a.raised)
                    for (const AlarmAcknowledgement* ack : signOff.AcknowledgementsOf(KeyOfAlarm(logger.loggerId, a)))
                        acked.append(QJsonObject{{QStringLiteral("name"), ack->name},
                                                 {QStringLiteral("user"), ack->user},
                                                 {QStringLiteral("host"), ack->host},
                                                 {QStringLiteral("at"), ack->at.toString(Qt::ISODate)},
                                                 {QStringLiteral("comment"), ack->comment}});
                alarms.append(QJsonObject{{QStringLiteral("alarm"), qint64(k + 1)},
                                          {QStringLiteral("channel"), a.rule.channel},
                                          {QStringLiteral("direction"), DirectionText(a.rule.direction)},
                                          {QStringLiteral("value"), a.value},
                                          {QStringLiteral("minutes"), a.rule.minutes},
                                          {QStringLiteral("cumulative"), a.rule.cumulative},
                                          {QStringLiteral("raised"), a.raised},
                                          {QStringLiteral("raisedAt"), jsonStamp(a.raisedAt)},
                                          {QStringLiteral("secondsBeyond"), qint64(a.secondsBeyond)},
                                          {QStringLiteral("longestSeconds"), qint64(a.longestSeconds)},
                                          {QStringLiteral("rule"), RuleKeyText(a.rule)},
                                          {QStringLiteral("acknowledgements"), acked}});
            }
            row.insert(QStringLiteral("alarms"), alarms);
            rows.append(row);
            // The JSON row is complete, so the text output below is skipped for this logger.
            continue;
        }
        PrintLine(QStringLiteral("%1 (%2): %3 records from %4 to %5, interval %6")
                      .arg(TerminalText(logger.loggerName), TerminalText(ArchiveIdText(logger.loggerId)))
                      .arg(s.recordCount)
                      .arg(summaryStamp(s.first), summaryStamp(s.last),
                           s.intervalSeconds > 0 ? ReportDurationText(s.intervalSeconds) : QStringLiteral("-")));
        const auto printAlarms = [&] {
            for (size_t k = 0; k < s.alarms.size(); ++k) {
                const AlarmResult& a = s.alarms[k];
                const QString state = a.raised ? QStringLiteral("raised at %1").arg(summaryStamp(a.raisedAt))
                                               : QStringLiteral("not raised");
                PrintLine(QStringLiteral("  Alarm %1: CH%2 %3: %4, %5 beyond, longest run %6")
                              .arg(k + 1)
                              .arg(a.rule.channel)
                              .arg(RuleDescription(a.rule.direction, a.value, a.rule.minutes, a.rule.cumulative), state,
                                   ReportDurationText(a.secondsBeyond), ReportDurationText(a.longestSeconds)));
                if (!a.raised)
                    continue;
                for (const AlarmAcknowledgement* ack : signOff.AcknowledgementsOf(KeyOfAlarm(logger.loggerId, a)))
                    PrintLine(QStringLiteral("    Acknowledged by %1 (%2 on %3) at %4: %5")
                                  .arg(TerminalText(ack->name), TerminalText(ack->user), TerminalText(ack->host),
                                       TimeWithOffsetText(ack->at, ack->utcOffsetSeconds), TerminalText(ack->comment)));
            }
        };
        // Without limits no channel lines are printed, though the logger's alarm rules are still
        // listed.
        if (!limits.any()) {
            PrintLine(QStringLiteral("  No alarm limits are kept for this logger."));
            printAlarms();
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const ChannelSummary& ch = s.channel[c];
            if (!ch.present)
                continue;
            PrintLine(QStringLiteral("  Channel %1 (%2): limits low %3, high %4")
                          .arg(c + 1)
                          .arg(TerminalText(QString::fromLatin1(units.unitText[c].c_str())), limitText(ch.limitLow),
                               limitText(ch.limitHigh)));
            // Prints one side of a channel: "1 excursion" in the singular and any other count in
            // the plural, with the first stamp added only when one is known.
            const auto side = [](const char* name, int runs, int64_t seconds, const QByteArray& first) {
                QString text = QStringLiteral("    %1: %2 excursion%3, %4")
                                   .arg(QLatin1String(name))
                                   .arg(runs)
                                   .arg(runs == 1 ? QString() : QStringLiteral("s"))
                                   .arg(ReportDurationText(seconds));
                if (!first.isEmpty())
                    text += QStringLiteral(", first at %1").arg(summaryStamp(first));
                PrintLine(text);
            };
            if (ch.limitHigh)
                side("Above", ch.excursionsAbove, ch.secondsAbove, ch.firstAbove);
            if (ch.limitLow)
                side("Below", ch.excursionsBelow, ch.secondsBelow, ch.firstBelow);
        }
        printAlarms();
    }
    // An archive with no loggers gets a status line in text mode, but JSON mode prints an empty
    // array.
    if (json)
        PrintJson(QJsonDocument(rows));
    else if (loggers.isEmpty())
        PrintStatus(QStringLiteral("The archive %1 holds no loggers yet.").arg(archive->shownLocation()));
    return ExitOk;
}

// ---------------------------------------------------------------- check

int RunCheck(const QStringList& args)
{
    static const QByteArray usage = usageWith(
        "Usage: tessaview-cli archive check [--archive LOCATION] [--home DIR] [--json]\n"
        "\n"
        "Looks at the file of every download archived from this computer: names each\n"
        "file that is missing, or whose bytes no longer match the SHA-256 the archive\n"
        "keeps for it. Exit status 1 when any is.\n",
        "  --json             print one JSON object\n");
    ParsedArgs parsed;
    int exitCode = ExitOk;
    if (!ParseCommandLine(args, {ArchiveOption, HomeOption, JsonOption}, usage.constData(), parsed, exitCode))
        return exitCode;
    if (!parsed.positional.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(parsed.positional.first()), usage.constData());
    ArchivePlace place;
    if (!Place(parsed, usage.constData(), place, exitCode))
        return exitCode;
    std::unique_ptr<Archive> archive = OpenArchive(place, true, exitCode);
    if (!archive)
        return exitCode;
    // Only downloads archived from this computer's host name are checked; those from other hosts
    // are counted in otherHosts.
    const FileCheck check = archive->CheckFiles(ArchiveContext::Now().host);
    if (!check.ok)
        return Fail(check.message);
    // Any kind other than Missing or Changed is reported as "unreadable".
    const auto kindText = [](FileFinding::Kind k) {
        return k == FileFinding::Missing ? QStringLiteral("missing")
               : k == FileFinding::Changed ? QStringLiteral("changed")
                                           : QStringLiteral("unreadable");
    };
    if (parsed.has(JsonOption.name)) {
        QJsonArray findings;
        for (const FileFinding& f : check.findings) {
            QJsonObject o{{QStringLiteral("problem"), kindText(f.kind)},
                          {QStringLiteral("loggerId"), ArchiveIdText(f.loggerId)},
                          {QStringLiteral("file"), f.fileName},
                          {QStringLiteral("path"), f.path},
                          {QStringLiteral("archivedAt"), f.archivedAt}};
            if (!f.detail.isEmpty())
                o.insert(QStringLiteral("detail"), f.detail);
            findings.append(o);
        }
        PrintJson(QJsonDocument(QJsonObject{{QStringLiteral("checked"), check.checked},
                                            {QStringLiteral("otherComputers"), check.otherHosts},
                                            {QStringLiteral("findings"), findings}}));
    } else {
        for (const FileFinding& f : check.findings)
            PrintLine(QStringLiteral("%1: %2 (logger %3, archived %4)%5")
                          .arg(kindText(f.kind), TerminalText(f.path), TerminalText(ArchiveIdText(f.loggerId)),
                               f.archivedAt, f.detail.isEmpty() ? QString() : QStringLiteral(": ") + f.detail));
        QString summary = check.findings.isEmpty()
                              ? QStringLiteral("Checked %1 downloads archived from this computer: every file holds the "
                                               "bytes archived.")
                                    .arg(check.checked)
                              : QStringLiteral("Checked %1 downloads archived from this computer: %2 files missing or "
                                               "changed.")
                                    .arg(check.checked)
                                    .arg(check.findings.size());
        if (check.otherHosts > 0)
            summary += QStringLiteral(" %1 downloads archived from other computers were not looked at.").arg(check.otherHosts);
        PrintStatus(summary);
    }
    // Failure if any file is missing, changed or unreadable; downloads from other computers do not
    // affect the status.
    return check.findings.isEmpty() ? ExitOk : ExitFailure;
}

// One entry of the dispatch table: the name typed after archive, the function that runs it with
// the remaining arguments, and the line shown in the usage.
struct ArchiveSubcommand {
    const char* name;
    int (*run)(const QStringList& args);
    const char* summary;
};

const ArchiveSubcommand Subcommands[] = {
    {"import", RunImport, "add .logu files and folders of them to the archive"},
    {"list", RunList, "list the loggers the archive holds"},
    {"export", RunArchiveExport, "write a logger's continuous series as the exports do"},
    {"excursions", RunExcursions, "each logger's excursions beyond its alarm limits"},
    {"check", RunCheck, "name archived files that are missing or changed"},
};

void printArchiveUsage(FILE* to)
{
    std::fputs("Usage: tessaview-cli archive COMMAND [ARGUMENTS]\n"
               "       tessaview-cli archive COMMAND --help\n"
               "\n"
               "The archive keeps every download of every logger in one database, SQLite\n"
               "(archive.sqlite in the program folder) or PostgreSQL, each logger's\n"
               "records merged into one continuous record.\n"
               "\n"
               "Commands:\n",
               to);
    // %-11s pads each name to eleven characters so the summaries line up.
    for (const ArchiveSubcommand& c : Subcommands)
        std::fprintf(to, "  %-11s %s\n", c.name, c.summary);
}

}  // namespace

int RunArchive(const QStringList& args)
{
    // A bare "archive" prints the usage to stderr and returns the usage exit code, whereas --help
    // prints it to stdout and succeeds.
    if (args.isEmpty()) {
        std::fputs("tessaview-cli: archive needs a command\n\n", stderr);
        printArchiveUsage(stderr);
        return ExitUsage;
    }
    const QString name = args.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printArchiveUsage(stdout);
        return ExitOk;
    }
    // Names must match exactly, and the command name is dropped before the remaining arguments are
    // passed on.
    for (const ArchiveSubcommand& c : Subcommands)
        if (name == QLatin1String(c.name))
            return c.run(args.mid(1));
    std::fprintf(stderr, "tessaview-cli: unknown archive command %s\n\n", TerminalText(name).toUtf8().constData());
    printArchiveUsage(stderr);
    return ExitUsage;
}

// Archives a log that download has just saved. The folder acts as the program folder, both for the
// default archive location and for the list of pending logs.
int ArchiveDownloadedLog(const QString& savedPath, const QString& folder, const QString& archiveOption)
{
    const QString text = ChooseArchiveLocation(archiveOption, qEnvironmentVariable(ArchiveEnvironmentVariable),
                                               folderWithSlash(folder));
    const LocationParse p = ParseArchiveLocation(text);
    // When the location cannot be parsed, the saved log is added to the pending list, which the
    // next archive command that opens an archive imports through AddPendingLogs.
    if (!p.ok) {
        // Remembered, so that a later archive command with a usable location adds it.
        PendingLogs(folderWithSlash(folder)).Add(savedPath);
        return Fail(SavedButNotArchivedText(savedPath, p.error));
    }
    const SavedLogArchiving archived = ArchiveSavedLog(p.location, folderWithSlash(folder), savedPath,
                                                       ArchiveContext::Now());
    if (!archived.ok)
        return Fail(archived.message);
    PrintLine(QStringLiteral("Archived into %1: %2 new records, %3 duplicates, %4 conflicts")
                  .arg(p.location.Text())
                  .arg(archived.outcome.added)
                  .arg(archived.outcome.held)
                  .arg(archived.outcome.conflicts));
    return ExitOk;
}

// Combines locating and opening for commands outside this file; the archive must already exist,
// and exitCode is set on any failure.
std::unique_ptr<Archive> OpenNamedArchive(const ParsedArgs& parsed, const char* usage, int& exitCode)
{
    ArchivePlace place;
    if (!Place(parsed, usage, place, exitCode))
        return nullptr;
    return OpenArchive(place, true, exitCode);
}

std::optional<ArchivedLogger> FindArchivedLogger(Archive& archive, const QString& named, QString& error)
{
    return FindNamedLogger(archive, named, error);
}
