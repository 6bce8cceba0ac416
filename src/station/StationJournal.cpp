// The station's journal: one JSON line per logger handled.
#include "station/StationJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One row of the table that both OutcomeName and OutcomeFromName search, so the word written for
// an outcome is the one read back as it.
struct OutcomeWord {
    StationOutcome outcome;
    const char* name;
};

constexpr OutcomeWord OutcomeWords[] = {
    {StationOutcome::Complete, "complete"},
    {StationOutcome::Partial, "partial"},
    {StationOutcome::Empty, "empty"},
    {StationOutcome::Failed, "failed"},
};

// A JSON string literal. Control characters (C0, DEL and C1) are escaped as
// well as quotes and backslashes, so that a line shown on a terminal cannot
// steer it.
void AppendJsonString(QByteArray& out, const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': escaped += QLatin1String("\\\""); break;
        case u'\\': escaped += QLatin1String("\\\\"); break;
        case u'\n': escaped += QLatin1String("\\n"); break;
        case u'\r': escaped += QLatin1String("\\r"); break;
        case u'\t': escaped += QLatin1String("\\t"); break;
        default:
            if (u < 0x20 || (u >= 0x7F && u < 0xA0))
                escaped += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
    }
    escaped += QLatin1Char('"');
    out += escaped.toUtf8();
}

// An empty text is null: "no file", "no identity".
void AppendTextOrNull(QByteArray& out, const QString& text)
{
    if (text.isEmpty())
        out += "null";
    else
        AppendJsonString(out, text);
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString TextOf(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

// Writes all of bytes at the end of the file; false with errno set on failure.
bool WriteAll(int fd, const QByteArray& bytes)
{
    // write may take fewer bytes than asked, so done counts what went out and the loop sends the
    // rest.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write of zero bytes would loop forever; it is reported as EIO so that the caller still
        // finds a reason in errno.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

void SyncFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is passed over: the line itself was already synced, only the
    // durability of the new name is at stake.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

QString OutcomeName(StationOutcome outcome)
{
    for (const OutcomeWord& word : OutcomeWords)
        if (word.outcome == outcome)
            return QString::fromLatin1(word.name);
    // An outcome missing from the table gives an empty word, which JournalLine writes as "".
    return {};
}

std::optional<StationOutcome> OutcomeFromName(const QString& name)
{
    for (const OutcomeWord& word : OutcomeWords)
        if (name == QLatin1String(word.name))
            return word.outcome;
    return std::nullopt;
}

QString IsoTimeWithOffset(const QDateTime& time)
{
    const int offset = time.offsetFromUtc();
    // offsetFromUtc is in seconds; e.g. -5400 gives minutes 90, written as "-01:30"; an offset of
    // zero gives "+00:00".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char(offset < 0 ? '-' : '+')
           + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray JournalLine(const JournalEntry& entry)
{
    // The line is built by hand so that the keys come out in the fixed order and with the escapes
    // the header sets out.
    QByteArray line = "{\"time\":";
    AppendJsonString(line, IsoTimeWithOffset(entry.time));
    line += ",\"device\":";
    AppendTextOrNull(line, entry.device);
    line += ",\"loggerId\":";
    AppendTextOrNull(line, entry.loggerId);
    line += ",\"loggerName\":";
    AppendTextOrNull(line, entry.loggerName);
    line += ",\"records\":" + QByteArray::number(entry.records);
    line += ",\"outcome\":";
    AppendJsonString(line, OutcomeName(entry.outcome));
    if (!entry.reason.isEmpty()) {
        line += ",\"reason\":";
        AppendJsonString(line, entry.reason);
    }
    line += ",\"file\":";
    AppendTextOrNull(line, entry.file);
    line += ",\"reports\":[";
    for (qsizetype i = 0; i < entry.reports.size(); ++i) {
        if (i > 0)
            line += ',';
        AppendJsonString(line, entry.reports.at(i));
    }
    line += "],\"archived\":";
    line += entry.archived ? "true" : "false";
    line += ",\"erased\":";
    line += entry.erased ? "true" : "false";
    line += ",\"excursions\":" + QByteArray::number(entry.excursions);
    line += "}\n";
    return line;
}

std::optional<JournalEntry> ParseJournalLine(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // A line cut short by a crash fails to parse as JSON and is rejected here.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    JournalEntry entry;
    // Qt::ISODate reads the "+01:00" offset that IsoTimeWithOffset writes; a line without a valid
    // time or a known outcome word is not a journal line.
    entry.time = QDateTime::fromString(TextOf(object, "time"), Qt::ISODate);
    const std::optional<StationOutcome> outcome = OutcomeFromName(TextOf(object, "outcome"));
    if (!entry.time.isValid() || !outcome)
        return std::nullopt;
    entry.outcome = *outcome;
    // toString gives an empty text for a null or missing value, so the null written for an empty
    // field reads back as empty.
    entry.device = TextOf(object, "device");
    entry.loggerId = TextOf(object, "loggerId");
    entry.loggerName = TextOf(object, "loggerName");
    // JSON numbers arrive as doubles; the default -1 makes a missing or non-number value fail, and
    // the last test rejects fractions such as 2.5.
    const double records = object.value(QLatin1String("records")).toDouble(-1);
    if (records < 0 || records > double(UINT32_MAX) || records != double(uint32_t(records)))
        return std::nullopt;
    entry.records = uint32_t(records);
    entry.reason = TextOf(object, "reason");
    entry.file = TextOf(object, "file");
    // A missing array gives no reports; an element that is not a string becomes an empty text.
    for (const QJsonValue& report : object.value(QLatin1String("reports")).toArray())
        entry.reports.append(report.toString());
    entry.archived = object.value(QLatin1String("archived")).toBool();
    entry.erased = object.value(QLatin1String("erased")).toBool();
    entry.excursions = object.value(QLatin1String("excursions")).toInt();
    return entry;
}

QString AppendJournalLine(const QString& path, const QByteArray& line)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    // Looked at before the open, which would create the file; it decides whether the folder is
    // synced at the end.
    const bool existed = ::stat(name.constData(), &before) == 0;
    // O_NONBLOCK: a pipe with no reader at that name fails at once instead of
    // blocking; only a regular file is taken.
    // Read as well as write: the last byte is looked at before appending.
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0)
        return SystemReason(errno);
    struct stat info {};
    // fstat checks the object actually opened, so a pipe, device or folder at that name is refused
    // without writing to it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return QStringLiteral("it is not a regular file");
    }
    // Another station or the window may append to the same file: one at a time.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const QString reason = SystemReason(errno);
            ::close(fd);
            return reason;
        }
    }
    QString reason;
    // The size is taken after locking, so it counts lines others appended before; it is also where
    // the file is cut back to when the write fails.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0)
        reason = SystemReason(errno);
    QByteArray bytes = line;
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    // An empty file has no line before, so nothing is looked at.
    if (reason.isEmpty() && size > 0) {
        // When the line before was cut short (or that cannot be told), a line
        // end first: the cut line stays as it is, and the new one stands alone.
        char last = 0;
        if (::pread(fd, &last, 1, size - 1) != 1 || last != '\n')
            bytes.prepend('\n');
    }
    // A failed fsync counts as a failed write, since the line may not be on disk.
    if (reason.isEmpty() && (!WriteAll(fd, bytes) || ::fsync(fd) != 0)) {
        reason = SystemReason(errno);
        // Whatever part went out is cut off again, so that no piece of a line
        // is left for the next one to be glued to.
        if (::ftruncate(fd, size) == 0)
            ::fsync(fd);
    }
    // A close error is reported only when nothing failed before, so the first reason is kept.
    if (::close(fd) != 0 && reason.isEmpty())
        reason = SystemReason(errno);
    if (reason.isEmpty() && !existed)
        SyncFolderOf(path);  // the new file's name is durable too
    return reason;
}

