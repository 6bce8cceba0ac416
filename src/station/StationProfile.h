// What the station does with every logger after downloading it: which
// reports it writes and where, whether it sets the logger's clock, and
// whether it erases the logger once the download is verified. Kept in the
// program's per-user settings.
#pragma once

#include <QString>

class QSettings;

struct StationProfile {
    bool pdf = true;          // the two-page PDF report
    QString pdfFolder;        // empty: Reports/ in the program's data folder
    bool csv = false;         // the records as CSV
    QString csvFolder;        // empty: Reports/ in the program's data folder
    bool setClock = false;    // set the logger's clock to the computer's
    bool eraseAfter = false;  // erase the logger after a verified download

    bool operator==(const StationProfile&) const = default;

    // The group of the settings that holds the profile.
    static constexpr const char* Group = "Receiving Station";
    // The folder for reports when none is chosen, below the data folder.
    static constexpr const char* DefaultReportFolderName = "Reports";

    // Reads the profile; a value missing or unreadable keeps its default, so
    // a damaged file never turns erasing on.
    static StationProfile Load(QSettings& settings);
    // Writes the profile and makes sure the file holds it (KeepSettings);
    // returns why it could not be kept, or an empty text.
    QString Save(QSettings& settings) const;

    // The same in the program's per-user settings.
    static StationProfile LoadFromUserSettings();
    QString SaveToUserSettings() const;

    // Where the reports go: the chosen folder, or <dataFolder>Reports/
    // (dataFolder ends with a separator). Every folder ends with "/".
    QString PdfFolderIn(const QString& dataFolder) const;
    QString CsvFolderIn(const QString& dataFolder) const;
};
