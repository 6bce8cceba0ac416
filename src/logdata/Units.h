// Logger types, channel kinds and the unit texts that follow from them.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

class LogStore;

// One row of the logger type table. setsKind[c] is false where the row leaves
// the kind of channel c + 1 unchanged.
struct LoggerTypeRow {
    int channelCount;
    int8_t kind[3];
    bool setsKind[3];
    const char* name;
};

LoggerTypeRow LookupLoggerType(uint8_t type);

// Unit text of a channel kind; kinds 0 and 8 follow the temperature unit.
std::string UnitText(int8_t kind, uint8_t celsius);

// What a channel of this kind measures, as the chart and the reports name it:
// "Temperature", "Humidity", "CO2", "Pressure", "Light", "Input", "Dew Point",
// and "Value" for the kinds no logger says more of (5, 7 and unknown codes).
const char* KindName(int8_t kind);

// True for the kinds whose unit text already names the quantity ("Dew
// Point(C)"), so that a label shows the unit text alone.
bool UnitTextNamesKind(int8_t kind);

// The unit of a kind as a report writes it for readers: "°C" or "°F" for
// temperatures and dew points, the unit text for the other kinds.
QString ReportUnitText(int8_t kind, uint8_t celsius);

// Sets all three unit texts of the store from its kinds and temperature unit.
void SetUnitTexts(LogStore& store);

// Name of a logger type as the setup pane shows it.
const char* TypeName(uint8_t type);
