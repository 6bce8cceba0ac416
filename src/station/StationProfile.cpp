// The station's profile in the per-user settings.
#include "station/StationProfile.h"

#include "logdata/limits/LimitSettings.h"
#include "logdata/SettingsFile.h"

#include <QSettings>

namespace {

// Only "true" and "false" (as QSettings writes them) and 1 and 0 count; any
// other text keeps the default.
bool ReadFlag(const QSettings& settings, const QString& key, bool fallback)
{
    // Trimmed and lowercased first, so " TRUE " reads as true; a missing key gives an empty text
    // and keeps the fallback.
    const QString text = settings.value(key).toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

QString FolderOr(const QString& chosen, const QString& dataFolder)
{
    // A chosen folder that is empty or only spaces falls back to the default folder name inside
    // dataFolder; either way a '/' is added when missing, so "reports" becomes "reports/".
    QString folder = chosen.trimmed().isEmpty()
                         ? dataFolder + QLatin1String(StationProfile::DefaultReportFolderName)
                         : chosen;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QSettings UserSettings()
{
    // The same organization and application names as the limit settings, so the profile lives in
    // the same per-user store.
    return QSettings(QString::fromLatin1(LimitSettingsOrganization), QString::fromLatin1(LimitSettingsApplication));
}

}  // namespace

StationProfile StationProfile::Load(QSettings& settings)
{
    // A default-built profile gives each flag's fallback when its stored text is not a flag.
    const StationProfile defaults;
    StationProfile profile;
    settings.beginGroup(QLatin1String(Group));
    profile.pdf = ReadFlag(settings, QStringLiteral("PDF"), defaults.pdf);
    // Folders are kept as stored; an empty one is resolved to the default only by PdfFolderIn and
    // CsvFolderIn.
    profile.pdfFolder = settings.value(QStringLiteral("PDF Folder")).toString();
    profile.csv = ReadFlag(settings, QStringLiteral("CSV"), defaults.csv);
    profile.csvFolder = settings.value(QStringLiteral("CSV Folder")).toString();
    profile.setClock = ReadFlag(settings, QStringLiteral("Set Clock"), defaults.setClock);
    profile.eraseAfter = ReadFlag(settings, QStringLiteral("Erase After Download"), defaults.eraseAfter);
    // endGroup restores the group the caller had, so a shared QSettings is left as it came.
    settings.endGroup();
    return profile;
}

QString StationProfile::Save(QSettings& settings) const
{
    settings.beginGroup(QLatin1String(Group));
    settings.setValue(QStringLiteral("PDF"), pdf);
    settings.setValue(QStringLiteral("PDF Folder"), pdfFolder);
    settings.setValue(QStringLiteral("CSV"), csv);
    settings.setValue(QStringLiteral("CSV Folder"), csvFolder);
    settings.setValue(QStringLiteral("Set Clock"), setClock);
    settings.setValue(QStringLiteral("Erase After Download"), eraseAfter);
    settings.endGroup();
    // The profile's keys are written inside Group before KeepSettings is asked about the settings,
    // whose text is returned.
    return KeepSettings(settings);
}

StationProfile StationProfile::LoadFromUserSettings()
{
    QSettings settings = UserSettings();
    return Load(settings);
}

QString StationProfile::SaveToUserSettings() const
{
    QSettings settings = UserSettings();
    return Save(settings);
}

QString StationProfile::PdfFolderIn(const QString& dataFolder) const
{
    return FolderOr(pdfFolder, dataFolder);
}

QString StationProfile::CsvFolderIn(const QString& dataFolder) const
{
    return FolderOr(csvFolder, dataFolder);
}
