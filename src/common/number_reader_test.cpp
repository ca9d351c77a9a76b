#include "common/number_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if defined(__GLIBC__)
#include <cstdio>
#include <cstdlib>

#include "glibc_numbers.h"
#include "mismatches.h"
#endif

namespace kageo {
namespace {

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr double kMinSubnormal = 0x1p-1074;
// What glibc stores for "nan" and "-nan" (and, since scanf never reads a
// parenthesised tail, for every NaN it scans).
const double kNan = std::bit_cast<double>(0x7ff8000000000000ULL);
const double kNegativeNan = std::bit_cast<double>(0xfff8000000000000ULL);
const float kNanF = std::bit_cast<float>(0x7fc00000U);
const float kNegativeNanF = std::bit_cast<float>(0xffc00000U);

// Targets start with this so that a read that must leave them alone can be
// told from one that stored something.
constexpr std::uint64_t kUntouched = 0x5a5a5a5a5a5a5a5aULL;

struct DoubleRow {
  std::string_view text;
  std::vector<double> values;  // One per successful conversion.
};

// Reads up to three doubles and checks the count and the bits of each target.
void CheckDoubles(const DoubleRow& row) {
  SCOPED_TRACE(::testing::Message() << "text \"" << row.text << "\"");
  NumberScanner scanner(row.text);
  double targets[3];
  std::fill(std::begin(targets), std::end(targets), std::bit_cast<double>(kUntouched));
  int succeeded = 0;
  for (double& target : targets) succeeded += scanner.ReadDouble(target);
  ASSERT_EQ(succeeded, static_cast<int>(row.values.size()));
  EXPECT_EQ(scanner.converted(), succeeded);
  for (std::size_t k = 0; k < 3; ++k) {
    const std::uint64_t expected = k < row.values.size() ? Bits(row.values[k]) : kUntouched;
    EXPECT_EQ(Bits(targets[k]), expected) << "target " << k << " is " << targets[k];
  }
}

TEST(NumberScannerTest, DoubleConsumesWhatGlibcConsumes) {
  const std::vector<DoubleRow> rows = {
      // A second point or exponent marker starts the next conversion.
      {"1.5.3", {1.5, 0.3}},
      {".5.5", {0.5, 0.5}},
      {"5..", {5.0}},
      {"1e5e3", {1e5}},
      {"1e5.3", {1e5, 0.3}},
      {"1.e3", {1e3}},
      // A marker with no digits after it is consumed but adds nothing.
      {"1e 2", {1.0, 2.0}},
      {"1e+ 2", {1.0, 2.0}},
      {"1.5e", {1.5}},
      {"1ex", {1.0}},
      // A sign is taken only directly after the marker.
      {"1e+-3", {1.0, -3.0}},
      {"1-2", {1.0, -2.0}},
      {"+.5", {0.5}},
      {"-.5e1", {-5.0}},
      {"1,5", {1.0}},
      {"12abc", {12.0}},
      // No digit before the marker, or nothing at all after the sign.
      {".", {}},
      {"-.", {}},
      {"+.e1", {}},
      {".e5", {}},
      {"e5", {}},
      {"-", {}},
      {"--1", {}},
      {"+-1", {}},
      // Hexadecimal: "0x" needs something after it, 'e' is a digit there and
      // 'p' is the marker.
      {"0x", {}},
      {"-0x", {}},
      {"0xg", {}},
      {"0xp3", {}},
      {"0x1p3", {8.0}},
      {"0X1P+3", {8.0}},
      {"+0x1", {1.0}},
      {"-0x1f", {-31.0}},
      {"0x.8", {0.5}},
      {"0xe.ep1", {29.75}},
      {"0x1e3", {483.0}},
      {"0x1p", {1.0}},
      {"0x1p 3", {1.0, 3.0}},
      {"0x1p+-1", {1.0, -1.0}},
      {"0x1p1e3", {2.0}},
      {"0x1pp3", {1.0}},
      {"0x1.8.8", {1.5, 0.8}},
      {"0x1p3.5", {8.0, 0.5}},
      // A point alone after "0x" still counts: strtod reads the "0".
      {"0x.", {0.0}},
      {"-0x.p1", {-0.0}},
      {"0X.P1", {0.0}},
      {"0x0x1", {0.0}},
      {"00x1", {0.0}},
      // Words.
      {"inf", {kInf}},
      {"INF", {kInf}},
      {"infinity", {kInf}},
      {"-InFiNiTy", {-kInf}},
      {"infinityx", {kInf}},
      {"inf.5", {kInf, 0.5}},
      {"infin", {}},
      {"infinx", {}},
      {"infi", {}},
      {"in", {}},
      {"i", {}},
      {"nan", {kNan}},
      {"+NaN", {kNan}},
      {"-nan", {kNegativeNan}},
      {"nanx", {kNan}},
      {"nan.5", {kNan, 0.5}},
      {"nan(123) 4", {kNan}},
      {"nan(", {kNan}},
      {"na", {}},
      {"n", {}},
      // White space and the end of the text.
      {" \t\n\v\f\r7", {7.0}},
      {"", {}},
      {" \t ", {}},
      {std::string_view("1\0 2", 4), {1.0}},
      {"\2405", {}},  // A non-breaking space in Latin-1 is no space.
      {"1 x 3", {1.0}},
  };
  for (const DoubleRow& row : rows) CheckDoubles(row);
}

TEST(NumberScannerTest, DoubleRoundsAndSaturatesAsStrtod) {
  const std::vector<DoubleRow> rows = {
      {"1e999999999999999999", {kInf}},
      {"-1e400", {-kInf}},
      {"1.7976931348623157e308", {DBL_MAX}},
      {"1.7976931348623158e308", {DBL_MAX}},
      {"1.7976931348623159e308", {kInf}},
      {"0x1.fffffffffffff7ffp1023", {DBL_MAX}},
      {"0x1.fffffffffffff8p1023", {kInf}},
      {"0x1p1024", {kInf}},
      {"1e-400", {0.0}},
      {"-1e-400", {-0.0}},
      {"1e-99999999999999999999", {0.0}},
      {"0e99999999999999999999", {0.0}},
      {"0x0p99999999999999999", {0.0}},
      {"4.9e-324", {kMinSubnormal}},
      // Half the smallest subnormal rounds to even (zero); anything above it
      // rounds up.
      {"2.4703282292062327e-324", {0.0}},
      {"2.4703282292062328e-324", {kMinSubnormal}},
      {"0x1p-1075", {0.0}},
      {"0x1.00000000000000000001p-1075", {kMinSubnormal}},
      {"0x1p-1074", {kMinSubnormal}},
      {"2.2250738585072011e-308", {0x0.fffffffffffffp-1022}},
      {"2.2250738585072012e-308", {DBL_MIN}},
      // Ties to even, and a tie broken by a digit far out.
      {"9007199254740993", {0x1p53}},
      {"9007199254740995", {0x1p53 + 4}},
      {"9007199254740993.00000000000000000000000001", {0x1p53 + 2}},
      {"0x1.fffffffffffff8p0", {2.0}},
      {"0x1.fffffffffffff7fffffffffffffffffp0", {0x1.fffffffffffffp0}},
      {"0x1.00000000000008p0", {1.0}},
      {"0x1.00000000000018p0", {0x1.0000000000002p0}},
      {"0.1", {0.1}},
      {"123456789012345678901234567890", {123456789012345678901234567890.0}},
  };
  for (const DoubleRow& row : rows) CheckDoubles(row);
}

// The exact decimal expansion of 2^-n, which is 5^n shifted n places right.
std::string ExactPowerOfHalf(int n) {
  std::vector<int> digits = {1};  // 5^n, least significant digit first.
  for (int k = 0; k < n; ++k) {
    int carry = 0;
    for (int& digit : digits) {
      const int product = digit * 5 + carry;
      digit = product % 10;
      carry = product / 10;
    }
    if (carry > 0)
      digits.push_back(carry);
  }
  std::string text = "0.";
  text.append(static_cast<std::size_t>(n) - digits.size(), '0');
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    text.push_back(static_cast<char>('0' + *it));
  }
  return text;
}

TEST(NumberScannerTest, DoubleReadsLongMantissas) {
  // Leading and trailing zeros far from the point must not disturb the
  // exponent.
  const std::string manyZeros(400, '0');
  const std::string tinyOne = "0." + manyZeros + "1e401";
  const std::string hugeOne = "1" + manyZeros + "e-400";
  const std::string paddedHex = "0x0000" + manyZeros + "1." + manyZeros + "p4";
  const std::string smallHex = "0x." + manyZeros + "1p1604";
  // Half the smallest subnormal, written out in full (752 significant digits),
  // is a tie and goes to even, zero; a 1 far past its last digit tips it up.
  const std::string exactHalf = ExactPowerOfHalf(1075);
  const std::string aboveHalf = exactHalf + "00000000000000000000001";
  // Digits past the ones kept for rounding count only as "zero or not".
  const std::string farAboveHalf = exactHalf + std::string(2000, '0') + "1";
  const std::string farBelowHalf = "-" + farAboveHalf;
  const std::string farZeros = exactHalf + std::string(2000, '0');
  const std::vector<DoubleRow> rows = {
      {tinyOne, {1.0}},
      {hugeOne, {1.0}},
      {paddedHex, {16.0}},
      {smallHex, {1.0}},
      {exactHalf, {0.0}},
      {aboveHalf, {kMinSubnormal}},
      {farAboveHalf, {kMinSubnormal}},
      {farBelowHalf, {-kMinSubnormal}},
      {farZeros, {0.0}},
  };
  for (const DoubleRow& row : rows) CheckDoubles(row);
}

TEST(NumberScannerTest, DoubleCombinesAnyExponentWithAnyDigitPosition) {
  // A line may be of any length: an exponent beyond a million must still meet
  // the digit position uncut (capping it first read "1" + 1000001 zeros +
  // "e-1000001" as 10).
  const std::string zeros(1000001, '0');
  const std::string hexZeros(250000, '0');
  struct Row {
    std::string_view label;  // The text, with its run of zeros shown as "<0s>".
    std::string text;
    std::vector<double> values;
  };
  const std::vector<Row> rows = {
      {"1<0s>e-1000001 50", "1" + zeros + "e-1000001 50", {1.0, 50.0}},
      {"1<0s>e-1000000", "1" + zeros + "e-1000000", {10.0}},
      {"1<0s>e-1000002", "1" + zeros + "e-1000002", {0.1}},
      {"1<0s>.5e-1000001", "1" + zeros + ".5e-1000001", {1.0}},
      {"-1<0s>e-1000309", "-1" + zeros + "e-1000309", {-1e-308}},
      {"1<0s>e-1000326", "1" + zeros + "e-1000326", {0.0}},
      {"1<0s>e-99999999999999999999", "1" + zeros + "e-99999999999999999999", {0.0}},
      {"0.<0s>1e1000002", "0." + zeros + "1e1000002", {1.0}},
      {"0.<0s>1e1000310", "0." + zeros + "1e1000310", {1e308}},
      {"0.<0s>1e1000311", "0." + zeros + "1e1000311", {kInf}},
      {"0.<0s>1e99999999999999999999", "0." + zeros + "1e99999999999999999999", {kInf}},
      {"0x1<0s>p-1000000", "0x1" + hexZeros + "p-1000000", {1.0}},
      {"0x1<0s>p-1000001", "0x1" + hexZeros + "p-1000001", {0.5}},
      {"0x.<0s>1p1000000", "0x." + hexZeros + "1p1000000", {0.0625}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    NumberScanner scanner(row.text);
    double targets[2] = {-7.0, -7.0};
    int succeeded = 0;
    for (double& target : targets) succeeded += scanner.ReadDouble(target);
    ASSERT_EQ(succeeded, static_cast<int>(row.values.size()));
    for (std::size_t k = 0; k < row.values.size(); ++k) {
      EXPECT_EQ(Bits(targets[k]), Bits(row.values[k])) << "target " << k << " is " << targets[k];
    }
  }
  // Single precision takes the same path.
  float one = 0;
  EXPECT_TRUE(NumberScanner("1" + zeros + "e-1000001").ReadFloat(one));
  EXPECT_EQ(one, 1.0f);
}

TEST(NumberScannerTest, FloatRoundsOnceToSinglePrecision) {
  struct Row {
    std::string_view text;
    std::vector<float> values;
  };
  const std::vector<Row> rows = {
      // Just above the tie between 1 and its successor; rounding through
      // double would land on the tie and then go to even.
      {"1.000000059604644775390625000001", {0x1.000002p0f}},
      {"1.000000059604644775390625", {1.0f}},
      {"0x1.000001p0", {1.0f}},
      {"0x1.0000010000000000001p0", {0x1.000002p0f}},
      {"3.4028235e38", {FLT_MAX}},
      {"3.4028236e38", {kInfF}},
      {"-1e39", {-kInfF}},
      {"1e-45", {0x1p-149f}},
      {"1e-46", {0.0f}},
      {"-1e-46", {-0.0f}},
      {"0x1p-150", {0.0f}},
      {"0x1.000001p-150", {0x1p-149f}},
      {"0.1", {0.1f}},
      {"1.5.3", {1.5f, 0.3f}},
      {"infinity -inf", {kInfF, -kInfF}},
      {"nan -nan(1)", {kNanF, kNegativeNanF}},
      {"infin", {}},
      {"0x", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "text \"" << row.text << "\"");
    NumberScanner scanner(row.text);
    float targets[2] = {-7.0f, -7.0f};
    int succeeded = 0;
    for (float& target : targets) succeeded += scanner.ReadFloat(target);
    ASSERT_EQ(succeeded, static_cast<int>(row.values.size()));
    for (std::size_t k = 0; k < 2; ++k) {
      const float expected = k < row.values.size() ? row.values[k] : -7.0f;
      EXPECT_EQ(Bits(targets[k]), Bits(expected)) << "target " << k;
    }
  }
}

TEST(NumberScannerTest, HexWrapsThroughUnsignedLong) {
  struct Row {
    std::string_view text;
    std::vector<unsigned int> values;
  };
  constexpr unsigned int kUntouchedHex = 0xdeadbeef;
  const std::vector<Row> rows = {
      // The prefix is consumed even with no digit after it: its '0' is the
      // number.
      {"0x", {0}},
      {"0x 5", {0, 5}},
      {"0xg", {0}},
      {"0Xx1", {0}},
      {"0x-1", {0, 0xffffffff}},
      {"0x0x5", {0}},
      {"x1", {}},
      {"+", {}},
      {"- 1", {}},
      {"-0x1f", {0xffffffe1}},
      {"+0X1F", {0x1f}},
      {"12abcg", {0x12abc}},
      {"123456789abc", {0x56789abc}},
      {"100000000", {0}},
      {"0000000000000000000000000000001f", {0x1f}},
      // Negation happens in 64 bits, before the cut to 32.
      {"-1", {0xffffffff}},
      {"-ffffffff", {1}},
      {"-ffffffffffffffff", {1}},
      // Past 64 bits strtoul saturates, and the sign is then ignored.
      {"10000000000000000", {0xffffffff}},
      {"-10000000000000000", {0xffffffff}},
      {"\t 1f 2F", {0x1f, 0x2f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "text \"" << row.text << "\"");
    NumberScanner scanner(row.text);
    unsigned int targets[2] = {kUntouchedHex, kUntouchedHex};
    int succeeded = 0;
    for (unsigned int& target : targets) succeeded += scanner.ReadHex(target);
    ASSERT_EQ(succeeded, static_cast<int>(row.values.size()));
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(targets[k], k < row.values.size() ? row.values[k] : kUntouchedHex)
          << "target " << k;
    }
  }
}

TEST(NumberScannerTest, IntWrapsThroughLong) {
  struct Row {
    std::string_view text;
    std::vector<int> values;
  };
  constexpr int kUntouchedInt = -12345;
  const std::vector<Row> rows = {
      {"2147483647", {INT_MAX}},
      // Beyond int the low 32 bits of the long are kept.
      {"2147483648", {INT_MIN}},
      {"-2147483649", {INT_MAX}},
      {"4294967296", {0}},
      {"10000000000000000", {1874919424}},
      {"-10000000000000000", {-1874919424}},
      // Beyond long strtol saturates: LONG_MAX cuts to -1, LONG_MIN to 0.
      {"9223372036854775807", {-1}},
      {"9223372036854775808", {-1}},
      {"-9223372036854775808", {0}},
      {"99999999999999999999", {-1}},
      {"-99999999999999999999", {0}},
      // No prefix in decimal: the 'x' ends the number and fails the next.
      {"0x10", {0}},
      {"007", {7}},
      {"-0", {0}},
      {"1-2", {1, -2}},
      {"+ 1", {}},
      {"-", {}},
      {"ffff", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "text \"" << row.text << "\"");
    NumberScanner scanner(row.text);
    int targets[2] = {kUntouchedInt, kUntouchedInt};
    int succeeded = 0;
    for (int& target : targets) succeeded += scanner.ReadInt(target);
    ASSERT_EQ(succeeded, static_cast<int>(row.values.size()));
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(targets[k], k < row.values.size() ? row.values[k] : kUntouchedInt)
          << "target " << k;
    }
  }
}

TEST(NumberScannerTest, MixedConversionsShareOnePosition) {
  // "1e" leaves the space before 5 for the hex conversion, "%x" stops at
  // '(' after the float has read "nan".
  NumberScanner scanner("7 1e 5 0x1p1 nan(2)");
  int i = 0;
  double d = 0;
  unsigned int x = 0;
  float f = 0;
  double nan = 0;
  EXPECT_TRUE(scanner.ReadInt(i));
  EXPECT_TRUE(scanner.ReadDouble(d));
  EXPECT_TRUE(scanner.ReadHex(x));
  EXPECT_TRUE(scanner.ReadFloat(f));
  EXPECT_TRUE(scanner.ReadDouble(nan));
  unsigned int unread = 99;
  EXPECT_FALSE(scanner.ReadHex(unread));
  EXPECT_EQ(i, 7);
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(x, 5u);
  EXPECT_EQ(f, 2.0f);
  EXPECT_EQ(Bits(nan), Bits(kNan));
  EXPECT_EQ(unread, 99u);
  EXPECT_EQ(scanner.converted(), 5);

  // "%d" stops at the letters that "%x" then takes.
  NumberScanner letters("12abc");
  EXPECT_TRUE(letters.ReadInt(i));
  EXPECT_TRUE(letters.ReadHex(x));
  EXPECT_EQ(i, 12);
  EXPECT_EQ(x, 0xabcu);

  // Once a conversion fails, a later one that could match does not run.
  NumberScanner stopped("1 x 3");
  EXPECT_TRUE(stopped.ReadInt(i));
  EXPECT_FALSE(stopped.ReadInt(i));
  d = -1;
  EXPECT_FALSE(stopped.ReadDouble(d));
  EXPECT_EQ(d, -1.0);
  EXPECT_EQ(stopped.converted(), 1);
}

TEST(ParseLeadingIntTest, BehavesAsAtoi) {
  struct Row {
    std::string_view text;
    int value;
  };
  const std::vector<Row> rows = {
      {"42", 42},
      {"  -17xyz", -17},
      {"\v\f\r\n\t 8", 8},
      {"+ 1", 0},
      {"", 0},
      {"abc", 0},
      {"0x1f", 0},
      {"2147483648", INT_MIN},
      {"10000000000000000", 1874919424},
      {"99999999999999999999", -1},
      {"-99999999999999999999", 0},
      {std::string_view("1\0002", 3), 1},
      {"\2405", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "text \"" << row.text << "\"");
    EXPECT_EQ(ParseLeadingInt(row.text), row.value);
  }
}

// One ReadDoubles call reads what as many ReadDouble calls read, stops where
// they stop and leaves the scanner where they leave it.
TEST(NumberScannerTest, ReadDoublesActsAsReadDoubleCalls) {
  for (std::string_view text :
       {std::string_view(" 1.500000e+00 -2.000000e-01 3 4e1 7"),
        std::string_view("1.000000e+00 x 2"), std::string_view(" 1 2\0 3 4 5", 11),
        std::string_view("1.000000e+00\0"
                         "2.000000e+00 3",
                         27),
        std::string_view("0x1p3 -0.000000e+00 inf nan 9"),
        std::string_view("1.000000e+99 1.000000E-05 5"), std::string_view("  \t\n"),
        std::string_view("")}) {
    SCOPED_TRACE(::testing::Message() << "text \"" << text << "\"");
    NumberScanner one(text);
    NumberScanner batch(text);
    double expected[4];
    double actual[4];
    std::fill(std::begin(expected), std::end(expected), std::bit_cast<double>(kUntouched));
    std::fill(std::begin(actual), std::end(actual), std::bit_cast<double>(kUntouched));
    int expectedCount = 0;
    for (double& target : expected) {
      if (!one.ReadDouble(target))
        break;
      ++expectedCount;
    }
    EXPECT_EQ(batch.ReadDoubles({&actual[0], &actual[1], &actual[2], &actual[3]}), expectedCount);
    EXPECT_EQ(batch.converted(), one.converted());
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(Bits(actual[k]), Bits(expected[k]));
    int nextOne = -1;
    int nextBatch = -1;
    EXPECT_EQ(batch.ReadInt(nextBatch), one.ReadInt(nextOne));
    EXPECT_EQ(nextBatch, nextOne);
  }
}

// Every seven-digit significand through the quick readings: "d.dddddde+06"
// in, whose value is the significand itself (exact, below 2^53), and the
// significand as a double out, whose text is "d.dddddde+06". The texts are
// stepped like an odometer, independently of the code under test.
TEST(NumberScannerTest, EverySevenDigitSignificandReadsExactly) {
  std::string text = "0.000000e+06 5";
  int mismatches = 0;
  for (std::uint32_t n = 0; n < 10000000; ++n) {
    NumberScanner scanner(text);
    double value = -1;
    int next = 0;
    if (!scanner.ReadDouble(value) || Bits(value) != Bits(static_cast<double>(n)) ||
        !scanner.ReadInt(next) || next != 5 || scanner.converted() != 2) {
      ADD_FAILURE() << text;
      ASSERT_LT(++mismatches, 10);
    }
    // The odometer's next step, over the point.
    for (int k = 7; k >= 0; --k) {
      if (k == 1)
        continue;
      if (text[k] != '9') {
        ++text[k];
        break;
      }
      text[k] = '0';
    }
  }
}

#if defined(__GLIBC__)

// Differential checks against the C library this code reproduces.

using testing::kPatternCount;
using testing::Mismatches;
using testing::SameAsGlibc;

constexpr int kRandomTexts = 200000;

std::string RandomFromAlphabet(std::mt19937_64& rng, std::string_view alphabet, int maxLength) {
  std::uniform_int_distribution<int> length(0, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text;
  for (int n = length(rng); n > 0; --n) text.push_back(alphabet[pick(rng)]);
  return text;
}

// Text of numbers in the forms scanf accepts, nearly accepts and rounds with
// difficulty, run together or separated, with stray characters between.
std::string RandomNumberText(std::mt19937_64& rng) {
  auto chance = [&rng](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
  };
  auto upTo = [&rng](int n) { return std::uniform_int_distribution<int>(0, n)(rng); };
  auto pickFrom = [&upTo](std::string_view set) {
    return set[static_cast<std::size_t>(upTo(static_cast<int>(set.size()) - 1))];
  };
  auto digits = [&](std::string& out, std::string_view set, int maxCount) {
    const int count = chance(10) ? upTo(60) : upTo(maxCount);
    for (int k = 0; k < count; ++k) out.push_back(pickFrom(set));
  };
  static constexpr std::string_view kWords[] = {"inf",     "INF", "infinity", "Infinity", "infin",
                                                "infinit", "nan", "NaN",      "nan(",     "nan(12)",
                                                "nanq",    "in",  "na",       "i"};
  static constexpr std::string_view kSpaces[] = {"", " ", "\t", "\n", "  ", "\v\f\r"};
  static constexpr std::string_view kJunk = "xXpPeE.+-,;abgz()";
  std::string text;
  for (int tokens = 1 + upTo(3); tokens > 0; --tokens) {
    text += kSpaces[upTo(5)];
    if (chance(30))
      text.push_back(chance(50) ? '-' : '+');
    if (chance(8)) {
      text += kWords[upTo(13)];
    } else if (chance(20)) {
      text += chance(50) ? "0x" : "0X";
      digits(text, "0123456789abcdefABCDEF", 18);
      if (chance(50))
        text.push_back('.');
      digits(text, "0123456789abcdef", 16);
      if (chance(60)) {
        text.push_back(chance(80) ? 'p' : 'P');
        if (chance(50))
          text.push_back(chance(50) ? '-' : '+');
        text += std::to_string(upTo(chance(80) ? 1100 : 99999));
      }
    } else {
      digits(text, chance(20) ? "0" : "0123456789", 20);
      if (chance(60))
        text.push_back('.');
      digits(text, "0123456789", 20);
      if (chance(60)) {
        text.push_back(chance(80) ? 'e' : 'E');
        if (chance(50))
          text.push_back(chance(50) ? '-' : '+');
        if (!chance(5))
          text += std::to_string(upTo(chance(80) ? 340 : 99999));
      }
    }
    if (chance(20))
      text.push_back(pickFrom(kJunk));
  }
  return text;
}

void CompareAllPatterns(const std::string& text, Mismatches& mismatches) {
  for (int pattern = 0; pattern < kPatternCount; ++pattern) {
    if (!SameAsGlibc(pattern, text)) {
      mismatches.Add("pattern " + std::to_string(pattern) + ": " + text);
    }
  }
}

TEST(NumberScannerGlibcTest, RandomCharacterSoup) {
  std::mt19937_64 rng(20240611);
  constexpr std::string_view kAlphabet =
      "0123456789012345678901234567890123456789..eE+-+-xXpPabcdefABCDEF"
      "infINFtyTYnNaA()  \t\n\v\f\rzgq,;\xa0";
  Mismatches mismatches("scanning");
  for (int n = 0; n < kRandomTexts; ++n) {
    const std::string text = RandomFromAlphabet(rng, kAlphabet, 16);
    CompareAllPatterns(text, mismatches);
  }
}

// NUL bytes among integers and numbers: sscanf sees the text up to the first
// NUL, which the integer conversions meet like the end without cutting the
// text, and the floating ones after cutting it.
TEST(NumberScannerGlibcTest, RandomCharacterSoupWithNuls) {
  std::mt19937_64 rng(20261220);
  using namespace std::string_view_literals;
  constexpr std::string_view kAlphabet =
      "0123456789012345678901234567890123456789..eE+-+-xXaAfF  \t\n\0\0\0"sv;
  Mismatches mismatches("scanning with NULs");
  for (int n = 0; n < kRandomTexts / 2; ++n) {
    const std::string text = RandomFromAlphabet(rng, kAlphabet, 16);
    CompareAllPatterns(text, mismatches);
  }
}

// Integers of every length around the point (18 digits) up to which the
// quick integer reading needs no overflow test, with and without a sign and
// leading zeros, followed by what may or may not continue them.
TEST(NumberScannerGlibcTest, IntegersOfEveryLength) {
  std::mt19937_64 rng(1818);
  auto upTo = [&rng](int n) { return std::uniform_int_distribution<int>(0, n)(rng); };
  static constexpr std::string_view kSigns[] = {"", "", "-", "+", " ", " -", "\t+", "--"};
  static constexpr std::string_view kAfter[] = {"", " ", "\n", "x", ".", "e1", "-", "+5", "a"};
  Mismatches mismatches("integers");
  for (int n = 0; n < kRandomTexts / 2; ++n) {
    std::string text;
    for (int k = 0; k < 4; ++k) {
      text += kSigns[upTo(static_cast<int>(std::size(kSigns)) - 1)];
      const int length = upTo(3) == 0 ? upTo(22) : 16 + upTo(5);
      const bool allNines = upTo(7) == 0;
      for (int d = 0; d < length; ++d)
        text.push_back(allNines ? '9' : static_cast<char>('0' + upTo(9)));
      text += kAfter[upTo(static_cast<int>(std::size(kAfter)) - 1)];
    }
    for (int pattern = 0; pattern < kPatternCount; ++pattern) {
      if (!SameAsGlibc(pattern, text))
        mismatches.Add("pattern " + std::to_string(pattern) + ": " + text);
    }
  }
}

TEST(NumberScannerGlibcTest, RandomNumberLikeText) {
  std::mt19937_64 rng(7);
  Mismatches mismatches("scanning");
  for (int n = 0; n < kRandomTexts / 2; ++n) {
    CompareAllPatterns(RandomNumberText(rng), mismatches);
  }
}

std::string Printf(const char* format, long double value) {
  char buffer[1200];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// The mantissa of an exact "%.NNNLe" expansion without its trailing zeros.
std::string TrimmedExpansion(const std::string& expansion, std::string& exponent) {
  const std::size_t e = expansion.find('e');
  exponent = expansion.substr(e);
  std::string mantissa = expansion.substr(0, e);
  mantissa.erase(mantissa.find_last_not_of('0') + 1);
  return mantissa;
}

// Texts exactly at, just below and just above the midpoint between value and
// its successor, where a conversion that is not correctly rounded goes wrong.
void AddMidpointTexts(long double midpoint, std::vector<std::string>& texts) {
  std::string exponent;
  const std::string mantissa = TrimmedExpansion(Printf("%.800Le", midpoint), exponent);
  texts.push_back(mantissa + exponent);
  texts.push_back(mantissa + "0000000000000000000001" + exponent);
  if (mantissa.size() > 20) {
    texts.push_back(mantissa.substr(0, mantissa.size() - 1) + exponent);
    texts.push_back(mantissa.substr(0, 19) + exponent);
  }
  texts.push_back(Printf("%La", midpoint));
  texts.push_back(Printf("%.17La", midpoint) + " " + Printf("%.3La", midpoint));
}

TEST(NumberScannerGlibcTest, MidpointsBetweenNeighbours) {
  if (LDBL_MANT_DIG < 64)
    GTEST_SKIP() << "midpoints need a wider long double";
  std::mt19937_64 rng(99);
  Mismatches mismatches("rounding");
  for (int n = 0; n < 4000; ++n) {
    std::vector<std::string> texts;
    const double d = std::abs(std::bit_cast<double>(rng()));
    if (std::isfinite(d) && d != DBL_MAX) {
      const double next = std::nextafter(d, kInf);
      AddMidpointTexts((static_cast<long double>(d) + static_cast<long double>(next)) / 2, texts);
    }
    const float f = std::abs(std::bit_cast<float>(static_cast<std::uint32_t>(rng())));
    if (std::isfinite(f) && f != FLT_MAX) {
      const float next = std::nextafter(f, kInfF);
      AddMidpointTexts((static_cast<long double>(f) + static_cast<long double>(next)) / 2, texts);
    }
    for (const std::string& text : texts) {
      for (int pattern : {0, 1}) {
        if (!SameAsGlibc(pattern, text))
          mismatches.Add(text);
        if (!SameAsGlibc(pattern, "-" + text))
          mismatches.Add("-" + text);
      }
    }
  }
}

// A plain decimal on either side of the limits of the exact shortcut:
// significands around 2^53 and 2^24, of nineteen and twenty digits, powers of
// ten around 10^±22 and 10^±10, the point anywhere, zeros before and after.
std::string RandomPlainDecimal(std::mt19937_64& rng) {
  auto upTo = [&rng](int n) { return std::uniform_int_distribution<int>(0, n)(rng); };
  auto chance = [&upTo](int percent) { return upTo(99) < percent; };
  std::string digits;
  const int kind = upTo(9);
  if (kind < 3) {
    digits = std::to_string((std::uint64_t{1} << 53) + static_cast<std::uint64_t>(upTo(6)) - 3);
  } else if (kind < 5) {
    digits = std::to_string((std::uint64_t{1} << 24) + static_cast<std::uint64_t>(upTo(6)) - 3);
  } else {
    digits.push_back(static_cast<char>('1' + upTo(8)));
    for (int n = upTo(19); n > 0; --n) digits.push_back(static_cast<char>('0' + upTo(9)));
  }
  if (chance(15))
    digits.append(static_cast<std::size_t>(upTo(6)), '0');
  std::string text;
  if (chance(30))
    text.push_back(chance(50) ? '-' : '+');
  if (chance(10))
    text.append(static_cast<std::size_t>(1 + upTo(3)), '0');
  if (chance(60)) {
    const auto point = static_cast<std::size_t>(upTo(static_cast<int>(digits.size())));
    digits.insert(point, chance(20) ? ".000" : ".");
  }
  text += digits;
  if (chance(70)) {
    text.push_back(chance(80) ? 'e' : 'E');
    const int exponent = upTo(80) - 40;
    if (exponent < 0 || chance(30))
      text.push_back(exponent < 0 ? '-' : '+');
    if (chance(10))
      text.push_back('0');
    text += std::to_string(std::abs(exponent));
  }
  return text;
}

TEST(NumberScannerGlibcTest, PlainDecimalsAroundTheExactLimits) {
  std::mt19937_64 rng(2026);
  Mismatches mismatches("plain decimal");
  for (int n = 0; n < kRandomTexts; ++n) {
    std::string text = RandomPlainDecimal(rng);
    for (int more = 0; more < 3; ++more) text += " " + RandomPlainDecimal(rng);
    for (int pattern : {0, 1}) {
      if (!SameAsGlibc(pattern, text))
        mismatches.Add("pattern " + std::to_string(pattern) + ": " + text);
    }
  }
}

// Numbers as programs print them ("%e", "%f", "%g" at every precision) and
// as hands type them, followed by whatever may end or nearly continue them,
// read by the one-pass reading of plain decimals or handed on to the full
// one: both must give glibc's value and stop where glibc stops.
TEST(NumberScannerGlibcTest, PrintedAndTypedNumbers) {
  std::mt19937_64 rng(31337);
  auto upTo = [&rng](int n) { return std::uniform_int_distribution<int>(0, n)(rng); };
  std::uniform_real_distribution<double> coordinate(-2e4, 2e4);
  static constexpr const char* kFormats[] = {"%.*e", "%.*E", "%.*f", "%.*g"};
  static constexpr std::string_view kAfter[] = {" ", "",   ",",  "e",  "E",  "e+", "e-5", ".",
                                                "x", "X",  "+1", "-",  "\t", "0",  "5",   "e9999",
                                                ";", "ee", "..", "\"", "p",  "n"};
  Mismatches mismatches("printed number");
  for (int n = 0; n < kRandomTexts; ++n) {
    double value = 0;
    switch (upTo(3)) {
      case 0:
        value = std::bit_cast<double>(rng());
        break;
      case 1:
        value = std::ldexp(coordinate(rng), upTo(120) - 60);
        break;
      default:
        value = coordinate(rng);
        break;
    }
    char number[400];
    std::snprintf(number, sizeof number, kFormats[upTo(3)], upTo(20), value);
    std::string text = number;
    text += kAfter[upTo(static_cast<int>(std::size(kAfter)) - 1)];
    text += kAfter[upTo(static_cast<int>(std::size(kAfter)) - 1)];
    std::snprintf(number, sizeof number, "%e", coordinate(rng));
    text += number;
    for (int pattern : {0, 1}) {
      if (!SameAsGlibc(pattern, text))
        mismatches.Add("pattern " + std::to_string(pattern) + ": " + text);
    }
  }
  // Digits and exponents around the one-pass reading's own limits: 19 and 20
  // significant digits, 64 and 65 digits in all, long exponents, "0x" and
  // points without digits.
  for (std::string_view text :
       {"1234567890123456789",
        "12345678901234567890",
        "9007199254740992",
        "9007199254740993",
        "16777216",
        "16777217",
        "0.0000000000000000000000000000000000000000000000000000000000001e55",
        "0.00000000000000000000000000000000000000000000000000000000000001e56",
        "1e00000000000000000000000000000000000000000000000000000000000000000000000000001",
        "1e100000",
        "1e99999",
        "0e999999999999999999999",
        "-0.0e-5",
        "+0",
        "1e22",
        "1e23",
        "1e-22",
        "1e-23",
        "1e10",
        "1e11",
        "1e-10",
        "1e-11",
        "0x10",
        "0X1p3",
        "-0x",
        "1.e5",
        "1.",
        ".5",
        "-.5e1",
        "+",
        "-",
        "1e",
        "1e+",
        "1e-x",
        "00001.5e0001",
        "1.5.5",
        "1e5.5"}) {
    for (int pattern : {0, 1}) {
      const std::string whole = std::string(text) + " 2";
      if (!SameAsGlibc(pattern, whole))
        mismatches.Add("pattern " + std::to_string(pattern) + ": " + whole);
    }
  }
}

// The quick readings' own shapes ("%e" texts and short integers) at and
// around their limits, followed by what ends them or nearly continues them
// (a NUL byte included: glibc's text ends there, the scanner's must too).
std::string RandomQuickShape(std::mt19937_64& rng) {
  auto upTo = [&rng](int n) { return std::uniform_int_distribution<int>(0, n)(rng); };
  std::string text;
  if (upTo(3) == 0) {
    if (upTo(3) == 0)
      text.push_back(upTo(1) ? '-' : '+');
    if (upTo(9) == 0)
      text.push_back('0');
    const int digits = upTo(9) == 0 ? upTo(18) : 1 + upTo(3);
    for (int k = 0; k < digits; ++k) text.push_back(static_cast<char>('0' + upTo(9)));
    // A plain decimal: a point anywhere among the digits or after them, up
    // to and past the 15 digits the quick reading takes.
    if (upTo(1) == 0) {
      text.insert(text.begin() + upTo(static_cast<int>(text.size())), '.');
      for (int k = upTo(1) ? upTo(4) : upTo(16); k > 0; --k)
        text.push_back(static_cast<char>('0' + upTo(9)));
    }
    return text;
  }
  double value = 0;
  switch (upTo(4)) {
    case 0:
      value = std::bit_cast<double>(rng());
      break;
    case 1:
      value = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng), upTo(160) - 80);
      break;
    case 2:
      value = upTo(1) ? 0.0 : -0.0;
      break;
    default:
      value = std::uniform_real_distribution<double>(-20, 20)(rng);
      break;
  }
  char number[64];
  std::snprintf(number, sizeof number, upTo(9) == 0 ? "%E" : "%e", value);
  text = number;
  if (text[0] != '-' && upTo(9) == 0)
    text.insert(0, "+");
  // A digit or a point out of place, or a one-digit exponent.
  if (upTo(19) == 0) {
    const auto at = static_cast<std::size_t>(upTo(static_cast<int>(text.size()) - 1));
    text[at] = "0123456789.eE+-x"[upTo(15)];
  }
  return text;
}

TEST(NumberScannerGlibcTest, QuickShapesAndWhatFollows) {
  std::mt19937_64 rng(8088);
  auto upTo = [&rng](int n) { return std::uniform_int_distribution<int>(0, n)(rng); };
  static constexpr std::string_view kAfter[] = {" ",
                                                "",
                                                "\n",
                                                "\r\n",
                                                "\t",
                                                "0",
                                                "7",
                                                ".",
                                                "e",
                                                "E",
                                                "e5",
                                                "x",
                                                "X",
                                                "+",
                                                "-",
                                                ",",
                                                std::string_view("\0", 1),
                                                std::string_view("\0"
                                                                 "5",
                                                                 2),
                                                "p",
                                                "n",
                                                "i",
                                                "\""};
  Mismatches mismatches("quick shape");
  for (int n = 0; n < 5 * kRandomTexts; ++n) {
    std::string text;
    for (int k = 0; k < 4; ++k) {
      text += RandomQuickShape(rng);
      text += kAfter[upTo(static_cast<int>(std::size(kAfter)) - 1)];
      if (upTo(1))
        text.push_back(' ');
    }
    for (int pattern : {0, 6}) {
      if (!SameAsGlibc(pattern, text))
        mismatches.Add("pattern " + std::to_string(pattern) + ": " + text);
    }
  }
}

TEST(ParseLeadingIntGlibcTest, RandomText) {
  std::mt19937_64 rng(555);
  constexpr std::string_view kAlphabet = "0123456789012345678989  \t\n\v\f\r+-xa\xa0";
  Mismatches mismatches("atoi");
  for (int n = 0; n < kRandomTexts; ++n) {
    const std::string text = RandomFromAlphabet(rng, kAlphabet, 30);
    if (ParseLeadingInt(text) != std::atoi(text.c_str()))
      mismatches.Add(text);
  }
}

#endif  // defined(__GLIBC__)

}  // namespace
}  // namespace kageo
