#include "common/numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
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

// Reads the two commonest number texts a record carries without the general
// scan: the "%e" text kageo and the host write ("-1.234567e+01": a digit, a
// point, six digits, "e" or "E", a sign and two digits) and a short integer
// ("5", "-30"). The value is the plain decimal reading's (the same
// significand, the same power of ten, the same one exact scaling), and the
// scan ends where the full one ends: after such a text only a digit could
// continue a "%e" text, and only a digit, a point, an exponent marker or (for
// "0") an "x" an integer, which are left to the general path. A NUL byte is
// none of these, so the text may run past the first NUL: what is read never
// contains one and stops before it. False, with at and value untouched, for
// any other text.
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
  // Up to 15 digits, far below 2^53: the value is the significand itself.
  const char* const digitsStart = p;
  std::uint64_t significand = 0;
  for (; p != end && IsDigit(*p); ++p) significand = significand * 10 + (*p - '0');
  const auto count = p - digitsStart;
  if (count == 0 || count > 15)
    return false;
  if (p != end && (*p == '.' || (*p | 0x20) == 'e' || (*p | 0x20) == 'x'))
    return false;
  const auto magnitude = static_cast<double>(significand);
  value = negative ? -magnitude : magnitude;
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

}  // namespace

void NumberScanner::CutAtNul() {
  if (cut_)
    return;
  cut_ = true;
  // What was consumed holds no NUL (only white space and number characters),
  // so the first NUL from here on is the text's first.
  text_ = text_.substr(0, text_.find('\0', pos_));
}

namespace {

// Skips the white space before a conversion. Reaching the end there is an
// input failure, which ends the scan like any other failure.
inline bool SkipSpace(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && IsCSpace(static_cast<unsigned char>(text[pos]))) ++pos;
  return pos < text.size();
}

}  // namespace

namespace {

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

}  // namespace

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
  if (pos_ == text_.size()) {
    failed_ = true;
    return false;
  }
  if (ReadPlainDecimal(text_, pos_, target)) {
    ++converted_;
    return true;
  }
  FloatToken token;
  if (!ScanFloatToken(text_, pos_, token)) {
    failed_ = true;
    return false;
  }
  target = ConvertToken<double>(token);
  ++converted_;
  return true;
}

