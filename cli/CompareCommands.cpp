// tessaview-cli compare and mapping: several loggers on one chart, their wide
// CSV on the common grid, and the temperature-mapping report, from .logu
// files, the archive, or both.
#include "ArchiveCommands.h"
#include "CliCommon.h"
#include "LogSelection.h"

#include "compare/ArchiveSeries.h"
#include "compare/CompareChart.h"
#include "compare/CompareExports.h"
#include "compare/CompareKind.h"
#include "compare/CompareSession.h"
#include "compare/CompareTime.h"
#include "compare/MappingReport.h"
#include "formats/CsvExport.h"
#include "formats/PdfReport.h"
#include "logdata/DateQuery.h"
#include "logdata/limits/LimitSettings.h"

#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace {

// Compare's usage is a printf format with one %s. usageText fills it with SharedUsage, the options
// that compare shares with mapping.
const char* const CompareUsage =
    "Usage: tessaview-cli compare (FILE.logu... | --logger ID... [--archive LOCATION] [--home DIR])\n"
    "                     [--from DATE] [--to DATE] [--kind KIND] [--limit LOW:HIGH]\n"
    "                     (--png OUT [--size WxH] | --pdf OUT | --csv OUT)\n"
    "\n"
    "Puts the loggers' records of one channel kind on one chart, one line per\n"
    "logger, or writes them side by side on a common time grid. The loggers come\n"
    "from .logu files, from the archive (--logger), or both. Each OUT is\n"
    "replaced when it exists, and only once the new file is complete. A log that\n"
    "cannot be read, or a logger the archive does not hold, is named with its\n"
    "reason and the others are compared; the exit status is then 1.\n"
    "\n"
    "Options:\n"
    "%s"
    "  --png OUT          the chart as a PNG picture; \".png\" is appended when the\n"
    "                     file name has no '.'\n"
    "  --size WxH         the picture's size in pixels (default 1280x800)\n"
    "  --pdf OUT          the chart on one A4 page; \".pdf\" is appended when the\n"
    "                     file name has no '.'\n"
    "  --csv OUT          the time, then one column per logger on the grid of the\n"
    "                     loggers' most common interval; a cell is empty where the\n"
    "                     logger has no record within half an interval of that time;\n"
    "                     \".csv\" is appended when the file name has no '.'\n";

// Mapping's usage has the same %s slot for SharedUsage. Unlike compare, its --pdf is optional, and
// the figures are always printed, as text or as JSON.
const char* const MappingUsage =
    "Usage: tessaview-cli mapping (FILE.logu... | --logger ID... [--archive LOCATION] [--home DIR])\n"
    "                     [--from DATE] [--to DATE] [--kind KIND] [--limit LOW:HIGH]\n"
    "                     [--pdf OUT] [--json]\n"
    "\n"
    "The temperature-mapping figures of the loggers: per logger its records,\n"
    "MIN and MAX with their times, mean, MKT (temperature), time and excursions\n"
    "beyond the limits; across loggers the hot and cold spots, the largest and\n"
    "the mean spread between loggers at one grid time, and the verdict. The\n"
    "loggers come from .logu files, from the archive (--logger), or both. A log\n"
    "that cannot be read, or a logger the archive does not hold, is named with\n"
    "its reason and the others are compared; the exit status is then 1.\n"
    "\n"
    "Options:\n"
    "%s"
    "  --pdf OUT          the mapping report: chart, tables, verdict, the inputs'\n"
    "                     SHA-256 and lines to sign; \".pdf\" is appended when the\n"
    "                     file name has no '.'\n"
    "  --json             print one JSON object instead of text (times as 14-digit\n"
    "                     stamps)\n"
    "\n"
    "The text names each logger's inputs with their SHA-256: a file's bytes; for\n"
    "a logger of the archive, first its records as a .logu file lays them out\n"
    "(the bytes after the 46-byte header of the log `archive export --logu`\n"
    "writes for the same logger and days), then each download they came from.\n";

