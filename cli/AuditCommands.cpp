// tessaview-cli audit, ack and sign: the archive's audit trail, acknowledged
// alarms and signed logs; and the rows the other commands leave in the trail.
#include "ArchiveAccess.h"
#include "AuditCommands.h"
#include "CliCommon.h"

#include "archive/Archive.h"
#include "archive/SeriesExcursions.h"
#include "formats/PdfReport.h"
#include "logdata/limits/LimitSettings.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "logdata/ProgramFolder.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>

using namespace archivecli;

namespace {

// --from/--to of the trail: whole days in UTC.
bool AuditDays(const ParsedArgs& parsed, const char* usage, AuditFilter& filter, int& exitCode)
{
    // Both options go through the same parse; the character at index 2 then tells them apart, 'f'
    // for "--from" and 't' for "--to", so the two names must keep those letters.
    for (const char* name : {"--from", "--to"}) {
        if (!parsed.has(name))
            continue;
        const QString text = parsed.value(name);
        const QDate day = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        // A text must be exactly eight characters and a real calendar day: day 31 of a 30-day
        // month gives an invalid QDate and is refused, as is any text of another length.
        if (text.size() != 8 || !day.isValid()) {
            exitCode = UsageError(QStringLiteral("%1 takes a day as YYYYMMDD, not %2").arg(QLatin1String(name), text),
                                  usage);
            return false;
        }
        // The from day starts at 00:00:00 UTC and the to day ends at 23:59:59 UTC, so both named
        // days are taken in whole.
        if (name[2] == 'f')
            filter.from = QDateTime(day, QTime(0, 0), Qt::UTC);
        else
            filter.to = QDateTime(day, QTime(23, 59, 59), Qt::UTC);
    }
    // Only checked when both days are given. The same day for both passes and covers that one day,
    // 00:00:00 to 23:59:59.
    if (filter.from.isValid() && filter.to.isValid() && filter.from > filter.to) {
        exitCode = UsageError(QStringLiteral("--from is after --to"), usage);
        return false;
    }
    return true;
}

// The message for a chain that breaks, shared by list, verify and their JSON-free output, naming
// the first row that fails and the reason VerifyAudit gave.
QString brokenText(const Archive& archive, const AuditVerification& v)
{
    return QStringLiteral("The audit trail of the archive %1 is broken at row %2: %3. The rows from there on cannot be "
                          "relied on.")
        .arg(archive.shownLocation())
        .arg(v.brokenId)
        .arg(v.brokenReason);
}

// Steps run in a fixed order: options, days and action are checked before the archive is opened,
// so a usage error never touches the archive. The trail is then read through the filter and
// verified as a whole.
int RunAuditList(const QStringList& args)
{
    static const QByteArray usage = usageWith(
        "Usage: tessaview-cli audit list [--logger ID] [--action ACTION] [--from YYYYMMDD]\n"
        "                     [--to YYYYMMDD] [--archive LOCATION] [--home DIR] [--json]\n"
        "\n"
        "Lists the archive's audit trail, oldest first: each row's number, time (UTC),\n"
        "user and computer, action, logger, file and details. A row that breaks the\n"
        "chain is marked, and named on stderr.\n"
        "\n"
        "Actions: download, import, rename, delete, setup-write, clock-set, erase,\n"
        "limits-change, acknowledge, sign.\n",
        "  --logger ID        only the rows of this logger\n"
        "  --action ACTION    only the rows of this action\n"
        "  --from YYYYMMDD    from this day (UTC)\n"
        "  --to YYYYMMDD      to this day (UTC)\n"
        "  --json             print a JSON array, one object per row\n");
    ParsedArgs parsed;
    int exitCode = ExitOk;
    if (!ParseCommandLine(args, {ArchiveOption, HomeOption, JsonOption, LoggerOption, {"--action", true},
                                 {"--from", true}, {"--to", true}},
                          usage.constData(), parsed, exitCode))
        return exitCode;
    if (!parsed.positional.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(parsed.positional.first()), usage.constData());
    AuditFilter filter;
    if (!AuditDays(parsed, usage.constData(), filter, exitCode))
        return exitCode;
    // The action must match one of audit::Actions() exactly (case matters); the loop ORs every
    // comparison, so any single match makes it known.
    if (parsed.has("--action")) {
        filter.action = parsed.value("--action");
        bool known = false;
        for (const char* a : audit::Actions())
            known |= filter.action == QLatin1String(a);
        if (!known)
            return UsageError(QStringLiteral("--action: %1 is no action of the trail").arg(filter.action),
                              usage.constData());
    }
    ArchivePlace place;
    if (!Place(parsed, usage.constData(), place, exitCode))
        return exitCode;
    // Opened with true, as in verify and ack; sign passes false.
    std::unique_ptr<Archive> archive = OpenArchive(place, true, exitCode);
    if (!archive)
        return exitCode;
    QString error;
    if (parsed.has(LoggerOption.name)) {
        // A logger the archive holds no records of may still have rows (a
        // setup written, a clock set): its identity is taken as given.
        const QString named = parsed.value(LoggerOption.name);
        // A failed lookup is not an error here: its message in error is left unused. The text
        // given is then turned into ID bytes by ArchiveIdBytes and used as the filter.
        const std::optional<ArchivedLogger> found = FindNamedLogger(*archive, named, error);
        filter.loggerId = found ? found->loggerId : ArchiveIdBytes(named);
    }
    QList<AuditRow> rows;
    // A failure to read the rows ends the command with exit 1 before anything is printed.
    if (!archive->ReadAudit(filter, rows, &error))
        return Fail(error);
    // Verification walks the whole trail, not only the filtered rows. v.ok false means it could
    // not run at all (exit 1 with its message); a break it finds shows instead as a nonzero
    // brokenId.
    const AuditVerification v = archive->VerifyAudit();
    if (!v.ok)
        return Fail(v.message);

    if (parsed.has(JsonOption.name)) {
        QJsonArray out;
        for (const AuditRow& r : rows) {
            // details holds JSON text; QJsonDocument::fromJson yields a null document for invalid
            // text, so a malformed details becomes an empty object rather than failing the
            // listing.
            QJsonObject o{{QStringLiteral("id"), r.id},
                          {QStringLiteral("at"), r.at},
                          {QStringLiteral("utcOffset"), r.utcOffsetSeconds},
                          {QStringLiteral("user"), r.user},
                          {QStringLiteral("host"), r.host},
                          {QStringLiteral("action"), r.action},
                          {QStringLiteral("logger"), r.logger},
                          {QStringLiteral("file"), r.file},
                          {QStringLiteral("sha256"), r.sha256},
                          {QStringLiteral("details"), QJsonDocument::fromJson(r.details.toUtf8()).object()},
                          {QStringLiteral("prevHash"), r.prevHash},
                          {QStringLiteral("hash"), r.hash}};
            // Only the row whose id equals brokenId gets "broken", and only when the filter let
            // that row through; the stderr message below still names it either way.
            if (r.id == v.brokenId)
                o.insert(QStringLiteral("broken"), v.brokenReason);
            out.append(o);
        }
        PrintJson(QJsonDocument(out));
    } else {
        if (rows.isEmpty())
            PrintStatus(QStringLiteral("The audit trail of the archive %1 holds no such rows.").arg(archive->shownLocation()));
        for (const AuditRow& r : rows) {
            const QDateTime at = QDateTime::fromString(r.at, Qt::ISODate);
            // arg(r.id, 5) right-aligns the row number in five columns, arg(r.action, -13)
            // left-aligns the action in thirteen, so the columns line up. The stored ISO time is
            // converted to UTC for display.
            QString line = QStringLiteral("%1  %2 UTC  %3@%4  %5")
                               .arg(r.id, 5)
                               .arg(at.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), TerminalText(r.user),
                                    TerminalText(r.host))
                               .arg(r.action, -13);
            if (!r.logger.isEmpty())
                line += QStringLiteral("  logger %1").arg(TerminalText(r.logger));
            if (!r.file.isEmpty())
                line += QStringLiteral("  %1").arg(TerminalText(r.file));
            // An empty details object "{}" is left off the line.
            if (r.details != QLatin1String("{}"))
                line += QStringLiteral("  %1").arg(TerminalText(r.details));
            if (r.id == v.brokenId)
                line += QStringLiteral("  << BROKEN: %1").arg(v.brokenReason);
            PrintLine(line);
        }
    }
    // A broken chain is told on stderr but list still exits 0; only verify turns a break into exit
    // 1.
    if (v.brokenId != 0)
        PrintStatus(brokenText(*archive, v));
    return ExitOk;
}

