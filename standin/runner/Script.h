// The runner's script: a short list of actions, separated by ';' or new lines.
#pragma once

#include <string>
#include <vector>

namespace standin::runner {

struct Action {
    enum class Kind { Press, RunSeconds, RunFrames, RunCycles, Print };
    Kind kind = Kind::Print;
    char key = 0;        // Press
    double seconds = 0;  // RunSeconds
    long count = 0;      // RunFrames, RunCycles
    std::string text;    // as written, for messages
};

// Throws StandinError naming the action by number and text and saying what was expected.
std::vector<Action> ParseScript(const std::string& script);

// "F1" to "F12" (any case) or a virtual key code "0xNN". Throws StandinError.
char ParseKey(const std::string& name);

// A finite decimal number and nothing else. Throws StandinError naming `what`.
double ParseNumber(const std::string& text, const std::string& what);

}  // namespace standin::runner
