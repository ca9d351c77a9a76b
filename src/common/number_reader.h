// Number input with the same values on every platform.
//
// Records carry their numbers as text. kageo reads them the way the C library's
// formatted input reads them ("%le", "%g", "%x", "%d"; glibc on x86-64 is the
// reference), but never through the C runtime, whose scanf differs between
// platforms (the Windows runtimes read hexadecimal floats differently and have
// a 32-bit long).
#ifndef KAGEO_COMMON_NUMBER_READER_H_
#define KAGEO_COMMON_NUMBER_READER_H_

#include <cstddef>
#include <initializer_list>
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

}  // namespace kageo

#endif  // KAGEO_COMMON_NUMBER_READER_H_