// Opens the archive the same way list does and reports the outcome of VerifyAudit, either as one
// JSON object or as one line.
int RunAuditVerify(const QStringList& args)
{
    static const QByteArray usage = usageWith(
        "Usage: tessaview-cli audit verify [--archive LOCATION] [--home DIR] [--json]\n"
        "\n"
        "Walks the archive's audit trail in order and checks that each row holds the\n"
        "hash of its own fields and of the row before it. Exit status 0 when the chain\n"
        "holds; 1, naming the first row that breaks it, when a row was changed,\n"
        "removed or moved. Nothing is repaired.\n",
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
    const AuditVerification v = archive->VerifyAudit();
    if (!v.ok)
        return Fail(v.message);
    if (parsed.has(JsonOption.name)) {
        // "holds" is true exactly when brokenId is 0; brokenRow and reason are JSON null in that
        // case.
        QJsonObject o{{QStringLiteral("rows"), v.rows}, {QStringLiteral("holds"), v.brokenId == 0}};
        o.insert(QStringLiteral("brokenRow"), v.brokenId ? QJsonValue(v.brokenId) : QJsonValue());
        o.insert(QStringLiteral("reason"), v.brokenId ? QJsonValue(v.brokenReason) : QJsonValue());
        PrintJson(QJsonDocument(o));
    }
    // With --json the object is printed before this check, so a broken chain gives both the JSON
    // on stdout and the message on stderr with exit 1.
    if (v.brokenId != 0) {
        // Fail already returns ExitFailure; the explicit return gives the same value.
        Fail(brokenText(*archive, v));
        return ExitFailure;
    }
    // The summary line is printed only without --json and only when the chain holds.
    if (!parsed.has(JsonOption.name))
        PrintLine(QStringLiteral("The audit trail of the archive %1 holds: %2 %3, each chained to the one before.")
                      .arg(archive->shownLocation())
                      .arg(v.rows)
                      .arg(v.rows == 1 ? QStringLiteral("row") : QStringLiteral("rows")));
    return ExitOk;
}

}  // namespace