// This text is inserted through %s as an argument, not as a format, so each character of it is
// printed as it stands.
const char* const SharedUsage =
    "  --logger ID        a logger of the archive, by its ID (or a name only one\n"
    "                     logger has): its continuous series, merged from every\n"
    "                     download; may be given several times, beside files or\n"
    "                     instead of them\n"
    "  --archive LOCATION the archive: a file path, sqlite:PATH, or\n"
    "                     postgresql://[user@]host[:port]/dbname; default\n"
    "                     TESSAVIEW_ARCHIVE, else archive.sqlite in the program folder\n"
    "  --home DIR         the program folder (also: TESSAVIEW_HOME)\n"
    "  --from DATE        compare the records from this day on (YYYY-MM-DD or\n"
    "                     YYYYMMDD)\n"
    "  --to DATE          compare the records up to the end of this day\n"
    "  --kind KIND        the channel compared: temperature (the default), humidity,\n"
    "                     dew-point, PPM, mBar, Lux, I/O, or a kind's number; a logger\n"
    "                     without it is named and left out. Temperatures recorded in\n"
    "                     F are converted to C when other loggers record in C\n"
    "  --limit LOW:HIGH   limits for every logger in the compared unit; either side\n"
    "                     may be empty (2:8, :8, 2:); without it, each logger's own\n"
    "                     alarm limits of that channel are used\n";

// snprintf cuts the result at 8191 bytes, so the usage and SharedUsage together must stay under
// that to appear whole.
QByteArray usageText(const char* usage)
{
    char text[8192];
    std::snprintf(text, sizeof text, usage, SharedUsage);
    return text;
}

// Every --logger value is read with parsed.values, which gathers each occurrence, because the
// usage allows the option several times.
const CliOption LoggerOption{"--logger", true, true};
const CliOption ArchiveOption{"--archive", true};
const CliOption HomeOption{"--home", true};

// This is the PNG size when --size is absent. MaxPictureSide bounds each side that parseSize
// accepts.
constexpr QSize DefaultPictureSize(1280, 800);
constexpr int MaxPictureSide = 16384;

// Accepts a width and a height of one to five digits joined by x or X, then checks that each is
// from 1 to MaxPictureSide. For example, "1280x800" passes, "0x800" and "20000x10" match the
// pattern but fail the range, and "1280 x 800" does not match at all.
bool parseSize(const QString& text, QSize& size)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    // size is written before the range check, so it holds the parsed numbers even when false is
    // returned.
    size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return size.width() >= 1 && size.height() >= 1 && size.width() <= MaxPictureSide &&
           size.height() <= MaxPictureSide;
}

// Parses one side of --limit. Empty text leaves side unset and succeeds, so ":8" gives only a high
// limit. Any other text must convert to a finite number, so "abc" is refused.
bool parseSide(const QString& text, std::optional<double>& side)
{
    if (text.isEmpty())
        return true;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    side = v;
    return true;
}

