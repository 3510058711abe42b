#include "BenchDatagrams.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "PoseDatagram.h"

namespace bench {
namespace {

constexpr int kFieldCount = 6;
constexpr std::size_t kBuffer = kReceiveBufferSize;
// The longest six fields that fit the buffer with single spaces between them.
constexpr std::size_t kLongestField = (kBuffer - (kFieldCount - 1)) / kFieldCount;

using Lengths = std::initializer_list<std::size_t>;
// Significant digits: one, the most a 64-bit integer holds, one more, and many.
constexpr Lengths kMantissaLengths = {1, 19, 20, 100, 600};

// `count` copies of `c`, so that a field reaches a given length.
std::string Run(std::size_t count, char c) {
    return std::string(count, c);
}

// A decimal exponent of exactly `length` characters after the e and its sign, zero-padded:
// long exponents that still mean a small number.
std::string Exponent(const char* sign, const std::string& value, std::size_t length) {
    return std::string("e") + sign +
           (length > value.size() ? Run(length - value.size(), '0') : "") + value;
}

// Six fields with single spaces between them, cut to the buffer.
std::string SixFields(const std::string& field) {
    std::string text;
    for (int i = 0; i < kFieldCount; ++i) {
        text += i > 0 ? " " : "";
        text += field;
    }
    if (text.size() > kBuffer) {
        text.resize(kBuffer);
    }
    return text;
}

// Five fields, then a last one of its own.
std::string FiveThenLast(const std::string& field, const std::string& last) {
    std::string text;
    for (int i = 0; i < kFieldCount - 1; ++i) {
        text += field + " ";
    }
    text += last;
    if (text.size() > kBuffer) {
        text.resize(kBuffer);
    }
    return text;
}

// Mantissas of a given count of significant digits.
std::string Mantissa(std::size_t digits) {
    std::string text = "7";
    for (std::size_t i = 1; i < digits; ++i) {
        text += static_cast<char>('0' + (i * 7) % 10);
    }
    return text;
}

// "m<mantissa digits>-e<exponent digits>", built by appending (GCC 12 warns falsely about a
// chain of + on short strings).
std::string LengthName(std::size_t mantissa, std::size_t exponent) {
    std::string name = "m";
    name += std::to_string(mantissa);
    name += "-e";
    name += std::to_string(exponent);
    return name;
}

void AddUnderflow(std::vector<NamedText>& texts) {
    // Exponent lengths from a plain one to one that fills the field.
    for (std::size_t mantissa : kMantissaLengths) {
        for (std::size_t exponent : Lengths{3, 8, kLongestField - mantissa - 3}) {
            if (mantissa + exponent + 3 > kLongestField) {
                continue;
            }
            const std::string field = Mantissa(mantissa) + Exponent("-", "400", exponent);
            texts.push_back({"underflow", "underflow/" + LengthName(mantissa, exponent),
                             "six values below the smallest double, mantissa of " +
                                 std::to_string(mantissa) + " digits, exponent of " +
                                 std::to_string(exponent),
                             SixFields(field)});
        }
        // Leading zeros after the point instead of an exponent.
        const std::size_t zeros = kLongestField - mantissa - 8;
        texts.push_back(
            {"underflow", "underflow/zeros-m" + std::to_string(mantissa),
             "six values of ~" + std::to_string(zeros) + " zeros after the point, then " +
                 std::to_string(mantissa) + " digits and e-330",
             SixFields(std::string("0.") + Run(zeros, '0') + Mantissa(mantissa) + "e-330")});
    }
    // Down to the smallest subnormal, and halfway below it.
    texts.push_back({"underflow", "underflow/subnormal-halfway",
                     "six values at half the smallest subnormal, ~680 digits",
                     SixFields("2.4703282292062327208828439643411068618252990130716238221279284"
                               "125033775363510437593264991818081799618989828234772285886546332"
                               "835517796989819938739800539093906315035659515570226392290858392"
                               "449105184435931802849936536152500319370457678249219365623669863"
                               "658480757001585769269903706311928279558551332927834338409351978"
                               "015531246597263579574622766465272827220056374006485499977096599"
                               "470454020828166226237857393450736339007967761930577506740176324"
                               "673600968951340535537458516661134223766678604162159680461914467"
                               "2910e-324")});
}

void AddOverflow(std::vector<NamedText>& texts) {
    for (std::size_t mantissa : kMantissaLengths) {
        for (std::size_t exponent : Lengths{3, 8, kLongestField - mantissa - 3}) {
            if (mantissa + exponent + 3 > kLongestField) {
                continue;
            }
            const std::string field = Mantissa(mantissa) + Exponent("+", "400", exponent);
            const std::string suffix = LengthName(mantissa, exponent);
            texts.push_back({"overflow", "overflow/" + suffix,
                             "six values above the largest double, mantissa of " +
                                 std::to_string(mantissa) + " digits, exponent of " +
                                 std::to_string(exponent),
                             SixFields(field)});
            // The overflow comes last, after five long fields that are read in full.
            texts.push_back({"overflow", "overflow/last-" + suffix,
                             "five long decimals, then a value above the largest double",
                             FiveThenLast(std::string("0.") + Mantissa(kLongestField - 2), field)});
        }
    }
    // Overflow from the digits alone: no exponent at all.
    texts.push_back({"overflow", "overflow/digits", "six integers of ~680 digits",
                     SixFields(Mantissa(kLongestField))});
}

void AddBufferEnd(std::vector<NamedText>& texts) {
    // The sixth field ends at the last byte of the buffer, with no terminator in the text.
    for (const char* last : {"6", "6.5", "-1e-400", "0x1.8p3", "1e400"}) {
        std::string text = "1 2 3 4 5 ";
        text += Run(kBuffer - text.size() - std::strlen(last), ' ');
        text += last;
        texts.push_back(
            {"buffer-end", std::string("buffer-end/") + last,
             std::string("a run of spaces, then \"") + last + "\" in the last bytes of the buffer",
             text});
    }
    // A long sixth field that the buffer cuts.
    texts.push_back({"buffer-end", "buffer-end/cut-decimal",
                     "five short fields, then one decimal the buffer cuts",
                     std::string("1 2 3 4 5 0.") + Mantissa(kBuffer)});
    texts.push_back({"buffer-end", "buffer-end/long-fields",
                     "six fields of the greatest length, the last one up to the buffer's end",
                     SixFields(std::string("0.") + Mantissa(kLongestField + 1))});
}

void AddSpaceRuns(std::vector<NamedText>& texts) {
    const std::size_t runs[] = {16, 100, 680};
    for (std::size_t run : runs) {
        std::string text;
        for (int i = 0; i < kFieldCount; ++i) {
            text += Run(run, ' ') + "1.5";
        }
        texts.push_back({"space-runs", "space-runs/each-" + std::to_string(run),
                         "runs of " + std::to_string(run) + " spaces before every field",
                         text.substr(0, kBuffer)});
    }
    std::string before = Run(kBuffer - 11, ' ') + "1 2 3 4 5 6";
    texts.push_back({"space-runs", "space-runs/before-first",
                     "a run of ~4080 spaces before the first field", before});
    std::string sixth = "1 2 3 4 5";
    sixth += Run(kBuffer - sixth.size() - 1, ' ') + "6";
    texts.push_back({"space-runs", "space-runs/before-sixth",
                     "a run of ~4080 spaces before the sixth field", sixth});
    texts.push_back({"space-runs", "space-runs/only", "4096 spaces", Run(kBuffer, ' ')});
}

void AddLongestFields(std::vector<NamedText>& texts) {
    const std::size_t n = kLongestField;
    // Just above the midpoint between two doubles: only the last of ~680 digits decides the
    // rounding, so every digit must be looked at with exact arithmetic.
    const std::string midpoint = "1.00000000000000011102230246251565404236316680908203125";
    texts.push_back({"longest-fields", "longest/midpoint",
                     "six decimals of ~680 digits next to a rounding midpoint",
                     SixFields(midpoint + Run(n - midpoint.size() - 1, '0') + "1")});
    texts.push_back({"longest-fields", "longest/midpoint-below",
                     "six decimals of ~680 digits just below a rounding midpoint",
                     SixFields("1.00000000000000011102230246251565404236316680908203124" +
                               Run(n - midpoint.size(), '9'))});
    texts.push_back({"longest-fields", "longest/hex", "six hexadecimal numbers of ~680 digits",
                     SixFields(std::string("0x1.") + Run(n - 4, '8'))});
    texts.push_back({"longest-fields", "longest/hex-exponent",
                     "six hexadecimal numbers with an exponent of ~670 digits",
                     SixFields(std::string("0x1.8p+") + Run(n - 8, '0') + "5")});
    texts.push_back({"longest-fields", "longest/integer", "six integers of 300 digits, then zeros",
                     SixFields(Mantissa(300) + std::string("e-") + Run(n - 303, '0') + "3")});
    texts.push_back({"longest-fields", "longest/leading-zeros",
                     "six numbers of ~680 leading zeros, then 1.5",
                     SixFields(Run(n - 3, '0') + "1.5")});
    texts.push_back({"longest-fields", "longest/trailing-zeros", "six numbers: 1.5 then ~680 zeros",
                     SixFields(std::string("1.5") + Run(n - 3, '0'))});
    texts.push_back({"longest-fields", "longest/exponent",
                     "six numbers of 1.5 with an exponent of ~675 digits",
                     SixFields(std::string("1.5") + Exponent("+", "2", n - 4))});
    texts.push_back({"longest-fields", "longest/tabs-before",
                     "six fields of ~680 tabs before a number", SixFields(Run(n - 1, '\t') + "1")});
    texts.push_back({"longest-fields", "longest/tabs-after",
                     "six fields of a number and ~680 tabs after it",
                     SixFields(std::string("1") + Run(n - 1, '\t'))});
    texts.push_back({"longest-fields", "longest/mixed-white-space",
                     "six fields of ~680 mixed white space characters around a number",
                     SixFields(Run(n / 2 - 1, '\r') + std::string("1") + Run(n / 2, '\n'))});
    texts.push_back({"longest-fields", "longest/text-after",
                     "six fields of a number, then ~680 letters",
                     SixFields(std::string("1") + Run(n - 1, 'e'))});
}

void AddManyFields(std::vector<NamedText>& texts) {
    for (const char* field : {"1", "1.5", "-0.000001", "1e-400"}) {
        std::string text;
        while (text.size() + std::strlen(field) + 1 <= kBuffer) {
            text += field;
            text += ' ';
        }
        texts.push_back({"many-fields", std::string("many-fields/") + field,
                         std::string("\"") + field + "\" again and again to the buffer's end",
                         text});
    }
    std::string lines = "1 2 3 4 5 6\n";
    while (lines.size() + 12 <= kBuffer) {
        lines += "1 2 3 4 5 6\n";
    }
    texts.push_back({"many-fields", "many-fields/lines", "six fields a line, ~340 lines", lines});
}

void AddTrailingText(std::vector<NamedText>& texts) {
    // Six short fields, then the rest of the buffer: a parse that reads only what it needs
    // never looks at the rest.
    const std::string typical = "-10.5123 2.2543 270.5123 37.62901234 -122.39001234 350.75";
    const std::string small = "1e-400 1e-400 1e-400 1e-400 1e-400 1e-400";
    const struct {
        const char* name;
        const char* what;
        std::string head;
        std::string separator;
        char fill;
    } cases[] = {
        {"seventh-field", "a typical pose, then a seventh field of ~4000 digits", typical, " ",
         '7'},
        {"second-line", "a typical pose, then a second line of ~4000 letters", typical, "\n", 'q'},
        {"underflow", "six values too small for a double, then ~4000 letters", small, " ", 'q'},
        {"spaces", "a typical pose, then ~4000 spaces", typical, " ", ' '},
    };
    for (const auto& c : cases) {
        std::string text = c.head + c.separator;
        text += Run(kBuffer - text.size(), c.fill);
        texts.push_back({"trailing-text", std::string("trailing-text/") + c.name, c.what, text});
    }
}

}  // namespace

NamedText TypicalDatagram() {
    return {"typical", "typical", "six numbers as a sender writes them",
            "-10.5123 2.2543 270.5123 37.62901234 -122.39001234 350.75"};
}

std::vector<NamedText> WorstCaseDatagrams() {
    std::vector<NamedText> texts;
    // 2^53 + 1 lies halfway between two doubles; the digits after the point decide the
    // rounding, and there are more digits than the fast conversions handle.
    texts.push_back({"hard-decimals", "hard-decimals",
                     "six 24-byte decimals of 23 digits next to a rounding midpoint",
                     SixFields("9007199254740993.0000001")});
    AddUnderflow(texts);
    AddOverflow(texts);
    AddBufferEnd(texts);
    AddSpaceRuns(texts);
    AddLongestFields(texts);
    AddManyFields(texts);
    AddTrailingText(texts);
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
