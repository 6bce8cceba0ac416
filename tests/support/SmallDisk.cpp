// Mounting and filling a small tmpfs for the full-disk tests.
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

SmallDisk::SmallDisk(int64_t bytes)
{
    if (!dir_.isValid()) {
        whyNot_ = QStringLiteral("no temporary folder");
        return;
    }
    // A folder of its own inside the temporary one: tests run side by side,
    // each with its own mount.
    const QString mountPoint = dir_.filePath(QStringLiteral("disk"));
    QDir().mkpath(mountPoint);
    if (::geteuid() != 0) {
        whyNot_ = QStringLiteral("mounting a tmpfs needs the superuser; run the tests as root (CI does)");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(qint64(bytes)) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        whyNot_ = QStringLiteral("mount -t tmpfs failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
    path_ = mountPoint + QLatin1Char('/');
}

SmallDisk::~SmallDisk()
{
    if (!mounted_)
        return;
    const QByteArray mountPoint = QFile::encodeName(path_);
    // A file still open somewhere keeps the disk busy: detach it then, so the
    // temporary folder can go.
    if (::umount(mountPoint.constData()) != 0)
        ::umount2(mountPoint.constData(), MNT_DETACH);
}

int64_t SmallDisk::freeBytes() const
{
    struct statvfs info {};
    if (!mounted_ || ::statvfs(QFile::encodeName(path_).constData(), &info) != 0)
        return 0;
    return int64_t(info.f_bavail) * int64_t(info.f_frsize);
}

bool SmallDisk::LeaveFree(int64_t free)
{
    const int64_t fill = freeBytes() - PagesFor(free);
    if (fill < 0)
        return false;
    QFile filler(path_ + QStringLiteral("filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block(int(DiskPage), 'f');
    for (int64_t done = 0; done < fill; done += DiskPage)
        if (filler.write(block) != block.size())
            return false;
    filler.close();
    return filler.error() == QFileDevice::NoError && freeBytes() == PagesFor(free);
}

}  // namespace testsupport
