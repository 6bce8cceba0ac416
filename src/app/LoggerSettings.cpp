// Reading and writing Logger.ini and settling the program folder.
#include "app/LoggerSettings.h"

#include "logdata/CompleteFile.h"
#include "logdata/LogFolder.h"
#include "logdata/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

int LoggerSettings::Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Defaults first, so that a short file changes only the bytes it holds.
    uint8_t bytes[FileSize] = {3, uint8_t(19200 & 0xFF), uint8_t(19200 >> 8), 1};
    const qint64 got = file.read(reinterpret_cast<char*>(bytes), FileSize);
    const int taken = got > 0 ? int(got) : 0;
    portNumber = bytes[0];
    lineSpeed = uint16_t(bytes[1] + 256 * bytes[2]);
    interval = bytes[3];
    return taken;
}

bool LoggerSettings::Write(const QString& path, QString* reason) const
{
    const char bytes[FileSize] = {char(portNumber), char(lineSpeed & 0xFF), char(lineSpeed / 256), char(interval)};
    CompleteFileOptions options;
    // A folder we may not create files in can still hold a writable Logger.ini;
    // four bytes over four bytes then replace it in place.
    options.inPlaceWhenFolderLocked = true;
    const CompleteFileResult written = WriteCompleteFile(path, QByteArray(bytes, FileSize), options);
    if (!written.ok && reason)
        *reason = written.reason;
    return written.ok;
}

QString LoggerSettings::ResolveProgramFolder(const QString& explicitHome, const QString& environmentHome,
                                             const QString& programDir, const QString& userDataDir)
{
    return ::ResolveProgramFolder(explicitHome, environmentHome, programDir, userDataDir);
}

bool LoggerSettings::IsInstalledProgramDir(const QString& programDir)
{
    return ::IsInstalledProgramDir(programDir);
}

void LoggerSettings::EnsureLogFolder(const QString& programFolder)
{
    const QString folder = programFolder + QLatin1String(LogFolderName);
    if (!QFileInfo::exists(folder))
        QDir().mkdir(folder);
}
