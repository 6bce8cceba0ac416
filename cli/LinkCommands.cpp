// tessaview-cli ports, download, setup, clock and erase: the logger commands,
// run by the same LinkSession as the program's window, with the real serial
// transport, time-outs and repeats, and the messages printed.
#include "ArchiveCommands.h"
#include "AuditCommands.h"
#include "CliCommon.h"
#include "LinkExit.h"

#include "link/CSerialPort.h"
#include "link/LinkSession.h"
#include "link/PortDirectory.h"
#include "link/SetupAudit.h"
#include "link/QtLinkTimers.h"
#include "link/SetupFields.h"
#include "logdata/LogFile.h"
#include "logdata/LogFolder.h"
#include "logdata/LogStore.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// Every exchange ends by its own time-outs; this only guards against waiting
// for ever on a link that has stopped making progress for another reason.
constexpr int LongestWaitMs = 60 * 60 * 1000;

// The link's periods for this run; shorter only in the tests' build of the program.
double linkTimerScale = 1.0;

const char* const PortOptionUsage =
    "  --port DEVICE      the logger's device (/dev/ttyUSB0), or its number in\n"
    "                     `tessaview-cli ports`; without it, the only device listed there\n";

void PrintStatus(const QString& text)
{
    const QByteArray bytes = TerminalText(ConsoleText(text), true).toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

// One device as `ports` and the choice among several show it: its number and
// path, then what the system knows of it, a line for each detail it has.
QStringList PortLines(int number, const PortRecord& port)
{
    QStringList lines{QStringLiteral("%1  %2").arg(number, 2).arg(TerminalText(port.path))};
    for (const auto& [caption, value] : PortDirectory::Details(port))
        if (!value.isEmpty())
            lines << QStringLiteral("      %1 %2").arg(caption + QLatin1Char(':'), -15).arg(TerminalText(value));
    return lines;
}

// Set by SIGINT while a download runs: the download is then cancelled.
volatile std::sig_atomic_t downloadInterrupted = 0;

extern "C" void OnDownloadInterrupt(int)
{
    downloadInterrupted = 1;
}

// Runs the event loop until done() holds.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = LongestWaitMs)
{
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    tick.start(10);
    loop.exec();
    return done();
}

// One logger session for one command, and what its values mean on a
// terminal: the outcomes' texts on stdout, the progress texts on stderr, the
// download saved as the window saves it. Every question is answered yes,
// since the command itself was the user's answer; a choice among several
// devices is not made here: the devices are listed and the command stops.
class ConsoleLink : public ILinkObserver {
public:
    static constexpr const char* NotConnectedText = "No logger is connected: nothing was sent to it.";

    ConsoleLink()
    {
        transport.SetReceiver(&session);
        timers.SetCallback([this](int id) { session.OnLinkTimer(id); });
        session.SetObserver(this);
    }
    ~ConsoleLink() override
    {
        transport.SetReceiver(nullptr);
        timers.SetCallback({});
        session.SetObserver(nullptr);
    }

    // ILinkObserver
    void OnStateChanged(LinkState) override {}
    void OnProgress(const LinkProgress& progress) override
    {
        switch (progress.kind) {
        case LinkProgress::Kind::Waiting:
        case LinkProgress::Kind::DownloadStarted:
            if (const QString text = ProgressText(progress); !text.isEmpty())
                PrintStatus(text);
            break;
        case LinkProgress::Kind::DownloadReceived:
            // The byte count changes with every chunk: on a terminal it is
            // rewritten in place, elsewhere it would only fill a log.
            if (::isatty(STDERR_FILENO)) {
                // Records of the Log Count and the time left follow the bytes;
                // the rest of the line is cleared, as the line may shrink.
                const QString line = ProgressText(progress) + QStringLiteral(" \u2014 ") +
                                     DownloadProgressText(progress.download);
                std::fprintf(stderr, "\r%s\033[K", TerminalText(line).toUtf8().constData());
                progressOnLine_ = true;
            }
            break;
        case LinkProgress::Kind::DownloadQuiet:
            if (progressOnLine_)
                std::fputc('\n', stderr);
            progressOnLine_ = false;
            break;
        case LinkProgress::Kind::WaitOver:
            break;
        }
    }
    int Answer(const LinkQuestion& question) override
    {
        if (question.kind != LinkQuestion::Kind::ChoosePort)
            return 1;
        PrintStatus(QStringLiteral("Several devices were found; name one with --port:"));
        const QList<PortRecord> known = ports.Records();
        for (int i = 0; i < question.devices.size(); ++i) {
            PortRecord port;
            port.path = question.devices.at(i);
            for (const PortRecord& k : known)
                if (k.path == port.path)
                    port = k;
            for (const QString& line : PortLines(i + 1, port))
                PrintStatus(line);
        }
        return 0;
    }
    void OnExchangeEnded(const ExchangeOutcome& outcome) override
    {
        if (const QString text = OutcomeText(outcome); !text.isEmpty())
            PrintLine(ConsoleText(text));
        exchanges.push_back(outcome);
    }
    void OnConnectionEnded(const ConnectionEnd& end) override
    {
        if (end.announce)
            PrintLine(ConsoleText(OutcomeText(ExchangeOutcome{LinkExchange::Idle, end.why, {}})));
        for (const ExchangeOutcome& outcome : end.Outcomes())
            exchanges.push_back(outcome);
    }
    // The download is saved as the window saves it, in the program folder's
    // Logfiles/ (a log of no records is not saved).
    void OnDownloadEnded(LoggerDownload download) override
    {
        DownloadOutcome& outcome = download.outcome;
        if (download.log && download.log->recordCount >= 1) {
            LogStore& log = *download.log;
            log.ComputeStatistics();
            // The folder is made before the download; make it again rather
            // than lose the download when it has gone since.
            QDir().mkpath(LogFolderPath(programFolder));
            AddSaveResult(outcome, SaveDownloadedLog(log, programFolder, session.now()));
        }
        downloads.push_back(outcome);
    }

    // Connects to the device named (a path, or a number of the device list),
    // or to the only device found; false when a message told why not.
    bool Connect(const QString& port)
    {
        if (!port.isEmpty()) {
            bool isNumber = false;
            const int number = port.toInt(&isNumber);
            if (isNumber) {
                const QStringList devices = ports.Devices();
                if (number < 1 || number > devices.size()) {
                    Fail(QStringLiteral("There is no device %1; `tessaview-cli ports` lists %2.")
                             .arg(number)
                             .arg(devices.size()));
                    return false;
                }
                return Run([&] { session.Connect(devices.at(number - 1)); }).ok();
            }
            return Run([&] { session.Connect(port); }).ok();
        }
        return Run([&] { session.Connect(); }).ok();
    }

    // Runs a command and waits for the outcome of its exchange; the session
    // has shown its message, if any, by then.
    ExchangeOutcome Run(const std::function<void()>& command)
    {
        const size_t before = exchanges.size();
        command();
        RunUntil([&] { return exchanges.size() > before; });
        SettleLink();
        if (exchanges.size() <= before)
            return {LinkExchange::Idle, LinkFailure::TimedOut, {}};
        const ExchangeOutcome outcome = exchanges.at(before);
        // The link ended in between (the cable was pulled, which was shown).
        if (outcome.failure == LinkFailure::NotConnected)
            Fail(NotConnectedText);
        return outcome;
    }

    // A link that has just ended (a pulled cable) pauses before anything may
    // use the port again: the command is over only when the pause is.
    void SettleLink()
    {
        RunUntil([&] { return !session.pausing(); });
    }

    // Downloads and waits for the download's outcome.
    // SIGINT (Ctrl+C) meanwhile cancels it: what arrived is kept and saved.
    DownloadOutcome Download()
    {
        const size_t before = downloads.size();
        downloadInterrupted = 0;
        const auto previous = std::signal(SIGINT, OnDownloadInterrupt);
        session.Download();
        RunUntil([&] {
            if (downloadInterrupted) {
                downloadInterrupted = 0;
                session.CancelDownload();
            }
            return downloads.size() > before;
        });
        std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
        SettleLink();
        if (downloads.size() > before) {
            const DownloadOutcome outcome = downloads.at(before);
            if (outcome.refused == LinkFailure::NotConnected)
                Fail(NotConnectedText);
            return outcome;
        }
        DownloadOutcome none;
        none.refused = LinkFailure::TimedOut;
        return none;
    }

    // The folder that holds Logfiles/, ending with a separator.
    QString programFolder;
    std::vector<ExchangeOutcome> exchanges;
    std::vector<DownloadOutcome> downloads;
    CSerialPort transport;
    QtLinkTimers timers{linkTimerScale};
    PortDirectory ports;
    LinkSession session{transport, timers, ports};

private:
    bool progressOnLine_ = false;
};

// Parses the subcommand's options; the caller returns exitCode when false.
bool ParseLinkOptions(const QStringList& args, std::vector<CliOption> options, const char* usage, ParsedArgs& parsed,
                      int& exitCode)
{
    options.push_back({"--port", true});
    if (!ParseCommandLine(args, options, usage, parsed, exitCode))
        return false;
    if (!parsed.positional.isEmpty()) {
        exitCode = UsageError(QStringLiteral("unexpected argument %1").arg(parsed.positional.first()), usage);
        return false;
    }
    return true;
}

// ---- setup ------------------------------------------------------------------

// The setup as the Setup pane shows it: its captions, order and formats.
void PrintSetup(const LoggerConfig& config)
{
    // Captions, order and formats of the setup pane; values that came from
    // the logger are shown within their line.
    const char* category = nullptr;
    for (const SetupField& field : SetupFields()) {
        if (!category || std::strcmp(category, field.category) != 0) {
            category = field.category;
            PrintLine(QString::fromLatin1(category));
        }
        PrintLine(QStringLiteral("  %1 %2").arg(QLatin1String(field.caption), -22).arg(TerminalText(field.shownText(config))));
    }
}

}  // namespace

