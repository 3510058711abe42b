#include "CommandLine.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "ArgumentsWritten.h"
#include "OptionTable.h"
#include "PoseSendError.h"

#ifndef POSE_SEND_VERSION
#error "POSE_SEND_VERSION must be defined by the build"
#endif

namespace posesend {

namespace {

[[noreturn]] void UsageError(const std::string& message) {
    throw PoseSendError(PoseSendError::Kind::usage, message);
}

constexpr std::string_view kBesideLive = "--live, which relays poses as they come";

// What CLI11 found: each row's values as written (the last given), the other arguments in
// their order, and whether two options that exclude each other were given.
struct Given {
    std::vector<bool> present;       // a flag a row, in the table's order
    std::vector<std::size_t> times;  // how often each row was given
    std::vector<std::vector<std::string>> texts;
    std::vector<std::string> others;
    bool excluded = false;
};

CLI::Option* AddToApp(CLI::App& app, const OptionRow& row) {
    std::string names(row.names);
    if (row.values == 0) {
        return app.add_flag(names);
    }
    return app.add_option(names)->expected(row.values)->allow_extra_args(false);
}

// CLI11 parses: the names, "--rate=HZ" and "--rate HZ", the last of an option given twice,
// "--", and the options that exclude each other. What is left is for the modes to take.
Given ParseWithCli11(const std::vector<std::string>& arguments) {
    CLI::App app("pose-send");
    app.set_help_flag();
    app.allow_extras();
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::span<const OptionRow> rows = OptionRows();
    std::vector<CLI::Option*> options;
    for (const OptionRow& row : rows) {
        options.push_back(row.action == Action::send ? AddToApp(app, row) : nullptr);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].excludes.empty()) {
            options[i]->excludes(std::string(rows[i].excludes));
        }
    }
    Given given;
    // CLI11 takes its arguments last to first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ExcludesError&) {
        given.excluded = true;
    } catch (const CLI::ParseError& error) {
        UsageError(error.what());
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        given.present.push_back(options[i] != nullptr && options[i]->count() > 0);
        given.times.push_back(options[i] != nullptr ? options[i]->count() : 0);
        std::vector<std::string> texts;
        if (given.present[i]) {
            texts = options[i]->results();
        }
        auto values = static_cast<std::ptrdiff_t>(
            std::min(texts.size(), static_cast<std::size_t>(rows[i].values * rows[i].repeats)));
        given.texts.emplace_back(texts.end() - values, texts.end());
    }
    given.others = app.remaining();
    return given;
}

// The edits that turn one text into the other: a letter left out, added, changed or two
// swapped count one each.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The option most like `name`, when one is near enough to be what was meant: a start of it
// ("--fil"), or a slip of a letter or two.
std::optional<std::string_view> NearestOption(std::string_view name) {
    std::optional<std::string_view> nearest;
    std::size_t best = 3;  // more edits than two is another word
    for (const OptionRow& row : OptionRows()) {
        std::string_view known = LongName(row);
        std::size_t distance = EditDistance(name, known);
        if (name.size() > 3 && known.starts_with(name)) {
            distance = std::min<std::size_t>(distance, 1);
        }
        if (distance < best) {
            best = distance;
            nearest = known;
        }
    }
    return nearest;
}

[[noreturn]] void UnknownOption(const std::string& name) {
    bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-';
    });
    std::optional<std::string_view> nearest = NearestOption(name);
    if (plain && nearest) {
        UsageError("unknown option " + name + ": did you mean " + std::string(*nearest) + "?");
    }
    UsageError("unknown option " + Quoted(name));
}

// The arguments that are no option's: the pose numbers. An argument written as a number is
// never an option, though CLI11 takes "-.5" or "-nan" for short ones; after "--" none is.
std::vector<std::string> Positionals(const std::vector<std::string>& others) {
    std::vector<std::string> positionals;
    bool optionsEnded = false;
    for (const std::string& argument : others) {
        if (argument == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.size() > 1 && argument.front() == '-' &&
            !LooksLikeNumber(argument) && !HasDecimalComma(argument)) {
            UnknownOption(argument.substr(0, argument.find('=')));
        }
        positionals.push_back(argument);
    }
    return positionals;
}