// Dispatches on the first argument and passes the rest on. --help or -h counts here only as the
// first argument; after a command name it goes to that command's own parser.
int RunAudit(const QStringList& args)
{
    static const char* const usage =
        "Usage: tessaview-cli audit list [OPTIONS]    list the archive's audit trail\n"
        "       tessaview-cli audit verify [OPTIONS]  check that its chain holds\n"
        "       tessaview-cli audit COMMAND --help\n";
    if (args.isEmpty())
        return UsageError(QStringLiteral("audit needs a command: list or verify"), usage);
    const QString name = args.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        std::fputs(usage, stdout);
        return ExitOk;
    }
    if (name == QLatin1String("list"))
        return RunAuditList(args.mid(1));
    if (name == QLatin1String("verify"))
        return RunAuditVerify(args.mid(1));
    return UsageError(QStringLiteral("unknown audit command %1").arg(name), usage);
}

// Checks every argument before opening the archive, then finds the logger, recounts its excursions
// under its current limits, and acknowledges the alarm picked by number.
int RunAck(const QStringList& args)
{
    static const QByteArray usage = usageWith(
        "Usage: tessaview-cli ack --logger ID --alarm N --by NAME --comment TEXT\n"
        "                     [--from YYYYMMDD] [--to YYYYMMDD] [--archive LOCATION] [--home DIR]\n"
        "\n"
        "Acknowledges a raised alarm of a logger's archived records: alarm N as\n"
        "`tessaview-cli archive excursions --logger ID` numbers the rules kept for it.\n"
        "The name typed, this computer's user, the time (UTC) and the comment are kept\n"
        "in the archive and printed in the PDF report beside the alarm.\n",
        "  --logger ID        the logger, by its ID (or a name only one logger has)\n"
        "  --alarm N          the alarm's number (1 for the first rule)\n"
        "  --by NAME          the name of the person acknowledging\n"
        "  --comment TEXT     why; required\n"
        "  --from YYYYMMDD    the records from this day (default: the first)\n"
        "  --to YYYYMMDD      the records to this day (default: the last)\n");
    ParsedArgs parsed;
    int exitCode = ExitOk;
    if (!ParseCommandLine(args, {ArchiveOption, HomeOption, LoggerOption, {"--alarm", true}, {"--by", true},
                                 {"--comment", true}, {"--from", true}, {"--to", true}},
                          usage.constData(), parsed, exitCode))
        return exitCode;
    if (!parsed.positional.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(parsed.positional.first()), usage.constData());
    // ParseCommandLine does not make --logger required; value() returns an empty string when it is
    // absent, so absent and blank are refused alike.
    if (parsed.value(LoggerOption.name).trimmed().isEmpty())
        return UsageError(QStringLiteral("ack needs --logger ID"), usage.constData());
    bool numeric = false;
    // toInt sets numeric false for text such as "two" or "" (absent); 0 and negative numbers parse
    // but are refused by number < 1.
    const int number = parsed.value("--alarm").toInt(&numeric);
    if (!numeric || number < 1)
        return UsageError(QStringLiteral("--alarm takes the alarm's number, 1 or more, not \"%1\"")
                              .arg(parsed.value("--alarm")),
                          usage.constData());
    const QString by = parsed.value("--by").trimmed();
    if (by.isEmpty())
        return UsageError(QStringLiteral("ack needs the name of the person acknowledging (--by NAME)"), usage.constData());
    const QString comment = parsed.value("--comment").trimmed();
    if (comment.isEmpty())
        return UsageError(QStringLiteral("an acknowledgement needs a comment that says why (--comment TEXT)"),
                          usage.constData());
    // DateRange fills from and to from --from/--to; both start at 0 when neither is given.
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
    const std::optional<ArchivedLogger> logger = FindNamedLogger(*archive, parsed.value(LoggerOption.name), error);
    if (!logger)
        return Fail(error);
    // The alarms are counted afresh from the archived records and the limits loaded for this
    // logger ID, so the numbering follows the order of the rules in s.alarms.
    const LogLimits limits = LoadLimits(logger->loggerId);
    LogSummary s;
    if (!CountExcursions(*archive, *logger, from, to, limits, s, &error))
        return Fail(error);
    const QString who = QStringLiteral("%1 (%2)").arg(logger->loggerName, ArchiveIdText(logger->loggerId));
    if (s.alarms.empty())
        return Fail(QStringLiteral("No alarm rules are kept for %1: it has no alarm to acknowledge.").arg(who));
    // Numbers count from 1: with 3 rules, --alarm 4 is refused here, and --alarm 2 selects
    // s.alarms[1] below.
    if (size_t(number) > s.alarms.size())
        return Fail(QStringLiteral("%1 has no alarm %2: its rules are numbered 1 to %3 (see `tessaview-cli archive "
                                   "excursions --logger %4`).")
                        .arg(who)
                        .arg(number)
                        .arg(s.alarms.size())
                        .arg(ArchiveIdText(logger->loggerId)));
    const AlarmResult& alarm = s.alarms[size_t(number) - 1];
    const QString description = QStringLiteral("CH%1 %2")
                                    .arg(alarm.rule.channel)
                                    .arg(RuleDescription(alarm.rule.direction, alarm.value, alarm.rule.minutes,
                                                         alarm.rule.cumulative));
    // A rule that exists but was not raised is refused; only the message names the rule's channel
    // and description.
    if (!alarm.raised)
        return Fail(QStringLiteral("Alarm %1 of %2 (%3) was not raised; only a raised alarm is acknowledged.")
                        .arg(number)
                        .arg(who, description));
    // The acknowledgement is stored under KeyOfAlarm of the logger ID and this alarm, with the
    // time of ArchiveContext::Now().
    if (!archive->Acknowledge(KeyOfAlarm(logger->loggerId, alarm), by, comment, ArchiveContext::Now(), &error))
        return Fail(error);
    PrintLine(QStringLiteral("Acknowledged alarm %1 of %2 (%3, raised at %4) as %5: %6")
                  .arg(number)
                  .arg(TerminalText(who), description, ReportStampText(alarm.raisedAt), TerminalText(by),
                       TerminalText(comment)));
    return ExitOk;
}

