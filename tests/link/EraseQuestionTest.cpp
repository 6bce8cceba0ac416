// The line of the erase question: what the downloads of this connection saved.
#include "link/EraseQuestion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds an outcome with only the fields the cases vary; by default it has no shortfalls and its
// records were taken, so a case passes false just to model a logger that held nothing.
DownloadOutcome Outcome(uint32_t records, DownloadOutcome::Save save, const char* path,
                        std::vector<DownloadShortfall> shortfalls = {}, bool taken = true)
{
    DownloadOutcome o;
    o.records = records;
    o.save = save;
    // The full path is stored, yet the expected line names only the file, as
    // "/data/Logfiles/ROOM_20261213_1002.logu" gives "ROOM_20261213_1002.logu".
    o.savedPath = QString::fromLatin1(path);
    o.shortfalls = std::move(shortfalls);
    o.taken = taken;
    return o;
}

TEST(EraseQuestionTest, LineFollowsTheDownloadsOfTheConnection)
{
    using Save = DownloadOutcome::Save;
    const DownloadOutcome whole = Outcome(3000, Save::Saved, "/data/Logfiles/ROOM_20261213_1002.logu");
    // Only `refused` is set here, and the case below expects the same line as noting no download
    // at all.
    DownloadOutcome refused;
    refused.refused = LinkFailure::NotConnected;
    // Each case notes its downloads in order; "cut short after a whole one" shows a later partial
    // download does not displace an earlier complete save.
    const struct {
        const char* what;
        std::vector<DownloadOutcome> downloads;
        const char* line;
    } cases[] = {
        {"none", {}, "CR00000042 ROOM: its records have not been downloaded in this connection."},
        {"refused before it began", {refused}, "CR00000042 ROOM: its records have not been downloaded in this connection."},
        {"saved whole", {whole}, "CR00000042 ROOM: its 3000 records were saved in ROOM_20261213_1002.logu."},
        {"saved under the temporary name",
         {Outcome(12, Save::SavedUnderTemporaryName, "/d/Logfiles/default_20261213_1002.logu")},
         "CR00000042 ROOM: its 12 records were saved in default_20261213_1002.logu."},
        {"whole but not saved", {Outcome(3000, Save::Failed, "")},
         "CR00000042 ROOM: no complete download of its records was saved in this connection."},
        {"saved but cut short", {Outcome(2518, Save::Saved, "/d/ROOM_1.logu", {DownloadShortfall::Unplugged})},
         "CR00000042 ROOM: no complete download of its records was saved in this connection."},
        {"cut short after a whole one",
         {whole, Outcome(10, Save::Saved, "/d/ROOM_2.logu", {DownloadShortfall::Stalled})},
         "CR00000042 ROOM: its 3000 records were saved in ROOM_20261213_1002.logu."},
        {"the logger held nothing", {Outcome(0, Save::None, "", {}, false)},
         "CR00000042 ROOM: it held no records when it was downloaded in this connection."},
        {"an empty stream", {Outcome(0, Save::None, "")},
         "CR00000042 ROOM: it held no records when it was downloaded in this connection."},
    };
    for (const auto& k : cases) {
        // Declared inside the loop so every case starts from an empty record of the connection.
        ConnectionDownloads downloads;
        for (const DownloadOutcome& o : k.downloads)
            downloads.Note(o);
        EXPECT_EQ(EraseDownloadLine(QStringLiteral("CR00000042"), QStringLiteral("ROOM"), downloads).toStdString(),
                  k.line)
            << k.what;
        // Forget must clear everything noted, whatever the case held, so both queries below read
        // false afterwards.
        downloads.Forget();
        EXPECT_FALSE(downloads.attempted()) << k.what;
        EXPECT_FALSE(downloads.savedComplete()) << k.what;
    }
}

}  // namespace
