/*
 * Turns benchmark figures into text and prints a Markdown table of goals whose verdicts decide the
 * exit status. Judge makes a verdict, a GoalRow carries it, and PrintGoals both prints it and
 * folds it into its return value.
 */
#include "BenchTable.h"

#include <sys/utsname.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <thread>

namespace posepath {

namespace {

std::string CpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // Matches at position 0 only, so the first line that begins with the key wins; colon + 2
        // also skips the space after the colon.
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown CPU";
}

const char* VerdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::Met:
            return "**MET**";
        case Verdict::Missed:
            return "**MISSED**";
        case Verdict::Unmeasured:
            return "**UNMEASURED**";
    }
    return "";
}

}  // namespace

std::string Format(const char* format, ...) {
    // vsnprintf cuts a longer result to 511 characters and still terminates it.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string Micros(double ns) {
    return Format("%.2f µs", ns / 1000.0);
}
std::string Millis(double ns) {
    return Format("%.3f ms", ns / 1e6);
}

std::string Machine() {
    utsname name{};
    uname(&name);
    return Format("%s, %u cores, %s %s", CpuModel().c_str(), std::thread::hardware_concurrency(),
                  name.sysname, name.release);
}

Verdict Judge(bool measured, bool met) {
    if (!measured) {
        return Verdict::Unmeasured;
    }
    return met ? Verdict::Met : Verdict::Missed;
}

int PrintGoals(const std::vector<GoalRow>& goals) {
    std::printf("### Goals\n\n| Goal | Measured | |\n|---|---|---|\n");
    bool allMet = true;
    for (const GoalRow& row : goals) {
        std::printf("| %s | %s | %s |\n", row.goal.c_str(), row.measured.c_str(),
                    VerdictText(row.verdict));
        // Unmeasured counts against the result just as Missed does. An empty list leaves allMet
        // true and returns 0.
        allMet = allMet && row.verdict == Verdict::Met;
    }
    std::printf("\n%s\n\n", allMet ? "All goals met." : "**Not every goal is met.**");
    return allMet ? 0 : 1;
}

}  // namespace posepath