// Reads the file as a log to get its logger ID and hashes it before the archive is opened; the
// archive is opened only when both succeed.
int RunSign(const QStringList& args)
{
    static const QByteArray usage = usageWith(
        "Usage: tessaview-cli sign FILE.logu --by NAME --meaning reviewed|approved|released\n"
        "                     [--archive LOCATION] [--home DIR]\n"
        "\n"
        "Signs a log file: the printed name, this computer's user, the time and what\n"
        "the signature means are kept in the archive's audit trail with the file's\n"
        "SHA-256. The PDF report of that file lists every signature of it.\n",
        "  --by NAME          the signer's printed name\n"
        "  --meaning MEANING  reviewed, approved or released\n");
    ParsedArgs parsed;
    int exitCode = ExitOk;
    if (!ParseCommandLine(args, {ArchiveOption, HomeOption, {"--by", true}, {"--meaning", true}}, usage.constData(),
                          parsed, exitCode))
        return exitCode;
    // Exactly one positional argument, the file; none or several is a usage error.
    if (parsed.positional.size() != 1)
        return UsageError(QStringLiteral("sign takes one .logu file"), usage.constData());
    const QString by = parsed.value("--by").trimmed();
    if (by.isEmpty())
        return UsageError(QStringLiteral("sign needs the signer's printed name (--by NAME)"), usage.constData());
    // SignatureMeaning returns an empty string for anything it does not accept, which is the test
    // used here.
    const QString meaning = SignatureMeaning(parsed.value("--meaning"));
    if (meaning.isEmpty())
        return UsageError(QStringLiteral("--meaning takes reviewed, approved or released, not \"%1\"")
                              .arg(parsed.value("--meaning")),
                          usage.constData());
    const QString path = parsed.positional.first();
    // The bytes signed are those hashed, and they must be a log.
    auto store = std::make_unique<LogStore>();
    // A failed read with no message is taken as an empty file; any other failure is shown with the
    // reader's own message.
    const LogReadResult read = ReadLogFile(path, *store);
    if (!read.ok())
        return Fail(read.message.isEmpty() ? QStringLiteral("The log file %1 is empty; there is nothing to sign.").arg(path)
                                           : read.message);
    QString problem;
    // The hash is taken from the file on disk; an empty result means the file could not be read,
    // with the reason in problem.
    const QByteArray sha = FileSha256Hex(path, &problem);
    if (sha.isEmpty())
        return Fail(QStringLiteral("The log file %1 cannot be read: %2").arg(path, problem));
    ArchivePlace place;
    if (!Place(parsed, usage.constData(), place, exitCode))
        return exitCode;
    // Opened with false, unlike audit and ack.
    std::unique_ptr<Archive> archive = OpenArchive(place, false, exitCode);
    if (!archive)
        return exitCode;
    // One context is taken so the time printed below is the same as the one passed to Sign.
    const ArchiveContext context = ArchiveContext::Now();
    QString error;
    // The whole fixed-size loggerId array is passed as bytes, and the file is named without its
    // directory.
    if (!archive->Sign(QByteArray(store->loggerId, sizeof store->loggerId), QFileInfo(path).fileName(), sha, by, meaning,
                       context, &error))
        return Fail(error);
    PrintLine(QStringLiteral("Signed %1 (SHA-256 %2) as %3, %4, at %5.")
                  .arg(TerminalText(path), QString::fromLatin1(sha), TerminalText(by), meaning,
                       TimeWithOffsetText(context.archivedAt, context.utcOffsetSeconds)));
    return ExitOk;
}