void SetLinkTimerScale(double scale)
{
    linkTimerScale = scale;
}

int RunPorts(const QStringList& args)
{
    static const char* const usage =
        "Usage: tessaview-cli ports\n"
        "\n"
        "Lists the serial devices that may be loggers, numbered as --port takes them,\n"
        "each with what the system knows of it (its /dev/serial/by-id name,\n"
        "manufacturer, product, serial number and VID:PID): those in TESSAVIEW_PORTS\n"
        "(colon-separated; a shell-style pattern such as /run/dock/* stands for the\n"
        "devices it matches now) first, then USB serial devices. Built-in serial\n"
        "ports (ttyS*) are listed only when there is none of those.\n";
    ParsedArgs parsed;
    int exitCode = ExitOk;
    if (!ParseCommandLine(args, {}, usage, parsed, exitCode))
        return exitCode;
    if (!parsed.positional.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(parsed.positional.first()), usage);
    const QList<PortRecord> ports = PortDirectory().Records();
    if (ports.isEmpty())
        return Fail(ConsoleText(OutcomeText(ExchangeOutcome{LinkExchange::Connect, LinkFailure::NoDevice, {}})));
    for (int i = 0; i < ports.size(); ++i)
        for (const QString& line : PortLines(i + 1, ports.at(i)))
            PrintLine(line);
    return ExitOk;
}