bool NumberScanner::ReadFloat(float& target) {
  CutAtNul();
  if (failed_ || !SkipSpace(text_, pos_)) {
    failed_ = true;
    return false;
  }
  if (ReadPlainDecimal(text_, pos_, target)) {
    ++converted_;
    return true;
  }
  FloatToken token;
  if (!ScanFloatToken(text_, pos_, token)) {
    failed_ = true;
    return false;
  }
  target = ConvertToken<float>(token);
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

namespace {

// 10^0 to 10^308, each the double nearest to it (exact up to 10^22).
constexpr double kPowersOfTen[] = {
    1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,
    1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,
    1e26,  1e27,  1e28,  1e29,  1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,
    1e39,  1e40,  1e41,  1e42,  1e43,  1e44,  1e45,  1e46,  1e47,  1e48,  1e49,  1e50,  1e51,
    1e52,  1e53,  1e54,  1e55,  1e56,  1e57,  1e58,  1e59,  1e60,  1e61,  1e62,  1e63,  1e64,
    1e65,  1e66,  1e67,  1e68,  1e69,  1e70,  1e71,  1e72,  1e73,  1e74,  1e75,  1e76,  1e77,
    1e78,  1e79,  1e80,  1e81,  1e82,  1e83,  1e84,  1e85,  1e86,  1e87,  1e88,  1e89,  1e90,
    1e91,  1e92,  1e93,  1e94,  1e95,  1e96,  1e97,  1e98,  1e99,  1e100, 1e101, 1e102, 1e103,
    1e104, 1e105, 1e106, 1e107, 1e108, 1e109, 1e110, 1e111, 1e112, 1e113, 1e114, 1e115, 1e116,
    1e117, 1e118, 1e119, 1e120, 1e121, 1e122, 1e123, 1e124, 1e125, 1e126, 1e127, 1e128, 1e129,
    1e130, 1e131, 1e132, 1e133, 1e134, 1e135, 1e136, 1e137, 1e138, 1e139, 1e140, 1e141, 1e142,
    1e143, 1e144, 1e145, 1e146, 1e147, 1e148, 1e149, 1e150, 1e151, 1e152, 1e153, 1e154, 1e155,
    1e156, 1e157, 1e158, 1e159, 1e160, 1e161, 1e162, 1e163, 1e164, 1e165, 1e166, 1e167, 1e168,
    1e169, 1e170, 1e171, 1e172, 1e173, 1e174, 1e175, 1e176, 1e177, 1e178, 1e179, 1e180, 1e181,
    1e182, 1e183, 1e184, 1e185, 1e186, 1e187, 1e188, 1e189, 1e190, 1e191, 1e192, 1e193, 1e194,
    1e195, 1e196, 1e197, 1e198, 1e199, 1e200, 1e201, 1e202, 1e203, 1e204, 1e205, 1e206, 1e207,
    1e208, 1e209, 1e210, 1e211, 1e212, 1e213, 1e214, 1e215, 1e216, 1e217, 1e218, 1e219, 1e220,
    1e221, 1e222, 1e223, 1e224, 1e225, 1e226, 1e227, 1e228, 1e229, 1e230, 1e231, 1e232, 1e233,
    1e234, 1e235, 1e236, 1e237, 1e238, 1e239, 1e240, 1e241, 1e242, 1e243, 1e244, 1e245, 1e246,
    1e247, 1e248, 1e249, 1e250, 1e251, 1e252, 1e253, 1e254, 1e255, 1e256, 1e257, 1e258, 1e259,
    1e260, 1e261, 1e262, 1e263, 1e264, 1e265, 1e266, 1e267, 1e268, 1e269, 1e270, 1e271, 1e272,
    1e273, 1e274, 1e275, 1e276, 1e277, 1e278, 1e279, 1e280, 1e281, 1e282, 1e283, 1e284, 1e285,
    1e286, 1e287, 1e288, 1e289, 1e290, 1e291, 1e292, 1e293, 1e294, 1e295, 1e296, 1e297, 1e298,
    1e299, 1e300, 1e301, 1e302, 1e303, 1e304, 1e305, 1e306, 1e307, 1e308,
};

// What "%e" shows of a finite magnitude: its seven significant digits as one
// integer (10^6 to 10^7 - 1, or 0 for zero) and the decimal exponent.
struct SevenDigits {
  std::uint32_t digits = 0;
  int exponent = 0;
  bool operator==(const SevenDigits&) const = default;
};

// Below this the power of ten that scales a magnitude to seven digits
// overflows; the rare values there take the exact path.
constexpr double kSmallestQuickMagnitude = 1e-290;
// Scaling by a power of ten rounds at most twice (the power beyond 10^22, then
// the product or quotient), an error below 2.3e-9 on a scaled value under
// 10^7 + 1. A fraction farther than this from one half rounds the same way as
// the exact value's.
constexpr double kTieMargin = 1e-7;
// The margin in units of 2^-32, a little wider.
constexpr std::uint32_t kTieMarginFixed = 430;
static_assert(kTieMarginFixed * 0x1p-32 > kTieMargin);

// Rounds a magnitude to seven significant digits, ties to even on the exact
// binary value, with one scaling by a power of ten. False when the magnitude
// is out of the quick range or the scaled value lies too near a tie for the
// scaling's error to be ruled out.
//
// This form takes a magnitude already known to lie in the quick range, and
// its binary exponent; RoundToSevenDigitsQuickly checks the range first.
inline bool RoundInRangeToSevenDigitsQuickly(double magnitude,
                                             int binaryExponent,
                                             SevenDigits& result) {
  // floor(binaryExponent * log10(2)): the decimal exponent or one below it.
  int exponent = (binaryExponent * 78913) >> 18;
  auto scale = [magnitude](int power) {
    return power >= 0 ? magnitude * kPowersOfTen[power] : magnitude / kPowersOfTen[-power];
  };
  double scaled = scale(6 - exponent);
  if (scaled >= 1e7 + 1) {
    ++exponent;
    scaled = scale(6 - exponent);
  }
  // The scaled value (below 2^24) in fixed point: the scaling by 2^32 is
  // exact and the conversion truncates, so the upper half is the whole part
  // and the lower half the fraction's first 32 bits.
  const auto fixed = static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled * 0x1p32));
  const auto fraction = static_cast<std::uint32_t>(fixed);
  if (fraction - (0x80000000U - kTieMarginFixed) < 2 * kTieMarginFixed)
    return false;
  // Away from one half, adding one half carries exactly when the fraction is
  // above it.
  std::uint32_t digits = static_cast<std::uint32_t>((fixed + 0x80000000U) >> 32);
  // Rounding up to 10^7 carries into the exponent: 9999999.5 is 1.000000e+07.
  if (digits >= 10000000) {
    digits = 1000000;
    ++exponent;
  }
  // Cannot happen while the exponent estimate is never above the true one;
  // kept so that a wrong estimate falls back instead of printing wrong digits.
  if (digits < 1000000)
    return false;
  result = {digits, exponent};
  return true;
}

