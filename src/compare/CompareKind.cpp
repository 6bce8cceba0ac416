// The channel kind that a comparison puts side by side, named for people.
#include "compare/CompareKind.h"

namespace comparekind {

namespace {

struct Named {
    int8_t kind;
    const char* name;
};

// The kinds that have a name, and the unit texts that name one kind alone
// ("UN" stands for several and "C"/"F" for two).
constexpr Named Names[] = {{Temperature, "Temperature"}, {Humidity, "Humidity"}, {DewPoint, "Dew point"},
                           {2, "PPM"},  {3, "mBar"}, {4, "Lux"}, {6, "I/O"}};

}  // namespace

std::optional<int8_t> Parse(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("temperature"))
        return Temperature;
    if (t == QLatin1String("humidity") || t == QLatin1String("%rh"))
        return Humidity;
    if (t == QLatin1String("dew-point") || t == QLatin1String("dewpoint") || t == QLatin1String("dew point"))
        return DewPoint;
    for (const Named& n : Names)
        if (t == QString::fromLatin1(n.name).toLower())
            return n.kind;
    bool ok = false;
    const int code = t.toInt(&ok);
    if (ok && code >= -128 && code <= 127)
        return int8_t(code);
    return std::nullopt;
}

QString Name(int8_t kind)
{
    for (const Named& n : Names)
        if (n.kind == kind)
            return QString::fromLatin1(n.name);
    return QStringLiteral("Kind %1").arg(kind);
}

}  // namespace comparekind