int RunDownload(const QStringList& args)
{
    static const QByteArray usage = QByteArray(
        "Usage: tessaview-cli download [--port DEVICE] [--folder DIR] [--archive LOCATION | --no-archive]\n"
        "\n"
        "Connects to the logger, downloads every record it holds and saves them as a\n"
        "new .logu file in DIR/Logfiles/ (DIR is the program folder; default the\n"
        "current folder), then adds the file to the archive. Prints the result, the\n"
        "file saved and what the archive took. Ctrl+C during the download stops it:\n"
        "the records that arrived are kept and saved as a partial download (exit 1).\n"
        "\n"
        "Options:\n")
        + PortOptionUsage + "  --folder DIR       the program folder that holds Logfiles/\n"
        "  --archive LOCATION the archive (see `tessaview-cli archive import --help`);\n"
        "                     default TESSAVIEW_ARCHIVE, else DIR/archive.sqlite\n"
        "  --no-archive       save the file only\n";
    ParsedArgs parsed;
    int exitCode = ExitOk;
    if (!ParseLinkOptions(args, {{"--folder", true}, {"--archive", true}, {"--no-archive", false}}, usage.constData(),
                          parsed, exitCode))
        return exitCode;
    if (parsed.has("--archive") && parsed.has("--no-archive"))
        return UsageError(QStringLiteral("--archive and --no-archive exclude each other"), usage.constData());

    QString folder = parsed.has("--folder") ? parsed.value("--folder") : QDir::currentPath();
    if (folder.isEmpty())
        return UsageError(QStringLiteral("--folder needs a folder"), usage.constData());
    folder = QDir(folder).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    ConsoleLink link;
    link.programFolder = folder;
    if (!QDir().mkpath(LogFolderPath(folder)))
        return Fail(QStringLiteral("Cannot make the folder %1.").arg(LogFolderPath(folder)));
    if (!link.Connect(parsed.value("--port")))
        return ExitFailure;

    // The Log Count read just before tells how many records to expect; without
    // it the download still runs, counting the records without a total.
    if (link.session.connected())
        link.Run([&] { link.session.ReadSetup(); });
    const DownloadOutcome outcome = link.Download();
    const QString result = OutcomeText(outcome);
    if (!result.isEmpty())
        PrintLine(ConsoleText(result));
    if (!outcome.savedPath.isEmpty())
        PrintLine(QStringLiteral("Saved: %1").arg(QDir::toNativeSeparators(outcome.savedPath)));
    else if (outcome.records > 0 || !outcome.taken)
        Fail(QStringLiteral("No log file was saved."));
    const int downloaded = ExitCodeFor(outcome);
    // A log that could not be archived is saved all the same, and archived later.
    if (!outcome.savedPath.isEmpty() && !parsed.has("--no-archive") &&
        ArchiveDownloadedLog(outcome.savedPath, folder, parsed.value("--archive")) != ExitOk)
        return downloaded != ExitOk ? downloaded : ExitFailure;
    return downloaded;
}

