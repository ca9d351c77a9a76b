#include "common/number_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace kageo {
namespace {

// The end of the text, where glibc's string stream reports EOF.
constexpr int kEnd = -1;

// isspace in the C locale: ' ' and '\t', '\n', '\v', '\f', '\r' (9 to 13);
// bytes from 0x80 up are never space there.
bool IsCSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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

// Exponents are read with saturation at this bound, far beyond any exponent
// that keeps a value finite and nonzero yet small enough that adding the
// position of the first digit (bounded by the length of any text) cannot
// overflow. The saturated sum therefore lies on the same side of every
// threshold as the true one.
constexpr std::int64_t kExponentSaturation = 100000000000000000;  // 10^17
// The lead exponent handed to from_chars is clamped to this: past it every
// value is infinite or zero in both types.
constexpr std::int64_t kExponentBound = 1000000;

std::int64_t SaturatingExponent(std::string_view digits, bool negative) {
  std::int64_t value = 0;
  for (char digit : digits) {
    value = std::min<std::int64_t>(value * 10 + (digit - '0'), kExponentSaturation);
  }
  return negative ? -value : value;
}

// 10^0 to 10^22, the powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The limits within which a decimal significand m and a power of ten p give
// the correctly rounded m * 10^p with one multiplication or division: m and
// 10^p are both exact in T, so the one operation rounds once, to nearest.
template <typename T>
struct ExactDecimalLimits;
template <>
struct ExactDecimalLimits<double> {
  static constexpr std::uint64_t kMaxSignificand = std::uint64_t{1} << 53;
  static constexpr int kMaxPower = 22;
};
template <>
struct ExactDecimalLimits<float> {
  static constexpr std::uint64_t kMaxSignificand = std::uint64_t{1} << 24;
  static constexpr int kMaxPower = 10;
};

// The correctly rounded value of significand * 10^power for a significand
// and a power within T's limits.
template <typename T>
T ScaleExactly(std::uint64_t significand, int power, bool negative) {
  const T scale = static_cast<T>(kExactPowersOfTen[power < 0 ? -power : power]);
  const T magnitude = static_cast<T>(significand);
  const T value = power < 0 ? magnitude / scale : magnitude * scale;
  return negative ? -value : value;
}

// The value of a plain decimal token whose significant digits fit T's
// significand and whose power of ten T holds exactly, as almost every number
// a record carries does. False, with value untouched, for any other token.
template <typename T>
bool ConvertPlainDecimal(const FloatToken& token, T& value) {
  using Limits = ExactDecimalLimits<T>;
  std::uint64_t significand = 0;
  int significantDigits = 0;
  std::int64_t fractionDigits = 0;
  bool afterPoint = false;
  for (char ch : token.mantissa) {
    if (ch == '.') {
      afterPoint = true;
      continue;
    }
    fractionDigits += afterPoint;
    // Leading zeros add nothing; 19 digits always fit 64 bits.
    if (significand == 0 && ch == '0')
      continue;
    if (++significantDigits > 19)
      return false;
    significand = significand * 10 + static_cast<std::uint64_t>(ch - '0');
  }
  if (significand == 0) {
    value = token.negative ? -T{0} : T{0};
    return true;
  }
  const std::int64_t power =
      SaturatingExponent(token.exponentDigits, token.exponentNegative) - fractionDigits;
  if (significand > Limits::kMaxSignificand || power < -Limits::kMaxPower ||
      power > Limits::kMaxPower) {
    return false;
  }
  value = ScaleExactly<T>(significand, static_cast<int>(power), token.negative);
  return true;
}

// Reads the commonest number texts in one pass: an optional sign, a digit,
// more digits with at most one point (19 digits in all at most), and an
// optional exponent whose marker is followed by digits (after an optional
// sign), with a plain decimal's limits on the significand and the power. The
// scan ends where the full one ends, because after such a text only a digit
// could have continued it. False, with pos and value untouched, for any other
// text, which the full scan and conversion then read.
template <typename T>
bool ReadPlainDecimal(std::string_view text, std::size_t& pos, T& value) {
  using Limits = ExactDecimalLimits<T>;
  const char* p = text.data() + pos;
  const char* const end = text.data() + text.size();
  auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end || !isDigit(*p))
    return false;
  // "0x" starts a hexadecimal number.
  if (*p == '0' && p + 1 < end && (p[1] == 'x' || p[1] == 'X'))
    return false;
  // More than 19 digits could overflow the significand; the wrapped value is
  // never used, as the full conversion reads such texts.
  const char* const mantissaStart = p;
  std::uint64_t significand = 0;
  for (; p < end && isDigit(*p); ++p) significand = significand * 10 + (*p - '0');
  int fractionDigits = 0;
  int digits = static_cast<int>(p - mantissaStart);
  if (p < end && *p == '.') {
    const char* const fractionStart = ++p;
    for (; p < end && isDigit(*p); ++p) significand = significand * 10 + (*p - '0');
    fractionDigits = static_cast<int>(p - fractionStart);
    digits += fractionDigits;
  }
  if (digits > 19)
    return false;
  int exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool exponentNegative = false;
    if (q < end && (*q == '-' || *q == '+')) {
      exponentNegative = *q == '-';
      ++q;
    }
    // A marker without digits is consumed by the full scan but not read.
    if (q == end || !isDigit(*q))
      return false;
    for (; q < end && isDigit(*q); ++q) {
      // Any exponent past this takes the power out of range.
      if (exponent < 100000)
        exponent = exponent * 10 + (*q - '0');
    }
    if (exponentNegative)
      exponent = -exponent;
    p = q;
  }
  if (significand == 0) {
    value = negative ? -T{0} : T{0};
  } else {
    const int power = exponent - fractionDigits;
    if (significand > Limits::kMaxSignificand || power < -Limits::kMaxPower ||
        power > Limits::kMaxPower) {
      return false;
    }
    value = ScaleExactly<T>(significand, power, negative);
  }
  pos = static_cast<std::size_t>(p - text.data());
  return true;
}

