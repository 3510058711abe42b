// The shapes of IGC's records, by which its reader reads them and a file is told to be IGC.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace posesend::igc {

inline constexpr std::size_t kFixLength = 35;  // a B record without extensions
inline constexpr std::size_t kValidityColumn = 24;

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A fixed field of digits only, as times, dates and angles are written; none for anything
// else, or for more digits than a long long holds.
std::optional<long long> Digits(std::string_view text);

// An altitude field: digits, the first of which may be a "-" ("-0012").
std::optional<long long> Altitude(std::string_view text);

// The shape of a fix: BHHMMSS DDMMmmmN DDDMMmmmE V PPPPP GGGGG, before any extensions.
bool IsFixShaped(std::string_view line);

// "AXCT..." : A, a manufacturer code of three capitals or digits, and no table's separators.
bool IsARecord(std::string_view line);

// "HFDTE...", "HOPLT...": H, a source letter and a three-letter code.
bool IsHRecord(std::string_view line);

}  // namespace posesend::igc
