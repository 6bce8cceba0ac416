// tessaview-cli station: the receiving station without a window. Every
// logger plugged in is downloaded, saved, archived and reported by the
// station's runner until SIGINT or SIGTERM.
#include "CliCommon.h"

#include "archive/ArchiveLocation.h"
#include "logdata/ProgramFolder.h"
#include "station/StationRunner.h"
#include "station/SystemWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const StationUsage =
    "Usage: tessaview-cli station [--folder HOME] [--archive LOCATION] [--pdf-dir DIR]\n"
    "                             [--csv-dir DIR] [--set-clock] [--erase-after]\n"
    "                             [--journal FILE] [--once] [--json]\n"
    "\n"
    "The receiving station: watches the serial devices that may be loggers (those\n"
    "in TESSAVIEW_PORTS, patterns included, then USB serial devices) and handles\n"
    "every logger plugged in, several at once: downloads it, saves the .logu file\n"
    "in HOME/Logfiles/, archives it, writes its reports, sets its clock and erases\n"
    "it as the station's profile says. The profile is the one kept in the per-user\n"
    "settings (the window's Receiving Station); the options below add to it. One\n"
    "JSON line per logger goes to the journal. Runs until SIGINT or SIGTERM, which\n"
    "let the loggers in hand finish (a download in hand is kept as a partial one).\n"
    "\n"
    "Options:\n"
    "  --folder HOME      the program folder that holds Logfiles/, Reports/ and\n"
    "                     Station/; default TESSAVIEW_HOME, else the program's data\n"
    "                     folder\n"
    "  --archive LOCATION the archive (see `tessaview-cli archive import --help`);\n"
    "                     default TESSAVIEW_ARCHIVE, else HOME/archive.sqlite\n"
    "  --pdf-dir DIR      write a PDF report of every download into DIR\n"
    "  --csv-dir DIR      write a CSV file of every download into DIR\n"
    "  --set-clock        set every logger's clock to this computer's time\n"
    "  --erase-after      erase a logger once its download is verified: complete,\n"
    "                     saved, read back, archived and reported\n"
    "  --journal FILE     the journal file; default HOME/Station/YYYY-MM-DD.jsonl\n"
    "  --once             stop after the first logger: exit 0 when it was complete\n"
    "                     or empty, 1 otherwise\n"
    "  --json             print every journal line on standard output too\n";

// The write end of the pipe the signal handler wakes the event loop with.
int signalPipe[2] = {-1, -1};