// The quick reading below loads eight bytes as one integer, the first byte
// lowest.
static_assert(std::endian::native == std::endian::little,
              "the quick number reading takes the first of the bytes it loads as the lowest");

std::uint64_t LoadEightBytes(const char* p) {
  std::uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return bytes;
}

// True when every byte is at most 9. A byte from 0x80 up fails through its
// own high bit; below that, adding 0x76 sets the high bit exactly from 10 up,
// and no byte carries into the next unless it has failed already.
bool AreAllBytesAtMostNine(std::uint64_t bytes) {
  return ((bytes | (bytes + 0x7676767676767676ULL)) & 0x8080808080808080ULL) == 0;
}

// The number whose eight decimal digits are the bytes (each 0 to 9), the
// first the most significant: neighbouring digits, then pairs, then fours
// are combined by one multiplication each, whose partial sums stay within
// their lanes.
std::uint32_t EightDigitsValue(std::uint64_t digits) {
  digits = ((digits * 2561) >> 8) & 0x00FF00FF00FF00FFULL;
  digits = ((digits * 6553601) >> 16) & 0x0000FFFF0000FFFFULL;
  return static_cast<std::uint32_t>((digits * 42949672960001ULL) >> 32);
}

// Reads the commonest number texts a record carries without the general
// scan: the "%e" text kageo and the host write ("-1.234567e+01": a digit, a
// point, six digits, "e" or "E", a sign and two digits) and a short plain
// decimal ("5", "-30", "12.75", "3."). The value is the plain decimal
// reading's (the same significand, the same power of ten, the same one exact
// scaling), and the scan ends where the full one ends: after such a text only
// a digit could continue a "%e" text, and only a digit, a point, an exponent
// marker or (for "0") an "x" an integer, and only a digit or an exponent
// marker a decimal with a point, which are left to the general path. A NUL
// byte is none of these, so the text may run past the first NUL: what is
// read never contains one and stops before it. False, with at and value
// untouched, for any other text.
[[gnu::always_inline]] inline bool ReadCommonDecimal(const char*& at,
                                                     const char* end,
                                                     double& value) {
  const char* p = at;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+')
    ++p;
  // The point second tells a "%e" text from an integer at once.
  if (end - p >= 12 && p[1] == '.') {
    // "d.dddddd" exclusive-or "0.000000": each digit's value, and 0 in place
    // of the point (checked just above).
    const std::uint64_t mantissa = LoadEightBytes(p) ^ 0x3030303030302E30ULL;
    const char sign = p[9];
    // Above 9 for anything but a digit.
    const unsigned tens = static_cast<unsigned char>(p[10]) - unsigned{'0'};
    const unsigned units = static_cast<unsigned char>(p[11]) - unsigned{'0'};
    if (AreAllBytesAtMostNine(mantissa) && (p[8] | 0x20) == 'e' && (sign == '-' || sign == '+') &&
        tens <= 9 && units <= 9 && (end - p == 12 || !IsDigit(p[12]))) {
      // The digits "d0dddddd" read as eight, less the lead digit's surplus.
      const std::uint32_t significand =
          EightDigitsValue(mantissa) - 9000000 * static_cast<std::uint32_t>(mantissa & 0xFF);
      const auto exponent = static_cast<int>(tens * 10 + units);
      const int power = (sign == '-' ? -exponent : exponent) - 6;
      if (significand == 0) {
        value = negative ? -0.0 : 0.0;
      } else if (power >= -ExactDecimalLimits<double>::kMaxPower &&
                 power <= ExactDecimalLimits<double>::kMaxPower) {
        value = ScaleExactly<double>(significand, power, negative);
      } else {
        return false;
      }
      at = p + 12;
      return true;
    }
  }
  // Up to 15 digits in all, far below 2^53, with at most one point after the
  // first of them. More digits may wrap the significand, which is then not
  // used.
  const char* const digitsStart = p;
  std::uint64_t significand = 0;
  for (; p != end && IsDigit(*p); ++p) significand = significand * 10 + (*p - '0');
  auto count = p - digitsStart;
  if (count == 0)
    return false;
  std::ptrdiff_t fractionDigits = 0;
  if (p != end && *p == '.') {
    const char* const fractionStart = ++p;
    for (; p != end && IsDigit(*p); ++p) significand = significand * 10 + (*p - '0');
    fractionDigits = p - fractionStart;
    count += fractionDigits;
  } else if (p != end && (*p | 0x20) == 'x') {
    return false;
  }
  if (count > 15 || (p != end && (*p | 0x20) == 'e'))
    return false;
  if (fractionDigits == 0) {
    // A whole number: the value is the significand itself.
    const auto magnitude = static_cast<double>(significand);
    value = negative ? -magnitude : magnitude;
  } else {
    value = ScaleExactly<double>(significand, -static_cast<int>(fractionDigits), negative);
  }
  at = p;
  return true;
}

