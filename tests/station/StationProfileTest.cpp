// The station's profile in the settings, and the rule that decides whether a
// downloaded logger may be erased.
#include "station/EraseDecision.h"
#include "station/StationProfile.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

namespace {

TEST(StationProfileTest, KeptInTheSettingsAndReadBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("settings.ini");
    {
        QSettings empty(path, QSettings::IniFormat);
        const StationProfile fresh = StationProfile::Load(empty);
        // Loading from empty settings gives the default-constructed profile: PDF on, CSV, set
        // clock and erase after download off.
        EXPECT_EQ(fresh, StationProfile());
        EXPECT_TRUE(fresh.pdf);
        EXPECT_FALSE(fresh.csv || fresh.setClock || fresh.eraseAfter) << "nothing beyond the PDF unless asked";
    }
    // Every field is changed from its default, so a field that is not saved or loaded would show
    // up in the comparison.
    StationProfile chosen;
    chosen.pdf = false;
    chosen.csv = true;
    chosen.csvFolder = QStringLiteral("/mnt/share/Goods In/csv");
    chosen.pdfFolder = QStringLiteral("/srv/reports");
    chosen.setClock = true;
    chosen.eraseAfter = true;
    {
        QSettings settings(path, QSettings::IniFormat);
        // A successful save is expected to return an empty string.
        EXPECT_EQ(chosen.Save(settings), QString());
    }
    // Read back from the file itself, not from what this process holds.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString copy = dir.filePath("copy.ini");
    ASSERT_TRUE(QFile::copy(path, copy));
    // A fresh QSettings on a copied file cannot take its values from any cache this process holds
    // for the original path.
    QSettings reread(copy, QSettings::IniFormat);
    EXPECT_EQ(StationProfile::Load(reread), chosen);
}

TEST(StationProfileTest, AnUnreadableValueKeepsItsDefault)
{
    // Each case writes raw INI text under the group whose space is written as %20, the way
    // QSettings encodes it. It then checks only the fields that case is about.
    const struct {
        const char* name;
        const char* lines;
        std::function<bool(const StationProfile&)> holds;
    } cases[] = {
        {"words other than true and false", "Erase After Download=yes please\nPDF=maybe\n",
         [](const StationProfile& p) { return !p.eraseAfter && p.pdf; }},
        {"numbers", "Erase After Download=1\nPDF=0\nCSV=2\n",
         [](const StationProfile& p) { return p.eraseAfter && !p.pdf && !p.csv; }},
        {"case and spaces", "Set Clock= TRUE \nErase After Download=False\n",
         [](const StationProfile& p) { return p.setClock && !p.eraseAfter; }},
        {"nothing at all", "", [](const StationProfile& p) { return p == StationProfile(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath("settings.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Keys are written as they appear in the file, spaces included.
        file.write(QByteArray("[Receiving%20Station]\n") + c.lines);
        file.close();
        QSettings settings(file.fileName(), QSettings::IniFormat);
        EXPECT_TRUE(c.holds(StationProfile::Load(settings)));
    }
}

// With no folder set, both reports go to Reports/ under the given data folder. A chosen folder
// gains a trailing slash if it lacks one, and is kept as is if it has one.
TEST(StationProfileTest, ReportsGoToTheChosenFolderOrBesideTheLogs)
{
    StationProfile profile;
    EXPECT_EQ(profile.PdfFolderIn("/home/kim/.local/share/tv/"), "/home/kim/.local/share/tv/Reports/");
    EXPECT_EQ(profile.CsvFolderIn("/home/kim/.local/share/tv/"), "/home/kim/.local/share/tv/Reports/");
    profile.pdfFolder = QStringLiteral("/mnt/share/pdf");
    profile.csvFolder = QStringLiteral("/mnt/share/csv/");
    EXPECT_EQ(profile.PdfFolderIn("/data/"), "/mnt/share/pdf/");
    EXPECT_EQ(profile.CsvFolderIn("/data/"), "/mnt/share/csv/");
}

// Every record accounted for: downloaded, in the file as read back, in the archive.
EraseEvidence Verified()
{
    EraseEvidence e;
    e.asked = true;
    e.downloadComplete = true;
    e.setupLogCount = 3000;
    e.recordsDecoded = 3000;
    e.savedFile = QStringLiteral("/data/Logfiles/ROOM_20260308_1141.logu");
    e.fileReadBack = true;
    e.fileRecords = 3000;
    e.archived = true;
    e.archivedRecords = 3000;
    return e;
}

TEST(EraseDecisionTest, OnlyAVerifiedDownloadIsErased)
{
    // The one case that is erased, and it gives no reason.
    EXPECT_EQ(DecideErase(Verified()).erase, true);
    EXPECT_TRUE(DecideErase(Verified()).reason.isEmpty());

    // Cases that refuse because of counts: an unread Log Count refuses, and so does any mismatch
    // with it, whether fewer records, more records, or records against a count of 0. "Holds no
    // records" is given only when the count and every record total are 0.
    const struct {
        const char* name;
        std::function<void(EraseEvidence&)> change;
        const char* reason;  // empty: not erased, and nothing to say
    } cases[] = {
        {"not asked for", [](EraseEvidence& e) { e.asked = false; }, ""},
        {"partial", [](EraseEvidence& e) { e.downloadComplete = false; }, "Not erased: the download is partial."},
        {"no setup read",
         [](EraseEvidence& e) { e.setupLogCount.reset(); },
         "Not erased: the logger's Log Count was not read before the download."},
        {"empty logger",
         [](EraseEvidence& e) {
             e.setupLogCount = 0;
             e.recordsDecoded = e.fileRecords = e.archivedRecords = 0;
         },
         "Not erased: the logger holds no records."},
        {"fewer than the Log Count",
         [](EraseEvidence& e) { e.recordsDecoded = e.fileRecords = e.archivedRecords = 2999; },
         "Not erased: the logger's setup reported 3000 records, but 2999 were downloaded."},
        {"more than the Log Count (still logging)",
         [](EraseEvidence& e) { e.recordsDecoded = e.fileRecords = e.archivedRecords = 3001; },
         "Not erased: the logger's setup reported 3000 records, but 3001 were downloaded."},
        {"records but a Log Count of 0",
         [](EraseEvidence& e) { e.setupLogCount = 0; },
         "Not erased: the logger's setup reported 0 records, but 3000 were downloaded."},
        {"not saved",
         [](EraseEvidence& e) {
             // The save failure's text appears in parentheses in the reason.
             e.savedFile.clear();
             e.saveFailure = QStringLiteral("No space left on device");
         },
         "Not erased: the download was not saved (No space left on device)."},
        {"not read back",
         [](EraseEvidence& e) { e.fileReadBack = false; },
         "Not erased: /data/Logfiles/ROOM_20260308_1141.logu was not read back after saving."},
        {"read back otherwise",
         [](EraseEvidence& e) { e.fileDifference = QStringLiteral("record 12 reads back otherwise than it was written"); },
         "Not erased: /data/Logfiles/ROOM_20260308_1141.logu does not hold the download: record 12 reads back "
         "otherwise than it was written."},
        {"fewer records in the file",
         [](EraseEvidence& e) { e.fileRecords = 2518; },
         "Not erased: /data/Logfiles/ROOM_20260308_1141.logu holds 2518 records instead of 3000."},
        {"not archived",
         [](EraseEvidence& e) {
             e.archived = false;
             e.archiveFailure = QStringLiteral("the database is locked");
         },
         "Not erased: the download was not archived (the database is locked)."},
        {"archive short",
         [](EraseEvidence& e) { e.archivedRecords = 2990; },
         "Not erased: the archive holds 2990 of the 3000 records."},
        {"a report not written",
         [](EraseEvidence& e) {
             // A report that failed also blocks the erase, even with the download saved and
             // archived.
             e.reportFailure = QStringLiteral("the PDF report was not written: No space left on device");
         },
         "Not erased: a report was not written (the PDF report was not written: No space left on device)."},
        // With everything wrong, the first reason in the download's own order is given.
        {"everything wrong",
         [](EraseEvidence& e) {
             // Three checks fail here. The partial download comes first in the download's order,
             // so its reason is the one given.
             e.downloadComplete = false;
             e.savedFile.clear();
             e.archived = false;
         },
         "Not erased: the download is partial."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh Verified(), so only its own change differs.
        EraseEvidence e = Verified();
        c.change(e);
        const EraseVerdict verdict = DecideErase(e);
        EXPECT_FALSE(verdict.erase);
        // The reason must match exactly. An empty expected text means no reason at all.
        EXPECT_EQ(verdict.reason, QString::fromUtf8(c.reason));
    }
}

}  // namespace
