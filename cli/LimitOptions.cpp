// The --limit option of info and export.
#include "LimitOptions.h"

#include "logdata/limits/LimitSettings.h"
#include "logdata/LogStore.h"

#include <cmath>

namespace {

// One side: empty for unset, or a finite number.
bool parseSide(const QString& text, std::optional<double>& side)
{
    // An empty side is unset, so "2::80" leaves the low limit of channel 2 unset.
    if (text.isEmpty()) {
        side.reset();
        return true;
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    // isfinite rejects an infinity or NaN should the conversion yield one.
    if (!ok || !std::isfinite(v))
        return false;
    side = v;
    return true;
}

}  // namespace

std::optional<LogLimits> ParseLimitOptions(const ParsedArgs& parsed, const char* usage, int& exitCode)
{
    // Reset first so the caller can test exitCode after a nullopt that only means "none given".
    exitCode = ExitOk;
    const QStringList limitOptions = parsed.values(LimitOption.name);
    if (limitOptions.isEmpty())
        return std::nullopt;
    LogLimits limits;
    bool given[3] = {};
    for (const QString& option : limitOptions) {
        const QStringList parts = option.split(QLatin1Char(':'));
        bool channelOk = false;
        // Exactly three parts are needed: "1:2" or "1:2:3:4" give channel 0 and are refused;
        // "1:2:" is three parts.
        const int channel = parts.size() == 3 ? parts[0].toInt(&channelOk) : 0;
        if (!channelOk || channel < 1 || channel > 3) {
            exitCode = UsageError(
                QStringLiteral("--limit %1: give CH:LOW:HIGH with a channel of 1 to 3").arg(option), usage);
            return std::nullopt;
        }
        // Written in place before it is checked; on any failure the whole result is dropped.
        ChannelLimits& ch = limits.channel[channel - 1];
        if (!parseSide(parts[1], ch.low) || !parseSide(parts[2], ch.high)) {
            exitCode = UsageError(QStringLiteral("--limit %1: a limit is a number or nothing").arg(option), usage);
            return std::nullopt;
        }
        // Equal low and high limits are accepted.
        if (ch.low && ch.high && *ch.low > *ch.high) {
            exitCode = UsageError(QStringLiteral("--limit %1: the low limit is above the high limit").arg(option), usage);
            return std::nullopt;
        }
        // A repeated channel is caught here, after its parts are parsed: "--limit 1:2:8 --limit
        // 1::9" fails on the second.
        if (given[channel - 1]) {
            exitCode = UsageError(QStringLiteral("--limit gives channel %1 twice").arg(channel), usage);
            return std::nullopt;
        }
        given[channel - 1] = true;
    }
    return limits;
}

std::optional<std::vector<GivenRule>> ParseRuleOptions(const ParsedArgs& parsed, const char* usage, int& exitCode)
{
    exitCode = ExitOk;
    const QStringList ruleOptions = parsed.values(RuleOption.name);
    if (ruleOptions.isEmpty())
        return std::nullopt;
    std::vector<GivenRule> rules;
    for (const QString& option : ruleOptions) {
        const RuleParse p = ParseRuleText(option);
        if (!p.ok) {
            exitCode = UsageError(QStringLiteral("--rule %1: %2").arg(option, p.message), usage);
            return std::nullopt;
        }
        // The option's text is kept for messages; fitting the rule to the log waits for
        // LimitsForLog, which has the store.
        rules.push_back({option, p.rule});
    }
    return rules;
}

LogLimits LimitsForLog(const std::optional<LogLimits>& given, const std::optional<std::vector<GivenRule>>& rules,
                       const LogStore& store, const char* usage, int& exitCode)
{
    exitCode = ExitOk;
    // Starts from the limits and rules kept for this logger, keyed by all 10 ID bytes.
    LogLimits limits = LoadLimits(QByteArray(store.loggerId, int(sizeof store.loggerId)));
    if (given) {
        // Given limits replace the kept ones, but the kept rules are carried over; rules are
        // decided separately below.
        std::vector<AlarmRule> kept = std::move(limits.rules);
        limits = *given;
        limits.rules = std::move(kept);
    }
    if (rules) {
        // Any given rule replaces every kept rule for this run.
        limits.rules.clear();
        for (const GivenRule& option : *rules) {
            const RuleParse fitted = FitRuleToLog(option.rule, store);
            if (!fitted.ok) {
                exitCode = UsageError(QStringLiteral("--rule %1: %2").arg(option.text, fitted.message), usage);
                // Returns default limits; the caller must check exitCode before using them.
                return {};
            }
            limits.rules.push_back(fitted.rule);
        }
    }
    return limits;
}