inline bool RoundToSevenDigitsQuickly(double magnitude, SevenDigits& result) {
  if (!(magnitude >= kSmallestQuickMagnitude && magnitude <= DBL_MAX))
    return false;
  const int binaryExponent =
      static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7ff) - 1023;
  return RoundInRangeToSevenDigitsQuickly(magnitude, binaryExponent, result);
}

// The biased binary exponents of the finite magnitudes from 2^-963 (above
// kSmallestQuickMagnitude) up: one test on the exponent field keeps zero,
// subnormals, the smallest normals, infinities and NaNs off the quick path.
constexpr std::uint32_t kLowestQuickBiasedExponent = 1023 - 963;
constexpr std::uint32_t kHighestQuickBiasedExponent = 2046;
static_assert(0x1p-963 > kSmallestQuickMagnitude);

// The seven digits and the exponent for any finite magnitude: quickly where
// that is decided, else read back from to_chars, which rounds exactly.
inline SevenDigits RoundToSevenDigits(double magnitude) {
  SevenDigits result;
  if (magnitude == 0 || RoundToSevenDigitsQuickly(magnitude, result))
    return result;
  // "d.dddddde" followed by a sign and two or three exponent digits.
  char buffer[32];
  const char* end =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 6)
          .ptr;
  result.digits = static_cast<std::uint32_t>(buffer[0] - '0');
  for (int k = 2; k < 8; ++k) result.digits = result.digits * 10 + (buffer[k] - '0');
  for (const char* p = buffer + 10; p < end; ++p)
    result.exponent = result.exponent * 10 + (*p - '0');
  if (buffer[9] == '-')
    result.exponent = -result.exponent;
  return result;
}

// "00" to "99", two characters each.
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// "e-99" to "e+99", four characters each, the first in the lowest byte.
constexpr auto kExponentTails = [] {
  std::array<std::uint32_t, 199> tails{};
  for (int exponent = -99; exponent <= 99; ++exponent) {
    const auto magnitude = static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent);
    tails[static_cast<std::size_t>(exponent + 99)] =
        std::uint32_t{'e'} | (exponent < 0 ? std::uint32_t{'-'} : std::uint32_t{'+'}) << 8 |
        (std::uint32_t{'0'} + magnitude / 10) << 16 | (std::uint32_t{'0'} + magnitude % 10) << 24;
  }
  return tails;
}();

// Writes n (below 100) as two digits.
void PutTwoDigits(char* p, std::uint32_t n) {
  p[0] = kTwoDigits[2 * n];
  p[1] = kTwoDigits[2 * n + 1];
}

