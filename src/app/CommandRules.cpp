// The enabling rules of the commands.
#include "app/CommandRules.h"

#include "app/Commands.h"

bool CommandRules::IsEnabled(int id, const CommandState& s)
{
    const bool hasRecords = s.recordCount > 0;
    // Checked ahead of the switch, so it overrides the per-command cases: with connected false and
    // pausing true, Connect is greyed though its own case would enable it.
    if ((s.pausing || s.stationRunning) && IsLoggerCommand(id))
        return false;
    switch (id) {
    case cmd::SaveExcel:
    case cmd::SaveTxt:
    case cmd::SaveBmp:
    case cmd::SavePdf:
    case cmd::SaveCsv:
    case cmd::SignReport:
    case cmd::DataList:
    case cmd::Summary:
    case cmd::AlarmLimits:
    case cmd::Query:
    case cmd::OriginalView:
        // Exports, lists and views of the log need at least one record, so an open log with a
        // record count of zero greys them all.
        return hasRecords;
    case cmd::RecentFile:
        return s.recentHasFile;
    case cmd::Connect:
        return !s.connected;
    case cmd::Disconnect:
    case cmd::DeleteAll:
        return s.connected;
    case cmd::Setup:
        // Setup needs the link idle: a download ('X') or an erase ('Z') in progress greys it,
        // unlike Download below.
        return s.connected && s.activeCommand == 0;
    case cmd::Download:
        // A running download may be restarted; an erase awaiting its answer may not be overtaken.
        return s.connected && s.activeCommand != 'Z';
    default:
        return true;
    }
}

bool CommandRules::IsLoggerCommand(int id)
{
    return id == cmd::Connect || id == cmd::Disconnect || id == cmd::Setup || id == cmd::Download
           || id == cmd::DeleteAll;
}

QString CommandRules::ConnectionText(const CommandState& s)
{
    return s.connected ? QStringLiteral("Connected") : QStringLiteral("Disconnect");
}