StationJournal StationJournal::Daily(const QString& dataFolder)
{
    StationJournal journal;
    // dataFolder already ends with a separator, so the folder name is appended directly.
    journal.folder_ = dataFolder + QLatin1String(FolderName) + QLatin1Char('/');
    return journal;
}

StationJournal StationJournal::SingleFile(const QString& path)
{
    StationJournal journal;
    journal.file_ = path;
    return journal;
}

QString StationJournal::PathFor(const QDate& day) const
{
    // A single file chosen through SingleFile takes every day's entries.
    if (!file_.isEmpty())
        return file_;
    return folder_ + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".jsonl");
}

JournalWrite StationJournal::Append(const JournalEntry& entry) const
{
    JournalWrite result;
    // The day comes from the entry's own time, so an entry that ends just after midnight goes to
    // the next day's file.
    result.path = PathFor(entry.time.date());
    QString reason;
    // mkpath also succeeds when the folder already exists; a single-file journal makes no folder.
    if (file_.isEmpty() && !QDir().mkpath(folder_))
        reason = QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder_));
    else
        reason = AppendJournalLine(result.path, JournalLine(entry));
    result.ok = reason.isEmpty();
    if (!result.ok)
        result.message = QStringLiteral("The journal could not be written to %1: %2.").arg(result.path, reason);
    return result;
}

QList<JournalEntry> StationJournal::Read(const QDate& day, int* skipped) const
{
    QList<JournalEntry> entries;
    int bad = 0;
    QFile file(PathFor(day));
    // A file that is missing or cannot be opened gives no entries and counts nothing as skipped.
    if (file.open(QIODevice::ReadOnly)) {
        // The piece after the last line end is empty; empty and blank lines are passed over
        // without being counted as bad.
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            if (const std::optional<JournalEntry> entry = ParseJournalLine(line))
                entries.append(*entry);
            else
                ++bad;
        }
    }
    if (skipped)
        *skipped = bad;
    return entries;
}