int RunSetup(const QStringList& args)
{
    static const QByteArray usage = QByteArray(
        "Usage: tessaview-cli setup [--port DEVICE] [--set FIELD=VALUE ...]\n"
        "\n"
        "Reads the logger's setup and prints it as the Setup pane shows it. With\n"
        "--set (repeatable), changes those fields, writes the setup to the logger\n"
        "and prints what the logger then holds.\n"
        "\n"
        "Fields: name, id (10 characters), interval (seconds, 2-43200), offset1,\n"
        "offset2, offset3 (-3276.8 to 3276.7), unit (C or F), high1, low1, high2, low2\n"
        "(-128 to 127), startmode (\"No delay\", \"Delay\", \"Timer\"), delay.\n"
        "\n"
        "Options:\n")
        + PortOptionUsage + "  --set FIELD=VALUE  a field to change\n";

    // --set may come several times, which the common parser refuses: take
    // those out first.
    QStringList rest;
    QList<QPair<const SetupField*, QString>> changes;
    for (int k = 0; k < args.size(); ++k) {
        QString assignment;
        if (args[k] == QLatin1String("--set")) {
            if (k + 1 >= args.size())
                return UsageError(QStringLiteral("--set needs FIELD=VALUE"), usage.constData());
            assignment = args[++k];
        } else if (args[k].startsWith(QLatin1String("--set="))) {
            assignment = args[k].mid(6);
        } else {
            rest << args[k];
            continue;
        }
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return UsageError(QStringLiteral("--set needs FIELD=VALUE, not %1").arg(assignment), usage.constData());
        const SetupField* field = FindSetupFieldByKey(assignment.left(eq).trimmed());
        if (!field)
            return UsageError(QStringLiteral("unknown setup field %1").arg(assignment.left(eq)), usage.constData());
        changes.append({field, assignment.mid(eq + 1)});
    }
    ParsedArgs parsed;
    int exitCode = ExitOk;
    if (!ParseLinkOptions(rest, {}, usage.constData(), parsed, exitCode))
        return exitCode;
    // Every value is checked before anything is sent, by the Setup pane's rules.
    {
        LoggerConfig scratch;
        for (const auto& change : changes) {
            const SetupEditResult checked = change.first->apply(scratch, change.second);
            if (!checked.ok)
                return UsageError(QStringLiteral("%1: %2").arg(QLatin1String(change.first->key), checked.message),
                                  usage.constData());
        }
    }

    ConsoleLink link;
    if (!link.Connect(parsed.value("--port")))
        return ExitFailure;
    if (const ExchangeOutcome read = link.Run([&] { link.session.ReadSetup(); }); !read.ok())
        return ExitCodeFor(read);
    if (changes.isEmpty()) {
        PrintSetup(link.session.config());
        return ExitOk;
    }
    const LoggerConfig before = link.session.config();
    for (const auto& change : changes) {
        if (change.first->id == setupitem::Name && change.second.size() > 16)
            PrintStatus(QStringLiteral("The name keeps its first 16 characters."));
        change.first->apply(link.session.config(), change.second);
    }
    if (const ExchangeOutcome written = link.Run([&] { link.session.WriteSetup(); }); !written.ok())
        return ExitCodeFor(written);
    RecordCliAudit({audit::SetupWrite, ConfigLoggerId(before), {}, {}, SetupWriteDetails(before, link.session.config())});
    if (const ExchangeOutcome reread = link.Run([&] { link.session.ReadSetup(); }); !reread.ok())
        return ExitCodeFor(reread);
    PrintSetup(link.session.config());
    return ExitOk;
}