void printNote(const QString& text)
{
    // stdout is flushed first, so a note on stderr lands after the lines already printed when both
    // streams share one terminal.
    std::fflush(stdout);
    const QByteArray bytes = TerminalText(ConsoleText(text), true).toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

// The options both commands share, and the loaded logs. Returns ExitOk, or
// the exit code after a usage error or when nothing is left to compare.
int prepare(const ParsedArgs& parsed, const char* usage, std::optional<CompareSession>& session)
{
    // Holds every --logger value in the order given; an empty value is refused just below.
    const QStringList named = parsed.values("--logger");
    // At least one source is needed: files, loggers of the archive, or both.
    if (parsed.positional.isEmpty() && named.isEmpty())
        return UsageError(QStringLiteral("give the .logu files to compare, or loggers of the archive with --logger"),
                          usage);
    if (named.contains(QString()))
        return UsageError(QStringLiteral("--logger needs a logger's ID"), usage);
    // --archive and --home only say where loggers of the archive are read from, so each is refused
    // when no --logger is given.
    for (const char* option : {"--archive", "--home"})
        if (parsed.has(option) && named.isEmpty())
            return UsageError(QStringLiteral("%1 goes with --logger").arg(QLatin1String(option)), usage);
    CompareOptions options;
    if (parsed.has("--kind")) {
        const std::optional<int8_t> kind = comparekind::Parse(parsed.value("--kind"));
        if (!kind)
            return UsageError(QStringLiteral("--kind %1: give temperature, humidity, dew-point, a unit such as PPM, "
                                             "or a kind's number")
                                  .arg(parsed.value("--kind")),
                              usage);
        options.kind = *kind;
    }
    // Turns a day option into seconds: the start of the day for --from and the end of the day for
    // --to, so giving the same day to both covers that whole day. The lambda returns true when the
    // option is absent; otherwise it returns whether out holds a value after the conversion.
    const auto day = [&](const char* option, bool end, std::optional<int64_t>& out) {
        if (!parsed.has(option))
            return true;
        const std::optional<int32_t> date = DayOption(parsed.value(option));
        if (date)
            out = end ? DayEndSeconds(*date) : DayStartSeconds(*date);
        return out.has_value();
    };
    if (!day("--from", false, options.from) || !day("--to", true, options.to))
        return UsageError(QStringLiteral("--from and --to take a day as YYYY-MM-DD or YYYYMMDD"), usage);
    // Equal days pass this check, since from is that day's start and to is its end.
    if (options.from && options.to && *options.from > *options.to)
        return UsageError(QStringLiteral("--from is after --to"), usage);
    if (parsed.has("--limit")) {
        // The value is split at every ':'. "2:8" gives two sides, ":8" and "2:" give one empty
        // side each, and "1:2:3" gives three sides, which the size check refuses.
        const QStringList sides = parsed.value("--limit").split(QLatin1Char(':'));
        ChannelLimits limits;
        if (sides.size() != 2 || !parseSide(sides[0], limits.low) || !parseSide(sides[1], limits.high))
            return UsageError(QStringLiteral("--limit takes LOW:HIGH, each a number or nothing"), usage);
        // This is checked only when both sides are given; equal limits such as 5:5 are accepted.
        if (limits.low && limits.high && *limits.low > *limits.high)
            return UsageError(QStringLiteral("--limit: the low limit is above the high limit"), usage);
        options.limits = limits;
    } else {
        // Without --limit, no limits are fixed here. The session gets a loader that fetches each
        // logger's kept limits by its ID through LoadLimits.
        options.keptLimits = [](const QByteArray& id) { return LoadLimits(id); };
    }

    QStringList paths;
    // Each named file is made absolute and cleaned before loading.
    for (const QString& path : parsed.positional)
        paths << QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // input.refused, which finalStatus checks, also receives below each archived logger that
    // cannot be found, together with its error.
    SeriesInput input = LoadLogFiles(paths);
    if (!named.isEmpty()) {
        int exitCode = ExitOk;
        // When OpenNamedArchive returns no archive it has set exitCode, and that code is returned
        // as it is.
        const std::unique_ptr<Archive> archive = OpenNamedArchive(parsed, usage, exitCode);
        if (!archive)
            return exitCode;
        // A logger the archive does not hold is named like a damaged file,
        // and the others are compared.
        std::vector<QByteArray> ids;
        // Each name is looked up on its own, so one unknown name is recorded and the remaining
        // names are still resolved.
        for (const QString& name : named) {
            QString error;
            if (const std::optional<ArchivedLogger> logger = FindArchivedLogger(*archive, name, error))
                ids.push_back(logger->loggerId);
            else
                input.refused.push_back({name, error});
        }
        // The found loggers' series are read within the same --from and --to bounds and added to
        // input beside the files.
        AddArchiveSeries(*archive, ids, options.from, options.to, input);
    }
    // The session is built from the moved input. Its notes are printed before the empty check, so
    // they still appear when nothing is left to compare.
    session.emplace(std::move(input), options);
    for (const CompareNote& note : session->comparison().notes)
        printNote(note.text);
    // For example, --kind humidity given only temperature logs fails here, and the message names
    // the kind in lower case.
    if (session->comparison().empty())
        return Fail(QStringLiteral("There is no %1 record to compare.")
                        .arg(comparekind::Name(options.kind).toLower()));
    return ExitOk;
}

int finalStatus(const CompareSession& session, bool written)
{
    // Exit 0 needs both a written output and no refused input. For example, three files with one
    // unreadable still give a written chart but exit 1.
    return written && session.input().refused.empty() ? ExitOk : ExitFailure;
}

QString loggersText(const Comparison& c)
{
    // Gives "1 logger" for one and "3 loggers" for three; a count of zero reads "0 loggers".
    return QStringLiteral("%1 logger%2").arg(c.loggers.size()).arg(c.loggers.size() == 1 ? QString() : QStringLiteral("s"));
}

void printMappingText(const Comparison& c, const MappingAnalysis& a)
{
    const QString unit = QString::fromStdString(c.unitText);
    PrintLine(QStringLiteral("%1 mapping: %2 from %3 to %4, grid %5, values in %6")
                  .arg(c.KindName(), loggersText(c), SecondsText(c.first), SecondsText(c.last),
                       SpanText(c.gridSeconds), unit));
    // a.loggers is indexed with the positions of c.loggers, so the two hold their loggers in the
    // same order.
    for (size_t k = 0; k < c.loggers.size(); ++k) {
        const LoggerFigures& f = a.loggers[k];
        // A logger with no value prints "-" for MIN, MAX and mean instead of a number.
        const auto value = [&](double v) { return f.anyValue ? CompareValueText(c, v) : QStringLiteral("-"); };
        PrintLine(QStringLiteral("%1").arg(c.loggers[k].Label()));
        // What the figures were worked out from: each file, or the archive's
        // records and the downloads they came from.
        for (const SeriesSource& source : c.loggers[k].sources)
            PrintLine(QStringLiteral("    input %1, SHA-256 %2")
                          .arg(TerminalText(source.description), QString::fromLatin1(source.sha256)));
        PrintLine(QStringLiteral("    %1 records from %2 to %3")
                      .arg(f.records)
                      .arg(SecondsText(f.first), SecondsText(f.last)));
        QString line = QStringLiteral("    MIN %1 at %2  MAX %3 at %4  mean %5")
                           .arg(value(f.min), SecondsText(f.minTime), value(f.max), SecondsText(f.maxTime),
                                value(f.mean));
        // MKT is added to the line only when the analysis produced one.
        if (f.mkt)
            line += QStringLiteral("  MKT %1").arg(CompareValueText(c, *f.mkt));
        PrintLine(line);
        // Only a logger for which judged() holds gets its limits and excursion counts. A side of
        // the limits that is not set prints as "none".
        if (f.judged()) {
            const auto side = [&](const std::optional<double>& limit) {
                return limit ? CompareValueText(c, *limit) : QStringLiteral("none");
            };
            PrintLine(QStringLiteral("    limits low %1, high %2: %3 above (%4), %5 below (%6)")
                          .arg(side(f.limits.low), side(f.limits.high))
                          .arg(f.excursionsAbove)
                          .arg(SpanText(f.secondsAbove))
                          .arg(f.excursionsBelow)
                          .arg(SpanText(f.secondsBelow)));
        } else {
            PrintLine(QStringLiteral("    no limits"));
        }
    }
    // Each across-logger entry is printed as "label: value". value(0) and value(1) give empty text
    // where an entry is shorter.
    for (const QStringList& line : AcrossLoggerLines(c, a))
        PrintLine(QStringLiteral("%1: %2").arg(line.value(0), line.value(1)));
    PrintLine(QStringLiteral("Verdict: %1").arg(VerdictSentence(c, a)));
}

}  // namespace

