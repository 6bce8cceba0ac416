// Writing the per-user settings and making sure their file holds them.
#pragma once

#include <QString>

class QSettings;

// Writes the settings' changes to their file (QSettings::sync) and reads the
// file back (a copy of it, so that nothing cached stands in for it),
// comparing every key and value with the settings held in memory. QSettings
// may report a write as done that a full disk cut short; when the file lacks
// anything, the settings are written again, whole, through WriteCompleteFile.
// Returns why they could not be kept, for the user ("The settings could not
// be kept in <file>: No space left on device."), or an empty text when the
// file holds them all. The settings stay in memory either way, and the next
// write that succeeds writes them whole.
QString KeepSettings(QSettings& settings);
