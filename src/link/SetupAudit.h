// A logger's setup as the audit trail records a write of it: every field as
// the Setup pane shows it, before and after, and which of them changed.
#pragma once

#include "link/LoggerConfig.h"

#include <QByteArray>
#include <QJsonObject>

// {"before": {caption: text, ...}, "after": {...}, "changed": [caption, ...]}
QJsonObject SetupWriteDetails(const LoggerConfig& before, const LoggerConfig& after);
// The logger's 10 identity bytes.
QByteArray ConfigLoggerId(const LoggerConfig& config);
