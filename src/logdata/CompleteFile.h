// The one way the program writes a file: whole into a temporary file beside
// the target, checked, made durable, and only then put in the target's place.
#pragma once

#include <QString>

#include <functional>

class QByteArray;
class QIODevice;

// Where writing a file failed: what bears the name may not be replaced (a
// folder, a device, a protected file), the new file could not be made, or
// writing, checking or completing it failed.
enum class WriteStage { Refused, Create, Write };

struct CompleteFileResult {
    bool ok = false;
    WriteStage stage = WriteStage::Write;
    // Why it failed, in the system's own words where the system refused
    // ("No space left on device"); empty when ok.
    QString reason;
};

struct CompleteFileOptions {
    // Called with the written file's path once its bytes are on disk and
    // before it replaces the target; returns why the file is not what was
    // meant to be written, or an empty text when it is.
    std::function<QString(const QString& writtenPath)> check;
    // When no file can be made in the target's folder (a folder the user may
    // not write) but the target itself may be written, write the target in
    // place: its bytes are overwritten, then it is cut to the new length. Only
    // for small files of a fixed length, whose old bytes a failure then
    // still mostly holds.
    bool inPlaceWhenFolderLocked = false;
};

// Writes the file at path through write(device). The device is unbuffered:
// every write goes to the system at once, and the first failed or short write
// makes it and every later write fail (-1), whether or not the writer looks at
// the result. A symbolic link at path is followed, so the link stays and its
// target is replaced. Only a regular file that may be written is ever
// replaced: a folder, a device or pipe, or a file the user protected, is
// refused. The file is complete only when write() returned true, every write,
// the file's sync and close, the check, the rename over the target and the
// sync of its folder succeeded; otherwise the temporary file is removed and
// an old file of that name stays exactly as it was. A new file gets the
// permissions the user's umask allows, a replaced one keeps its own.
CompleteFileResult WriteCompleteFile(const QString& path, const std::function<bool(QIODevice&)>& write,
                                     const CompleteFileOptions& options = {});

// The same for bytes already made.
CompleteFileResult WriteCompleteFile(const QString& path, const QByteArray& bytes,
                                     const CompleteFileOptions& options = {});
