#include "common/numbers.h"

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

#if defined(__GLIBC__)
#include <cstdio>
#include <cstdlib>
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
  SCOPED_TRACE(testing::Message() << "text \"" << row.text << "\"");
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
    SCOPED_TRACE(testing::Message() << "text \"" << row.text << "\"");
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
    SCOPED_TRACE(testing::Message() << "text \"" << row.text << "\"");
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
    SCOPED_TRACE(testing::Message() << "text \"" << row.text << "\"");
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
    SCOPED_TRACE(testing::Message() << "text \"" << row.text << "\"");
    EXPECT_EQ(ParseLeadingInt(row.text), row.value);
  }
}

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
    SCOPED_TRACE(testing::Message() << "bits " << std::hex << Bits(row.value));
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
    SCOPED_TRACE(testing::Message() << FormatE(row.a) << " and " << FormatE(row.b));
    EXPECT_EQ(IsSameEText(row.a, row.b), row.alike);
    EXPECT_EQ(IsSameEText(row.b, row.a), row.alike);
    EXPECT_EQ(FormatE(row.a) == FormatE(row.b), row.alike);
  }
}

// One ReadDoubles call reads what as many ReadDouble calls read, stops where
// they stop and leaves the scanner where they leave it.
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
    SCOPED_TRACE(testing::Message() << "bits " << std::hex << Bits(row.value));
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

// Whole numbers and texts of up to seven digits are written in kageo's own
// way; every text must be the one std::to_chars writes.
TEST(FormatShortestTest, AgreesWithToChars) {
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> coordinate(-1e5, 1e5);
  auto check = [](double value) {
    char expected[64];
    char* end = std::to_chars(expected, expected + sizeof expected, value).ptr;
    ASSERT_EQ(FormatShortest(value), std::string_view(expected, end))
        << "bits " << std::hex << Bits(value);
  };
  for (int k = 0; k < 300000; ++k) {
    double value = 0.0;
    switch (k % 5) {
      case 0:
        value = std::bit_cast<double>(random());
        if (!std::isfinite(value))
          continue;
        break;
      case 1:
        value = coordinate(random);
        break;
      case 2: {
        // 1 to 17 digits at a power of ten from 10^-40 to 10^40, as records
        // carry them, and the next double up.
        std::uint64_t digits = random() % 100000000000000000ULL;
        for (int d = static_cast<int>(random() % 17); d > 0; --d) digits /= 10;
        const std::string text =
            std::to_string(digits) + "e" + std::to_string(static_cast<int>(random() % 81) - 40);
        ASSERT_TRUE(NumberScanner(text).ReadDouble(value));
        if (random() % 2 == 0)
          value = std::nextafter(value, kInf);
        break;
      }
      case 3:
        // Whole numbers, small ones most.
        value = static_cast<double>(static_cast<std::int64_t>(random() >> (random() % 64)));
        break;
      default:
        value = static_cast<double>(static_cast<int>(random() % 200001) - 100000) / 8.0;
        break;
    }
    check(value);
    check(-value);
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
    SCOPED_TRACE(testing::Message() << "text \"" << text << "\"");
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
  EXPECT_EQ(out, "-9223372036854775808 0 deadbeef ffffffffffffffff 0");
}

#if defined(__GLIBC__)

// Differential checks against the C library this code reproduces.

// Collects the first few disagreements so that a regression reports a handful
// of cases instead of thousands.
class Mismatches {
 public:
  explicit Mismatches(std::string_view what) : what_(what) {}
  ~Mismatches() {
    for (const std::string& text : examples_) {
      ADD_FAILURE() << what_ << " differs from glibc for \"" << text << "\"";
    }
    if (count_ > examples_.size()) {
      ADD_FAILURE() << what_ << ": " << count_ << " differences in all";
    }
  }
  void Add(const std::string& text) {
    if (count_++ < 10)
      examples_.push_back(text);
  }

 private:
  std::string what_;
  std::size_t count_ = 0;
  std::vector<std::string> examples_;
};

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

// Every conversion kind, in the order one format string lists them.
enum class Conversion { kInt, kHex, kDouble, kFloat };

// One slot of each type per conversion, so that every pattern's targets fit.
struct Targets {
  int i[4];
  unsigned int x[4];
  double d[4];
  float f[4];

  Targets() {
    std::fill(std::begin(i), std::end(i), -12345);
    std::fill(std::begin(x), std::end(x), 0xdeadbeefU);
    std::fill(std::begin(d), std::end(d), std::bit_cast<double>(kUntouched));
    std::fill(std::begin(f), std::end(f), std::bit_cast<float>(0x5a5a5a5aU));
  }

  bool operator==(const Targets& other) const {
    for (std::size_t k = 0; k < 4; ++k) {
      if (i[k] != other.i[k] || x[k] != other.x[k] || Bits(d[k]) != Bits(other.d[k]) ||
          Bits(f[k]) != Bits(other.f[k])) {
        return false;
      }
    }
    return true;
  }
};

struct Pattern {
  Conversion conversions[4];
};

constexpr Pattern kPatterns[] = {
    {{Conversion::kDouble, Conversion::kDouble, Conversion::kDouble, Conversion::kDouble}},
    {{Conversion::kFloat, Conversion::kFloat, Conversion::kFloat, Conversion::kFloat}},
    {{Conversion::kHex, Conversion::kHex, Conversion::kHex, Conversion::kHex}},
    {{Conversion::kInt, Conversion::kInt, Conversion::kInt, Conversion::kInt}},
    {{Conversion::kInt, Conversion::kDouble, Conversion::kHex, Conversion::kFloat}},
    {{Conversion::kHex, Conversion::kFloat, Conversion::kInt, Conversion::kDouble}},
    {{Conversion::kDouble, Conversion::kHex, Conversion::kDouble, Conversion::kInt}},
    {{Conversion::kFloat, Conversion::kInt, Conversion::kFloat, Conversion::kHex}},
};
constexpr int kPatternCount = static_cast<int>(std::size(kPatterns));

// The same pattern through glibc, one sscanf call with a literal format.
int ScanWithGlibc(int pattern, const char* text, Targets& t) {
  int count = 0;
  switch (pattern) {
    case 0:
      count = std::sscanf(text, "%le%le%le%le", &t.d[0], &t.d[1], &t.d[2], &t.d[3]);
      break;
    case 1:
      count = std::sscanf(text, "%g%g%g%g", &t.f[0], &t.f[1], &t.f[2], &t.f[3]);
      break;
    case 2:
      count = std::sscanf(text, "%x%x%x%x", &t.x[0], &t.x[1], &t.x[2], &t.x[3]);
      break;
    case 3:
      count = std::sscanf(text, "%d%d%d%d", &t.i[0], &t.i[1], &t.i[2], &t.i[3]);
      break;
    case 4:
      count = std::sscanf(text, "%d%le%x%g", &t.i[0], &t.d[1], &t.x[2], &t.f[3]);
      break;
    case 5:
      count = std::sscanf(text, "%x %g %d %le", &t.x[0], &t.f[1], &t.i[2], &t.d[3]);
      break;
    case 6:
      count = std::sscanf(text, "%le%x%le%d", &t.d[0], &t.x[1], &t.d[2], &t.i[3]);
      break;
    case 7:
      count = std::sscanf(text, "%g%d%g%x", &t.f[0], &t.i[1], &t.f[2], &t.x[3]);
      break;
  }
  // EOF before the first conversion is a count of none here.
  return std::max(count, 0);
}

int ScanWithScanner(int pattern, std::string_view text, Targets& t) {
  NumberScanner scanner(text);
  int succeeded = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    bool ok = false;
    switch (kPatterns[pattern].conversions[k]) {
      case Conversion::kInt:
        ok = scanner.ReadInt(t.i[k]);
        break;
      case Conversion::kHex:
        ok = scanner.ReadHex(t.x[k]);
        break;
      case Conversion::kDouble:
        ok = scanner.ReadDouble(t.d[k]);
        break;
      case Conversion::kFloat:
        ok = scanner.ReadFloat(t.f[k]);
        break;
    }
    succeeded += ok;
  }
  return succeeded == scanner.converted() ? succeeded : -1;
}

