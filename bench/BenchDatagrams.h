// The datagram texts the benchmarks read, and the C library's own reading of the same bytes,
// which the parser is measured against.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct NamedText {
    std::string kind;   // the class of datagram it belongs to
    std::string name;   // short, for benchmark and table names; unique
    std::string what;   // what makes it costly
    std::string bytes;  // at most kReceiveBufferSize bytes
};

// A pose as a sender writes it: six numbers, about 60 bytes.
NamedText TypicalDatagram();

// Datagrams as costly to read as the format allows, generated class by class, each class over
// the lengths that matter to it: values that underflow or overflow a double, with short and
// very long exponents and mantissas; fields ending at the end of the buffer; long runs of
// spaces; fields of the greatest length; many fields; a short pose followed by long text. Most
// fill the receive buffer.
std::vector<NamedText> WorstCaseDatagrams();

// The C library's reading of a zero-terminated text: strtok on the space and atof for each of
// the first six tokens. Returns their sum, so the work cannot be left out.
double ReadWithCLibrary(char* text);

}  // namespace bench
