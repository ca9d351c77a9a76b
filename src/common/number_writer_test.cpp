#include "common/number_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/number_reader.h"

#if defined(__GLIBC__)
#include <cstdlib>

#include "glibc_numbers.h"
#include "mismatches.h"
#endif

namespace kageo {
namespace {

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMinSubnormal = 0x1p-1074;
// What glibc prints as "nan" and "-nan".
const double kNan = std::bit_cast<double>(0x7ff8000000000000ULL);
const double kNegativeNan = std::bit_cast<double>(0xfff8000000000000ULL);

TEST(FormatETest, PrintsAsPrintf) {
  struct Row {
    double value;
    std::string_view text;
  };
  const std::vector<Row> rows = {
      {0.0, "0.000000e+00"},
      {-0.0, "-0.000000e+00"},
      {1.0, "1.000000e+00"},
      {-0.125, "-1.250000e-01"},
      {1e100, "1.000000e+100"},
      {kMinSubnormal, "4.940656e-324"},
      {DBL_MIN, "2.225074e-308"},
      {DBL_MAX, "1.797693e+308"},
      // The longest text, kMaxETextLength bytes.
      {-DBL_MAX, "-1.797693e+308"},
      {-kMinSubnormal, "-4.940656e-324"},
      // Exact ties go to even; a carry can reach the exponent.
      {12345685.0, "1.234568e+07"},
      {12345675.0, "1.234568e+07"},
      {9999999.5, "1.000000e+07"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {kNan, "nan"},
      {kNegativeNan, "-nan"},
      {std::bit_cast<double>(0xfff0000000000001ULL), "-nan"},
      {std::bit_cast<double>(0x7ff0000000abcdefULL), "nan"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "bits " << std::hex << Bits(row.value));
    EXPECT_EQ(FormatE(row.value), row.text);
  }
  std::string out = "x=";
  AppendE(out, 2.5);
  EXPECT_EQ(out, "x=2.500000e+00");
}

TEST(FormatETest, SameTextWithoutBuildingIt) {
  struct Row {
    double a;
    double b;
    bool alike;
  };
  const std::vector<Row> rows = {
      {1.0, std::nextafter(1.0, 2.0), true},
      {1.0, 1.0000004, true},
      {1.0, 1.0000006, false},
      // Both round to "1.234568e+07", one up and one (a tie) to even.
      {12345675.0, 12345685.0, true},
      // The carry reaches the exponent.
      {9999999.5, 1e7, true},
      {9999999.4, 1e7, false},
      {1.5, -1.5, false},
      // The sign shows on zero and on NaN.
      {0.0, -0.0, false},
      {-0.0, -0.0, true},
      {kNan, kNegativeNan, false},
      {kNan, std::bit_cast<double>(0x7ff0000000abcdefULL), true},
      {kInf, DBL_MAX, false},
      {-kInf, -kInf, true},
      {kMinSubnormal, 2 * kMinSubnormal, false},
      {0.0, kMinSubnormal, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << FormatE(row.a) << " and " << FormatE(row.b));
    EXPECT_EQ(IsSameEText(row.a, row.b), row.alike);
    EXPECT_EQ(IsSameEText(row.b, row.a), row.alike);
    EXPECT_EQ(FormatE(row.a) == FormatE(row.b), row.alike);
  }
}

TEST(FormatShortestTest, WritesTheShortestRoundTripText) {
  struct Row {
    double value;
    std::string_view text;
  };
  const std::vector<Row> rows = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      // 17 significant digits.
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {45000000.123456789, "45000000.12345679"},
      {DBL_MAX, "1.7976931348623157e+308"},
      // The longest text, kMaxShortestTextLength bytes.
      {-DBL_MIN, "-2.2250738585072014e-308"},
      {kMinSubnormal, "5e-324"},
      {1e-300, "1e-300"},
      {1e300, "1e+300"},
      {1.5e-7, "1.5e-07"},
      // Whole numbers: fixed with the exact digits where that is shorter.
      {100.0, "100"},
      {1234567.0, "1234567"},
      {45000000.0, "4.5e+07"},
      {1e15, "1e+15"},
      {1e22, "1e+22"},
      {9007199254740993.0, "9007199254740992"},
      {123456789012345680000.0, "123456789012345683968"},
      {12345678901234567890.0, "12345678901234567168"},
      // Fixed and scientific of the same length: fixed.
      {0.001, "0.001"},
      {0.0001, "1e-04"},
      {1200000.0, "1200000"},
      {12000000.0, "1.2e+07"},
      {0.00012, "0.00012"},
      {0.000012, "1.2e-05"},
      // As "%e" writes them.
      {kInf, "inf"},
      {-kInf, "-inf"},
      {kNan, "nan"},
      {kNegativeNan, "-nan"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "bits " << std::hex << Bits(row.value));
    EXPECT_EQ(FormatShortest(row.value), row.text);
  }
  std::string out = "x";
  AppendEachShortest(out, {0.5, -1e22});
  EXPECT_EQ(out, "x 0.5 -1e+22");
  char buffer[3 * (kMaxShortestTextLength + 1)];
  EXPECT_EQ(std::string_view(buffer, WriteEachShortest(buffer, {-DBL_MIN, 1.0, kNan})),
            " -2.2250738585072014e-308 1 nan");
  EXPECT_EQ(std::string_view(buffer, WriteEachNumber(buffer, NumberText::E, {1.0, 0.1})),
            " 1.000000e+00 1.000000e-01");
  EXPECT_EQ(std::string_view(buffer, WriteEachNumber(buffer, NumberText::Shortest, {1.0, 0.1})),
            " 1 0.1");
}

// A decimal of 1 to 17 digits times a power of ten from 10^lowest to
// 10^(lowest + count - 1), as read.
double RandomDecimal(std::mt19937_64& random, int lowest, int count) {
  std::uint64_t digits = random() % 100000000000000000ULL;
  for (int d = static_cast<int>(random() % 17); d > 0; --d) digits /= 10;
  const std::string text =
      std::to_string(digits) + "e" +
      std::to_string(static_cast<int>(random() % static_cast<unsigned>(count)) + lowest);
  double value = 0.0;
  EXPECT_TRUE(NumberScanner(text).ReadDouble(value)) << text;
  return value;
}

// Whole numbers and texts of up to seven digits are written in kageo's own
// way, and the digits of the others are set in their notation by kageo; every
// text must be the one std::to_chars writes.
TEST(FormatShortestTest, AgreesWithToChars) {
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> coordinate(-1e5, 1e5);
  std::uniform_real_distribution<double> fraction(1.0, 2.0);
  auto check = [](double value) {
    char expected[64];
    char* end = std::to_chars(expected, expected + sizeof expected, value).ptr;
    ASSERT_EQ(FormatShortest(value), std::string_view(expected, end))
        << "bits " << std::hex << Bits(value);
  };
  for (int k = 0; k < 600000; ++k) {
    double value = 0.0;
    switch (k % 8) {
      case 0:
        value = std::bit_cast<double>(random());
        if (!std::isfinite(value))
          continue;
        break;
      case 1:
        value = coordinate(random);
        break;
      case 2:
        // 1 to 17 digits at a power of ten from 10^-40 to 10^40, as records
        // carry them, and the next double up.
        value = RandomDecimal(random, -40, 81);
        if (random() % 2 == 0)
          value = std::nextafter(value, kInf);
        break;
      case 3:
        // Whole numbers, small ones most.
        value = static_cast<double>(static_cast<std::int64_t>(random() >> (random() % 64)));
        break;
      case 4:
      case 5:
        // Computed values of every size from 2^-70 to 2^70, where the choice
        // between the notations and the fixed form's zeros change.
        value = std::ldexp(fraction(random), static_cast<int>(random() % 141) - 70);
        break;
      case 6: {
        // Powers of ten from 10^-8 to 10^17 and their neighbours, a few steps
        // away, and halves and quarters of them.
        value = std::pow(10.0, static_cast<int>(random() % 26) - 8) /
                static_cast<double>(1 + random() % 4);
        for (int step = static_cast<int>(random() % 9) - 4; step != 0; step += step < 0 ? 1 : -1)
          value = std::nextafter(value, step < 0 ? 0.0 : kInf);
        break;
      }
      default:
        value = static_cast<double>(static_cast<int>(random() % 200001) - 100000) / 8.0;
        break;
    }
    check(value);
    check(-value);
  }
}

// From 10^-4 to below 10^15 kageo finds the shortest digits itself: every
// text there must be the one std::to_chars writes, for computed values of
// every size, decimals of every length (whose neighbours lie near ties),
// powers of two (whose neighbour below is nearer), the ends of the range and
// the steps around all of them.
TEST(FormatShortestTest, FindsTheShortestDigitsAsToChars) {
  std::mt19937_64 random(31);
  std::uniform_real_distribution<double> fraction(1.0, 2.0);
  int mismatches = 0;
  auto check = [&mismatches](double value) {
    char expected[64];
    char* end = std::to_chars(expected, expected + sizeof expected, value).ptr;
    if (FormatShortest(value) != std::string_view(expected, end)) {
      ADD_FAILURE() << "bits " << std::hex << Bits(value) << ": " << FormatShortest(value)
                    << " instead of " << std::string_view(expected, end);
      ++mismatches;
    }
  };
  for (int k = 0; k < 1000000 && mismatches < 10; ++k) {
    double value = 0.0;
    switch (k % 5) {
      case 0:
        // 2^-15 to 2^51.
        value = std::ldexp(fraction(random), static_cast<int>(random() % 67) - 15);
        break;
      case 1:
        // 1 to 17 digits with the point anywhere, as computed values and
        // texts carry them.
        value = RandomDecimal(random, -20, 22);
        break;
      case 2:
        value = std::ldexp(1.0, static_cast<int>(random() % 64) - 14);
        break;
      case 3:
        value = std::pow(10.0, static_cast<int>(random() % 20) - 5);
        break;
      default:
        // Every bit pattern from 2^-14 to 2^52.
        value = std::bit_cast<double>(0x3f10000000000000ULL +
                                      random() % (0x4330000000000000ULL - 0x3f10000000000000ULL));
        break;
    }
    for (int step = 0; step < 3; ++step) {
      check(value);
      check(std::nextafter(value, 0.0));
      value = std::nextafter(value, kInf);
    }
  }
}

TEST(FormatShortestTest, ReadsBackExactlyWithinTheRoom) {
  std::mt19937_64 random(17);
  for (int k = 0; k < 200000; ++k) {
    // Every bit pattern of a finite double, the subnormals included.
    double value = std::bit_cast<double>(random());
    if (!std::isfinite(value))
      continue;
    std::string text = FormatShortest(value);
    SCOPED_TRACE(text);
    ASSERT_LE(text.size(), kMaxShortestTextLength);
    double back = 0.0;
    ASSERT_TRUE(NumberScanner(text).ReadDouble(back));
    ASSERT_EQ(Bits(back), Bits(value));
  }
}

TEST(FormatETest, EverySevenDigitSignificandWritesExactly) {
  std::string expected = "1.000000e+06";
  int mismatches = 0;
  std::string out;
  for (std::uint32_t n = 1000000; n < 10000000; ++n) {
    char actual[kMaxETextLength];
    const double value = static_cast<double>(n);
    if (std::string_view(actual, static_cast<std::size_t>(WriteE(actual, value) - actual)) !=
        expected) {
      ADD_FAILURE() << expected;
      ASSERT_LT(++mismatches, 10);
    }
    if (n % 1000 == 0) {
      out.clear();
      AppendEachE(out, {value, -value / 1e10, value * 1e90});
      if (out !=
          " " + expected + " -" + expected.substr(0, 9) + "-04 " + expected.substr(0, 9) + "+96") {
        ADD_FAILURE() << out;
        ASSERT_LT(++mismatches, 10);
      }
    }
    for (int k = 7; k >= 0; --k) {
      if (k == 1)
        continue;
      if (expected[k] != '9') {
        ++expected[k];
        break;
      }
      expected[k] = '0';
    }
  }
}

TEST(AppendIntegerTest, DecimalAndLowerCaseHex) {
  std::string out;
  AppendDecimal(out, LLONG_MIN);
  out += ' ';
  AppendDecimal(out, 0);
  out += ' ';
  AppendHex(out, 0xDEADBEEFULL);
  out += ' ';
  AppendHex(out, ULLONG_MAX);
  out += ' ';
  AppendHex(out, 0);
  out += ' ';
  AppendCount(out, ULLONG_MAX);
  out += ' ';
  AppendCount(out, 4294967296ULL);
  EXPECT_EQ(out,
            "-9223372036854775808 0 deadbeef ffffffffffffffff 0 18446744073709551615 "
            "4294967296");
}

#if defined(__GLIBC__)

// Differential checks against the C library this code reproduces.

using testing::GlibcE;
using testing::Mismatches;
using testing::SameETextAsGlibc;
using testing::WrittenE;

constexpr int kRandomTexts = 200000;

TEST(FormatEGlibcTest, RandomDoubles) {
  std::mt19937_64 rng(12345);
  Mismatches mismatches("\"%e\"");
  auto check = [&mismatches](double value) {
    if (FormatE(value) != GlibcE(value))
      mismatches.Add(GlibcE(value));
  };
  for (int n = 0; n < kRandomTexts; ++n) check(std::bit_cast<double>(rng()));
  // Decimal values, many of them close to a rounding boundary of the seventh
  // digit.
  std::uniform_int_distribution<int> exponent(-330, 310);
  std::uniform_int_distribution<long long> mantissa(0, 99999999);
  for (int n = 0; n < kRandomTexts / 2; ++n) {
    const std::string text = std::to_string(mantissa(rng)) + "5e" + std::to_string(exponent(rng));
    check(std::strtod(text.c_str(), nullptr));
    check(-std::strtod(text.c_str(), nullptr));
  }
}

// Values at and next to the ties of the seventh digit, at powers of ten and
// at the ends of the range, where a quick rounding can go wrong.
std::vector<double> EdgeDoubles(std::mt19937_64& rng, int tieCount) {
  std::vector<double> values;
  auto withNeighbours = [&values](double value) {
    double below = value;
    double above = value;
    values.push_back(value);
    for (int k = 0; k < 3; ++k) {
      below = std::nextafter(below, -kInf);
      above = std::nextafter(above, kInf);
      values.push_back(below);
      values.push_back(above);
    }
  };
  for (int power = -324; power <= 308; ++power) {
    const std::string exponent = "e" + std::to_string(power);
    for (const char* mantissa : {"1", "9.9999995", "9.999999", "1.0000005", "5"}) {
      withNeighbours(std::strtod((mantissa + exponent).c_str(), nullptr));
    }
  }
  for (double value : {1e-290, 0x1p-964, DBL_MIN, kMinSubnormal, DBL_MAX, 1e7 + 1, 1e6, 0.5}) {
    withNeighbours(value);
  }
  // The text of a tie of the seventh digit reads as the nearest double: just
  // above, just below or (when the tie is exact) on it.
  std::uniform_int_distribution<int> digits(1000000, 9999999);
  std::uniform_int_distribution<int> exponent(-330, 308);
  for (int n = 0; n < tieCount; ++n) {
    const std::string text = std::to_string(digits(rng)) + "5e" + std::to_string(exponent(rng) - 7);
    const double tie = std::strtod(text.c_str(), nullptr);
    withNeighbours(tie);
    // Far enough from the tie for the quick rounding to decide, or nearly.
    for (double offset : {1e-14, 2e-14, 5e-14}) {
      values.push_back(tie + tie * offset);
      values.push_back(tie - tie * offset);
    }
  }
  return values;
}

TEST(FormatEGlibcTest, NearTiesAndRangeEnds) {
  std::mt19937_64 rng(4242);
  Mismatches mismatches("\"%e\"");
  for (double value : EdgeDoubles(rng, kRandomTexts / 2)) {
    for (double signedValue : {value, -value}) {
      if (WrittenE(signedValue) != GlibcE(signedValue))
        mismatches.Add(GlibcE(signedValue));
    }
  }
}

// Every double that lies exactly on a tie of the seventh digit is
// (10 d + 5) * 10^q for seven digits d: (2 d + 1) * 5^(q + 1) * 2^q. Up from
// q = 0 the odd part (2 d + 1) * 5^(q + 1) must stay below 2^53 (so q is at
// most 12); below, 2 d + 1 must be a multiple of 5^(-q - 1) (so q is at least
// -11), and the tie is the rest times 2^q. Thousands of the ties of each
// exponent, their neighbours and their negatives, are written as glibc
// writes them, and each tie goes to an even seventh digit.
TEST(FormatEGlibcTest, ExactTiesOfTheSeventhDigit) {
  Mismatches mismatches("\"%e\" of a tie");
  int ties = 0;
  for (int q = -11; q <= 12; ++q) {
    // 5^|q + 1|.
    std::uint64_t five = 1;
    for (int k = 0; k < std::abs(q + 1); ++k) five *= 5;
    // The odd multiples of five (of 1 from q = -1 up) that are 2 d + 1.
    const std::uint64_t step = q < 0 ? 2 * five : 2;
    const std::uint64_t first = q < 0 ? five : 1;
    std::uint64_t odd = first;
    while (odd < 2000001) odd += step;
    const std::uint64_t count = (20000000 - odd + step - 1) / step;
    const std::uint64_t stride = std::max<std::uint64_t>(1, count / 10000) * step;
    for (; odd < 20000000; odd += stride) {
      const std::uint64_t significand = q < 0 ? odd / five : odd * five;
      if (significand >= std::uint64_t{1} << 53)
        break;
      const double tie = std::ldexp(static_cast<double>(significand), q);
      const std::string text = GlibcE(tie);
      ASSERT_EQ(text.size(), 12U) << text;
      if ((text[7] - '0') % 2 != 0)
        ADD_FAILURE() << text << " is not a tie";
      ++ties;
      for (double value : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, kInf)}) {
        for (double signedValue : {value, -value}) {
          if (WrittenE(signedValue) != GlibcE(signedValue))
            mismatches.Add(GlibcE(signedValue));
        }
      }
    }
  }
  EXPECT_GT(ties, 150000);
}

