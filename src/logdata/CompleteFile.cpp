// Writing a file whole: temporary file, unbuffered writes, sync, check,
// rename, sync of the folder.
#include "logdata/CompleteFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error) { return qt_error_string(error); }

// A device over a file descriptor that hands every write to the system at
// once. Short writes are continued; the first failure is kept and every later
// write fails, so a writer that ignores a result cannot write past a gap.
class FileSink : public QIODevice {
public:
    explicit FileSink(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    bool failed() const { return error_ != 0; }
    int error() const { return error_; }
    // One past the last byte written: the file's length.
    qint64 end() const { return end_; }

    bool seek(qint64 pos) override
    {
        if (failed())
            return false;
        if (::lseek(fd_, off_t(pos), SEEK_SET) < 0) {
            fail(errno);
            return false;
        }
        offset_ = pos;
        return QIODevice::seek(pos);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 len) override
    {
        if (failed())
            return -1;
        qint64 done = 0;
        while (done < len) {
            const ssize_t n = ::write(fd_, data + done, size_t(len - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail(errno);
                return -1;
            }
            if (n == 0) {  // a regular file never does this; take it as a full disk
                fail(ENOSPC);
                return -1;
            }
            done += n;
        }
        offset_ += done;
        end_ = std::max(end_, offset_);
        return done;
    }

private:
    void fail(int error)
    {
        error_ = error;
        setErrorString(systemReason(error));
    }

    int fd_;
    int error_ = 0;
    qint64 offset_ = 0;
    qint64 end_ = 0;
};

// A sync that the file system does not offer is no failure; one that it
// offers and that fails is.
bool syncFailed(int fd)
{
    if (::fsync(fd) == 0)
        return false;
    return errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP;
}

CompleteFileResult failure(WriteStage stage, QString reason) { return {false, stage, std::move(reason)}; }

// The target a path names, following symbolic links (a chain of at most 128).
QString resolvedTarget(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

QByteArray temporaryName(const QString& fileName)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Hidden, and short enough for any file system's name limit.
    QByteArray name = "." + QFile::encodeName(fileName).left(200) + ".part-";
    for (int i = 0; i < 8; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

// Writes the target itself (the folder takes no new file): overwrite, cut to
// length, sync.
CompleteFileResult writeInPlace(const QByteArray& target, const std::function<bool(QIODevice&)>& write,
                                const CompleteFileOptions& options, const QString& targetPath)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return failure(WriteStage::Create, systemReason(errno));
    FileSink sink(fd);
    const bool written = write(sink);
    int error = sink.error();
    if (!error && !written) {
        ::close(fd);
        return failure(WriteStage::Write, QStringLiteral("its contents could not be made"));
    }
    if (!error && ::ftruncate(fd, off_t(sink.end())) != 0)
        error = errno;
    if (!error && syncFailed(fd))
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error)
        return failure(WriteStage::Write, systemReason(error));
    if (options.check) {
        const QString wrong = options.check(targetPath);
        if (!wrong.isEmpty())
            return failure(WriteStage::Write, wrong);
    }
    return {true, WriteStage::Write, {}};
}

}  // namespace

CompleteFileResult WriteCompleteFile(const QString& path, const std::function<bool(QIODevice&)>& write,
                                     const CompleteFileOptions& options)
{
    const QString targetPath = resolvedTarget(path);
    const QFileInfo existing(targetPath);
    struct stat old {};
    const QByteArray target = QFile::encodeName(targetPath);
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode))
            return failure(WriteStage::Refused, QStringLiteral("it is a folder"));
        if (!S_ISREG(old.st_mode))
            return failure(WriteStage::Refused, QStringLiteral("it is not a regular file"));
        // Renaming a finished file over a file the user protected would
        // replace it all the same, so it is refused here.
        if (::access(target.constData(), W_OK) != 0)
            return failure(WriteStage::Refused, QStringLiteral("the file may not be written"));
    }

    const QByteArray folder = QFile::encodeName(existing.absolutePath());
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + '/' + temporaryName(existing.fileName());
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        if (options.inPlaceWhenFolderLocked && exists && (error == EACCES || error == EPERM))
            return writeInPlace(target, write, options, targetPath);
        return failure(WriteStage::Create, systemReason(error));
    }
    // A replaced file keeps its permissions; a failure here is no loss of data.
    if (exists)
        (void)::fchmod(fd, old.st_mode & 07777);

    const auto discard = [&](WriteStage stage, const QString& reason) {
        ::unlink(temporary.constData());
        return failure(stage, reason);
    };
    bool written = false;
    int error = 0;
    {
        FileSink sink(fd);
        written = write(sink);
        error = sink.error();
    }
    if (!error && written && syncFailed(fd))
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error)
        return discard(WriteStage::Write, systemReason(error));
    if (!written)
        return discard(WriteStage::Write, QStringLiteral("its contents could not be made"));
    if (options.check) {
        const QString wrong = options.check(QFile::decodeName(temporary));
        if (!wrong.isEmpty())
            return discard(WriteStage::Write, wrong);
    }
    if (::rename(temporary.constData(), target.constData()) != 0)
        return discard(WriteStage::Write, systemReason(errno));

    // The new name must last too: sync the folder that holds it.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        const bool dirFailed = syncFailed(dir);
        const int dirError = errno;
        ::close(dir);
        if (dirFailed)
            return failure(WriteStage::Write, systemReason(dirError));
    }
    return {true, WriteStage::Write, {}};
}

CompleteFileResult WriteCompleteFile(const QString& path, const QByteArray& bytes, const CompleteFileOptions& options)
{
    return WriteCompleteFile(
        path, [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); }, options);
}
