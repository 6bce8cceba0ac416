// The --limit and --rule options of info and export: alarm limits and rules
// given on the command line, or else those kept for the log's logger.
#pragma once

#include "CliCommon.h"

#include "logdata/LogAnalysis.h"

#include <optional>
#include <vector>

class LogStore;

inline const CliOption LimitOption{"--limit", true, true};
inline const CliOption RuleOption{"--rule", true, true};

inline constexpr const char* LimitOptionUsage =
    "  --limit CH:LOW:HIGH\n"
    "                     alarm limits of channel CH (1 to 3) in the log's unit;\n"
    "                     either side may be empty (1:2:8, 2::80, 1:-20:);\n"
    "                     repeatable; when given, the limits kept for the logger\n"
    "                     are not used\n"
    "  --rule CH:above|below:VALUE:MINUTES[:cumulative]\n"
    "                     an alarm rule on channel CH in the log's unit: raised\n"
    "                     when the channel stays beyond VALUE for longer than\n"
    "                     MINUTES in one stretch, or in all with :cumulative\n"
    "                     (1:above:8:60:cumulative); repeatable; when given, the\n"
    "                     rules kept for the logger are not used\n";

// The limits of every --limit, or nullopt when none was given. A malformed
// one prints the reason and usage and sets exitCode to ExitUsage.
std::optional<LogLimits> ParseLimitOptions(const ParsedArgs& parsed, const char* usage, int& exitCode);

// A rule given with --rule, and the option's text for messages.
struct GivenRule {
    QString text;
    AlarmRule rule;
};

// The rules of every --rule, or nullopt when none was given. A malformed one
// prints the reason naming the field and usage and sets exitCode to ExitUsage.
std::optional<std::vector<GivenRule>> ParseRuleOptions(const ParsedArgs& parsed, const char* usage, int& exitCode);

// The limits and rules to use for the loaded log: the limits given, or else
// those kept for its logger, and the rules given, or else those kept. A
// given rule that does not fit the log (a channel it lacks, a value outside
// the channel's range) prints the reason and usage and sets exitCode to
// ExitUsage.
LogLimits LimitsForLog(const std::optional<LogLimits>& given, const std::optional<std::vector<GivenRule>>& rules,
                       const LogStore& store, const char* usage, int& exitCode);
