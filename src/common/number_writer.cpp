#include "common/number_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kageo {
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
  if (digits - 1000000 >= 9000000) {
    // Rounding up to 10^7 carries into the exponent: 9999999.5 is
    // 1.000000e+07. Fewer than seven digits cannot happen while the exponent
    // estimate is never above the true one; they fall back so that a wrong
    // estimate never prints wrong digits.
    if (digits != 10000000)
      return false;
    digits = 1000000;
    ++exponent;
  }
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

// 2^52 / 10^6 rounded up (2^52 is no multiple of 10^6).
constexpr int kLeadFractionBits = 52;
constexpr std::uint64_t kLeadFractionMask = (std::uint64_t{1} << kLeadFractionBits) - 1;
constexpr std::uint64_t kMillionthUp = (std::uint64_t{1} << kLeadFractionBits) / 1000000 + 1;

// "000" to "999", four characters each, the fourth a filler.
constexpr auto kThreeDigits = [] {
  std::array<char, 4000> digits{};
  for (int n = 0; n < 1000; ++n) {
    digits[static_cast<std::size_t>(4 * n)] = static_cast<char>('0' + n / 100);
    digits[static_cast<std::size_t>(4 * n + 1)] = static_cast<char>('0' + n / 10 % 10);
    digits[static_cast<std::size_t>(4 * n + 2)] = static_cast<char>('0' + n % 10);
  }
  return digits;
}();