int RunCompare(const QStringList& args)
{
    const QByteArray usage = usageText(CompareUsage);
    ParsedArgs parsed;
    int exitCode = ExitOk;
    if (!ParseCommandLine(args,
                          {FromOption, ToOption, {"--kind", true}, {"--limit", true}, {"--png", true},
                           {"--size", true}, {"--pdf", true}, {"--csv", true}, LoggerOption, ArchiveOption,
                           HomeOption},
                          usage.constData(), parsed, exitCode))
        return exitCode;
    // Exactly one of --png, --pdf and --csv must be given, and it must name a file. For example,
    // --png a --csv b is refused.
    int outputs = 0;
    for (const char* output : {"--png", "--pdf", "--csv"}) {
        if (!parsed.has(output))
            continue;
        if (parsed.value(output).isEmpty())
            return UsageError(QStringLiteral("%1 needs a file name").arg(QLatin1String(output)), usage.constData());
        ++outputs;
    }
    if (outputs != 1)
        return UsageError(QStringLiteral("compare writes one output: --png OUT, --pdf OUT or --csv OUT"),
                          usage.constData());
    QSize pictureSize = DefaultPictureSize;
    // --size is accepted only with --png, since the PDF and the CSV have no pixel size.
    if (parsed.has("--size")) {
        if (!parsed.has("--png"))
            return UsageError(QStringLiteral("--size goes with --png"), usage.constData());
        if (!parseSize(parsed.value("--size"), pictureSize))
            return UsageError(QStringLiteral("--size takes WxH, each from 1 to %1 pixels").arg(MaxPictureSide),
                              usage.constData());
    }
    std::optional<CompareSession> session;
    // prepare checks the shared options, loads the logs and prints the notes. Any code other than
    // ExitOk ends the command with that code.
    if (const int prepared = prepare(parsed, usage.constData(), session); prepared != ExitOk)
        return prepared;
    const Comparison& c = session->comparison();

    WriteResult result;
    QString done;
    if (parsed.has("--png")) {
        const QString path = ComparePngPath(parsed.value("--png"));
        // The chart is drawn with the application's font. CliMain starts a GUI application for
        // compare, and the offscreen platform when no display platform is set.
        result = ExportComparePng(path, c, pictureSize, QGuiApplication::font());
        done = QStringLiteral("Drew the comparison of %1, %2 x %3 pixels, to %4")
                   .arg(loggersText(c))
                   .arg(pictureSize.width())
                   .arg(pictureSize.height())
                   .arg(QDir::toNativeSeparators(path));
    } else if (parsed.has("--pdf")) {
        const QString path = PdfExportPath(parsed.value("--pdf"));
        result = ExportComparePdf(path, c);
        done = QStringLiteral("Wrote the comparison of %1 to %2").arg(loggersText(c), QDir::toNativeSeparators(path));
    } else {
        const QString path = CsvExportPath(parsed.value("--csv"));
        result = ExportCompareCsv(path, c);
        done = QStringLiteral("Exported the grid of %1 (every %2) to %3")
                   .arg(loggersText(c), SpanText(c.gridSeconds), QDir::toNativeSeparators(path));
    }
    // A failed write returns Fail's code without printing the done line. After a successful write,
    // finalStatus still gives 1 when any input was refused.
    if (!result.ok)
        return Fail(result.message);
    PrintLine(done);
    return finalStatus(*session, true);
}

