// The open log as the window keeps it (its store, document and alarm limits)
// and the program folder, for tests of the panes that show it.
#pragma once

#include "logdata/LogDocument.h"
#include "logdata/LogFolder.h"
#include "logdata/LogStore.h"
#include "logdata/limits/OpenLogLimits.h"

#include <QString>

struct OpenLogData {
    LogStore store;
    LogDocument document{store};
    OpenLogLimits limits{store};
    // Ending with a separator.
    QString programFolder;

    QString logFolder() const { return LogFolderPath(programFolder); }
    QString logFilePath(const QString& fileName) const { return logFolder() + fileName; }
};
