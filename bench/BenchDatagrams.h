// The datagram texts the benchmarks read, and the C library's own reading of the same bytes,
// which the parser is measured against.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct NamedText {
    std::string name;   // short, for benchmark and table names
    std::string what;   // what makes it costly
    std::string bytes;  // at most kReceiveBufferSize bytes
};

// A pose as a sender writes it: six numbers, about 60 bytes.
NamedText TypicalDatagram();

// Datagrams as costly to read as the format allows, each in its own way: numbers with more
// significant digits than a double holds, runs of separators, white space. All but the first
// fill the receive buffer.
std::vector<NamedText> WorstCaseDatagrams();

// The C library's reading of a zero-terminated text: strtok on the space and atof for each of
// the first six tokens. Returns their sum, so the work cannot be left out.
double ReadWithCLibrary(char* text);

}  // namespace bench