// Writes "d.dddddde" and the exponent's sign and digits.
//
// The digits (below 10^7) times kMillionthUp are digits / 10^6 in fixed point
// with 52 fraction bits: the whole part is the lead digit, and each
// multiplication of the fraction by 1000 brings the next three digits into
// the whole part. The fixed value lies above digits / 10^6 by less than
// 10^7 * 0.63 / 2^52 < 1.4e-9, an excess that grows a thousandfold with each
// step, to less than 1.4e-6 and 1.4e-3. Below the lead digit and the two
// threes, the exact value's fraction is a multiple of 10^-6, 10^-3 and 1,
// and so at most 1 - 10^-6, 1 - 10^-3 and 0: the excess never carries into a
// whole part.
[[gnu::always_inline]] inline char* PutDigitsAndExponent(char* p, SevenDigits rounded) {
  std::uint64_t fixed = std::uint64_t{rounded.digits} * kMillionthUp;
  p[0] = static_cast<char>('0' + (fixed >> kLeadFractionBits));
  p[1] = '.';
  // Each three is written with its filler, which the next characters
  // overwrite.
  auto putThree = [&fixed](char* at) {
    fixed = (fixed & kLeadFractionMask) * 1000;
    std::memcpy(at, &kThreeDigits[4 * (fixed >> kLeadFractionBits)], 4);
  };
  putThree(p + 2);
  putThree(p + 5);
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
  // Zero, the commonest value off the quick path.
  if ((bits << 1) == 0) {
    *p = '-';
    p += bits >> 63;
    std::memcpy(p, "0.000000e+00", 12);
    return p + 12;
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

// 128-bit products for the exact shortest digits.
__extension__ typedef unsigned __int128 UInt128;

// 10^0 to 10^21, exact.
constexpr UInt128 kWidePowersOfTen[] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
    UInt128{10000000000000000000ULL} * 10,
    UInt128{10000000000000000000ULL} * 100,
};

// The magnitudes whose shortest digits are found here: from 10^-4 (binary
// exponent -14 up), which 10^21 at most scales to 10^16, to below 10^15,
// where a whole number's digits and zeros are its exact digits.
constexpr double kLowestShortestMagnitude = 1e-4;
constexpr double kShortestMagnitudeBound = 1e15;

// Writes a magnitude given as its n significant digits (text, no trailing
// zeros) and the decimal exponent of its first digit, from -4 to 14, in fixed
// or scientific notation, whichever is shorter, fixed on a tie.
char* PutShortestText(char* p, const char* text, int n, int exponent) {
  const int scientificLength = n + (n > 1 ? 1 : 0) + 4;
  auto copy = [&p](const char* from, int count) {
    std::memcpy(p, from, static_cast<std::size_t>(count));
    p += count;
  };
  if (exponent >= n - 1) {
    if (exponent + 1 <= scientificLength) {
      copy(text, n);
      std::memset(p, '0', static_cast<std::size_t>(exponent + 1 - n));
      return p + (exponent + 1 - n);
    }
  } else if (exponent >= 0) {
    copy(text, exponent + 1);
    *p++ = '.';
    copy(text + exponent + 1, n - exponent - 1);
    return p;
  } else if (1 - exponent + n <= scientificLength) {
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', static_cast<std::size_t>(-exponent - 1));
    p += -exponent - 1;
    copy(text, n);
    return p;
  }
  *p++ = text[0];
  if (n > 1) {
    *p++ = '.';
    copy(text + 1, n - 1);
  }
  std::memcpy(p, &kExponentTails[exponent + 99], sizeof kExponentTails[0]);
  return p + 4;
}

// The shortest text of a magnitude from kLowestShortestMagnitude to below
// kShortestMagnitudeBound, as to_chars writes it: the fewest significant
// digits whose value reads back to the magnitude, the nearest of them to it
// when several do (ties to an even last digit), in the shorter notation.
//
// The magnitude is m * 2^q (m the significand with its hidden bit, q < 0).
// Everything that reads back to it lies between the midpoints to its
// neighbours, which count as reading back when m is even (reading rounds
// ties to even); the neighbour below is half as far when m is a power of
// two. Scaled by 10^k, with k chosen so that the scaled magnitude lies from
// 10^16 up, the magnitude and both midpoints are exact quotients of 128-bit
// integers by 2^(2 - q), and the interval between the midpoints is more than
// one wide, so it holds at least one integer: the candidates are the
// integers in it, and the shortest are the multiples of the highest power of
// ten among them.
char* PutShortestInRange(char* p, double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int binaryExponent = static_cast<int>(bits >> 52) - 1023;
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int shift = 2 - (binaryExponent - 52);
  // floor(binaryExponent * log10(2)): the decimal exponent or one below it.
  const int estimate = (binaryExponent * 78913) >> 18;
  const int k = 16 - estimate;
  const UInt128 scale = kWidePowersOfTen[k];
  const bool closerBelow = (bits & ((std::uint64_t{1} << 52) - 1)) == 0;
  const UInt128 value = UInt128{4 * m} * scale;
  const UInt128 low = UInt128{4 * m - (closerBelow ? 1 : 2)} * scale;
  const UInt128 high = UInt128{4 * m + 2} * scale;
  const UInt128 mask = (UInt128{1} << shift) - 1;
  const bool boundsReadBack = m % 2 == 0;
  // The integers from lowest to highest read back.
  auto lowest = static_cast<std::uint64_t>(low >> shift);
  if ((low & mask) != 0 || !boundsReadBack)
    ++lowest;
  auto highest = static_cast<std::uint64_t>(high >> shift);
  if ((high & mask) == 0 && !boundsReadBack)
    --highest;
  // The highest power of ten with a multiple among them.
  int removed = 0;
  while (removed < 18) {
    const auto power = static_cast<std::uint64_t>(kWidePowersOfTen[removed + 1]);
    if (highest / power * power < lowest)
      break;
    ++removed;
  }
  const auto power = static_cast<std::uint64_t>(kWidePowersOfTen[removed]);
  // The multiples of it on either side of the magnitude; the nearer one
  // that reads back.
  const auto whole = static_cast<std::uint64_t>(value >> shift);
  const bool exact = (value & mask) == 0;
  const std::uint64_t below = whole / power * power;
  const std::uint64_t above = below + power;
  std::uint64_t chosen;
  if (below < lowest) {
    chosen = above;
  } else if (above > highest) {
    chosen = below;
  } else {
    // Twice the distance to below against the distance between them: the
    // fraction of the scaled magnitude counts only when they differ by one.
    const std::uint64_t twice = 2 * (whole - below);
    int order;  // below the midpoint: -1, on it: 0, above: 1
    if (twice + 2 <= power) {
      order = -1;
    } else if (twice >= power) {
      order = twice == power && exact ? 0 : 1;
    } else {
      const UInt128 fraction = value & mask;
      const UInt128 half = UInt128{1} << (shift - 1);
      order = fraction < half ? -1 : fraction == half ? 0 : 1;
    }
    if (order == 0)
      chosen = (below / power) % 2 == 0 ? below : above;
    else
      chosen = order < 0 ? below : above;
  }
  // Its digits: up to 18 at the scale, of which the last removed are zeros.
  int places = 17;
  while (places < 19 && chosen >= static_cast<std::uint64_t>(kWidePowersOfTen[places])) ++places;
  while (chosen < static_cast<std::uint64_t>(kWidePowersOfTen[places - 1])) --places;
  const std::uint64_t digits = chosen / power;
  const int n = places - removed;
  char text[24];
  const std::uint64_t top = digits / 100000000;
  text[0] = static_cast<char>('0' + top / 100000000);
  const std::uint64_t upper = EightDigitCharacters(static_cast<std::uint32_t>(top % 100000000));
  const std::uint64_t lower = EightDigitCharacters(static_cast<std::uint32_t>(digits % 100000000));
  std::memcpy(text + 1, &upper, sizeof upper);
  std::memcpy(text + 9, &lower, sizeof lower);
  return PutShortestText(p, text + 17 - n, n, places - 1 - k);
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
  if (magnitude >= kLowestShortestMagnitude && magnitude < kShortestMagnitudeBound)
    return PutShortestInRange(p, magnitude);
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

void AppendCount(std::string& out, unsigned long long value) {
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
