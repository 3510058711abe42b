// The pose parser against the C library's strtok and atof, datagram by datagram.
#pragma once

#include <vector>

#include "BenchDatagrams.h"
#include "BenchTable.h"

namespace posepath {

constexpr double kTypicalParseGoal = 0.30;  // of strtok + atof

struct ParseFigure {
    bench::NamedText text;
    double parserNs = 0;    // median of the blocks, the copy of the bytes taken out
    double cLibraryNs = 0;  // the same
    double ratio = 0;       // median of the blocks' ratios
};

ParseFigure MeasureParse(const bench::NamedText& text);

struct ParseSummary {
    const ParseFigure* typical = nullptr;
    const ParseFigure* slowest = nullptr;
};

// Prints the slowest case of each class, then every case.
ParseSummary PrintParses(const std::vector<ParseFigure>& parses);
void AddParseGoals(std::vector<GoalRow>& goals, const ParseSummary& summary);

extern const char* const kParseMethod;

}  // namespace posepath
