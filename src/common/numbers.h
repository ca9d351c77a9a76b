// Number input and output with the same bytes on every platform.
//
// Records carry their numbers as text. kageo reads them the way the C library's
// formatted input reads them ("%le", "%g", "%x", "%d"; glibc on x86-64 is the
// reference) and writes them the way "%e" prints them, but never through the C
// runtime, whose scanf and printf differ between platforms (the Windows
// runtimes print three exponent digits, read hexadecimal floats differently,
// and have a 32-bit long).
#ifndef KAGEO_COMMON_NUMBERS_H_
#define KAGEO_COMMON_NUMBERS_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kageo {

// Reads a sequence of conversions from one text, as one sscanf call with the
// corresponding format would. Each conversion skips leading white space (as
// isspace in the C locale). The text ends at its end or at its first NUL byte.
// The first conversion that fails ends the scan: it and every later call return
// false and leave their targets unchanged. A successful conversion consumes
// exactly the characters that glibc's scanf consumes, so the next conversion
// starts where glibc's would.
class NumberScanner {
 public:
  explicit NumberScanner(std::string_view text) : text_(text) {}

  // "%le" into a double: decimal and hexadecimal floating forms, inf,
  // infinity and nan, correctly rounded. A "(...)" after nan is not taken:
  // the next conversion starts at the parenthesis, as in glibc.
  bool ReadDouble(double& target);
  // "%le" into each target in turn, up to the first that fails, as that many
  // ReadDouble calls would; returns how many succeeded.
  int ReadDoubles(std::initializer_list<double*> targets);
  // "%g" into a float: the same forms, rounded once, directly to single precision.
  bool ReadFloat(float& target);
  // "%x" into an unsigned int: optional sign and "0x" prefix; the value wraps
  // as glibc's does (through a saturating 64-bit unsigned long).
  bool ReadHex(unsigned int& target);
  // "%d" into an int: optional sign; the value wraps as glibc's does (through
  // a saturating 64-bit long).
  bool ReadInt(int& target);

  // Conversions that succeeded so far.
  int converted() const { return converted_; }

 private:
  // Cuts the text at its first NUL, once; until then it may run past it.
  void CutAtNul();
  // ReadDouble for the texts its quick reading leaves, white space skipped.
  [[gnu::noinline]] bool ReadOtherDouble(double& target);

  std::string_view text_;
  std::size_t pos_ = 0;
  bool cut_ = false;
  bool failed_ = false;
  int converted_ = 0;
};

// The value of a leading decimal integer, as glibc's atoi gives it: leading
// white space and one sign allowed, digits up to the first non-digit, 0 when
// there are none; out-of-range values saturate at the 64-bit long range and
// are then cut to int.
int ParseLeadingInt(std::string_view text);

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
void AppendHex(std::string& out, unsigned long long value);

}  // namespace kageo

#endif  // KAGEO_COMMON_NUMBERS_H_