// The eight decimal digits of n (below 10^8) as characters, the first in the
// lowest byte: n is split into two fours, each four into two pairs and each
// pair into two digits, all lanes at once. The quotients by 100 and by 10 are
// taken as (x * 10486) >> 20 and (x * 103) >> 10, exact for every x below
// 10^4 and below 100, and no lane's product reaches the lane above.
[[gnu::always_inline]] inline std::uint64_t EightDigitCharacters(std::uint32_t n) {
  const std::uint64_t fours = (n / 10000) | (std::uint64_t{n % 10000} << 32);
  const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007FULL;
  const std::uint64_t pairs = hundreds | ((fours - hundreds * 100) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  const std::uint64_t digits = tens | ((pairs - tens * 10) << 8);
  return digits + 0x3030303030303030ULL;
}

// Writes "d.dddddde" and the exponent's sign and digits.
[[gnu::always_inline]] inline char* PutDigitsAndExponent(char* p, SevenDigits rounded) {
  // "0ddddddd" becomes "d.dddddd": the lead digit moves down over the '0'
  // and the point takes its place.
  const std::uint64_t characters = EightDigitCharacters(rounded.digits);
  const std::uint64_t mantissa =
      (characters & ~std::uint64_t{0xFFFF}) | ((characters >> 8) & 0xFF) | ('.' << 8);
  std::memcpy(p, &mantissa, sizeof mantissa);
  p += 8;
  if (rounded.exponent > -100 && rounded.exponent < 100) {
    std::memcpy(p, &kExponentTails[rounded.exponent + 99], sizeof kExponentTails[0]);
    return p + 4;
  }
  const auto exponent = static_cast<std::uint32_t>(std::abs(rounded.exponent));
  *p++ = 'e';
  *p++ = rounded.exponent < 0 ? '-' : '+';
  *p++ = static_cast<char>('0' + exponent / 100);
  PutTwoDigits(p, exponent % 100);
  return p + 2;
}

// WriteE, inline where many texts are written in a row.
[[gnu::always_inline]] inline char* PutE(char* buffer, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biasedExponent = static_cast<std::uint32_t>(bits >> 52) & 0x7ff;
  SevenDigits rounded;
  char* p = buffer;
  if (biasedExponent - kLowestQuickBiasedExponent <=
      kHighestQuickBiasedExponent - kLowestQuickBiasedExponent) {
    // The sign is written and then kept or overwritten.
    *p = '-';
    p += bits >> 63;
    const double magnitude = std::abs(value);
    if (!RoundInRangeToSevenDigitsQuickly(magnitude, static_cast<int>(biasedExponent) - 1023,
                                          rounded)) {
      rounded = RoundToSevenDigits(magnitude);
    }
    return PutDigitsAndExponent(p, rounded);
  }
  // to_chars spells the special values differently on some runtimes.
  auto put = [&buffer](std::string_view text) {
    std::copy(text.begin(), text.end(), buffer);
    return buffer + text.size();
  };
  if (std::isnan(value))
    return put(std::signbit(value) ? "-nan" : "nan");
  if (std::isinf(value))
    return put(value < 0 ? "-inf" : "inf");
  if (std::signbit(value))
    *p++ = '-';
  return PutDigitsAndExponent(p, RoundToSevenDigits(std::abs(value)));
}

// 10^n for the digit counts of seven-digit values.
constexpr std::uint32_t kDigitPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// Writes a magnitude of at most seven significant digits, given as digits
// (below 10^7, no trailing zeros) and the exponent of its first digit, in
// fixed or scientific notation, whichever is shorter, fixed on a tie. Its
// fixed form fits only from 10^-6 to below 10^12, where a whole number's
// digits and zeros are its exact digits.
char* PutSevenDigitShortest(char* p, std::uint32_t digits, int exponent) {
  int n = 1;
  while (n < 7 && digits >= kDigitPowers[n]) ++n;
  // The digits as characters, the last n of eight.
  const std::uint64_t characters = EightDigitCharacters(digits);
  char places[8];
  std::memcpy(places, &characters, sizeof characters);
  const char* text = places + (8 - n);
  const int exponentDigits = std::abs(exponent) >= 100 ? 3 : 2;
  const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + exponentDigits;
  int fixedLength;
  if (exponent >= n - 1)
    fixedLength = exponent + 1;
  else if (exponent >= 0)
    fixedLength = n + 1;
  else
    fixedLength = 2 + (-exponent - 1) + n;
  auto put = [&p](const char* from, int count) {
    for (int k = 0; k < count; ++k) *p++ = from[k];
  };
  auto zeros = [&p](int count) {
    for (int k = 0; k < count; ++k) *p++ = '0';
  };
  if (fixedLength <= scientificLength) {
    if (exponent >= n - 1) {
      put(text, n);
      zeros(exponent + 1 - n);
    } else if (exponent >= 0) {
      put(text, exponent + 1);
      *p++ = '.';
      put(text + exponent + 1, n - exponent - 1);
    } else {
      *p++ = '0';
      *p++ = '.';
      zeros(-exponent - 1);
      put(text, n);
    }
    return p;
  }
  *p++ = text[0];
  if (n > 1) {
    *p++ = '.';
    put(text + 1, n - 1);
  }
  SevenDigits tail{1000000, exponent};
  // "e", the sign and the exponent's digits, as "%e" writes them.
  char e[16];
  char* end = PutDigitsAndExponent(e, tail);
  put(e + 8, static_cast<int>(end - (e + 8)));
  return p;
}

// The shortest text of a magnitude of at most seven significant digits: its
// seven-digit rounding read back exactly. Reading back is one correctly
// rounded product or quotient of exact operands (digits below 2^24, powers
// of ten up to 10^22). A normal magnitude has more than seven digits of
// precision, so when its seven digits read back, the shortest text is they
// without their trailing zeros, and no other text of that length reads back.
// Returns nullptr for any other magnitude.
char* PutShortestOfSevenDigits(char* p, double magnitude) {
  SevenDigits rounded;
  if (!RoundToSevenDigitsQuickly(magnitude, rounded))
    return nullptr;
  const int power = rounded.exponent - 6;
  if (power < -22 || power > 22)
    return nullptr;
  const double back = power >= 0 ? static_cast<double>(rounded.digits) * kPowersOfTen[power]
                                 : static_cast<double>(rounded.digits) / kPowersOfTen[-power];
  if (back != magnitude)
    return nullptr;
  std::uint32_t digits = rounded.digits;
  while (digits % 10 == 0) digits /= 10;
  return PutSevenDigitShortest(p, digits, rounded.exponent);
}

}  // namespace

