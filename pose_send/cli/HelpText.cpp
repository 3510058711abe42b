/*
 * Builds the text that --help prints. Option entries are drawn from the rows of the option table:
 * Expanded fills in a row's placeholders, Label writes its names, and AppendEntry and
 * AppendWrapped lay the two out in columns. HelpText makes the short help from fixed texts and a
 * few chosen rows, while AllOptionsText walks the table topic by topic. HelpTopicText answers
 * "options" from the table and takes the other topics from the manual's Markdown, which is cut out
 * and rendered by the functions of ManualText.h.
 */
#include "HelpText.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "ManualText.h"
#include "NumberText.h"

namespace posesend {

namespace {

// A console window is 80 columns wide, Windows' and a terminal's alike.
constexpr std::size_t kWidth = 80;
constexpr std::size_t kHelpColumn = 20;  // where an option's help starts

// The first entry is also the label of the pose entry in WhatToSend, so it has to stay first.
constexpr std::string_view kUsage[] = {"ROLL PITCH HEADING LAT LON ELEV", "FILE", "--file FILE|-",
                                       "--orbit LAT LON"};

// The text starts with a newline, which leaves a blank line between the usage lines and the
// introduction.
constexpr std::string_view kIntro = R"HELP(
Sends poses to the X-Plane plug-in Corvial, 1000 datagrams a second: start it,
then press F9 and F5 in the simulator. It holds one pose, flies a circle,
replays a recorded flight (GPX, IGC, KML, KMZ, TCX, FIT, NMEA, tables, ADS-B
tracks), or relays another program's poses as they come. Ctrl-C ends it. In a
terminal, keys steer a replay: Space pauses, the arrows seek, ? shows the keys.

Common options:
)HELP";

// The options the short help shows; `pose-send --help options` shows them all.
constexpr std::string_view kCommonOptions[] = {"--to",          "--rate",       "--count",
                                               "--duration",    "--time-scale", "--loop",
                                               "--exit-at-end", "--info",       "-q"};

constexpr std::string_view kShortFooter = R"HELP(
For example:
  pose-send flight.gpx                               replay a recorded flight
  pose-send --orbit 37.6188 -122.375 --radius 1500   circle over SFO
  my_model | pose-send --live stdin                  relay a program's poses

More: pose-send --help TOPIC, where TOPIC is
  formats   the files pose-send reads, and how it reads each
  heights   how a file's heights are taken to sea level
  live      relaying another program's poses, following a GPS or ADS-B stream
  options   every option
  examples  command lines for what pose-send is used for
The whole manual is pose-send.md, in the release's Corvial folder.

Exit status: 0 when done or interrupted; 1 on a runtime failure (a file that
cannot be read, a port in use, a failed send, --live-timeout); 2 on bad usage
(a host that does not resolve, too) or bad input, and then nothing is sent.
)HELP";

constexpr std::string_view kOptionsFooter =
    R"HELP(Options may also be written --rate=HZ; "--" ends the options.
)HELP";

// Apart from "options", each name has to match a "topic:" marker in the manual, or HelpTopicText
// finds nothing for it.
constexpr std::string_view kTopics[] = {"formats", "heights", "live", "options", "examples"};

// `text`'s words after what `line` holds, a line each time the next word would pass the width;
// lines after the first start at `column`.
void AppendWrapped(std::string& out, std::string line, std::string_view text, std::size_t column) {
    // True while `line` holds only its indent or label padding, so the first word goes straight at
    // the column without another space.
    bool lineStart = true;
    while (!text.empty()) {
        std::size_t end = text.find(' ');
        std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Two spaces in a row give an empty word; skipping it collapses runs of spaces into one.
        if (word.empty()) {
            continue;
        }
        // The 1 is the space before the word: a line of 70 characters still takes a word of 9 (80
        // in all), but one of 10 goes to the next line. A word too long for any line is never
        // split; it stands on a line of its own and runs past the width.
        if (!lineStart && line.size() + 1 + word.size() > kWidth) {
            out += line + "\n";
            line.assign(column, ' ');
            lineStart = true;
        }
        line += lineStart ? "" : " ";
        line += word;
        lineStart = false;
    }
    out += line + "\n";
}

// `label` from column 2 and `text` from `column`, on the next line when the label reaches it.
void AppendEntry(std::string& out, std::string_view indent, std::string_view label,
                 std::string_view text, std::size_t column) {
    // With the column at 20, "  --rate HZ" (11 characters) is padded and its help follows on the
    // same line, while "  --ground-elevation M" (22) gets a line to itself and the help starts
    // below it.
    std::string line = std::string(indent) + std::string(label);
    if (line.size() < column) {
        line.resize(column, ' ');
    } else {
        out += line + "\n";
        line.assign(column, ' ');
    }
    AppendWrapped(out, line, text, column);
}

// The row's help with its placeholders spelled out.
std::string Expanded(const OptionRow& row) {
    std::string text;
    std::string_view help = row.help;
    while (!help.empty()) {
        std::size_t open = help.find('{');
        // When there is no '{', `open` is npos and this search finds nothing either; the whole
        // remaining text is then appended and the loop ends.
        std::size_t close = help.find('}', open);
        text += help.substr(0, open);
        if (open == std::string_view::npos || close == std::string_view::npos) {
            break;
        }
        std::string_view name = help.substr(open + 1, close - open - 1);
        // A name that matches none of these branches adds nothing, so a misspelled placeholder
        // disappears from the help without an error. For --time-scale, {default} comes from the
        // fifth value of the row's bounds, 1.
        if (name == "low") {
            text += FormatFixed(row.bounds.low);
        } else if (name == "high") {
            text += FormatFixed(row.bounds.high);
        } else if (name == "default") {
            text += FormatFixed(row.bounds.shown);
        } else if (name == "formats") {
            text += FormatNamesText();
        } else if (name == "repeats") {
            text += std::to_string(row.repeats);
        }
        help = help.substr(close + 1);
    }
    return text;
}

