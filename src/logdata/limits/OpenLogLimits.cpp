// The alarm limits of the open log's logger, read once per logger.
#include "logdata/limits/OpenLogLimits.h"

#include "logdata/limits/LimitSettings.h"
#include "logdata/LogStore.h"

QByteArray OpenLogLimits::loggerId() const
{
    // The whole fixed-size array is copied, zero bytes included, so ids compare on all their
    // bytes.
    return QByteArray(store_.loggerId, sizeof store_.loggerId);
}

const LogLimits& OpenLogLimits::get() const
{
    const QByteArray id = loggerId();
    // The limits are read again after Reload() or when the store now holds another logger. get()
    // is const, so the cache members are mutable.
    if (!loaded_ || id != loadedFor_) {
        limits_ = LoadLimits(id);
        loadedFor_ = id;
        loaded_ = true;
    }
    return limits_;
}

bool SameLimits(const LogLimits& a, const LogLimits& b)
{
    // Sides compare as optionals: an unset side equals only an unset side.
    for (int c = 0; c < 3; ++c)
        if (a.channel[c].low != b.channel[c].low || a.channel[c].high != b.channel[c].high)
            return false;
    return a.rules == b.rules;
}
