#include "common/numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace kageo {
namespace {

// The end of the text, where glibc's string stream reports EOF.
constexpr int kEnd = -1;

// isspace in the C locale; bytes from 0x80 up are never space there.
bool IsCSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int ToLower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

int DigitValue(int c) {
  if (IsDigit(c))
    return c - '0';
  return ToLower(c) - 'a' + 10;
}

// The byte at index as the stream would deliver it.
int At(std::string_view text, std::size_t index) {
  return index < text.size() ? static_cast<unsigned char>(text[index]) : kEnd;
}

// The characters one floating conversion accepted, split as strtod reads
// them back from the conversion's buffer.
struct FloatToken {
  enum class Kind { kDecimal, kHex, kInfinity, kNan };
  Kind kind = Kind::kDecimal;
  bool negative = false;
  // Digits with at most one '.', without the "0x" prefix.
  std::string_view mantissa;
  // Empty when the exponent marker had no digits after it: strtod then stops
  // before the marker, so "1e+" is 1.
  std::string_view exponentDigits;
  bool exponentNegative = false;
};

// Matches the word (lower case) case-insensitively at index.
bool MatchWord(std::string_view text, std::size_t index, std::string_view word) {
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (ToLower(At(text, index + k)) != word[k])
      return false;
  }
  return true;
}

// Scans one floating conversion starting at pos (after white space), the way
// glibc's scanf does: it takes characters greedily while they can still
// continue a number and pushes back only the one that cannot, so it may
// consume characters that strtod would leave ("1e+" takes all three) and may
// fail where strtod would have accepted a prefix ("infin" fails outright).
// On success pos moves past every consumed character.
bool ScanFloatToken(std::string_view text, std::size_t& pos, FloatToken& token) {
  std::size_t i = pos;
  int c = At(text, i);
  if (c == '-' || c == '+') {
    token.negative = c == '-';
    c = At(text, ++i);
    if (c == kEnd)
      return false;
  }

  // "nan" is taken alone: a parenthesised tail is left for the next
  // conversion.
  if (ToLower(c) == 'n') {
    if (!MatchWord(text, i, "nan"))
      return false;
    token.kind = FloatToken::Kind::kNan;
    pos = i + 3;
    return true;
  }
  // After "inf" one more character is looked at; an 'i' commits to the whole
  // of "infinity", so "infin" fails rather than giving inf.
  if (ToLower(c) == 'i') {
    if (!MatchWord(text, i, "inf"))
      return false;
    i += 3;
    if (ToLower(At(text, i)) == 'i') {
      if (!MatchWord(text, i, "inity"))
        return false;
      i += 5;
    }
    token.kind = FloatToken::Kind::kInfinity;
    pos = i;
    return true;
  }

  const std::size_t signEnd = i;
  bool hex = false;
  bool gotDigit = false;
  bool gotDot = false;
  bool gotExponent = false;
  std::size_t mantissaStart = i;
  if (c == '0') {
    c = At(text, ++i);
    if (ToLower(c) == 'x') {
      hex = true;
      c = At(text, ++i);
      mantissaStart = i;
    } else {
      gotDigit = true;
    }
  }
  const int exponentChar = hex ? 'p' : 'e';
  std::size_t exponentAt = 0;
  for (;; c = At(text, ++i)) {
    if (IsDigit(c) || (hex && !gotExponent && IsHexDigit(c))) {
      gotDigit = true;
    } else if (gotExponent && i == exponentAt + 1 && (c == '-' || c == '+')) {
      // A sign only directly after the marker: "1e+-3" stops at the '-'.
    } else if (gotDigit && !gotExponent && ToLower(c) == exponentChar) {
      // The marker needs a digit before it but none after it.
      gotExponent = true;
      gotDot = true;
      exponentAt = i;
    } else if (!gotDot && c == '.') {
      gotDot = true;
    } else {
      break;
    }
  }

  // Nothing after the sign, or nothing after "0x", fails the conversion even
  // though "0" was there.
  if (i == signEnd || (hex && i == mantissaStart))
    return false;
  // A lone point (with or without a sign) is all the loop can take without a
  // digit, and strtod rejects it. After "0x" strtod reads the "0" instead, so
  // "0x." is zero.
  if (!hex && !gotDigit)
    return false;

  token.kind = hex ? FloatToken::Kind::kHex : FloatToken::Kind::kDecimal;
  const std::size_t mantissaEnd = gotExponent ? exponentAt : i;
  token.mantissa = text.substr(mantissaStart, mantissaEnd - mantissaStart);
  if (gotExponent) {
    std::size_t digitsAt = exponentAt + 1;
    if (digitsAt < i && (text[digitsAt] == '-' || text[digitsAt] == '+')) {
      token.exponentNegative = text[digitsAt] == '-';
      ++digitsAt;
    }
    token.exponentDigits = text.substr(digitsAt, i - digitsAt);
  }
  pos = i;
  return true;
}

