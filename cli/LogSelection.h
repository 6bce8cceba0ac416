// Opening a log for a subcommand and narrowing it with --from/--to and --records.
#pragma once

#include "CliCommon.h"

#include <cstdint>
#include <optional>

class LogDocument;

// The options of LogSelection, for the option list of a subcommand.
inline const CliOption FromOption{"--from", true};
inline const CliOption ToOption{"--to", true};
inline const CliOption RecordsOption{"--records", true};
inline const CliOption WholeRecordsOption{"--whole-records", false};

// The usage lines of the range options.
inline constexpr const char* RangeOptionsUsage =
    "  --from DATE --to DATE\n"
    "                     keep the records of these days, as the Query pane does;\n"
    "                     a DATE is YYYY-MM-DD or YYYYMMDD\n"
    "  --records FIRST:END\n"
    "                     keep records FIRST to END - 1 (counted from 0), as a\n"
    "                     chart zoom does; applied after --from/--to\n";

// The usage lines of --whole-records.
inline constexpr const char* WholeRecordsUsage =
    "  --whole-records    read a damaged log that holds fewer records than it\n"
    "                     announces: use the whole records it holds (the file is\n"
    "                     not changed); without it such a log is refused\n";

// Opens the .logu file at path as the document's log: its statistics, and
// the open log's name and path (the report's title and the file whose
// SHA-256 it gives). A damaged log holding fewer records than it announces
// is refused, naming --whole-records, unless the options give it; its whole
// records are then read and stderr says so. Returns ExitOk, or prints the
// reason and returns ExitFailure.
int LoadLog(const QString& path, LogDocument& document, const ParsedArgs& parsed);

// Applies --from/--to, then --records. Returns ExitOk, ExitFailure after the
// query's own messages, or ExitUsage after a usage error.
int ApplyRangeOptions(const ParsedArgs& parsed, LogDocument& document, const char* usage);

// A day given to --from or --to of the commands that take days (compare,
// mapping, archive export, archive excursions): YYYY-MM-DD or YYYYMMDD, read
// as the Query pane reads its dates, as the number YYYYMMDD. Nothing for any
// other text or a day that does not exist.
std::optional<int32_t> DayOption(const QString& text);
