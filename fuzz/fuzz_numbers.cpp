// Differential fuzz target for the number reader and writer: every
// conversion must read what glibc's sscanf reads (the same count, the same
// bits in every target, one conversion a call and in batches) and every "%e"
// text must be the one glibc's snprintf prints, and every shortest text the one
// std::to_chars writes. Any difference is a finding.
//
// An input is one byte that picks the conversions, then the text they read.
// The doubles the text reads and every eight bytes of the input taken as a
// double are printed, and neighbouring ones asked whether they print alike.
#include <bit>
#include <charconv>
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

#include "glibc_numbers.h"

namespace {

using kageo::testing::Conversion;
using kageo::testing::kPatternCount;
using kageo::testing::kPatterns;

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
  const std::string expected = kageo::testing::GlibcE(value);
  if (kageo::testing::WrittenE(value) != expected)
    Report("\"%e\"", expected);
}

void CheckSameText(double a, double b) {
  if (!kageo::testing::SameETextAsGlibc(a, b))
    Report("same \"%e\" text", kageo::testing::GlibcE(a) + " and " + kageo::testing::GlibcE(b));
}

// The shortest text (-p) of a finite value must be the one std::to_chars writes.
void CheckShortest(double value) {
  if (!std::isfinite(value))
    return;
  char buffer[64];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  const std::string_view expected(buffer, static_cast<std::size_t>(end - buffer));
  if (kageo::FormatShortest(value) != expected)
    Report("the shortest text", expected);
}

// Prints each value and asks whether it prints like the one before it and
// like its neighbour one step up, which a near tie turns into a different text.
void CheckValues(const std::vector<double>& values) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    CheckE(values[k]);
    CheckShortest(values[k]);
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
  const int pattern = data[0] % kPatternCount;
  // sscanf reads up to the first NUL, and so does the scanner.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!kageo::testing::SameAsGlibc(pattern, text))
    Report(kPatterns[pattern].format, text);

  kageo::testing::Targets expected;
  const int expectedCount = kageo::testing::ScanWithGlibc(pattern, text.c_str(), expected);
  std::vector<double> values;
  for (std::size_t k = 0; k < 4; ++k) {
    if (kPatterns[pattern].conversions[k] == Conversion::kDouble &&
        static_cast<int>(k) < expectedCount)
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
