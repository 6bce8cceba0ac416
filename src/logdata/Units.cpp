// Tables of logger types and channel kinds.
#include "logdata/Units.h"

#include "logdata/LogStore.h"

// A row holds the channel count, the kind codes of channels 1 to 3 and which of those the row
// sets. Type 1 makes two channels, Temperature (0) and Humidity (1), and leaves channel 3's kind
// unchanged. Every type outside 1 to 10 gets the default three-channel row.
LoggerTypeRow LookupLoggerType(uint8_t type)
{
    constexpr bool Y = true, N = false;
    switch (type) {
    case 1: return {2, {0, 1, 0}, {Y, Y, N}, "Temperature and Humidity Logger"};
    case 2: return {1, {0, 0, 0}, {Y, N, N}, "Temperature Logger"};
    case 3: return {2, {0, 0, 0}, {Y, Y, N}, "Dual-Temperature Logger"};
    case 4: return {1, {2, 0, 0}, {Y, N, N}, "Logger"};
    case 5: return {2, {2, 0, 0}, {Y, Y, N}, "Logger"};
    case 6: return {3, {0, 0, 6}, {Y, Y, Y}, "Logger"};
    case 7: return {2, {0, 6, 0}, {Y, Y, N}, "Logger"};
    case 8: return {3, {0, 1, 7}, {Y, Y, Y}, "Logger"};
    case 9: return {2, {3, 0, 1}, {Y, Y, Y}, "Logger"};
    case 10: return {1, {7, 0, 0}, {Y, N, N}, "Logger"};
    default: return {3, {0, 1, 8}, {Y, Y, Y}, "Logger"};
    }
}

std::string UnitText(int8_t kind, uint8_t celsius)
{
    switch (kind) {
    // A nonzero celsius picks Celsius.
    case 0: return celsius ? "C" : "F";
    case 1: return "%RH";
    case 2: return "PPM";
    case 3: return "mBar";
    case 4: return "Lux";
    case 6: return "I/O";
    case 8: return celsius ? "Dew Point(C)" : "Dew Point(F)";
    default: return "UN";  // 5, 7 and every unknown code
    }
}

const char* KindName(int8_t kind)
{
    switch (kind) {
    case 0: return "Temperature";
    case 1: return "Humidity";
    case 2: return "CO2";
    case 3: return "Pressure";
    case 4: return "Light";
    case 6: return "Input";
    case 8: return "Dew Point";
    default: return "Value";
    }
}

bool UnitTextNamesKind(int8_t kind)
{
    return kind == 8;
}

// Temperatures and dew points get the degree sign, and Dew Point loses its name here: kind 8 with
// celsius nonzero gives "°C", not "Dew Point(C)".
QString ReportUnitText(int8_t kind, uint8_t celsius)
{
    if (kind == 0 || kind == 8)
        return celsius ? QStringLiteral("\u00b0C") : QStringLiteral("\u00b0F");
    return QString::fromStdString(UnitText(kind, celsius));
}

void SetUnitTexts(LogStore& store)
{
    // The store keeps these texts rather than working them out when asked, so they go stale if its
    // kinds or celsius change and this is not called again.
    for (int c = 0; c < 3; ++c)
        store.unitText[c] = UnitText(store.channelKind[c], store.celsius);
}

const char* TypeName(uint8_t type)
{
    // An unknown type gets "Logger" from the default row.
    return LookupLoggerType(type).name;
}