int RunMapping(const QStringList& args)
{
    const QByteArray usage = usageText(MappingUsage);
    ParsedArgs parsed;
    int exitCode = ExitOk;
    if (!ParseCommandLine(args,
                          {FromOption, ToOption, {"--kind", true}, {"--limit", true}, {"--pdf", true},
                           {"--json", false}, LoggerOption, ArchiveOption, HomeOption},
                          usage.constData(), parsed, exitCode))
        return exitCode;
    // --pdf is optional, but when it is given it needs a file name.
    if (parsed.has("--pdf") && parsed.value("--pdf").isEmpty())
        return UsageError(QStringLiteral("--pdf needs a file name"), usage.constData());
    std::optional<CompareSession> session;
    if (const int prepared = prepare(parsed, usage.constData(), session); prepared != ExitOk)
        return prepared;
    const Comparison& c = session->comparison();
    const MappingAnalysis& a = session->analysis();

    // written stays true when no report is asked for.
    bool written = true;
    QString done;
    if (parsed.has("--pdf")) {
        const QString path = PdfExportPath(parsed.value("--pdf"));
        const WriteResult result = ExportMappingReport(path, c, a);
        // A failed report does not stop the figures from being printed; it only sets written to
        // false, which makes the exit status 1.
        if (!result.ok) {
            Fail(result.message);
            written = false;
        } else {
            done = QStringLiteral("Wrote the mapping report of %1 to %2").arg(loggersText(c), QDir::toNativeSeparators(path));
        }
    }
    if (parsed.has("--json")) {
        const QByteArray json = MappingJson(c, a);
        // The JSON is written raw and flushed, so the note that follows on stderr comes after it.
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        std::fflush(stdout);
        if (!done.isEmpty())
            printNote(done);  // stdout holds the JSON alone
    } else {
        printMappingText(c, a);
        if (!done.isEmpty())
            PrintLine(done);
    }
    // The text output already ends with the verdict line. With --json, a verdict of None also gets
    // its sentence as a note on stderr.
    if (a.verdict == MappingAnalysis::Verdict::None && parsed.has("--json"))
        printNote(QStringLiteral("Verdict: %1").arg(VerdictSentence(c, a)));
    return finalStatus(*session, written);
}
