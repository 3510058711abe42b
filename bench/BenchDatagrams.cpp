#include "BenchDatagrams.h"

#include <cstdlib>
#include <cstring>

#include "PoseDatagram.h"

namespace bench {
namespace {

constexpr int kFieldCount = 6;

// Six fields of equal length, head + padding + tail each, single spaces between them, filled
// up with spaces to the full buffer size.
std::string SixLongFields(const std::string& head, char pad, const std::string& tail) {
    const std::size_t each = (kReceiveBufferSize - (kFieldCount - 1)) / kFieldCount;
    std::string text;
    for (int i = 0; i < kFieldCount; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += head;
        text.append(each - head.size() - tail.size(), pad);
        text += tail;
    }
    text.resize(kReceiveBufferSize, ' ');
    return text;
}

}  // namespace

NamedText TypicalDatagram() {
    return {"typical", "six numbers as a sender writes them",
            "-10.5123 2.2543 270.5123 37.62901234 -122.39001234 350.75"};
}

std::vector<NamedText> WorstCaseDatagrams() {
    std::vector<NamedText> texts;
    // 2^53 + 1 lies halfway between two doubles; the digits after the point decide the
    // rounding, and there are more digits than the fast conversions handle.
    std::string midpoints;
    for (int i = 0; i < kFieldCount; ++i) {
        midpoints += i > 0 ? " 9007199254740993.0000001" : "9007199254740993.0000001";
    }
    texts.push_back({"hard-decimals",
                     "six 24-byte decimals of 23 digits next to a rounding midpoint", midpoints});
    // Just above the midpoint between two doubles: only the last of ~680 digits decides the
    // rounding, so every digit must be looked at with exact arithmetic.
    texts.push_back(
        {"long-decimals", "six decimals of ~680 digits next to a rounding midpoint",
         SixLongFields("1.00000000000000011102230246251565404236316680908203125", '0', "1")});
    texts.push_back(
        {"long-hex", "six hexadecimal numbers of ~680 digits", SixLongFields("0x1.", '8', "")});
    texts.push_back({"underflow", "six ~680-digit numbers too small for a double",
                     SixLongFields("0.", '0', "1e-400")});
    texts.push_back(
        {"white-space", "six fields of ~680 tabs before a number", SixLongFields("", '\t', "1")});
    std::string spaces = "1 2 3 4 5";
    spaces.append(kReceiveBufferSize - spaces.size() - 1, ' ');
    spaces += '6';
    texts.push_back({"space-run", "a run of ~4080 spaces before the sixth field", spaces});
    return texts;
}

double ReadWithCLibrary(char* text) {
    double sum = 0;
    char* token = std::strtok(text, " ");
    for (int i = 0; i < kFieldCount && token != nullptr; ++i) {
        sum += std::atof(token);
        token = std::strtok(nullptr, " ");
    }
    return sum;
}

}  // namespace bench
