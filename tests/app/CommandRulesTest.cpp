// The enabling rules: states of the link, the open log and the recent list
// against the set of commands they enable.
#include "app/CommandRules.h"
#include "app/Commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace cmd;

// Enabled in every state.
const std::set<int> Always = {Open,     SaveAs,      OpenLogFolder, Print,       PrintPreview,   PrintSetup, Exit,
                              FileList, About,       ContextHelp,   Compare,     ArchivePane,    ArchiveLocation,
                              ReceivingStation, AuditTrail};
// Enabled only while the open log holds records: the cases with 1, 25 and 140000 records turn
// these on, and every case with none leaves them off.
const std::set<int> WithRecords = {SaveExcel, SaveTxt, SaveBmp, SavePdf, SaveCsv, SignReport, DataList, Query, Summary,
                                   AlarmLimits, OriginalView};

// Union of the parts; a command found in more than one part is kept once.
std::set<int> Join(std::initializer_list<std::set<int>> parts)
{
    std::set<int> all;
    for (const auto& p : parts)
        all.insert(p.begin(), p.end());
    return all;
}

// One state with the full set of commands it must enable and the text the connection item must
// show in it.
struct RuleCase {
    const char* name;
    CommandState state;
    std::set<int> enabled;
    const char* connectionText;
};

class CommandRulesTest : public ::testing::TestWithParam<RuleCase> {};

// Every command in the table is checked both ways, so a command wrongly enabled fails just as one
// wrongly greyed.
TEST_P(CommandRulesTest, EnablesExactlyTheseCommands)
{
    const RuleCase& c = GetParam();
    for (const CommandInfo& info : Commands) {
        const bool expected = c.enabled.count(info.id) > 0;
        EXPECT_EQ(CommandRules::IsEnabled(info.id, c.state), expected)
            << c.name << ": command " << info.id << " (" << info.menuText << ")";
    }
    EXPECT_EQ(CommandRules::ConnectionText(c.state).toStdString(), c.connectionText);
}

// A state lists, as the case names read it: connected, a second field the cases set to 'Z' with an
// erase awaiting its answer and 'X' with a download running, the record count, a non-empty recent
// list, then optionally the Disconnect pause and the running station.
const RuleCase Cases[] = {
    {"right after start-up", {false, 0, 0, false}, Join({Always, {Connect}}), "Disconnect"},
    {"after identify, the store emptied", {true, 0, 0, false},
     Join({Always, {Disconnect, Setup, Download, DeleteAll}}), "Connected"},
    {"a log open, not connected", {false, 0, 1, false}, Join({Always, WithRecords, {Connect}}), "Disconnect"},
    {"a full log open", {false, 0, 140000, false}, Join({Always, WithRecords, {Connect}}), "Disconnect"},
    {"erase awaiting its answer", {true, 'Z', 25, false},
     Join({Always, WithRecords, {Disconnect, DeleteAll}}), "Connected"},
    {"download running", {true, 'X', 0, false}, Join({Always, {Disconnect, Download, DeleteAll}}), "Connected"},
    {"recent list holds a file", {false, 0, 0, true}, Join({Always, {Connect, RecentFile}}), "Disconnect"},
    // The pause of a Disconnect greys every logger command, whatever the link says.
    {"pause of a Disconnect, a log open", {true, 0, 25, false, true}, Join({Always, WithRecords}), "Connected"},
    {"pause of a Disconnect, link already down", {false, 0, 0, true, true}, Join({Always, {RecentFile}}),
     "Disconnect"},
    // The receiving station opens every logger plugged in: the window's logger commands are grey meanwhile.
    {"station running", {false, 0, 0, false, false, true}, Join({Always}), "Disconnect"},
    {"station running, a log open", {false, 0, 25, false, false, true}, Join({Always, WithRecords}), "Disconnect"},
};

// Parameter names are built from the index, case0, case1 and so on, since the descriptive names
// hold spaces and commas that gtest does not take in a test name.
INSTANTIATE_TEST_SUITE_P(States, CommandRulesTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<RuleCase>& info) { return "case" + std::to_string(info.index); });

// New and Help are outside both sets above; they stay enabled even in a default, all-zero state.
TEST(CommandRulesTest, CommandsWithoutRuleAreAlwaysEnabled)
{
    const CommandState idle{};
    for (int id : {New, Help})
        EXPECT_TRUE(CommandRules::IsEnabled(id, idle)) << id;
}

}  // namespace