char* WriteE(char* buffer, double value) { return PutE(buffer, value); }

void AppendE(std::string& out, double value) {
  char buffer[kMaxETextLength];
  out.append(buffer, WriteE(buffer, value));
}

bool IsSameEText(double a, double b) {
  // The sign shows in every text, "-0.000000e+00" and "-nan" included.
  if (std::signbit(a) != std::signbit(b))
    return false;
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b);
  if (a == b)
    return true;
  if (std::isinf(a) || std::isinf(b))
    return false;
  return RoundToSevenDigits(std::abs(a)) == RoundToSevenDigits(std::abs(b));
}

std::string FormatE(double value) {
  std::string out;
  AppendE(out, value);
  return out;
}

void AppendEachE(std::string& out, std::initializer_list<double> values) {
  // The texts are gathered and appended a few at a time.
  char buffer[8 * (kMaxETextLength + 1)];
  char* p = buffer;
  for (double value : values) {
    if (p + kMaxETextLength + 1 > buffer + sizeof buffer) {
      out.append(buffer, p);
      p = buffer;
    }
    *p++ = ' ';
    p = PutE(p, value);
  }
  out.append(buffer, p);
}

char* WriteEachE(char* buffer, std::initializer_list<double> values) {
  char* p = buffer;
  for (double value : values) {
    *p++ = ' ';
    p = PutE(p, value);
  }
  return p;
}

char* WriteShortest(char* buffer, double value) {
  // The special values as "%e" writes them; to_chars spells them differently
  // on some runtimes.
  if (!std::isfinite(value))
    return PutE(buffer, value);
  // A whole number below 10^5 has at most five digits, never more than its
  // scientific form ("1e+04" has five too): fixed, its digits. Radii, ratios,
  // tilts and angles often are such numbers; the integer conversion writes
  // them faster.
  const double magnitude = std::abs(value);
  if (magnitude < 1e5 && magnitude == static_cast<double>(static_cast<int>(magnitude))) {
    char* p = buffer;
    if (std::signbit(value))
      *p++ = '-';
    return std::to_chars(p, buffer + kMaxShortestTextLength, static_cast<int>(magnitude)).ptr;
  }
  // Numbers as the host writes them, kept through a cut, often have seven
  // digits or fewer.
  char* p = buffer;
  if (std::signbit(value))
    *p++ = '-';
  if (char* end = PutShortestOfSevenDigits(p, magnitude))
    return end;
  return std::to_chars(buffer, buffer + kMaxShortestTextLength, value).ptr;
}

void AppendShortest(std::string& out, double value) {
  char buffer[kMaxShortestTextLength];
  out.append(buffer, WriteShortest(buffer, value));
}

std::string FormatShortest(double value) {
  std::string out;
  AppendShortest(out, value);
  return out;
}

char* WriteEachShortest(char* buffer, std::initializer_list<double> values) {
  char* p = buffer;
  for (double value : values) {
    *p++ = ' ';
    p = WriteShortest(p, value);
  }
  return p;
}

void AppendEachShortest(std::string& out, std::initializer_list<double> values) {
  for (double value : values) {
    out += ' ';
    AppendShortest(out, value);
  }
}

char* WriteEachNumber(char* buffer, NumberText form, std::initializer_list<double> values) {
  return form == NumberText::E ? WriteEachE(buffer, values) : WriteEachShortest(buffer, values);
}

void AppendEachNumber(std::string& out, NumberText form, std::initializer_list<double> values) {
  if (form == NumberText::E)
    AppendEachE(out, values);
  else
    AppendEachShortest(out, values);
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