// Significant digits kept for the exact reading. Every value that decides a
// rounding (a double or float, or the midpoint between two neighbours) has
// fewer significant decimal digits than this (767 at most), and far fewer
// hexadecimal ones, so the digits past it only matter as "zero or not", which
// one nonzero digit in their place keeps.
constexpr std::size_t kKeptDigits = 800;

// The value strtod (or strtof) gives for a decimal or hexadecimal token:
// correctly rounded to nearest, with overflow to infinity and underflow to
// zero rather than an error.
template <typename T>
T ConvertNumber(const FloatToken& token) {
  const bool hex = token.kind == FloatToken::Kind::kHex;
  T value{};
  if (!hex && ConvertPlainDecimal(token, value))
    return value;

  // The significant digits are rewritten as "d.ddd" with one exponent, the
  // power (of ten, or of two for hex) of the first of them, so that
  // from_chars reads them whatever the placement of the point, the count of
  // leading zeros or the length of the exponent.
  char normalized[kKeptDigits + 32];
  std::size_t length = 0;
  std::size_t significantDigits = 0;
  bool droppedNonzero = false;
  std::int64_t digitCount = 0;
  std::int64_t pointAt = -1;
  std::int64_t firstSignificant = 0;
  for (char ch : token.mantissa) {
    if (ch == '.') {
      pointAt = digitCount;
      continue;
    }
    ++digitCount;
    if (significantDigits == 0) {
      if (ch == '0')
        continue;
      firstSignificant = digitCount - 1;
    }
    if (significantDigits == kKeptDigits) {
      droppedNonzero |= ch != '0';
      continue;
    }
    normalized[length++] = ch;
    if (++significantDigits == 1)
      normalized[length++] = '.';
  }
  if (significantDigits == 0)
    return token.negative ? -T{0} : T{0};
  if (droppedNonzero)
    normalized[length++] = '1';
  if (pointAt < 0)
    pointAt = digitCount;

  // Place of the first significant digit: 0 for the units digit, negative
  // after the point. Neither it nor the saturated exponent can overflow the
  // sum.
  const std::int64_t place = pointAt - 1 - firstSignificant;
  const std::int64_t exponent = SaturatingExponent(token.exponentDigits, token.exponentNegative);
  const std::int64_t leadExponent =
      std::clamp((hex ? 4 * place : place) + exponent, -kExponentBound, kExponentBound);
  normalized[length++] = hex ? 'p' : 'e';
  const char* end =
      std::to_chars(normalized + length, normalized + sizeof normalized, leadExponent).ptr;

  auto result = std::from_chars(normalized, end, value,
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

// Skips the white space before a conversion. Reaching the end there is an
// input failure, which ends the scan like any other failure.
inline bool SkipSpace(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && IsCSpace(static_cast<unsigned char>(text[pos]))) ++pos;
  return pos < text.size();
}

// How a quick reading ended.
enum class QuickRead {
  kRead,       // a number was read
  kSpaceOnly,  // only white space was left
  kOther,      // the general path reads what starts at p
};

// Skips white space and reads a number quickly where it can. White space is
// never NUL, so it is skipped alike before and after the text is cut at its
// first NUL.
[[gnu::always_inline]] inline QuickRead SkipSpaceAndReadQuickly(const char*& p,
                                                                const char* end,
                                                                double& target) {
  // Most numbers follow one blank; every white space character is at most ' '.
  if (end - p >= 2 && p[0] == ' ' && static_cast<unsigned char>(p[1]) > ' ') {
    ++p;
  } else {
    while (p != end && static_cast<unsigned char>(*p) <= ' ' &&
           IsCSpace(static_cast<unsigned char>(*p))) {
      ++p;
    }
    if (p == end)
      return QuickRead::kSpaceOnly;
  }
  return ReadCommonDecimal(p, end, target) ? QuickRead::kRead : QuickRead::kOther;
}

// Converts the floating-point text that starts at pos, its leading blanks
// already skipped: a plain decimal quickly, anything else through its token.
// False, with pos and target as they were, when no number stands there.
template <typename T>
bool ReadFloatingAt(std::string_view text, std::size_t& pos, T& target) {
  if (ReadPlainDecimal(text, pos, target))
    return true;
  FloatToken token;
  if (!ScanFloatToken(text, pos, token))
    return false;
  target = ConvertToken<T>(token);
  return true;
}

}  // namespace