// Each pair of options that exclude each other, named as the user wrote neither wrong.
void RefuseTogether(const Given& given) {
    std::span<const OptionRow> rows = OptionRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OptionRow* other = rows[i].excludes.empty() ? nullptr : OptionNamed(rows[i].excludes);
        if (given.present[i] && other != nullptr &&
            given.present[static_cast<std::size_t>(other - rows.data())]) {
            UsageError("give only one of " + std::string(LongName(rows[i])) + " and " +
                       std::string(LongName(*other)));
        }
    }
}

// What --live cannot be given with: what belongs to a file, an orbit or a pose, and the
// options of a file its kind does not take.
void RefuseBesideLive(const Given& given, const LiveSource* kind,
                      const std::vector<std::string>& positionals) {
    constexpr ModeSet anyLive = kInLive | kInLiveAdmitting | kInLiveEnding;
    std::span<const OptionRow> rows = OptionRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (given.present[i] && (rows[i].modes & anyLive) == 0) {
            UsageError(std::string(LongName(rows[i])) + " cannot be given with " +
                       std::string(kBesideLive));
        }
    }
    if (!positionals.empty()) {
        UsageError("unexpected argument " + Quoted(positionals.front()) +
                   ": a pose cannot be given with " + std::string(kBesideLive));
    }
    for (std::size_t i = 0; kind != nullptr && i < rows.size(); ++i) {
        if (given.present[i] && !LiveKindTakes(*kind, rows[i])) {
            bool ending = (rows[i].modes & kInLiveEnding) != 0;
            UsageError(std::string(LongName(rows[i])) + " needs " + ModesText(rows[i], false) +
                       (ending ? ": --live " + std::string(kind->prefix) + " never ends" : ""));
        }
    }
}

void RefuseOutsideMode(const Given& given, ModeSet mode) {
    std::span<const OptionRow> rows = OptionRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (given.present[i] && (rows[i].modes & mode) == 0) {
            UsageError(std::string(LongName(rows[i])) + " needs " + ModesText(rows[i], false));
        }
    }
}

// "six pose numbers, --file FILE, --orbit LAT LON or --live SOURCE".
std::string WhatToSendText() {
    std::string text = "six pose numbers";
    std::vector<const OptionRow*> modes;
    for (const OptionRow& row : OptionRows()) {
        // --info sends nothing.
        if (row.topic == OptionTopic::send && LongName(row) != "--info" &&
            LongName(row) != "--ui") {
            modes.push_back(&row);
        }
    }
    for (std::size_t i = 0; i < modes.size(); ++i) {
        text += (i + 1 == modes.size() ? " or " : ", ") + std::string(LongName(*modes[i])) + " " +
                std::string(modes[i]->value);
    }
    return text;
}

std::size_t RowIndex(std::string_view name) {
    return static_cast<std::size_t>(OptionNamed(name) - OptionRows().data());
}

// What --write and --record need and refuse: --write sends nothing.
void RefuseBesideWriting(const Given& given) {
    auto present = [&](std::string_view name) { return given.present[RowIndex(name)]; };
    if (present("--write")) {
        for (std::string_view sending : {"--rate", "--to", "--count", "--duration", "--loop"}) {
            if (present(sending)) {
                UsageError(std::string(sending) +
                           " cannot be given with --write, which writes the flight and sends "
                           "nothing");
            }
        }
    }
    if (present("--record-rate") && !present("--record")) {
        UsageError("--record-rate needs --record FILE");
    }
    if (present("--force") && !present("--record") && !present("--write")) {
        UsageError("--force needs --record FILE or --write FILE");
    }
}