// The same pattern with each run of "%le" conversions read by one
// ReadDoubles call.
int ScanWithBatches(int pattern, std::string_view text, Targets& t) {
  NumberScanner scanner(text);
  int succeeded = 0;
  std::size_t k = 0;
  while (k < 4) {
    if (kPatterns[pattern].conversions[k] == Conversion::kDouble) {
      std::size_t run = k;
      while (run < 4 && kPatterns[pattern].conversions[run] == Conversion::kDouble) ++run;
      switch (run - k) {
        case 1:
          succeeded += scanner.ReadDoubles({&t.d[k]});
          break;
        case 2:
          succeeded += scanner.ReadDoubles({&t.d[k], &t.d[k + 1]});
          break;
        default:
          succeeded += scanner.ReadDoubles({&t.d[k], &t.d[k + 1], &t.d[k + 2], &t.d[k + 3]});
          break;
      }
      k = run;
      continue;
    }
    switch (kPatterns[pattern].conversions[k]) {
      case Conversion::kInt:
        succeeded += scanner.ReadInt(t.i[k]);
        break;
      case Conversion::kHex:
        succeeded += scanner.ReadHex(t.x[k]);
        break;
      default:
        succeeded += scanner.ReadFloat(t.f[k]);
        break;
    }
    ++k;
  }
  return succeeded == scanner.converted() ? succeeded : -1;
}

bool SameAsGlibc(int pattern, const std::string& text) {
  Targets expected;
  Targets actual;
  const int expectedCount = ScanWithGlibc(pattern, text.c_str(), expected);
  const int actualCount = ScanWithScanner(pattern, text, actual);
  if (expectedCount != actualCount || !(expected == actual))
    return false;
  Targets batched;
  return ScanWithBatches(pattern, text, batched) == expectedCount && batched == expected;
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

TEST(FormatEGlibcTest, RandomDoubles) {
  std::mt19937_64 rng(12345);
  Mismatches mismatches("\"%e\"");
  auto check = [&mismatches](double value) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%e", value);
    if (FormatE(value) != expected)
      mismatches.Add(expected);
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
      char expected[64];
      std::snprintf(expected, sizeof expected, "%e", signedValue);
      char actual[kMaxETextLength];
      const std::string_view written(
          actual, static_cast<std::size_t>(WriteE(actual, signedValue) - actual));
      if (written != expected)
        mismatches.Add(expected);
    }
  }
}

TEST(FormatEGlibcTest, SameTextDecidedWithoutTexts) {
  std::mt19937_64 rng(777);
  Mismatches mismatches("same \"%e\" text");
  auto check = [&mismatches](double a, double b) {
    char textA[64];
    char textB[64];
    std::snprintf(textA, sizeof textA, "%e", a);
    std::snprintf(textB, sizeof textB, "%e", b);
    if (IsSameEText(a, b) != (std::string_view(textA) == textB))
      mismatches.Add(std::string(textA) + " and " + textB);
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