namespace {

// The archive the commands without --archive use: TESSAVIEW_ARCHIVE, else
// the program folder's archive.sqlite.
LocationParse DefaultArchive()
{
    // The program folder is resolved with no explicit folder given, from TESSAVIEW_HOME, the
    // application's folder and the user data folder.
    const QString home = ResolveProgramFolder(QString(), qEnvironmentVariable("TESSAVIEW_HOME"),
                                              QCoreApplication::applicationDirPath(), UserDataFolder());
    // No --archive is passed, so the location comes from the environment variable, else the
    // resolved program folder.
    return ParseArchiveLocation(ChooseArchiveLocation(QString(), qEnvironmentVariable(ArchiveEnvironmentVariable), home));
}

// Without an archive there is no trail: a SQLite file is not made for a
// row of it alone.
bool ArchiveIsThere(const ArchiveLocation& location)
{
    // Locations other than SQLite always count as present; a SQLite location only when its file
    // exists, so no file is created just to hold one audit row.
    return !location.isSqlite() || QFileInfo::exists(location.path);
}

}  // namespace

// Reporting only: every failure is printed and the function returns, so the caller's action is
// never undone or failed by the trail.
void RecordCliAudit(const AuditEntry& entry)
{
    const LocationParse p = DefaultArchive();
    if (!p.ok) {
        PrintStatus(QStringLiteral("The action was done, but could not be recorded in the audit trail: %1").arg(p.error));
        return;
    }
    // A missing SQLite archive file is skipped silently, with no message.
    if (!ArchiveIsThere(p.location))
        return;
    QString error;
    std::unique_ptr<Archive> archive = Archive::Open(p.location, &error, true);
    // A failure to open and a failure to append share one message, both carrying error.
    if (!archive || !archive->AppendAudit(entry, ArchiveContext::Now(), &error))
        PrintStatus(QStringLiteral("The action was done, but could not be recorded in the audit trail: %1").arg(error));
}

// Returns a default ReportSignOff when the location does not parse or the SQLite file is missing,
// with nothing printed.
ReportSignOff ArchivedSignOff(const QByteArray& loggerId, const QByteArray& sha256)
{
    const LocationParse p = DefaultArchive();
    if (!p.ok || !ArchiveIsThere(p.location))
        return {};
    QString error;
    std::unique_ptr<Archive> archive = Archive::Open(p.location, &error, true);
    // An archive that is there but cannot be opened is marked requested with a problem, so the
    // report can say it; the problem is also printed.
    if (!archive) {
        ReportSignOff out;
        out.requested = true;
        out.problem = QStringLiteral("The signatures and acknowledgements could not be read: %1").arg(error);
        PrintStatus(out.problem);
        return out;
    }
    // Otherwise ReadReportSignOff reads the acknowledgements and signatures for this logger ID and
    // SHA-256.
    return ReadReportSignOff(*archive, loggerId, sha256);
}