// The mode the options ask for, and each option refused outside it.
Mode ModeAsked(const Given& given, const std::vector<std::string>& positionals) {
    auto present = [&](std::string_view name) { return given.present[RowIndex(name)]; };
    if (present("--live")) {
        RefuseBesideLive(given, FindLiveSource(given.texts[RowIndex("--live")].front()),
                         positionals);
    }
    if (given.excluded) {
        RefuseTogether(given);
    }
    RefuseBesideWriting(given);
    if (present("--live")) {
        return Mode::live;
    }
    if (present("--ui")) {
        // The page replays the flights chosen on it, with the options of a replay.
        if (present("--file") || present("--orbit") || positionals.size() > 1) {
            UsageError(
                "--ui takes its flights from the page: give --ui [[ADDR:]PORT] with the "
                "options of a replay, without --file or a pose");
        }
        RefuseOutsideMode(given, kInFile);
        return Mode::file;
    }
    // A file by its name alone, as a file dropped onto the program gives it.
    bool fileByName = !present("--file") && !present("--info") && !present("--orbit") &&
                      positionals.size() == 1 && !LooksLikeNumber(positionals.front()) &&
                      !HasDecimalComma(positionals.front());
    Mode mode = present("--file") || present("--info") || fileByName ? Mode::file
                : present("--orbit")                                 ? Mode::orbit
                                                                     : Mode::pose;
    RefuseOutsideMode(given, mode == Mode::file    ? kInFile
                             : mode == Mode::orbit ? kInOrbit
                                                   : kInPose);
    if (mode != Mode::pose && !fileByName && !positionals.empty()) {
        UsageError("unexpected argument " + Quoted(positionals.front()) +
                   ": give six pose numbers, --file or --orbit, only one of them");
    }
    if (mode == Mode::pose && positionals.empty()) {
        UsageError("nothing to send: give " + WhatToSendText());
    }
    return mode;
}

// Each option given, checked and set, in the table's order.
void ApplyOptions(const Given& given, Options& options) {
    std::span<const OptionRow> rows = OptionRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!given.present[i] || rows[i].apply == nullptr) {
            continue;
        }
        OptionValue value{given.texts[i]};
        if (rows[i].bounds.rule != NumberRule::none) {
            value.number = CheckedNumber(LongName(rows[i]), value.text(), rows[i].bounds);
        }
        rows[i].apply(value, options);
    }
}

void ApplyPose(const std::vector<std::string>& positionals, Pose& pose) {
    if (positionals.size() != kPoseFieldCount) {
        UsageError("expected 6 pose numbers (ROLL PITCH HEADING LAT LON ELEV), got " +
                   std::to_string(positionals.size()));
    }
    for (int i = 0; i < kPoseFieldCount; ++i) {
        PoseField(pose, i) = ParsePoseField(positionals[static_cast<std::size_t>(i)], i, "",
                                            PoseSendError::Kind::usage);
    }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    result.action = ActionAsked(arguments);
    if (result.action == Action::help) {
        auto help = std::find_if(arguments.begin(), arguments.end(), [](const std::string& a) {
            const OptionRow* row = OptionNamed(a);
            return row != nullptr && row->action == Action::help;
        });
        if (help + 1 < arguments.end() && !(help + 1)->starts_with("-")) {
            result.helpTopic = *(help + 1);
        }
    }
    if (result.action != Action::send) {
        return result;
    }
    CheckValuesWritten(arguments);
    Given given = ParseWithCli11(arguments);
    std::vector<std::string> positionals = Positionals(given.others);
    Options& options = result.options;
    options.mode = ModeAsked(given, positionals);
    if (std::size_t times = given.times[RowIndex("--to")]; times > kMaxDestinations) {
        UsageError("--to is given " + std::to_string(times) +
                   " times: pose-send sends to at most " + std::to_string(kMaxDestinations) +
                   " destinations");
    }
    bool ui = given.present[RowIndex("--ui")];
    if (!ui && options.mode == Mode::file && !given.present[RowIndex("--file")] &&
        !given.present[RowIndex("--info")]) {
        options.filePath = positionals.front();
    }
    ApplyOptions(given, options);
    if (ui && !positionals.empty()) {
        options.ui = positionals.front();
    }
    if (options.mode == Mode::pose) {
        ApplyPose(positionals, options.pose);
    }
    return result;
}

std::string VersionText() {
    return "pose-send " POSE_SEND_VERSION "\n";
}

}  // namespace posesend