template <typename T>
T QuietNan(bool negative) {
  // glibc's strtod gives the default quiet NaN, its sign taken from the text.
  if constexpr (std::is_same_v<T, double>) {
    return std::bit_cast<double>(negative ? 0xfff8000000000000ULL : 0x7ff8000000000000ULL);
  } else {
    return std::bit_cast<float>(negative ? 0xffc00000U : 0x7fc00000U);
  }
}

// Any exponent this far out is past every finite and every nonzero value of
// both types; bounding it keeps the arithmetic in range whatever the text.
constexpr std::int64_t kExponentBound = 1000000;

std::int64_t SaturatingExponent(std::string_view digits, bool negative) {
  std::int64_t value = 0;
  for (char digit : digits) {
    value = std::min<std::int64_t>(value * 10 + (digit - '0'), kExponentBound);
  }
  return negative ? -value : value;
}

// The value strtod (or strtof) gives for a decimal or hexadecimal token:
// correctly rounded to nearest, with overflow to infinity and underflow to
// zero rather than an error.
template <typename T>
T ConvertNumber(const FloatToken& token) {
  const bool hex = token.kind == FloatToken::Kind::kHex;
  // The significant digits and the power (of ten, or of two for hex) of the
  // first of them. Rewriting the number as "d.ddd" with one exponent lets
  // from_chars read it, whatever the placement of the point, the count of
  // leading zeros or the length of the exponent.
  std::string digits;
  std::int64_t digitCount = 0;
  std::int64_t pointAt = -1;
  std::int64_t firstSignificant = 0;
  for (char ch : token.mantissa) {
    if (ch == '.') {
      pointAt = digitCount;
      continue;
    }
    ++digitCount;
    if (digits.empty()) {
      if (ch == '0')
        continue;
      firstSignificant = digitCount - 1;
    }
    digits.push_back(ch);
  }
  const T signedZero = token.negative ? -T{0} : T{0};
  if (digits.empty())
    return signedZero;
  if (pointAt < 0)
    pointAt = digitCount;

  // Place of the first significant digit: 0 for the units digit, negative
  // after the point.
  const std::int64_t place = pointAt - 1 - firstSignificant;
  std::int64_t exponent = SaturatingExponent(token.exponentDigits, token.exponentNegative);
  std::int64_t leadExponent = (hex ? 4 * place : place) + exponent;
  leadExponent = std::clamp(leadExponent, -kExponentBound, kExponentBound);

  std::string normalized;
  normalized.reserve(digits.size() + 16);
  normalized.push_back(digits[0]);
  if (digits.size() > 1) {
    normalized.push_back('.');
    normalized.append(digits, 1, std::string::npos);
  }
  normalized.push_back(hex ? 'p' : 'e');
  char exponentText[24];
  auto written = std::to_chars(exponentText, exponentText + sizeof exponentText, leadExponent);
  normalized.append(exponentText, written.ptr);

  T value{};
  auto result = std::from_chars(normalized.data(), normalized.data() + normalized.size(), value,
                                hex ? std::chars_format::hex : std::chars_format::scientific);
  if (result.ec == std::errc::result_out_of_range) {
    // Out of range is only reported far from 1 (beyond the largest finite
    // value or below half the smallest subnormal), so the side of the first
    // digit decides which; subnormal results come back as values.
    value = leadExponent > 0 ? std::numeric_limits<T>::infinity() : T{0};
  } else if (result.ec != std::errc{}) {
    // The rewritten text is always well formed.
    value = T{0};
  }
  return token.negative ? -value : value;
}

template <typename T>
T ConvertToken(const FloatToken& token) {
  switch (token.kind) {
    case FloatToken::Kind::kNan:
      return QuietNan<T>(token.negative);
    case FloatToken::Kind::kInfinity:
      return token.negative ? -std::numeric_limits<T>::infinity()
                            : std::numeric_limits<T>::infinity();
    case FloatToken::Kind::kDecimal:
    case FloatToken::Kind::kHex:
      break;
  }
  return ConvertNumber<T>(token);
}

// The digits of one integer conversion, already accumulated.
struct IntegerToken {
  bool negative = false;
  std::uint64_t magnitude = 0;
  // The digits did not fit in 64 bits.
  bool overflow = false;
};