// The byte goes to the pipe's write end. The notifier on the read end turns it into a call on the
// event loop's thread, where stopping is safe.
extern "C" void OnStopSignal(int)
{
    const char byte = 1;
    // Nothing else may be done in a signal handler; a full pipe already wakes.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Run in /tmp, "out" becomes "/tmp/out/". The trailing slash lets callers append names directly,
// as settings.home + "Logfiles" does.
QString AbsoluteFolder(const QString& folder)
{
    QString f = QDir(folder).absolutePath();
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// Status lines go to standard error, which keeps standard output for the --json journal lines.
// Flushing standard output first keeps the two in order when they share a terminal.
void PrintStatus(const QString& text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", TerminalText(text, true).toUtf8().constData());
}

}  // namespace

int RunStation(const QStringList& args)
{
    ParsedArgs parsed;
    int exitCode = ExitOk;
    // A false return ends the command with the exit code the parser chose, for help as well as for
    // a bad option.
    if (!ParseCommandLine(args,
                          {{"--folder", true},
                           {"--archive", true},
                           {"--pdf-dir", true},
                           {"--csv-dir", true},
                           {"--set-clock", false},
                           {"--erase-after", false},
                           {"--journal", true},
                           {"--once", false},
                           {"--json", false}},
                          StationUsage, parsed, exitCode))
        return exitCode;
    if (!parsed.positional.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(parsed.positional.first()), StationUsage);
    // An option given with a blank or whitespace-only value, such as --folder " ", is a usage
    // error. Left through, it would name the working directory.
    for (const char* option : {"--folder", "--archive", "--pdf-dir", "--csv-dir", "--journal"})
        if (parsed.has(option) && parsed.value(option).trimmed().isEmpty())
            return UsageError(QStringLiteral("%1 needs a value").arg(QLatin1String(option)), StationUsage);

    StationSettings settings;
    // --folder takes precedence. Otherwise the folder comes from ResolveProgramFolder, given
    // TESSAVIEW_HOME, the program's own folder and the user data folder.
    settings.home = parsed.has("--folder")
                        ? AbsoluteFolder(parsed.value("--folder"))
                        : ResolveProgramFolder({}, qEnvironmentVariable("TESSAVIEW_HOME"),
                                               QCoreApplication::applicationDirPath(), UserDataFolder());
    // mkpath also makes the home folder itself. A failure stops the command before any signal
    // handler or runner exists.
    if (!QDir().mkpath(settings.home + QStringLiteral("Logfiles")))
        return Fail(QStringLiteral("Cannot make the folder %1Logfiles.").arg(settings.home));
    const QString archiveText = ChooseArchiveLocation(parsed.value("--archive"),
                                                      qEnvironmentVariable(ArchiveEnvironmentVariable), settings.home);
    if (const LocationParse place = ParseArchiveLocation(archiveText); !place.ok) {
        // A bad --archive is what the user typed, so it gets the usage text. A bad location from
        // the environment or the default is a plain failure.
        if (parsed.has("--archive"))
            return UsageError(place.error, StationUsage);
        return Fail(place.error);
    }
    settings.archive = archiveText;
    settings.profile = StationProfile::LoadFromUserSettings();
    if (parsed.has("--pdf-dir")) {
        settings.profile.pdf = true;
        settings.profile.pdfFolder = AbsoluteFolder(parsed.value("--pdf-dir"));
    }
    if (parsed.has("--csv-dir")) {
        settings.profile.csv = true;
        settings.profile.csvFolder = AbsoluteFolder(parsed.value("--csv-dir"));
    }
    // The options only switch things on. With |=, a profile that already sets the clock or erases
    // keeps doing so. --pdf-dir and --csv-dir replace the profile's folders.
    settings.profile.setClock |= parsed.has("--set-clock");
    settings.profile.eraseAfter |= parsed.has("--erase-after");
    settings.limits = StationLoggerLimits;
    // --journal names one file, made absolute. Without it, the journal is one file per day under
    // the home folder.
    const StationJournal journal = parsed.has("--journal")
                                       ? StationJournal::SingleFile(QDir(parsed.value("--journal")).absolutePath())
                                       : StationJournal::Daily(settings.home);
    const bool once = parsed.has("--once");
    const bool json = parsed.has("--json");

    // SIGINT and SIGTERM only wake the event loop; the station stops from there.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return Fail(QStringLiteral("Cannot set up the signal handling."));
    // The handler is installed only after the pipe exists, so it never writes to -1. The pipe is
    // non-blocking, so a write in the handler never stalls and the drain loop below ends when the
    // pipe is empty.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls cut short by the signal resume instead of failing with EINTR
    // elsewhere in the program.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    StationRunner runner(settings, journal, SessionStationLinks());
    SystemWatch watch(runner);
    // result stays ExitOk unless --once sets it from the first logger handled.
    int result = ExitOk;
    bool handledOne = false;

    // Both a signal and --once call this. The stopping() guard makes a second call, such as Ctrl+C
    // pressed twice, do nothing. The watcher stops first so no new logger is taken. The event loop
    // ends later, when the runner reports stopped.
    const auto stop = [&] {
        if (runner.stopping())
            return;
        watch.watcher().Stop();
        if (runner.activeWorkers() > 0)
            PrintStatus(QStringLiteral("Stopping: the loggers in hand are finished first."));
        runner.Stop();
    };

    QSocketNotifier stopSignals(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopSignals, &QSocketNotifier::activated, [&] {
        char bytes[16];
        // Every byte waiting is read, so several signals in a row give one stop.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        stop();
    });

    // The list on standard error: one line whenever a device's status says
    // something new (a download in steps of ten per cent).
    std::map<int, QString> shown;
    runner.rowChanged = [&](int index) {
        const StationRow& row = runner.rows().at(index);
        QString text = StationStatusText(row);
        // With 4567 of 10000 bytes received, the percentage is 45, rounded down to 40, giving
        // "Downloading 40 %". min caps it at 100 should more arrive than expected, and the text
        // changes only every ten per cent.
        if (row.active() && row.status.stage == StationStage::Downloading && row.status.expected &&
            *row.status.expected > 0)
            text = QStringLiteral("Downloading %1 %").arg(
                std::min<uint64_t>(100, uint64_t(row.status.received) * 100 / *row.status.expected) / 10 * 10);
        // operator[] gives an empty string for a row not seen yet, so a row's first non-empty text
        // is always printed.
        if (shown[index] == text)
            return;
        shown[index] = text;
        // A name "Tank" with id "A1" gives "Tank (A1)". The line is the device, two spaces, that,
        // two spaces, then the text.
        QString who = row.status.loggerName;
        if (!row.status.loggerId.isEmpty())
            who += QStringLiteral(" (%1)").arg(row.status.loggerId);
        PrintStatus(QStringLiteral("%1  %2%3").arg(row.device, who.isEmpty() ? QString() : who + QStringLiteral("  "), text));
        // The journal failure is printed only together with a new status text, not on every change
        // of the row.
        if (!row.journalFailure.isEmpty())
            PrintStatus(row.journalFailure);
    };
    runner.loggerHandled = [&](const StationRow& row) {
        const JournalEntry& entry = row.result->entry;
        // Each journal line is flushed as it is written, so a program reading standard output sees
        // every logger at once.
        if (json) {
            const QByteArray line = JournalLine(entry);
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
            std::fflush(stdout);
        }
        // Only the first logger decides the exit code. Loggers finished while the station stops
        // still reach the journal and --json output, but leave result as it is.
        if (once && !handledOne) {
            handledOne = true;
            // A report, the archive or an erase that was asked for and failed
            // fails the run too, though the download itself was complete.
            const bool good = entry.outcome == StationOutcome::Complete || entry.outcome == StationOutcome::Empty;
            result = good && row.result->failure.isEmpty() && row.journalFailure.isEmpty() ? ExitOk : ExitFailure;
            stop();
        }
    };
    // exec() returns here. The command's exit code is result, not exec's value.
    runner.stopped = [] { QCoreApplication::exit(0); };

    // For a daily journal, this names today's file.
    PrintStatus(QStringLiteral("Receiving station: logs go to %1Logfiles, the journal to %2. Waiting for loggers; "
                               "stop with Ctrl+C.")
                    .arg(settings.home, journal.PathFor(QDate::currentDate())));
    // The watcher starts last, after every callback is set, so the first device event already
    // finds them.
    watch.watcher().Start();
    QCoreApplication::exec();

    // Later signals end the program the ordinary way.
    std::signal(SIGINT, SIG_DFL);
    // Once the loop has ended, nothing reads the pipe, so further signals get their default action
    // again.
    std::signal(SIGTERM, SIG_DFL);
    return result;
}
