/*
 * Holds the constant descriptions of the built-in widget types: choice lists feed option tables,
 * and option tables feed the descriptor array at the end. All of it is built at compile time and
 * linked by pointers, with count_of supplying each length. The descriptors carry no factory, so
 * they serve as a readable catalogue until register_builtin_widget_types copies them and fills the
 * factories in.
 */
#include "core/widget_types.h"

#include <cstddef>

namespace vormelind {
namespace {

using T = WidgetOptionType;

// Sums of WidgetSize codes: Small 1, Wide 2, Full 4. kSmallFull is therefore 5 and kSmallWideFull
// 7, and create_widget tests a size against these bits.
constexpr uint8_t kSmallFull = 1 | 4;
constexpr uint8_t kSmallWideFull = 1 | 2 | 4;

// Taking the array by reference lets the compiler deduce its length, so a count follows when rows
// are added; a plain pointer would not compile. The result has to fit 8 bits: 256 rows would wrap
// to 0.
template <typename Row, size_t N>
constexpr uint8_t count_of(const Row (&)[N]) {
  return static_cast<uint8_t>(N);
}

// Each row is the value, then its German and English labels. A choice option's default has to
// repeat one of these values exactly, as "c" does for the unit options below.
constexpr WidgetOptionChoice kTemperatureUnits[] = {
    {"c", "°C (Celsius)", "°C (Celsius)"},
    {"f", "°F (Fahrenheit)", "°F (Fahrenheit)"},
};

constexpr WidgetOptionChoice kWindUnits[] = {
    {"kmh", "km/h", "km/h"},
    {"ms", "m/s", "m/s"},
    {"mph", "mph", "mph"},
};

// Defaults are text whatever the option's type, such as "true" for a Bool. The two numbers after
// the labels are min and max; they stay 0 where the type has no range, and options without choices
// end in nullptr and 0.
constexpr WidgetOptionSpec kWeatherOptions[] = {
    {"unit", T::Choice, "c", "Temperatur in", "Temperature in", 0, 0, kTemperatureUnits,
     count_of(kTemperatureUnits)},
    {"wind_unit", T::Choice, "kmh", "Wind in", "Wind in", 0, 0, kWindUnits, count_of(kWindUnits)},
    {"show_feels", T::Bool, "true", "Gefühlte Temperatur zeigen", "Show feels-like temperature",
     0, 0, nullptr, 0},
    {"show_forecast", T::Bool, "true", "Vorhersage zeigen (ganze Seite)",
     "Show forecast (full page)", 0, 0, nullptr, 0},
};

constexpr WidgetOptionChoice kTimerModes[] = {
    {"timer", "Timer", "Timer"},
    {"pomodoro", "Pomodoro", "Pomodoro"},
};

// Int rows give their range after the labels: break_min starts at 5 within 1 to 30, rounds at 4
// within 2 to 8. Keep each default inside its range when changing either.
constexpr WidgetOptionSpec kTimerOptions[] = {
    {"mode", T::Choice, "timer", "Start-Modus", "Starting mode", 0, 0, kTimerModes,
     count_of(kTimerModes)},
    {"preset_1", T::Int, "5", "Schnellwahl 1 (min)", "Preset 1 (min)", 1, 99, nullptr, 0},
    {"preset_2", T::Int, "10", "Schnellwahl 2 (min, Startwert)", "Preset 2 (min, initial)", 1, 99,
     nullptr, 0},
    {"preset_3", T::Int, "25", "Schnellwahl 3 (min)", "Preset 3 (min)", 1, 99, nullptr, 0},
    {"step", T::Int, "1", "Plus/Minus-Schritt (min)", "Plus/minus step (min)", 1, 10, nullptr, 0},
    {"work_min", T::Int, "25", "Pomodoro: Arbeit (min)", "Pomodoro: work (min)", 1, 99, nullptr, 0},
    {"break_min", T::Int, "5", "Pomodoro: Pause (min)", "Pomodoro: break (min)", 1, 30, nullptr, 0},
    {"long_break_min", T::Int, "15", "Pomodoro: lange Pause (min)", "Pomodoro: long break (min)", 1,
     60, nullptr, 0},
    {"rounds", T::Int, "4", "Pomodoro: Runden bis zur langen Pause",
     "Pomodoro: rounds before the long break", 2, 8, nullptr, 0},
    {"auto_break", T::Bool, "true", "Pause startet von selbst", "Breaks start by themselves", 0, 0,
     nullptr, 0},
    {"auto_work", T::Bool, "false", "Nächste Arbeitsrunde startet von selbst",
     "Next work round starts by itself", 0, 0, nullptr, 0},
    {"quiet", T::Bool, "true", "Figur ist während der Arbeit still",
     "Figure keeps quiet while you work", 0, 0, nullptr, 0},
};

constexpr WidgetOptionSpec kMusicOptions[] = {
    {"clock_when_idle", T::Bool, "true", "Uhr zeigen, wenn keine Musik läuft",
     "Show the clock when no music plays", 0, 0, nullptr, 0},
};

// Shared by the ha_value and ha_switch tables, so a row added or removed here changes both. Both
// default to "auto", which must therefore stay in the list.
constexpr WidgetOptionChoice kIcons[] = {
    {"auto", "Automatisch", "Automatic"},
    {"thermometer", "Thermometer", "Thermometer"},
    {"droplet", "Tropfen", "Drop"},
    {"bolt", "Blitz (Strom)", "Bolt (power)"},
    {"bulb", "Lampe", "Lamp"},
    {"plug", "Stecker", "Plug"},
    {"door", "Tür", "Door"},
    {"window", "Fenster", "Window"},
    {"person", "Person", "Person"},
    {"battery", "Batterie", "Battery"},
    {"sun", "Sonne", "Sun"},
    {"chart", "Balken", "Bars"},
    {"star", "Stern (Szene)", "Star (scene)"},
    {"play", "Start (Skript)", "Play (script)"},
    {"bell", "Glocke", "Bell"},
};

// A choice rather than an Int because "auto" stands beside the digits; the digits are text too.
constexpr WidgetOptionChoice kDecimals[] = {
    {"auto", "Automatisch", "Automatic"},
    {"0", "Keine", "None"},
    {"1", "Eine", "One"},
    {"2", "Zwei", "Two"},
};

// Named arrays with static storage, so both Home Assistant tables can point to the same label text
// from constant expressions.
constexpr const char kNameLabelDe[] = "Name (leer = Name aus Home Assistant)";
constexpr const char kNameLabelEn[] = "Name (empty = name from Home Assistant)";

// The entity option has no choices, which leaves it open to every domain, unlike the one in
// kHaSwitchOptions.
constexpr WidgetOptionSpec kHaValueOptions[] = {
    {"entity", T::Entity, "", "Entität", "Entity", 0, 0, nullptr, 0},
    {"label", T::Text, "", kNameLabelDe, kNameLabelEn, 0, 0, nullptr, 0},
    {"icon", T::Choice, "auto", "Symbol", "Symbol", 0, 0, kIcons, count_of(kIcons)},
    {"decimals", T::Choice, "auto", "Nachkommastellen", "Decimals", 0, 0, kDecimals,
     count_of(kDecimals)},
};

// Not choices to pick from: an entity option uses the same field for the domains it accepts, and
// here only the value column matters.
constexpr WidgetOptionChoice kSwitchDomains[] = {
    {"light", "", ""},  {"switch", "", ""}, {"input_boolean", "", ""}, {"fan", "", ""},
    {"scene", "", ""},  {"script", "", ""}, {"button", "", ""},        {"input_button", "", ""},
};

constexpr WidgetOptionSpec kHaSwitchOptions[] = {
    {"entity", T::Entity, "", "Entität (Licht, Schalter, Szene, Skript, Taster)",
     "Entity (light, switch, scene, script, button)", 0, 0, kSwitchDomains,
     count_of(kSwitchDomains)},
    {"label", T::Text, "", kNameLabelDe, kNameLabelEn, 0, 0, nullptr, 0},
    {"icon", T::Choice, "auto", "Symbol", "Symbol", 0, 0, kIcons, count_of(kIcons)},
};

// The unit row reuses the weather tile's choice list, but it is an option of its own with its own
// default.
constexpr WidgetOptionSpec kClockOptions[] = {
    {"format_24h", T::Bool, "true", "24-Stunden-Format", "24-hour format", 0, 0, nullptr, 0},
    {"show_date", T::Bool, "true", "Datum anzeigen", "Show date", 0, 0, nullptr, 0},
    {"show_temp", T::Bool, "true", "Temperatur zeigen (aus dem Wetter-Modul)",
     "Show temperature (from the weather module)", 0, 0, nullptr, 0},
    {"unit", T::Choice, "c", "Temperatur in", "Temperature in", 0, 0, kTemperatureUnits,
     count_of(kTemperatureUnits)},
};

constexpr WidgetOptionSpec kCalendarOptions[] = {
    {"tomorrow", T::Bool, "true", "Seite: auch morgen zeigen", "Page: show tomorrow too", 0, 0,
     nullptr, 0},
};

}  // namespace

// The row order must match the factory list in register_builtin_widget_types, which pairs the two
// by index. The null factories mean that register_widget_type would refuse these rows as they
// stand. Clock is the one type that also allows the wide size.
const WidgetTypeDescriptor builtin_widget_types[kBuiltinWidgetTypeCount] = {
    {"weather", "Wetter", "Weather", kSmallFull, kWeatherOptions, count_of(kWeatherOptions), nullptr},
    {"timer", "Timer", "Timer", kSmallFull, kTimerOptions, count_of(kTimerOptions), nullptr},
    {"music", "Musik", "Music", kSmallFull, kMusicOptions, count_of(kMusicOptions), nullptr},
    {"ha_value", "HA-Wert", "HA value", kSmallFull, kHaValueOptions, count_of(kHaValueOptions),
     nullptr},
    {"ha_switch", "HA-Schalter", "HA switch", kSmallFull, kHaSwitchOptions,
     count_of(kHaSwitchOptions), nullptr},
    {"clock", "Uhr", "Clock", kSmallWideFull, kClockOptions, count_of(kClockOptions), nullptr},
    {"calendar", "Kalender", "Calendar", kSmallFull, kCalendarOptions, count_of(kCalendarOptions),
     nullptr},
};

}  // namespace vormelind