void NumberScanner::CutAtNul() {
  if (cut_)
    return;
  cut_ = true;
  // What was consumed holds no NUL (only white space and number characters),
  // so the first NUL from here on is the text's first.
  text_ = text_.substr(0, text_.find('\0', pos_));
}

bool NumberScanner::ReadDouble(double& target) {
  if (failed_)
    return false;
  const char* p = text_.data() + pos_;
  const QuickRead read = SkipSpaceAndReadQuickly(p, text_.data() + text_.size(), target);
  pos_ = static_cast<std::size_t>(p - text_.data());
  switch (read) {
    case QuickRead::kRead:
      ++converted_;
      return true;
    case QuickRead::kSpaceOnly:
      failed_ = true;
      return false;
    case QuickRead::kOther:
      break;
  }
  return ReadOtherDouble(target);
}

int NumberScanner::ReadDoubles(std::initializer_list<double*> targets) {
  if (failed_)
    return 0;
  // The position and the end are kept here while numbers are read quickly;
  // only the general path moves them (and may cut the text at its NUL).
  const char* const data = text_.data();
  const char* end = data + text_.size();
  const char* p = data + pos_;
  int quick = 0;
  int other = 0;
  for (double* target : targets) {
    const QuickRead read = SkipSpaceAndReadQuickly(p, end, *target);
    if (read == QuickRead::kRead) {
      ++quick;
      continue;
    }
    if (read == QuickRead::kSpaceOnly) {
      failed_ = true;
      break;
    }
    pos_ = static_cast<std::size_t>(p - data);
    // It counts its own conversion, and marks the scan failed when it fails.
    if (!ReadOtherDouble(*target))
      break;
    ++other;
    end = data + text_.size();
    p = data + pos_;
  }
  // After a failure the position no longer matters.
  if (!failed_)
    pos_ = static_cast<std::size_t>(p - data);
  converted_ += quick;
  return quick + other;
}

bool NumberScanner::ReadOtherDouble(double& target) {
  CutAtNul();
  if (pos_ == text_.size() || !ReadFloatingAt(text_, pos_, target)) {
    failed_ = true;
    return false;
  }
  ++converted_;
  return true;
}

bool NumberScanner::ReadFloat(float& target) {
  CutAtNul();
  if (failed_ || !SkipSpace(text_, pos_) || !ReadFloatingAt(text_, pos_, target)) {
    failed_ = true;
    return false;
  }
  ++converted_;
  return true;
}

// The integer conversions need no cut at the first NUL: a NUL, like the end,
// is neither white space, a sign nor a digit, so the scan fails or stops there
// alike.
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
  if (failed_)
    return false;
  // Most integers a record carries are a few digits after at most one sign.
  // Up to 18 digits cannot overflow, so their magnitude is the one the full
  // scan accumulates, and the scan ends at the first non-digit as it does.
  if (SkipSpace(text_, pos_)) {
    const char* const data = text_.data();
    const char* const end = data + text_.size();
    const char* p = data + pos_;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
      ++p;
    const char* const digits = p;
    std::uint64_t magnitude = 0;
    for (; p != end && p - digits < 18 && IsDigit(*p); ++p) magnitude = magnitude * 10 + (*p - '0');
    if (p != digits && (p == end || !IsDigit(*p))) {
      target = LowInt(StrtolValue(IntegerToken{negative, magnitude, false}));
      pos_ = static_cast<std::size_t>(p - data);
      ++converted_;
      return true;
    }
  }
  IntegerToken token;
  if (pos_ == text_.size() || !ScanIntegerToken(text_, pos_, 10, token)) {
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

}  // namespace kageo
