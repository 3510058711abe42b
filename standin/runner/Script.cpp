/*
 * Turns script text into a list of actions in three stages: ParseScript cuts the text into pieces,
 * ParseAction picks the verb, and ParseRun reads an amount with its unit. The helpers throw
 * StandinError with a bare reason, and ParseScript catches it to add the action's number and text.
 * One bad action therefore rejects the whole script before any of it is returned.
 */
#include "Script.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Simulator.h"

namespace standin::runner {
namespace {

constexpr int kFirstFunctionKey = 0x70;  // F1; F2 to F12 follow

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// strtol alone would skip leading blanks and take a sign, so the first character must be a digit:
// "+5" and "-0" are refused. The end check refuses "1.5", and errno catches a value too large for
// long.
long ParseCount(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < 0 ||
        !std::isdigit(static_cast<unsigned char>(text[0]))) {
        throw StandinError("\"" + text + "\" is not a whole number of zero or more");
    }
    return value;
}

Action ParseRun(const std::vector<std::string>& words) {
    constexpr const char* kForms = R"(expected "run N s", "run N frames" or "run N cycles")";
    std::string amount;
    std::string unit;
    if (words.size() == 2) {
        // "run 10s": the unit is glued to the number.
        const std::string& word = words[1];
        // "10s" splits at index 2 into "10" and "s", and "2e3s" into "2e3" and "s". No split means
        // the unit is missing, as in "run 10"; a split at 0 means the number is.
        const auto split = word.find_first_not_of("0123456789.+-eE");
        if (split == std::string::npos || split == 0) {
            throw StandinError(kForms);
        }
        amount = word.substr(0, split);
        unit = Lower(word.substr(split));
    } else if (words.size() == 3) {
        amount = words[1];
        unit = Lower(words[2]);
    } else {
        throw StandinError(kForms);
    }
    Action action;
    if (unit == "s" || unit == "sec" || unit == "second" || unit == "seconds") {
        action.kind = Action::Kind::RunSeconds;
        // Seconds may be fractional, while frames and cycles go through ParseCount and must be
        // whole.
        action.seconds = ParseNumber(amount, "run time");
        if (action.seconds < 0) {
            throw StandinError("run time must not be negative");
        }
    } else if (unit == "frame" || unit == "frames") {
        action.kind = Action::Kind::RunFrames;
        action.count = ParseCount(amount);
    } else if (unit == "cycle" || unit == "cycles") {
        action.kind = Action::Kind::RunCycles;
        action.count = ParseCount(amount);
    } else {
        throw StandinError("unknown unit \"" + unit + "\"; " + kForms);
    }
    return action;
}

Action ParseAction(const std::string& text) {
    const std::vector<std::string> words = Words(text);
    const std::string verb = Lower(words.front());
    Action action;
    if (verb == "press") {
        if (words.size() != 2) {
            throw StandinError("expected \"press KEY\"");
        }
        action.kind = Action::Kind::Press;
        action.key = ParseKey(words[1]);
    } else if (verb == "run") {
        action = ParseRun(words);
    } else if (verb == "print") {
        if (words.size() != 1) {
            throw StandinError("\"print\" takes nothing after it");
        }
        action.kind = Action::Kind::Print;
    } else {
        throw StandinError("unknown action \"" + words.front() +
                           "\" (expected press, run or print)");
    }
    // Set last because ParseRun returns a fresh Action that replaces the one above; runCycles
    // quotes this text in its errors.
    action.text = text;
    return action;
}

}  // namespace

// Empty text needs its own test, since strtod stops at its terminator just as after a complete
// number. The isfinite test refuses "inf", "nan" and values that overflow, such as "1e999".
double ParseNumber(const std::string& text, const std::string& what) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value) ||
        std::isspace(static_cast<unsigned char>(text[0]))) {
        throw StandinError(what + " \"" + text + "\" is not a number");
    }
    return value;
}

char ParseKey(const std::string& name) {
    const std::string key = Lower(name);
    if (key.size() >= 2 && key[0] == 'f' && std::isdigit(static_cast<unsigned char>(key[1]))) {
        const std::string digits = key.substr(1);
        // At most two digits reach stoi, so it cannot overflow. F12 gives 0x70 + 12 - 1 = 0x7b; F0
        // and F13 drop through to the error below.
        if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 2) {
            const int number = std::stoi(digits);
            if (number >= 1 && number <= 12) {
                return static_cast<char>(kFirstFunctionKey + number - 1);
            }
        }
    } else if (key.size() > 2 && key.size() <= 4 && key.starts_with("0x") &&
               key.find_first_not_of("0123456789abcdef", 2) == std::string::npos) {
        // One or two hex digits, so at most 0xff. Codes from 0x80 up turn negative where char is
        // signed; cast to unsigned char before comparing them with a number.
        return static_cast<char>(std::stoi(key.substr(2), nullptr, 16));
    }
    throw StandinError("unknown key \"" + name + "\" (expected F1 to F12 or 0xNN)");
}

std::vector<Action> ParseScript(const std::string& script) {
    std::vector<Action> actions;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        // Cutting the comment before splitting keeps a ';' inside it from starting an action.
        // Without a '#', find returns npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream pieces(line);
        for (std::string piece; std::getline(pieces, piece, ';');) {
            piece = Trim(piece);
            if (piece.empty()) {
                continue;
            }
            try {
                actions.push_back(ParseAction(piece));
            } catch (const StandinError& error) {
                // Blank pieces are not counted: in "press F1;; jump" the failing action is number
                // 2.
                throw StandinError("script action " + std::to_string(actions.size() + 1) + " (\"" +
                                   piece + "\"): " + error.what());
            }
        }
    }
    if (actions.empty()) {
        throw StandinError("the script has no actions");
    }
    return actions;
}

}  // namespace standin::runner
