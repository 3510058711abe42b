// pose-send's options, a row each: the names, the value, the modes the option belongs to, the
// bounds of its number, its help line and what it sets. The parser, the refusals of an option
// outside its modes and --help all read this table. To add an option: its row in
// OptionTable.cpp and the field of Options it sets.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "CommandLine.h"
#include "LiveSources.h"
#include "OptionValues.h"

namespace posesend {

// Where an option applies, as bits: the modes, and which kinds of --live source.
using ModeSet = unsigned;
inline constexpr ModeSet kInPose = 1;
inline constexpr ModeSet kInOrbit = 2;
inline constexpr ModeSet kInFile = 4;
inline constexpr ModeSet kInLive = 8;            // every kind of live source
inline constexpr ModeSet kInLiveAdmitting = 16;  // the kinds whose row admits it by name
inline constexpr ModeSet kInLiveEnding = 32;     // the kinds that can end
inline constexpr ModeSet kInEveryMode = kInPose | kInOrbit | kInFile | kInLive;

// What an option is about, in the order --help lists them; a topic of the help each.
enum class OptionTopic {
    send,     // what to send: --file, --orbit, --live (a pose is the numbers themselves)
    sending,  // where, how fast and how long
    replay,   // how a recorded flight plays
    heights,  // the heights and the aircraft of a file or a stream
    orbit,    // the circle
    live,     // the relay of live poses
    program,  // the status line, help and version
};

// The option's values as written (the last of an option given twice) and the first as a
// number, checked against the row's bounds, when it has them.
struct OptionValue {
    std::span<const std::string> texts;
    double number = 0;
    const std::string& text() const { return texts.front(); }
};

struct OptionRow {
    using Apply = void (*)(const OptionValue& value, Options& options);

    std::string_view names;  // as CLI11 takes them: "--rate", "-q,--quiet"
    std::string_view value;  // as --help shows it: "HZ", "LAT LON"; empty for a switch
    int values;              // how many it takes: 0 for a switch
    ModeSet modes;
    OptionTopic topic;
    // One paragraph, laid out by --help; {low}, {high} and {default} are the bounds' numbers,
    // {repeats} how often it may be given, {formats} the names --format takes.
    std::string_view help;
    Bounds bounds;
    Apply apply;                // checks the value and sets it in the options
    std::string_view excludes;  // the long name of an option it cannot be given with
    Action action;              // --help and --version win over everything else
    // How often it may be given: its values are then all of them, in order; else the last.
    int repeats;

    // A constructor rather than an aggregate, so that a row need not spell what it lacks.
    constexpr OptionRow(std::string_view names, std::string_view value, int values, ModeSet modes,
                        OptionTopic topic, std::string_view help, Bounds bounds, Apply apply,
                        std::string_view excludes = {}, Action action = Action::send,
                        int repeats = 1)
        : names(names),
          value(value),
          values(values),
          modes(modes),
          topic(topic),
          help(help),
          bounds(bounds),
          apply(apply),
          excludes(excludes),
          action(action),
          repeats(repeats) {}
};

std::span<const OptionRow> OptionRows();

// "--quiet" for "-q,--quiet".
std::string_view LongName(const OptionRow& row);

// The row of "--rate" or "-q"; none for a name that is no option.
const OptionRow* OptionNamed(std::string_view name);

// Whether the live kind takes the option.
bool LiveKindTakes(const LiveSource& kind, const OptionRow& row);

// "--file or --live tcp:HOST:PORT": where the option belongs, as the messages say it (`brief`:
// the kinds by their prefixes, "--file or --live tcp:", as --help says it).
std::string ModesText(const OptionRow& row, bool brief);

}  // namespace posesend
