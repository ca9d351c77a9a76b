// Number output with the same bytes on every platform.
//
// kageo writes the numbers of the records it builds the way "%e" prints them
// (glibc on x86-64 is the reference), or as the shortest text that reads back
// (-p), but never through the C runtime, whose printf differs between
// platforms (the Windows runtimes print three exponent digits).
#ifndef KAGEO_COMMON_NUMBER_WRITER_H_
#define KAGEO_COMMON_NUMBER_WRITER_H_

#include <cstddef>
#include <initializer_list>
#include <string>

namespace kageo {

// Appends value as printf's "%e" prints it: a sign when negative, one digit, a
// point, six digits, "e", the exponent's sign and at least two exponent digits;
// correctly rounded (ties to even on the exact binary value); "inf", "-inf",
// "nan" and "-nan" for the special values.
void AppendE(std::string& out, double value);
std::string FormatE(double value);
// The longest "%e" text, "-1.797693e+308".
inline constexpr std::size_t kMaxETextLength = 14;
// Writes the "%e" text of value to buffer, which holds at least
// kMaxETextLength bytes, without a terminating NUL; returns its end.
char* WriteE(char* buffer, double value);
// True when a and b print alike: the same "%e" text (the same sign, the same seven
// digits and exponent, or the same special value), decided without building
// the texts.
bool IsSameEText(double a, double b);
// Appends " %e" for each value: " %e %e %e %e" is a line record's body.
void AppendEachE(std::string& out, std::initializer_list<double> values);
// Writes " %e" for each value to buffer, which holds at least
// values.size() * (kMaxETextLength + 1) bytes; returns its end.
char* WriteEachE(char* buffer, std::initializer_list<double> values);

// Appends the shortest text that reads back to value, as
// std::to_chars(first, last, value) writes it with no format or precision:
// the fewest significant digits that round-trip, in fixed or scientific
// notation, whichever is shorter, fixed on a tie ("0.001", "1e-04", "100",
// "1e+22"); a whole number in fixed notation has its exact digits
// ("123456789012345683968"). Infinities and NaNs are written as "%e" writes
// them: "inf", "-inf", "nan", "-nan". The same bytes on every platform.
void AppendShortest(std::string& out, double value);
std::string FormatShortest(double value);
// The longest shortest text, "-2.2250738585072014e-308".
inline constexpr std::size_t kMaxShortestTextLength = 24;
// Writes the shortest text of value to buffer, which holds at least
// kMaxShortestTextLength bytes, without a terminating NUL; returns its end.
char* WriteShortest(char* buffer, double value);
// Writes " " and the shortest text for each value to buffer, which holds at
// least values.size() * (kMaxShortestTextLength + 1) bytes; returns its end.
char* WriteEachShortest(char* buffer, std::initializer_list<double> values);
void AppendEachShortest(std::string& out, std::initializer_list<double> values);

// How the numbers of a record that kageo builds are written.
enum class NumberText {
  E,         // "%e": seven significant digits
  Shortest,  // the shortest text that reads back to the same double (-p)
};
// The most " <number>" takes in the form.
constexpr std::size_t MaxSpacedNumberLength(NumberText form) {
  return 1 + (form == NumberText::E ? kMaxETextLength : kMaxShortestTextLength);
}
// Writes " <number>" in the form for each value; the buffer holds at least
// values.size() * MaxSpacedNumberLength(form) bytes. Returns its end.
char* WriteEachNumber(char* buffer, NumberText form, std::initializer_list<double> values);
void AppendEachNumber(std::string& out, NumberText form, std::initializer_list<double> values);

// Appends an integer in decimal ("%d", "%u") or lower-case hexadecimal ("%x").
void AppendDecimal(std::string& out, long long value);
// A count in decimal, all of its 64 bits ("%llu").
void AppendCount(std::string& out, unsigned long long value);
void AppendHex(std::string& out, unsigned long long value);

}  // namespace kageo

#endif  // KAGEO_COMMON_NUMBER_WRITER_H_
