// The names of the reports the station writes for a download.
#include "station/ReportNames.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString ReportFileName(const QString& logFileName, QLatin1StringView extension)
{
    // QFileInfo::fileName keeps only the last part of the path, so "/data/ROOM_1.logu" gives
    // "ROOM_1.logu" before the extension is swapped.
    QString base = QFileInfo(logFileName).fileName();
    if (base.endsWith(QLatin1String(".logu"), Qt::CaseInsensitive))
        base.chop(5);
    return base + extension;
}

ReportClaim ClaimReportFile(const QString& folder, const QString& logFileName, QLatin1StringView extension)
{
    static constexpr int MostSuffixes = 10000;
    ReportClaim claim;
    QString prefix = folder;
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    const QString name = ReportFileName(logFileName, extension);
    // The base is the chosen name without its extension, so that later tries read
    // "<base>-<n><ext>", e.g. "ROOM_1-2.pdf" for n = 2.
    const QString base = name.chopped(extension.size());
    for (int n = 1; n <= MostSuffixes; ++n) {
        const QString path = prefix + (n == 1 ? name : QStringLiteral("%1-%2%3").arg(base).arg(n).arg(extension));
        // O_CREAT with O_EXCL fails with EEXIST when the name exists, so testing and claiming a
        // name are one step; the mode 0666 is still narrowed by the umask.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                              0666);
        if (fd >= 0) {
            ::close(fd);
            claim.path = path;
            return claim;
        }
        // Any error but EEXIST (a missing folder, no permission) ends the search with the system's
        // text, since another suffix would fail the same way.
        if (errno != EEXIST) {
            claim.reason = QString::fromLocal8Bit(std::strerror(errno));
            return claim;
        }
    }
    claim.reason = QStringLiteral("every name for this report is taken");
    return claim;
}

void ReleaseReportFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // lstat does not follow a link, so only an empty regular file at that very name is removed.
    if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
        ::unlink(name.constData());
}
