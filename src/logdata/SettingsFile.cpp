// Writing the per-user settings and reading their file back.
#include "logdata/SettingsFile.h"

#include "logdata/CompleteFile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

namespace {

// Values read from a settings file come back as text where they went in as
// numbers or flags; both sides in text then count as the same value.
bool sameValue(const QVariant& held, const QVariant& read)
{
    if (held == read)
        return true;
    return held.canConvert<QString>() && read.canConvert<QString>() && held.toString() == read.toString();
}

// Whether the file holds every setting of `held`, as read by a settings
// object of its own; nothing when that cannot be told (no room to read it).
std::optional<bool> fileHolds(const QString& fileName, QSettings& held)
{
    QFile file(fileName);
    QStringList heldKeys = held.allKeys();
    if (!file.open(QIODevice::ReadOnly))
        return heldKeys.isEmpty();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // The file is read through a copy under another name: settings of the
    // same name are cached by the process, and would not be read again.
    QTemporaryDir dir;
    if (!dir.isValid())
        return std::nullopt;
    QFile copy(dir.filePath(QStringLiteral("check.ini")));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.flush())
        return std::nullopt;
    copy.close();
    QSettings read(copy.fileName(), QSettings::IniFormat);
    if (read.status() != QSettings::NoError)
        return false;
    QStringList readKeys = read.allKeys();
    std::sort(heldKeys.begin(), heldKeys.end());
    std::sort(readKeys.begin(), readKeys.end());
    if (heldKeys != readKeys)
        return false;
    for (const QString& key : heldKeys)
        if (!sameValue(held.value(key), read.value(key)))
            return false;
    return true;
}

// The file's bytes as the settings object writes them, made in a folder of
// its own elsewhere; nothing when there is no room for that either.
std::optional<QByteArray> serialized(QSettings& held)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return std::nullopt;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        QSettings copy(path, QSettings::IniFormat);
        for (const QString& key : held.allKeys())
            copy.setValue(key, held.value(key));
        copy.sync();
        if (copy.status() != QSettings::NoError)
            return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

}  // namespace

QString KeepSettings(QSettings& settings)
{
    settings.sync();
    const QString fileName = settings.fileName();
    // The settings file alone, without the fallbacks of organisation and
    // system: what the process holds for it, now that it is written.
    QSettings held(fileName, QSettings::IniFormat);
    if (settings.status() == QSettings::NoError && fileHolds(fileName, held).value_or(true))
        return {};
    // The file lacks some: the settings are written once more, whole, by the
    // program's own writer, which also gives the system's reason when that
    // fails too.
    QString reason = QStringLiteral("the file cannot be written");
    if (const std::optional<QByteArray> bytes = serialized(held)) {
        const CompleteFileResult written = WriteCompleteFile(fileName, *bytes);
        if (written.ok && fileHolds(fileName, held).value_or(true))
            return {};
        if (!written.ok)
            reason = written.reason;
    }
    return QStringLiteral("The settings could not be kept in %1: %2.").arg(QDir::toNativeSeparators(fileName), reason);
}
