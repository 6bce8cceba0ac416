// The main window's archive.
#include "app/ArchiveController.h"

#include "app/CCompareDlg.h"
#include "app/CAuditTrailDlg.h"
#include "app/CLoggerApp.h"
#include "app/LogFileCommands.h"
#include "app/UserDialogs.h"
#include "archive/PendingLogs.h"
#include "archive/SeriesExcursions.h"
#include "compare/ArchiveSeries.h"
#include "compare/CompareTime.h"
#include "link/LinkOutcome.h"
#include "link/SetupAudit.h"
#include "logdata/limits/LimitSettings.h"
#include "logdata/LogDocument.h"
#include "logdata/LogFolder.h"
#include "logdata/LogStore.h"
#include "logdata/SettingsFile.h"
#include "panes/CArchivePane.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>

namespace {

// Each call makes a fresh QSettings object over the same per-user store. Values written through
// one are seen by the others.
QSettings ProfileSettings()
{
    return QSettings(QString::fromLatin1(CLoggerApp::SettingsOrganization),
                     QString::fromLatin1(CLoggerApp::ApplicationTitle));
}

// The wait cursor while the archive is at work.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// plural(1, "log", "logs") gives "1 log"; plural(3, ...) gives "3 logs".
QString plural(qint64 n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

}  // namespace

ArchiveController::ArchiveController(LogFileCommands& files, const QString& programFolder, IUserDialogs& dialogs,
                                     QWidget& window)
    : document_(files.document()), programFolder_(programFolder), dialogs_(dialogs), window_(window), files_(files)
{
}

ArchiveController::~ArchiveController() = default;

// The text comes from the settings, the environment variable or the default in the program folder,
// whichever ChooseArchiveLocation picks. The settings hold no password, so the one from this
// session is put back, but only when the parsed text equals the location set in this session.
LocationParse ArchiveController::location() const
{
    const QString chosen = ProfileSettings().value(QLatin1String(LocationKey)).toString();
    LocationParse p = ParseArchiveLocation(
        ChooseArchiveLocation(chosen, qEnvironmentVariable(ArchiveEnvironmentVariable), programFolder_));
    if (p.ok && !sessionPassword_.isEmpty() && p.location.Text() == sessionLocation_)
        p.location.password = sessionPassword_;
    return p;
}

QString ArchiveController::locationText() const
{
    const LocationParse p = location();
    // When the location does not parse, the stored text is shown with RedactedLocationText
    // applied.
    return p.ok ? p.location.Text() : RedactedLocationText(ProfileSettings().value(QLatin1String(LocationKey)).toString());
}

bool ArchiveController::SetLocation(const QString& text, QString* error)
{
    // Text that does not parse changes nothing: not the settings, not the session fields, not the
    // flag.
    const LocationParse p = ParseArchiveLocation(text);
    if (!p.ok) {
        if (error)
            *error = p.error;
        return false;
    }
    // Kept without the password; the password stays in memory for this session.
    QSettings settings = ProfileSettings();
    settings.setValue(QLatin1String(LocationKey), p.location.Text());
    // Used from now on either way; the user is told when the next start
    // would not find it.
    if (const QString problem = KeepSettings(settings); !problem.isEmpty())
        showMessage(problem);
    // These let location() add the password back. Clearing unreachable_ lets the checks that skip
    // a failing archive try the new one.
    sessionLocation_ = p.location.Text();
    sessionPassword_ = p.location.password;
    unreachable_ = false;
    emit archiveChanged();
    return true;
}

void ArchiveController::ChooseLocation()
{
    // An empty text means the dialog was cancelled. The default offered is the program folder's
    // archive, in its parsed form.
    const QString text = dialogs_.ChooseArchiveLocation(&window_, locationText(),
                                                        ParseArchiveLocation(DefaultArchivePath(programFolder_)).location.Text());
    if (text.isEmpty())
        return;
    QString error;
    if (!SetLocation(text, &error)) {
        showMessage(error);
        return;
    }
    // Logs the old archive could not take may go into this one.
    StartUp();
}

std::unique_ptr<Archive> ArchiveController::Open(QString* error, bool mustExist) const
{
    const LocationParse p = location();
    if (!p.ok) {
        if (error)
            *error = p.error;
        return nullptr;
    }
    std::unique_ptr<Archive> archive = Archive::Open(p.location, error, mustExist);
    // A missing SQLite file does not count as unreachable, because it is an archive not made yet.
    // Any other failed open marks the archive unreachable. Several readers below then skip it
    // until a later open or download succeeds.
    unreachable_ = !archive && (!p.location.isSqlite() || QFileInfo::exists(p.location.path));
    return archive;
}

QString ArchiveController::logFolder() const
{
    return LogFolderPath(programFolder_);
}

void ArchiveController::showMessage(const QString& text)
{
    dialogs_.ShowMessage(&window_, text);
}

void ArchiveController::StartUp()
{
    PendingLogs pending(programFolder_);
    const QStringList waiting = pending.List();
    const QStringList logs = QDir(logFolder()).entryList({QStringLiteral("*.logu")}, QDir::Files, QDir::Name);
    // With nothing waiting and no logs in the folder, the archive is not even opened.
    if (waiting.isEmpty() && logs.isEmpty())
        return;
    QString error;
    std::unique_ptr<Archive> archive;
    {
        BusyCursor busy;
        archive = Open(&error);
    }
    // A failed open is reported only when earlier logs are waiting. With just files in the folder,
    // it stays silent.
    if (!archive) {
        if (!waiting.isEmpty())
            showMessage(QStringLiteral("%1 saved earlier could not be added to the archive yet: %2")
                            .arg(plural(waiting.size(), "log", "logs"), error));
        return;
    }
    if (!waiting.isEmpty()) {
        PendingRun run;
        {
            BusyCursor busy;
            run = ArchivePendingLogs(*archive, pending, ArchiveContext::Now());
        }
        // The views are told only when at least one waiting log went in.
        if (!run.archived.isEmpty())
            emit archiveChanged();
        if (!run.failures.isEmpty())
            showMessage(QStringLiteral("%1 saved earlier could not be added to the archive:\r\n%2")
                            .arg(plural(run.failures.size(), "log", "logs"), run.failures.join(QStringLiteral("\r\n"))));
    }

    // Once per archive and Logfiles folder: an empty archive offers to take
    // the logs already there.
    qint64 downloads = 0;
    // The offer is made only when the folder has logs, the count succeeds and the archive holds no
    // downloads. A failed count skips it silently.
    if (logs.isEmpty() || !archive->CountDownloads(downloads, &error) || downloads > 0)
        return;
    // The key is the shown location, "|", then the Logs folder. The offer is recorded before the
    // question, so answering No still counts as asked.
    const QString key = archive->shownLocation() + QLatin1Char('|') + logFolder();
    if (ProfileSettings().value(QLatin1String(OfferedKey)).toStringList().contains(key))
        return;
    // Should the settings not keep it, the offer comes again at the next start.
    if (const QString problem = RecordOfferMade(archive->shownLocation(), logFolder()); !problem.isEmpty())
        showMessage(problem);
    const QString question =
        QStringLiteral("The archive %1 holds no logs yet. Add the %2 in the Logfiles folder to it now?\r\n"
                       "(This is asked only once; later downloads are archived as they are saved.)")
            .arg(archive->shownLocation(), plural(logs.size(), "log", "logs"));
    if (!dialogs_.AskYesNo(&window_, question, QString::fromLatin1(Caption)))
        return;
    QStringList failures;
    qint64 added = 0, records = 0;
    {
        BusyCursor busy;
        const ArchiveContext context = ArchiveContext::Now();
        for (const QString& name : logs) {
            // Files are imported one at a time. A failure is collected and the loop goes on.
            // records sums the records each file added.
            const ImportOutcome out = archive->ImportFile(logFolder() + name, ArchiveHow::Import, context);
            if (out.ok) {
                ++added;
                records += out.added;
            } else {
                failures << out.message;
            }
        }
    }
    // This is emitted even when no file went in, since the views are refreshed after the attempt
    // either way.
    emit archiveChanged();
    QString result = QStringLiteral("%1 added to the archive, %2 in all.")
                         .arg(plural(added, "log was", "logs were"), plural(records, "record", "records"));
    if (!failures.isEmpty())
        result += QStringLiteral("\r\nThese could not be added:\r\n") + failures.join(QStringLiteral("\r\n"));
    showMessage(result);
}

QString ArchiveController::RecordOfferMade(const QString& locationText, const QString& logFolder)
{
    QSettings settings = ProfileSettings();
    QStringList offered = settings.value(QLatin1String(OfferedKey)).toStringList();
    const QString key = locationText + QLatin1Char('|') + logFolder;
    // A key already recorded writes nothing and reports no problem.
    if (offered.contains(key))
        return {};
    settings.setValue(QLatin1String(OfferedKey), offered << key);
    return KeepSettings(settings);
}

void ArchiveController::DownloadSaved(const QString& path)
{
    const LocationParse p = location();
    if (!p.ok) {
        // The log is queued with PendingLogs, so StartUp tries it again at the next start or
        // change of location.
        PendingLogs(programFolder_).Add(path);
        showMessage(SavedButNotArchivedText(path, p.error));
        return;
    }
    SavedLogArchiving archived;
    {
        BusyCursor busy;
        archived = ArchiveSavedLog(p.location, programFolder_, path, ArchiveContext::Now());
    }
    // unreachable_ follows this result, so a download that reaches the archive re-enables the
    // checks that skip it.
    unreachable_ = !archived.ok;
    if (!archived.ok) {
        showMessage(archived.message);
        return;
    }
    emit archiveChanged();
}

void ArchiveController::Refresh(CArchivePane& pane)
{
    // The location is shown first, so the pane names it even when the open fails.
    pane.setLocationText(locationText());
    QString error;
    BusyCursor busy;
    std::unique_ptr<Archive> archive = Open(&error);
    QList<ArchivedLogger> loggers;
    if (!archive || !archive->Loggers(loggers, &error)) {
        pane.setProblem(error);
        pane.setRows({});
        return;
    }
    QList<ArchivePaneRow> rows;
    for (const ArchivedLogger& logger : loggers) {
        // "no limits" stays for a logger without limits or rules, and also when counting fails.
        ArchivePaneRow row{logger, QStringLiteral("no limits")};
        const LogLimits limits = LoadLimits(logger.loggerId);
        LogSummary summary;
        // Only channels with that limit set count. A channel with a high limit and 3 runs above,
        // no low limit and 2 runs below, adds 3.
        if ((limits.any() || !limits.rules.empty()) &&
            CountExcursions(*archive, logger, 0, 99999999999999, limits, summary, &error)) {
            int runs = 0;
            for (const ChannelSummary& ch : summary.channel)
                runs += (ch.limitHigh ? ch.excursionsAbove : 0) + (ch.limitLow ? ch.excursionsBelow : 0);
            QStringList parts;
            if (limits.any())
                parts << (runs ? QString::number(runs) : QStringLiteral("none"));
            // Each rule kept for the logger, over all its records.
            if (!summary.alarms.empty()) {
                int raised = 0;
                for (const AlarmResult& a : summary.alarms)
                    raised += a.raised;
                // This gives, for example, "2 of 5 alarm rules raised". With limits too, the cell
                // reads "3; 2 of 5 alarm rules raised".
                parts << QStringLiteral("%1 of %2 alarm rules raised").arg(raised).arg(summary.alarms.size());
            }
            if (!parts.isEmpty())
                row.excursions = parts.join(QStringLiteral("; "));
        }
        rows << row;
    }
    pane.setProblem({});
    pane.setRows(rows);
}

void ArchiveController::OpenSeries(const QByteArray& loggerId, qint64 from, qint64 to)
{
    QString error;
    std::unique_ptr<Archive> archive = Open(&error, true);
    if (!archive) {
        showMessage(error);
        return;
    }
    // One store is made on first use and reused for every series opened.
    if (!series_)
        series_ = std::make_unique<LogStore>();
    SeriesResult read;
    {
        BusyCursor busy;
        read = archive->ReadSeries(loggerId, from, to, *series_);
    }
    // Too many records leads to a question. Yes reads again keeping only the newest records, up to
    // LogCapacity as the question says. No leaves everything as it was.
    if (read.kind == SeriesResult::TooMany) {
        const QString question = read.message +
                                 QStringLiteral("\r\nOpen its newest %1 records? Choose No to pick a narrower range.")
                                     .arg(LogCapacity);
        if (!dialogs_.AskYesNo(&window_, question, QString::fromLatin1(Caption)))
            return;
        BusyCursor busy;
        read = archive->ReadSeries(loggerId, from, to, *series_, SeriesCut::Newest);
    }
    if (!read.ok()) {
        showMessage(read.message);
        return;
    }
    // The name field holds up to 24 characters. strnlen stops there when it has no terminator.
    const QString name = QString::fromLatin1(series_->loggerName, qsizetype(strnlen(series_->loggerName, 24)));
    // A read that succeeds with no records opens nothing.
    if (read.read == 0) {
        showMessage(QStringLiteral("The archive holds no records of %1 from %2 to %3.")
                        .arg(name, StampText(from).left(10), StampText(to).left(10)));
        return;
    }
    // The title names the days asked for; when only the newest records were
    // taken, the days they begin on.
    qint64 first = from;
    if (read.newestOnly)
        StampNumber(series_->timestamp(0), first);
    const QString title = ArchiveSeriesTitle(name, loggerId, first, to);
    // When the open is refused, the note on mixed units is not shown either.
    if (!files_.Open(*series_, title))
        return;
    if (read.mixedUnits)
        showMessage(QStringLiteral("The downloads of %1 in this range differ in unit or channels; the records are "
                                   "shown as its latest download describes them.")
                        .arg(name));
}

void ArchiveController::OfferLoggers(CCompareDlg& dialog)
{
    QString error;
    BusyCursor busy;
    std::unique_ptr<Archive> archive = Open(&error, true);
    QList<ArchivedLogger> loggers;
    // There are three cases. The list is shown. Or an empty list with the error is shown, when the
    // archive opened but the list failed or the location is unreachable. Or, for an archive not
    // made yet, the dialog is left as it was.
    if (archive && archive->Loggers(loggers, &error))
        dialog.SetArchiveLoggers(locationText(), loggers);
    else if (archive || unreachable_)
        dialog.SetArchiveLoggers(locationText(), {}, error);
}

void ArchiveController::AddSeries(const QList<QByteArray>& loggerIds, std::optional<int64_t> from,
                                  std::optional<int64_t> to, SeriesInput& input)
{
    if (loggerIds.isEmpty())
        return;
    QString error;
    BusyCursor busy;
    std::unique_ptr<Archive> archive = Open(&error, true);
    if (!archive) {
        // When the open fails, every logger asked for is refused with the same error.
        for (const QByteArray& id : loggerIds)
            input.refused.push_back({ArchiveIdText(id), error});
        return;
    }
    AddArchiveSeries(*archive, std::vector<QByteArray>(loggerIds.begin(), loggerIds.end()), from, to, input);
}

CompareRequest ArchiveController::CompareRequestFor(const QList<QByteArray>& loggerIds, qint64 from, qint64 to)
{
    CompareRequest request;
    request.loggers = loggerIds;
    char digits[14];
    // Each stamp goes through its digit form to seconds. from and to are converted alike.
    StampDigits(from, digits);
    request.options.from = StampSeconds(digits);
    StampDigits(to, digits);
    request.options.to = StampSeconds(digits);
    return request;
}

void ArchiveController::CheckOpenFile(const LogStore& store)
{
    const QString path = store.currentLogPath;
    // This is skipped while the last open failed, and for a log not saved to a file.
    if (path.isEmpty() || unreachable_)
        return;
    QString error;
    // Only an archive that is there: opening a log never makes one.
    std::unique_ptr<Archive> archive = Open(&error, true);
    if (!archive)
        return;
    const QByteArray sha = FileSha256Hex(path);
    FileArchiveState state = FileArchiveState::NotArchived;
    // An unreadable file, which gives an empty hash, or a failed query leaves the flag as it was.
    if (sha.isEmpty() || !archive->StateOfFile(path, ArchiveContext::Now().host, sha, state, &error))
        return;
    const bool changed = state == FileArchiveState::Changed;
    // Only a change of the flag touches the document and the title.
    if (changed == store.changedSinceArchived)
        return;
    document_.SetChangedSinceArchived(changed);
    // The open log's title follows the store again.
    files_.SetTitle(OpenLogTitle(document_.store()));
}

void ArchiveController::FileRenamed(const QString& oldPath, const QString& newPath)
{
    QString error;
    std::unique_ptr<Archive> archive = Open(&error, true);
    // No archive yet: nothing to follow the file. One that is there but
    // cannot take the rename is told; the file keeps its new name.
    if (archive ? archive->FileRenamed(oldPath, newPath, ArchiveContext::Now().host, &error) : !unreachable_)
        return;
    showMessage(QStringLiteral("The log was renamed, but the archive could not record it: %1").arg(error));
}

// ---------------------------------------------------------------- audit trail

namespace {

// A logger's limits and rules as the trail records a change of them.
QJsonObject LimitsJson(const LogLimits& limits)
{
    QJsonArray channels, rules;
    // An unset limit becomes JSON null. Two sets of limits compare equal only when every channel's
    // limits and every rule key match, in order.
    for (const ChannelLimits& ch : limits.channel)
        channels.append(QJsonObject{{QStringLiteral("low"), ch.low ? QJsonValue(*ch.low) : QJsonValue()},
                                    {QStringLiteral("high"), ch.high ? QJsonValue(*ch.high) : QJsonValue()}});
    for (const AlarmRule& rule : limits.rules)
        rules.append(RuleKeyText(rule));
    return {{QStringLiteral("limits"), channels}, {QStringLiteral("rules"), rules}};
}

// All bytes of the fixed field are taken, padding included, so the same logger always gives the
// same key.
QByteArray StoreLoggerId(const LogStore& store) { return QByteArray(store.loggerId, sizeof store.loggerId); }

}  // namespace

void ArchiveController::Record(const AuditEntry& entry)
{
    QString error;
    std::unique_ptr<Archive> archive;
    {
        BusyCursor busy;
        archive = Open(&error);
        // The cursor covers both the open and the append. A failure in either is reported after
        // the cursor is gone.
        if (archive && archive->AppendAudit(entry, ArchiveContext::Now(), &error))
            return;
    }
    // The action itself stands. Only its record is missing.
    showMessage(QStringLiteral("This was done, but it could not be recorded in the audit trail: %1").arg(error));
}

void ArchiveController::LoggerExchangeEnded(const ExchangeOutcome& outcome, const LoggerConfig& config)
{
    if (!outcome.ok())
        return;
    switch (outcome.exchange) {
    case LinkExchange::Connect:
        // A new connection drops the setup read before, so another logger's setup is never
        // recorded as the state before a write.
        haveRead_ = false;
        break;
    case LinkExchange::ReadSetup:
        lastRead_ = config;
        haveRead_ = true;
        break;
    case LinkExchange::WriteSetup:
        // The state before the write is the setup last read, or the written one when none was
        // read. Afterwards the written setup becomes the one before the next write.
        Record({audit::SetupWrite, ConfigLoggerId(haveRead_ ? lastRead_ : config), {}, {},
                SetupWriteDetails(haveRead_ ? lastRead_ : config, config)});
        lastRead_ = config;
        break;
    case LinkExchange::SetClock:
        Record({audit::ClockSet, ConfigLoggerId(config), {}, {},
                QJsonObject{{QStringLiteral("computerTime"), QDateTime::currentDateTime().toString(Qt::ISODate)}}});
        break;
    case LinkExchange::Erase:
        Record({audit::Erase, ConfigLoggerId(config), {}, {},
                QJsonObject{{QStringLiteral("name"), QString::fromLatin1(config.loggerName)}}});
        break;
    default:
        break;
    }
}

void ArchiveController::LimitsChanged(const QByteArray& loggerId, const LogLimits& before, const LogLimits& after)
{
    const QJsonObject was = LimitsJson(before), is = LimitsJson(after);
    // Limits that differ in no channel and no rule record nothing.
    if (was == is)
        return;
    Record({audit::LimitsChange, loggerId, {}, {}, QJsonObject{{QStringLiteral("before"), was}, {QStringLiteral("after"), is}}});
}

void ArchiveController::FileDeleted(const QString& path)
{
    // The path is cleaned, so "/a/./b.logu" is recorded as "/a/b.logu".
    Record({audit::Delete, {}, QFileInfo(path).fileName(), {}, QJsonObject{{QStringLiteral("path"), QDir::cleanPath(path)}}});
}

void ArchiveController::SignOpenLog(const LogStore& store)
{
    if (store.currentLogPath.isEmpty()) {
        showMessage(QStringLiteral("Only a log saved to a file can be signed: save the log first."));
        return;
    }
    QString problem;
    // The hash is of the file as it is on disk now. The user sees it in the dialog before signing.
    const QByteArray sha = FileSha256Hex(store.currentLogPath, &problem);
    if (sha.isEmpty()) {
        showMessage(QStringLiteral("The log file %1 cannot be read: %2").arg(store.currentLogPath, problem));
        return;
    }
    const QString fileName = QFileInfo(store.currentLogPath).fileName();
    QString name, meaning;
    if (!dialogs_.AskSignature(&window_, fileName, QString::fromLatin1(sha), name, meaning))
        return;
    QString error;
    std::unique_ptr<Archive> archive;
    const ArchiveContext context = ArchiveContext::Now();
    bool signedIt = false;
    {
        BusyCursor busy;
        archive = Open(&error);
        signedIt = archive && archive->Sign(StoreLoggerId(store), fileName, sha, name, meaning, context, &error);
    }
    if (!signedIt) {
        showMessage(QStringLiteral("The report was not signed: %1").arg(error));
        return;
    }
    showMessage(QStringLiteral("%1 signed %2 as %3 at %4.")
                    .arg(name, fileName, meaning, TimeWithOffsetText(context.archivedAt, context.utcOffsetSeconds)));
}

bool ArchiveController::AcknowledgeAlarm(const LogStore& store, const AlarmResult& alarm, const QString& description)
{
    // Only a raised alarm can be acknowledged, and false means nothing was kept.
    if (!alarm.raised)
        return false;
    QString name, comment;
    if (!dialogs_.AskAcknowledgement(&window_, description, name, comment))
        return false;
    // Blank answers are refused after the dialog, and the dialog is not shown again.
    if (comment.trimmed().isEmpty() || name.trimmed().isEmpty()) {
        showMessage(QStringLiteral("An acknowledgement needs your name and a comment that says why; it was not kept."));
        return false;
    }
    QString error;
    bool kept = false;
    {
        BusyCursor busy;
        std::unique_ptr<Archive> archive = Open(&error);
        kept = archive && archive->Acknowledge(KeyOfAlarm(StoreLoggerId(store), alarm), name, comment,
                                               ArchiveContext::Now(), &error);
    }
    if (!kept)
        showMessage(QStringLiteral("The acknowledgement was not kept: %1").arg(error));
    return kept;
}

std::vector<AlarmAcknowledgement> ArchiveController::AcknowledgementsOf(const LogStore& store) const
{
    std::vector<AlarmAcknowledgement> acks;
    // An unreachable location or a missing archive gives an empty list without a message.
    if (unreachable_)
        return acks;
    QString error;
    if (std::unique_ptr<Archive> archive = Open(&error, true))
        archive->Acknowledgements(StoreLoggerId(store), acks, &error);
    return acks;
}

ReportSignOff ArchiveController::SignOffFor(const LogStore& store) const
{
    QString error;
    const LocationParse p = location();
    // No archive yet: nothing was signed or acknowledged, and the report is
    // as it was.
    if (p.ok && p.location.isSqlite() && !QFileInfo::exists(p.location.path))
        return {};
    std::unique_ptr<Archive> archive = Open(&error, true);
    if (!archive) {
        ReportSignOff out;
        out.requested = true;
        out.problem = QStringLiteral("The signatures and acknowledgements could not be read: %1").arg(error);
        return out;
    }
    QByteArray sha;
    // An unsaved log gives an empty hash to ReadReportSignOff.
    if (!store.currentLogPath.isEmpty())
        sha = FileSha256Hex(store.currentLogPath);
    return ReadReportSignOff(*archive, StoreLoggerId(store), sha);
}

void ArchiveController::ShowAuditTrail()
{
    // Each read, made at every filter change, opens the archive anew. It reads the rows and then
    // verifies the trail. The reading is ok only when the rows were read and the verification
    // passed, and otherwise carries the message of the step that failed.
    auto* dialog = new CAuditTrailDlg(
        [this](const AuditFilter& filter) {
            CAuditTrailDlg::Reading r;
            r.location = locationText();
            BusyCursor busy;
            std::unique_ptr<Archive> archive = Open(&r.message, true);
            if (!archive)
                return r;
            if (!archive->ReadAudit(filter, r.rows, &r.message))
                return r;
            r.verification = archive->VerifyAudit();
            r.ok = r.verification.ok;
            if (!r.ok)
                r.message = r.verification.message;
            return r;
        },
        &window_);
    // The dialog deletes itself when closed, so nothing here keeps it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("auditTrail"));
    dialog->show();
}
