/*
 * Converts the fixed fields of IGC records to numbers and tells, by shape alone, whether a text is
 * an IGC log. The conversions return none for malformed text and leave the error message to their
 * caller. The shape tests feed LooksLikeIgc, which looks at the first line and then searches for H
 * and B records at the starts of later lines, reporting nothing but yes or no.
 */
#include "IgcRecords.h"

#include "IgcReader.h"

namespace posesend {

namespace igc {

std::optional<long long> Digits(std::string_view text) {
    // Eighteen digits always fit a long long, so the loop needs no overflow check. Signs and
    // blanks are refused like any other character.
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    long long value = 0;
    for (char c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<long long> Altitude(std::string_view text) {
    bool negative = text.starts_with('-');
    // "-0012" gives -12, while a lone "-" leaves nothing for Digits and gives none.
    std::optional<long long> value = Digits(negative ? text.substr(1) : text);
    if (!value) {
        return std::nullopt;
    }
    return negative ? -*value : *value;
}

bool IsFixShaped(std::string_view line) {
    // Each character stands for a class: 0 a digit, N and E the hemispheres, A the validity, and -
    // a digit or minus sign; only B stands for itself. Ranges are not tested, so a minute of 99
    // still fits.
    constexpr std::string_view kShape = "B0000000000000N00000000EA----------";
    if (line.size() < kShape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        char c = line[i];
        bool fits = kShape[i] == '0'   ? IsDigit(c)
                    : kShape[i] == 'N' ? c == 'N' || c == 'S'
                    : kShape[i] == 'E' ? c == 'E' || c == 'W'
                    : kShape[i] == 'A' ? c == 'A' || c == 'V'
                    : kShape[i] == '-' ? IsDigit(c) || c == '-'
                                       : c == kShape[i];
        if (!fits) {
            return false;
        }
    }
    return true;
}

namespace {

bool IsUpperOrDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool IsARecord(std::string_view line) {
    return line.size() >= 4 && line[0] == 'A' && IsUpperOrDigit(line[1]) &&
           IsUpperOrDigit(line[2]) && IsUpperOrDigit(line[3]) &&
           line.find_first_of(",;\t") == std::string_view::npos;
}

bool IsHRecord(std::string_view line) {
    return line.size() >= 5 && line[0] == 'H' && line[1] >= 'A' && line[1] <= 'Z' &&
           line[2] >= 'A' && line[2] <= 'Z' && line[3] >= 'A' && line[3] <= 'Z' && line[4] >= 'A' &&
           line[4] <= 'Z';
}

}  // namespace igc

// Told by its records' shapes (IgcRecords.h), whatever the file is called.
bool LooksLikeIgc(std::string_view text) {
    using namespace igc;
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return false;
    }
    text.remove_prefix(first);
    std::string_view firstLine = text.substr(0, text.find_first_of("\r\n"));
    if (IsFixShaped(firstLine)) {
        return true;
    }
    // After an A record, any H record will do, so that a log with broken fixes is still IGC.
    bool headed = IsARecord(firstLine) || IsHRecord(firstLine);
    bool dated = false;
    // A header on the first line has no newline before it and is covered by headed instead.
    for (std::size_t at = text.find("\nH"); at != std::string_view::npos && !dated;
         at = text.find("\nH", at + 1)) {
        // The view runs on to the end of the text, which does no harm as both tests look only at
        // its first characters.
        std::string_view line = text.substr(at + 1);
        dated = line.starts_with("HFDTE") || (IsARecord(firstLine) && IsHRecord(line));
    }
    if (IsARecord(firstLine) && dated) {
        return true;
    }
    if (!headed && !dated) {
        return false;
    }
    for (std::size_t at = text.find("\nB"); at != std::string_view::npos;
         at = text.find("\nB", at + 1)) {
        // A line break fits no class of the shape, so a short B line can't be completed by the
        // line after it.
        if (IsFixShaped(text.substr(at + 1))) {
            return true;
        }
    }
    return false;
}

}  // namespace posesend