int RunClock(const QStringList& args)
{
    static const QByteArray usage = QByteArray(
        "Usage: tessaview-cli clock [--port DEVICE]\n"
        "\n"
        "Sets the logger's clock to this computer's local time.\n"
        "\n"
        "Options:\n")
        + PortOptionUsage;
    ParsedArgs parsed;
    int exitCode = ExitOk;
    if (!ParseLinkOptions(args, {}, usage.constData(), parsed, exitCode))
        return exitCode;
    ConsoleLink link;
    if (!link.Connect(parsed.value("--port")))
        return ExitFailure;
    const ExchangeOutcome set = link.Run([&] { link.session.SetClock(); });
    if (set.ok())
        RecordCliAudit({audit::ClockSet, ConfigLoggerId(link.session.config()), {}, {},
                        QJsonObject{{QStringLiteral("computerTime"), QDateTime::currentDateTime().toString(Qt::ISODate)}}});
    return ExitCodeFor(set);
}

int RunErase(const QStringList& args)
{
    static const QByteArray usage = QByteArray(
        "Usage: tessaview-cli erase [--port DEVICE] --yes\n"
        "\n"
        "Deletes every log the logger holds. Download them first: this cannot be\n"
        "undone. --yes confirms it.\n"
        "\n"
        "Options:\n")
        + PortOptionUsage + "  --yes              confirm that all logs are to be deleted\n";
    ParsedArgs parsed;
    int exitCode = ExitOk;
    if (!ParseLinkOptions(args, {{"--yes", false}}, usage.constData(), parsed, exitCode))
        return exitCode;
    if (!parsed.has("--yes"))
        return UsageError(QStringLiteral("erase deletes all the logs in the logger; confirm it with --yes"),
                          usage.constData());
    ConsoleLink link;
    if (!link.Connect(parsed.value("--port")))
        return ExitFailure;
    const ExchangeOutcome erased = link.Run([&] { link.session.EraseAll(); });
    if (erased.ok())
        RecordCliAudit({audit::Erase, ConfigLoggerId(link.session.config()), {}, {},
                        QJsonObject{{QStringLiteral("name"), QString::fromLatin1(link.session.config().loggerName)}}});
    return ExitCodeFor(erased);
}