// Scans one "%x" (base 16) or "%d" (base 10) conversion starting at pos. Only
// "%x" skips a "0x" prefix, and it counts as consumed even without a digit
// after it ("0x" alone is 0), because the leading '0' is itself a digit.
bool ScanIntegerToken(std::string_view text, std::size_t& pos, int base, IntegerToken& token) {
  std::size_t i = pos;
  int c = At(text, i);
  bool gotDigit = false;
  if (c == '-' || c == '+') {
    token.negative = c == '-';
    c = At(text, ++i);
  }
  if (c == '0') {
    gotDigit = true;
    c = At(text, ++i);
    if (base == 16 && ToLower(c) == 'x')
      c = At(text, ++i);
  }
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  for (; base == 16 ? IsHexDigit(c) : IsDigit(c); c = At(text, ++i)) {
    gotDigit = true;
    const auto digit = static_cast<std::uint64_t>(DigitValue(c));
    const auto radix = static_cast<std::uint64_t>(base);
    if (token.magnitude > (limit - digit) / radix) {
      token.overflow = true;
    } else {
      token.magnitude = token.magnitude * radix + digit;
    }
  }
  if (!gotDigit)
    return false;
  pos = i;
  return true;
}

// strtoul with a 64-bit unsigned long: saturates at the maximum on overflow,
// otherwise negates modulo 2^64 for '-'.
std::uint64_t StrtoulValue(const IntegerToken& token) {
  if (token.overflow)
    return std::numeric_limits<std::uint64_t>::max();
  return token.negative ? 0 - token.magnitude : token.magnitude;
}

// strtol with a 64-bit long: saturates at either end of the range.
std::int64_t StrtolValue(const IntegerToken& token) {
  constexpr std::uint64_t kMaxMagnitude =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!token.negative) {
    if (token.overflow || token.magnitude > kMaxMagnitude) {
      return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(token.magnitude);
  }
  if (token.overflow || token.magnitude > kMaxMagnitude + 1) {
    return std::numeric_limits<std::int64_t>::min();
  }
  // Modulo 2^64, which also gives the minimum for a magnitude of 2^63.
  return static_cast<std::int64_t>(0 - token.magnitude);
}

// The C library stores a long into an int by keeping the low 32 bits.
int LowInt(std::int64_t value) { return static_cast<int>(static_cast<std::uint32_t>(value)); }

}  // namespace

NumberScanner::NumberScanner(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

namespace {

// Skips the white space before a conversion. Reaching the end there is an
// input failure, which ends the scan like any other failure.
bool SkipSpace(std::string_view text, std::size_t& pos) {
  while (IsCSpace(At(text, pos))) ++pos;
  return pos < text.size();
}

}  // namespace

bool NumberScanner::ReadDouble(double& target) {
  FloatToken token;
  if (failed_ || !SkipSpace(text_, pos_) || !ScanFloatToken(text_, pos_, token)) {
    failed_ = true;
    return false;
  }
  target = ConvertToken<double>(token);
  ++converted_;
  return true;
}

bool NumberScanner::ReadFloat(float& target) {
  FloatToken token;
  if (failed_ || !SkipSpace(text_, pos_) || !ScanFloatToken(text_, pos_, token)) {
    failed_ = true;
    return false;
  }
  target = ConvertToken<float>(token);
  ++converted_;
  return true;
}

bool NumberScanner::ReadHex(unsigned int& target) {
  IntegerToken token;
  if (failed_ || !SkipSpace(text_, pos_) || !ScanIntegerToken(text_, pos_, 16, token)) {
    failed_ = true;
    return false;
  }
  target = static_cast<std::uint32_t>(StrtoulValue(token));
  ++converted_;
  return true;
}

bool NumberScanner::ReadInt(int& target) {
  IntegerToken token;
  if (failed_ || !SkipSpace(text_, pos_) || !ScanIntegerToken(text_, pos_, 10, token)) {
    failed_ = true;
    return false;
  }
  target = LowInt(StrtolValue(token));
  ++converted_;
  return true;
}

int ParseLeadingInt(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::size_t pos = 0;
  while (IsCSpace(At(text, pos))) ++pos;
  IntegerToken token;
  // The same digits as "%d"; strtol in base 10 takes no prefix either.
  if (!ScanIntegerToken(text, pos, 10, token))
    return 0;
  return LowInt(StrtolValue(token));
}

void AppendE(std::string& out, double value) {
  // to_chars spells the special values differently on some runtimes.
  if (std::isnan(value)) {
    out.append(std::signbit(value) ? "-nan" : "nan");
    return;
  }
  if (std::isinf(value)) {
    out.append(value < 0 ? "-inf" : "inf");
    return;
  }
  // "-1.797693e+308" is the longest.
  char buffer[32];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
  out.append(buffer, result.ptr);
}

std::string FormatE(double value) {
  std::string out;
  AppendE(out, value);
  return out;
}

void AppendEachE(std::string& out, std::initializer_list<double> values) {
  for (double value : values) {
    out += ' ';
    AppendE(out, value);
  }
}

void AppendDecimal(std::string& out, long long value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendHex(std::string& out, unsigned long long value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  out.append(buffer, result.ptr);
}

}  // namespace kageo