// Turns "-q,--quiet" into "-q, --quiet", and puts the value's name after the last name, as in
// "--rate HZ".
std::string Label(const OptionRow& row) {
    std::string label;
    for (char c : row.names) {
        label += c == ',' ? ", " : std::string(1, c);
    }
    return row.value.empty() ? label : label + " " + std::string(row.value);
}

// The kinds of --live source under its entry, their syntaxes in a column.
void AppendLiveKinds(std::string& out) {
    // The two extra columns are the gap after the longest syntax. They also keep every syntax
    // shorter than the column its help starts at, so AppendEntry does not break the line after any
    // of them.
    std::size_t width = 0;
    for (const LiveSource& kind : kLiveSources) {
        width = std::max(width, kind.syntax.size() + 2);
    }
    for (const LiveSource& kind : kLiveSources) {
        AppendEntry(out, std::string(kHelpColumn, ' '), kind.syntax, kind.help,
                    kHelpColumn + width);
    }
}

// The six pose numbers are no option and have no row, so their entry is written out here; the
// other ways to send come from the rows of topic send. The pose label is 33 characters with its
// indent, so its help starts on the next line.
std::string WhatToSend() {
    std::string out;
    AppendEntry(out, "  ", kUsage[0],
                "this one pose, again and again. Negative numbers are fine: an argument that "
                "is a number is never taken as an option. LAT is -90 to 90, LON -180 to 180, "
                "ELEV " +
                    BoundsText(-kMaxElevation, kMaxElevation) + ".",
                kHelpColumn);
    for (const OptionRow& row : OptionRows()) {
        if (row.topic == OptionTopic::send) {
            out += OptionEntry(row);
            // The help of --live ends in "(see below):", so the list of sources has to follow its
            // entry directly.
            if (LongName(row) == "--live") {
                AppendLiveKinds(out);
            }
        }
    }
    return out;
}

}  // namespace

// Rows of topic send get no "with ..." prefix, since they are what chooses the mode, and rows that
// hold in every mode need none.
std::string OptionEntry(const OptionRow& row) {
    std::string text = Expanded(row);
    if (row.topic != OptionTopic::send && row.modes != kInEveryMode) {
        // "with --file or --live tcp: the heights ...": a prefix's colon ends the modes too.
        std::string modes = ModesText(row, true);
        text = "with " + modes + (modes.ends_with(':') ? " " : ": ") + text;
    }
    std::string out;
    AppendEntry(out, "  ", Label(row), text, kHelpColumn);
    return out;
}

std::string OptionEntries(OptionTopic topic) {
    std::string out;
    for (const OptionRow& row : OptionRows()) {
        if (row.topic == topic) {
            out += OptionEntry(row);
        }
    }
    return out;
}

// The first usage line is told by `out` still being empty; the others are indented by seven
// spaces, the length of "Usage: ", so the commands line up.
std::string HelpText() {
    std::string out;
    for (std::string_view usage : kUsage) {
        out += (out.empty() ? "Usage: " : "       ") + std::string("pose-send [options] ") +
               std::string(usage) + "\n";
    }
    for (const LiveSource& kind : kLiveSources) {
        out += "       pose-send [options] --live " + std::string(kind.syntax) + "\n";
    }
    out += kIntro;
    for (std::string_view name : kCommonOptions) {
        // OptionNamed returns null for a name the table lacks, and the result is dereferenced
        // unchecked, so each name in kCommonOptions must be in the table. Either form of a name
        // will do, as "-q" shows.
        out += OptionEntry(*OptionNamed(name));
    }
    out += kShortFooter;
    return out;
}

std::string AllOptionsText() {
    std::string out = "What to send (give exactly one):\n" + WhatToSend() + "\nOptions:\n";
    // Sets the order of the sections, whatever the order of the topics in the table. A new topic
    // must be added here or its options do not show; topic send is missing because WhatToSend has
    // already written it.
    for (OptionTopic topic : {OptionTopic::sending, OptionTopic::replay, OptionTopic::heights,
                              OptionTopic::orbit, OptionTopic::live, OptionTopic::program}) {
        out += OptionEntries(topic);
    }
    return out + std::string(kOptionsFooter);
}

std::span<const std::string_view> HelpTopicNames() {
    return kTopics;
}

// Nothing is returned both for a name outside kTopics and for a topic the given manual does not
// mark.
std::optional<std::string> HelpTopicText(std::string_view topic, std::string_view manual) {
    if (std::find(std::begin(kTopics), std::end(kTopics), topic) == std::end(kTopics)) {
        return std::nullopt;
    }
    if (topic == "options") {
        return AllOptionsText();  // from the table; the manual holds the same text
    }
    std::optional<std::string> markdown = TopicMarkdown(manual, topic);
    if (!markdown) {
        return std::nullopt;
    }
    // One column less than the 80 that option entries may fill.
    return RenderMarkdown(*markdown, kWidth - 1);
}

}  // namespace posesend