TEST(FormatEGlibcTest, SameTextDecidedWithoutTexts) {
  std::mt19937_64 rng(777);
  Mismatches mismatches("same \"%e\" text");
  auto check = [&mismatches](double a, double b) {
    if (!SameETextAsGlibc(a, b))
      mismatches.Add(GlibcE(a) + " and " + GlibcE(b));
  };
  const std::vector<double> edges = EdgeDoubles(rng, kRandomTexts / 8);
  // Neighbours in the list straddle the ties and the powers of ten.
  for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
    check(edges[k], edges[k + 1]);
    check(-edges[k], edges[k + 1]);
  }
  std::uniform_real_distribution<double> step(-2e-7, 2e-7);
  for (int n = 0; n < kRandomTexts / 2; ++n) {
    const double a = std::bit_cast<double>(rng());
    check(a, std::bit_cast<double>(rng()));
    check(a, a * (1 + step(rng)));
  }
  const double specials[] = {0.0,
                             -0.0,
                             kInf,
                             -kInf,
                             kNan,
                             kNegativeNan,
                             std::bit_cast<double>(0x7ff0000000000001ULL),
                             DBL_MAX,
                             kMinSubnormal};
  for (double a : specials) {
    for (double b : specials) check(a, b);
  }
}

#endif  // defined(__GLIBC__)

}  // namespace
}  // namespace kageo
