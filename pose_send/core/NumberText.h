// Number text: doubles read from and written as decimal text with a "." decimal point in any
// locale, exactly as std::from_chars and std::to_chars read and write them in GCC 12's library.
// GCC 10's library, which the released Linux pose-send is built with, has neither for floating
// point; fast_float reads and {fmt} finds the shortest digits on every build alike, so that the
// code tested is the code shipped.
#pragma once

#include <charconv>
#include <string>

namespace posesend {

// Reads a decimal number from the start of [first, last) as std::from_chars(first, last, value)
// does: no leading "+" or white space; "inf", "infinity" and "nan" in any case; the end of what
// was read in ptr. A number too large for a double, or nonzero and rounding to zero, gives
// std::errc::result_out_of_range and leaves `value` as it was; so does text that is not a
// number, with std::errc::invalid_argument and ptr at `first`.
std::from_chars_result ReadNumber(const char* first, const char* last, double& value);

// The most characters FormatNumber writes: "-2.2250738585072014e-308".
inline constexpr int kNumberTextMax = 24;

// The shortest text that reads back as `value`, laid out as std::to_chars(first, last, value)
// lays it out: the plain decimal form or the exponent form ("1e+05", "1e-04"), whichever is
// shorter, the plain one on a tie; an integer of more digits than it takes to tell it apart is
// written in full ("123456789012345683968"). "inf", "-inf", "nan" and "-nan" for the rest.
// Writes at most kNumberTextMax characters from `out` and returns the end.
char* FormatNumber(char* out, double value);
std::string FormatNumber(double value);

// The shortest plain decimal text that reads back as `value`, as std::to_chars with
// std::chars_format::fixed writes it: "100000", "0.0001", every digit of a large integer.
std::string FormatFixed(double value);

// `value` rounded to `decimals` digits after the point, as std::to_chars with
// std::chars_format::fixed and that precision (or printf's "%.*f" in the "C" locale) writes it.
std::string FormatFixed(double value, int decimals);

}  // namespace posesend
