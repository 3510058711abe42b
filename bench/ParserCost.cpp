/*
 * Times the pose parser and the C library reader on the same datagram and turns the figures into
 * markdown tables and goal rows. The caller gathers one figure per datagram in a vector, the
 * typical one first; printing that vector yields the summary from which the goals are judged. The
 * summary points into the vector, so the vector must stay alive and unchanged until the goals are
 * added.
 */
#include "ParserCost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "PoseDatagram.h"
#include "Statistics.h"

namespace posepath {

// Interleaved blocks, parser and C library by turns, each block also timing the copy of the
// bytes that both need (the C library takes the text apart in place) and taking it out: a
// disturbance of the machine falls on both alike, and the medians leave the disturbed blocks out.
ParseFigure MeasureParse(const bench::NamedText& text) {
    // The bytes are copied in unchecked, so a text may be at most kReceiveBufferSize long; the
    // extra byte holds the terminator strtok needs.
    char buffer[kReceiveBufferSize + 1];
    const std::string& bytes = text.bytes;
    const int length = static_cast<int>(bytes.size());
    // Fewer calls for long texts keep a block short: 200 bytes still get 30000 calls, 201 bytes
    // get 300.
    const long calls = bytes.size() > 200 ? 300 : 30000;
    constexpr int kBlocks = 15;
    const auto copy = [&] {
        std::memcpy(buffer, bytes.data(), bytes.size());
        buffer[bytes.size()] = '\0';
        // Nothing reads the copied bytes here, so without these two calls the compiler could drop
        // the copy.
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    };
    const auto parser = [&] {
        std::memcpy(buffer, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(ParsePoseText(buffer, length));
    };
    const auto cLibrary = [&] {
        std::memcpy(buffer, bytes.data(), bytes.size());
        buffer[bytes.size()] = '\0';
        benchmark::DoNotOptimize(bench::ReadWithCLibrary(buffer));
    };
    std::vector<double> parserNs, cLibraryNs, ratios;
    for (int block = -1; block < kBlocks; ++block) {  // block -1 warms up
        const double copyNs = NsPerCall(copy, calls, 1);
        double p = 0;
        double c = 0;
        // -1 % 2 is -1, so the warm-up takes the else branch; of blocks 0 to 14, eight start with
        // the parser and seven with the C library.
        if (block % 2 == 0) {
            p = NsPerCall(parser, calls, 1);
            c = NsPerCall(cLibrary, calls, 1);
        } else {
            c = NsPerCall(cLibrary, calls, 1);
            p = NsPerCall(parser, calls, 1);
        }
        if (block >= 0) {
            parserNs.push_back(p - copyNs);
            cLibraryNs.push_back(c - copyNs);
            // Both times come from the same block, so a slow spell largely cancels out: with 20 ns
            // for the copy, 50 ns for the parser and 120 ns for the C library, the ratio is 30 /
            // 100 = 0.30.
            ratios.push_back((p - copyNs) / (c - copyNs));
        }
    }
    return {text, Median(parserNs), Median(cLibraryNs), Median(ratios)};
}

// The first figure is taken as the typical one, and slowest stays null without a second, so the
// goals need at least two.
ParseSummary PrintParses(const std::vector<ParseFigure>& parses) {
    ParseSummary summary;
    summary.typical = &parses.front();
    std::vector<std::string> kinds;
    for (const ParseFigure& parse : parses) {
        if (std::find(kinds.begin(), kinds.end(), parse.text.kind) == kinds.end()) {
            kinds.push_back(parse.text.kind);
        }
        // Compared by address, so only the typical entry itself is left out, not others of its
        // class; on equal ratios the earlier one stays.
        if (&parse != summary.typical &&
            (summary.slowest == nullptr || parse.ratio > summary.slowest->ratio)) {
            summary.slowest = &parse;
        }
    }
    std::printf(
        "### The parser against strtok + atof, slowest case of each class\n\n"
        "| Class | Cases | Slowest case | Bytes | ParsePoseText | strtok + atof | Ratio |\n"
        "|---|---|---|---|---|---|---|\n");
    for (const std::string& kind : kinds) {
        const ParseFigure* slowest = nullptr;
        int count = 0;
        for (const ParseFigure& parse : parses) {
            if (parse.text.kind == kind) {
                ++count;
                if (slowest == nullptr || parse.ratio > slowest->ratio) {
                    slowest = &parse;
                }
            }
        }
        std::printf("| %s | %d | %s (%s) | %zu | %.0f ns | %.0f ns | %.2f× |\n", kind.c_str(),
                    count, slowest->text.name.c_str(), slowest->text.what.c_str(),
                    slowest->text.bytes.size(), slowest->parserNs, slowest->cLibraryNs,
                    slowest->ratio);
    }
    std::printf(
        "\n<details><summary>Every case</summary>\n\n"
        "| Case | Bytes | ParsePoseText | strtok + atof | Ratio |\n|---|---|---|---|---|\n");
    for (const ParseFigure& parse : parses) {
        std::printf("| %s | %zu | %.0f ns | %.0f ns | %.2f× |\n", parse.text.name.c_str(),
                    parse.text.bytes.size(), parse.parserNs, parse.cLibraryNs, parse.ratio);
    }
    std::printf("\n</details>\n\n");
    return summary;
}

void AddParseGoals(std::vector<GoalRow>& goals, const ParseSummary& summary) {
    // Judge gets plain true first because these figures rest on timing alone, not on the hooks and
    // counters that main has to check.
    goals.push_back(
        {"Every datagram of up to 4096 bytes parses no slower than strtok + atof",
         Format("slowest %.2f× (%s)", summary.slowest->ratio, summary.slowest->text.name.c_str()),
         Judge(true, summary.slowest->ratio <= 1.0)});
    goals.push_back({Format("Typical datagram at %.2f× strtok + atof or better", kTypicalParseGoal),
                     Format("%.2f× (%.0f ns against %.0f ns)", summary.typical->ratio,
                            summary.typical->parserNs, summary.typical->cLibraryNs),
                     Judge(true, summary.typical->ratio <= kTypicalParseGoal)});
}

// The 15 in this text repeats kBlocks and must change with it.
const char* const kParseMethod =
    "Parser figures: each datagram is read in 15 interleaved blocks (after one for warm-up), "
    "the parser and strtok + atof taking turns at going first; each block also times the copy "
    "of the bytes into the buffer, which both readers need, and takes it out of both. A figure "
    "is the median of its blocks, a ratio the median of the blocks' ratios.";

}  // namespace posepath
