// The outcome of writing a file, and the one way files are written.
#include "formats/WriteResult.h"

#include "logdata/SavePath.h"

#include <QDir>

QString FileFailureSentence(WriteStage stage, const QString& path, const QString& reason)
{
    // Every stage other than Write, Refused included, reads "cannot be created", so a refused
    // target is worded like a failed creation.
    return QStringLiteral("The file %1 %2 (%3).")
        .arg(QDir::toNativeSeparators(path),
             stage == WriteStage::Write ? QStringLiteral("cannot be written") : QStringLiteral("cannot be created"),
             reason);
}

WriteResult WriteWholeFile(const QString& path, const WriteFailureText& failureText,
                           const std::function<bool(QIODevice&)>& write)
{
    const CompleteFileResult written = WriteCompleteFile(path, write);
    // The failure keeps the stage and system reason that WriteCompleteFile reported, and leaves
    // the notice empty.
    if (!written.ok)
        return WriteResult{false, failureText(written.stage, path, written.reason), {}};
    return {true, {}, {}};
}

WriteResult WriteWholeFile(const QString& path, const QString& failedHeadline,
                           const std::function<bool(QIODevice&)>& write)
{
    return WriteWholeFile(
        path,
        [&failedHeadline](WriteStage stage, const QString& failedPath, const QString& reason) {
            // The lambda holds failedHeadline by reference, which is sound only because it is
            // called within this WriteWholeFile call.
            return failedHeadline + QStringLiteral("\r\n") + FileFailureSentence(stage, failedPath, reason);
        },
        write);
}

QString PathWithDefaultExtension(const QString& chosenPath, const QString& extension)
{
    // The extension reaches WithExtensionIfNone as Latin-1 bytes, so it should hold only Latin-1
    // characters.
    return WithExtensionIfNone(chosenPath, QLatin1StringView(extension.toLatin1()));
}
