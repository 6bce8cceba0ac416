// Settling the program folder.
#include "logdata/ProgramFolder.h"

#include "logdata/limits/LimitSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// The name of the folder the install rules put the programs in.
#ifndef TV_INSTALL_BINDIR_NAME
#define TV_INSTALL_BINDIR_NAME "bin"
#endif

namespace {

QString withSlash(const QString& folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

QString madeAbsolute(const QString& folder)
{
    const QString abs = QFileInfo(folder).absoluteFilePath();
    QDir().mkpath(abs);
    return withSlash(abs);
}

}  // namespace

QString ResolveProgramFolder(const QString& explicitHome, const QString& environmentHome, const QString& programDir,
                             const QString& userDataDir)
{
    if (!explicitHome.isEmpty())
        return madeAbsolute(explicitHome);
    if (!environmentHome.isEmpty())
        return madeAbsolute(environmentHome);
    const QFileInfo program(programDir);
    if (program.isDir() && program.isWritable() && !IsInstalledProgramDir(programDir))
        return withSlash(program.absoluteFilePath());
    return madeAbsolute(userDataDir);
}

bool IsInstalledProgramDir(const QString& programDir)
{
    if (programDir.isEmpty())
        return false;
    // The folder's own name, whatever the prefix, so that a relocated install
    // counts as one too.
    const QString name = QFileInfo(QDir::cleanPath(QFileInfo(programDir).absoluteFilePath())).fileName();
    return name == QStringLiteral(TV_INSTALL_BINDIR_NAME);
}

QString UserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
           QLatin1String(LimitSettingsOrganization) + QLatin1Char('/') + QLatin1String(LimitSettingsApplication);
}
