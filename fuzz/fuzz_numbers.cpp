// Differential fuzz target for the number module: every conversion must read
// what glibc's sscanf reads (the same count, the same bits in every target)
// and every "%e" text must be the one glibc's snprintf prints. Any difference
// is a finding.
//
// An input is one byte that picks the conversions, then the text they read.
// The doubles the text reads and every eight bytes of the input taken as a
// double are printed, and neighbouring ones asked whether they print alike.
#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/numbers.h"

namespace {

using kageo::NumberScanner;

enum class Conversion { kInt, kHex, kDouble, kFloat };

// The conversions of one format string, as NumberScanner calls and as the
// format given to sscanf.
struct Pattern {
  Conversion conversions[4];
  const char* format;
};

constexpr Pattern kPatterns[] = {
    {{Conversion::kDouble, Conversion::kDouble, Conversion::kDouble, Conversion::kDouble},
     "%le%le%le%le"},
    {{Conversion::kFloat, Conversion::kFloat, Conversion::kFloat, Conversion::kFloat}, "%g%g%g%g"},
    {{Conversion::kHex, Conversion::kHex, Conversion::kHex, Conversion::kHex}, "%x%x%x%x"},
    {{Conversion::kInt, Conversion::kInt, Conversion::kInt, Conversion::kInt}, "%d%d%d%d"},
    {{Conversion::kInt, Conversion::kDouble, Conversion::kHex, Conversion::kFloat}, "%d%le%x%g"},
    {{Conversion::kDouble, Conversion::kHex, Conversion::kDouble, Conversion::kInt}, "%le%x%le%d"},
};
constexpr std::size_t kPatternCount = std::size(kPatterns);

// One target of each type per conversion, so that every pattern's targets fit,
// filled with bytes that no conversion leaves behind by accident.
struct Targets {
  int i[4];
  unsigned int x[4];
  double d[4];
  float f[4];

  Targets() {
    std::fill(std::begin(i), std::end(i), -12345);
    std::fill(std::begin(x), std::end(x), 0xdeadbeefU);
    std::fill(std::begin(d), std::end(d), std::bit_cast<double>(0x5a5a5a5a5a5a5a5aULL));
    std::fill(std::begin(f), std::end(f), std::bit_cast<float>(0x5a5a5a5aU));
  }

  // Equal bit for bit, so that NaNs and signed zeros count.
  bool operator==(const Targets& other) const {
    for (std::size_t k = 0; k < 4; ++k) {
      if (i[k] != other.i[k] || x[k] != other.x[k] ||
          std::bit_cast<std::uint64_t>(d[k]) != std::bit_cast<std::uint64_t>(other.d[k]) ||
          std::bit_cast<std::uint32_t>(f[k]) != std::bit_cast<std::uint32_t>(other.f[k])) {
        return false;
      }
    }
    return true;
  }

  void* Of(Conversion conversion, std::size_t k) {
    switch (conversion) {
      case Conversion::kInt:
        return &i[k];
      case Conversion::kHex:
        return &x[k];
      case Conversion::kDouble:
        return &d[k];
      case Conversion::kFloat:
        return &f[k];
    }
    return nullptr;
  }
};

int ScanWithScanner(const Pattern& pattern, std::string_view text, Targets& t) {
  NumberScanner scanner(text);
  for (std::size_t k = 0; k < 4; ++k) {
    switch (pattern.conversions[k]) {
      case Conversion::kInt:
        scanner.ReadInt(t.i[k]);
        break;
      case Conversion::kHex:
        scanner.ReadHex(t.x[k]);
        break;
      case Conversion::kDouble:
        scanner.ReadDouble(t.d[k]);
        break;
      case Conversion::kFloat:
        scanner.ReadFloat(t.f[k]);
        break;
    }
  }
  return scanner.converted();
}

int ScanWithGlibc(const Pattern& pattern, const char* text, Targets& t) {
  const Conversion* c = pattern.conversions;
  // The formats are the literals of the table above.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
  const int count =
      std::sscanf(text, pattern.format, t.Of(c[0], 0), t.Of(c[1], 1), t.Of(c[2], 2), t.Of(c[3], 3));
#pragma clang diagnostic pop
  // EOF before the first conversion is a count of none here.
  return std::max(count, 0);
}

[[noreturn]] void Report(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s differs from glibc for \"", what);
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", c);
    }
  }
  std::fprintf(stderr, "\"\n");
  std::abort();
}

void CheckE(double value) {
  char expected[64];
  std::snprintf(expected, sizeof expected, "%e", value);
  char actual[kageo::kMaxETextLength];
  const std::string_view written(actual,
                                 static_cast<std::size_t>(kageo::WriteE(actual, value) - actual));
  if (written != expected)
    Report("\"%e\"", expected);
}

void CheckSameText(double a, double b) {
  char textA[64];
  char textB[64];
  std::snprintf(textA, sizeof textA, "%e", a);
  std::snprintf(textB, sizeof textB, "%e", b);
  if (kageo::IsSameEText(a, b) != (std::strcmp(textA, textB) == 0))
    Report("same \"%e\" text", std::string(textA) + " and " + textB);
}

// Prints each value and asks whether it prints like the one before it and
// like its neighbour one step up, which a near tie turns into a different text.
void CheckValues(const std::vector<double>& values) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    CheckE(values[k]);
    CheckSameText(values[k], std::nextafter(values[k], INFINITY));
    if (k > 0)
      CheckSameText(values[k - 1], values[k]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The comparison must not depend on the environment's locale.
  std::setlocale(LC_ALL, "C");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const Pattern& pattern = kPatterns[data[0] % kPatternCount];
  // sscanf reads up to the first NUL, and so does the scanner.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  Targets expected;
  Targets actual;
  const int expectedCount = ScanWithGlibc(pattern, text.c_str(), expected);
  const int actualCount = ScanWithScanner(pattern, text, actual);
  if (expectedCount != actualCount || !(expected == actual))
    Report(pattern.format, text);
  // Four "%le" read by one call, as line records read them.
  if (&pattern == &kPatterns[0]) {
    Targets batched;
    NumberScanner scanner(text);
    const int count =
        scanner.ReadDoubles({&batched.d[0], &batched.d[1], &batched.d[2], &batched.d[3]});
    if (count != expectedCount || scanner.converted() != count || !(batched == expected))
      Report("ReadDoubles", text);
    // Two and two, as point records read theirs, one scanner going on.
    Targets pairs;
    NumberScanner pairScanner(text);
    int pairCount = pairScanner.ReadDoubles({&pairs.d[0], &pairs.d[1]});
    pairCount += pairScanner.ReadDoubles({&pairs.d[2], &pairs.d[3]});
    if (pairCount != expectedCount || pairScanner.converted() != pairCount || !(pairs == expected))
      Report("ReadDoubles in pairs", text);
  }

  std::vector<double> values;
  for (std::size_t k = 0; k < 4; ++k) {
    if (pattern.conversions[k] == Conversion::kDouble && static_cast<int>(k) < expectedCount)
      values.push_back(expected.d[k]);
  }
  for (std::size_t at = 1; at + sizeof(double) <= size; at += sizeof(double)) {
    std::uint64_t bits;
    std::memcpy(&bits, data + at, sizeof bits);
    values.push_back(std::bit_cast<double>(bits));
  }
  CheckValues(values);
  return 0;
}
