// The pieces of the printed table: numbers as text, the machine, and the goals with their
// verdicts.
#pragma once

#include <string>
#include <vector>

namespace posepath {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Micros(double ns);
std::string Millis(double ns);

// The CPU, the number of cores and the kernel.
std::string Machine();

enum class Verdict { Met, Missed, Unmeasured };

// A figure whose instrument did not work is never judged met.
Verdict Judge(bool measured, bool met);

struct GoalRow {
    std::string goal;
    std::string measured;
    Verdict verdict;
};

// Prints the goals; returns the exit status: 0 only when every goal is met.
int PrintGoals(const std::vector<GoalRow>& goals);

}  // namespace posepath
