// tessaview-cli export: the records of a log as text, CSV or an Excel
// workbook, the chart as a BMP picture, the report as a PDF file.
#include "CliCommon.h"
#include "AuditCommands.h"
#include "ExportOutputs.h"
#include "LimitOptions.h"
#include "LogSelection.h"

#include "archive/Archive.h"
#include "formats/ExportTable.h"
#include "logdata/LogDocument.h"
#include "logdata/LogStore.h"

#include <cstdio>

namespace {

// Export's usage has three %s slots, which usageText fills with the range, whole-records and limit
// option texts, in that order.
const char* const ExportUsage =
    "Usage: tessaview-cli export FILE.logu --txt OUT|--csv OUT|--xls OUT|--bmp OUT|--pdf OUT ...\n"
    "                     [--size WxH] [--from DATE --to DATE] [--records FIRST:END]\n"
    "                     [--limit CH:LOW:HIGH]... [--rule CH:above|below:VALUE:MINUTES[:cumulative]]...\n"
    "                     [--whole-records]\n"
    "\n"
    "Writes the records of the log (or of the range chosen) as the program's\n"
    "exports do; give one or several outputs. Each OUT is replaced when it\n"
    "exists, and only once the new file is complete.\n"
    "\n"
    "Options:\n"
    "  --txt OUT          tab-separated text as \"Save To Txt\" writes it; \".txt\" is\n"
    "                     appended when the file name has no '.'\n"
    "  --csv OUT          CSV (RFC 4180, UTF-8, CR LF): SN, Timestamp and one column\n"
    "                     per channel; \".csv\" is appended when the file name has no '.'\n"
    "  --xls OUT          an Excel 97-2003 workbook with the sheet logs (the newest\n"
    "                     65535 records); \".xls\" is appended when the file name has no '.'\n"
    "  --bmp OUT          the chart as a 16-bit BMP picture; \".bmp\" is appended unless\n"
    "                     the file name ends with it\n"
    "  --size WxH         the picture's size in pixels (default 1280x800)\n"
    "  --pdf OUT          the report: the printed chart page and a summary page with\n"
    "                     the statistics, limits, excursions, alarm rules and the log\n"
    "                     file's SHA-256;\n"
    "                     \".pdf\" is appended when the file name has no '.'\n"
    "%s"
    "%s"
    "%s";

QByteArray usageText()
{
    char text[4096];
    // snprintf cuts the filled text at 4095 bytes, so the four texts together must stay under
    // that.
    std::snprintf(text, sizeof text, ExportUsage, RangeOptionsUsage, WholeRecordsUsage, LimitOptionUsage);
    return text;
}

}  // namespace

int RunExport(const QStringList& args)
{
    const QByteArray usage = usageText();
    ParsedArgs parsed;
    int exitCode = ExitOk;
    // These are the options other than the outputs; one option for each output is appended from
    // the export table.
    std::vector<CliOption> options{FromOption,  ToOption,   RecordsOption, WholeRecordsOption,
                                   LimitOption, RuleOption, {"--size", true}};
    // The outputs are the exports' table, in its order.
    for (const ExportFormat& format : ExportFormats())
        options.push_back({format.option, true});
    if (!ParseCommandLine(args, options, usage.constData(), parsed, exitCode))
        return exitCode;
    // Exactly one log file is taken; a second name is refused rather than exported.
    if (parsed.positional.size() != 1)
        return UsageError(QStringLiteral("export takes one log file"), usage.constData());
    QStringList outputs;
    // outputs follows the table's order, not the command line's, and the files are written in that
    // order.
    for (const ExportFormat& format : ExportFormats()) {
        const char* output = format.option;
        if (!parsed.has(output))
            continue;
        if (parsed.value(output).isEmpty())
            return UsageError(QStringLiteral("%1 needs a file name").arg(QLatin1String(output)), usage.constData());
        outputs << QLatin1String(output);
    }
    if (outputs.isEmpty())
        return UsageError(QStringLiteral("export needs an output: --txt OUT, --csv OUT, --xls OUT, --bmp OUT or --pdf OUT"),
                          usage.constData());
    QSize pictureSize = DefaultPictureSize;
    if (parsed.has("--size")) {
        if (!parsed.has("--bmp"))
            return UsageError(QStringLiteral("--size goes with --bmp"), usage.constData());
        if (!ParsePictureSize(parsed.value("--size"), pictureSize))
            return UsageError(QStringLiteral("--size takes WxH, each from 1 to %1 pixels").arg(MaxPictureSide),
                              usage.constData());
    }
    // The limit and rule parsers report a usage error through exitCode, so exitCode is checked
    // after each call.
    const std::optional<LogLimits> given = ParseLimitOptions(parsed, usage.constData(), exitCode);
    if (exitCode != ExitOk)
        return exitCode;
    const std::optional<std::vector<GivenRule>> rules = ParseRuleOptions(parsed, usage.constData(), exitCode);
    if (exitCode != ExitOk)
        return exitCode;

    LogStore store;
    LogDocument document(store);
    if (const int loaded = LoadLog(parsed.positional[0], document, parsed); loaded != ExitOk)
        return loaded;
    // The record count below is read after the range options are applied, so it is the count left
    // once --from, --to or --records has been taken into account.
    if (const int ranged = ApplyRangeOptions(parsed, document, usage.constData()); ranged != ExitOk)
        return ranged;
    // The program offers the exports only for a log with records.
    if (store.recordCount == 0)
        return Fail(QStringLiteral("The log holds no records: there is nothing to export."));
    // The limits are worked out after loading, because LimitsForLog takes the store as well as the
    // given limits and rules.
    const LogLimits limits = LimitsForLog(given, rules, store, usage.constData(), exitCode);
    if (exitCode != ExitOk)
        return exitCode;

    // The report prints the acknowledgements and signatures the archive keeps.
    const ReportSignOff signOff = outputs.contains(QLatin1String("--pdf"))
                                      ? ArchivedSignOff(QByteArray(store.loggerId, sizeof store.loggerId),
                                                        FileSha256Hex(parsed.positional[0]))
                                      : ReportSignOff{};
    // Every output is tried; one that fails does not keep the others from being written.
    bool allWritten = true;
    // With &=, WriteExportOutput is called for every output even after one has failed; && would
    // skip the rest.
    for (const QString& option : outputs)
        allWritten &= WriteExportOutput(option, ExportOutputPath(option, parsed.value(option.toLatin1().constData())),
                                        store, pictureSize, limits, document.scope(), signOff);
    // The exit status is 1 when any output failed, even if the others were written.
    return allWritten ? ExitOk : ExitFailure;
}
