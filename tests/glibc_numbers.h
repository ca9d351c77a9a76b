// The number reader and writer side by side with the C library they
// reproduce (glibc on x86-64): one format string of conversions read by
// NumberScanner and by sscanf, and "%e" texts written by WriteE and by
// snprintf. Shared by the unit tests and the fuzz target.
#ifndef KAGEO_TESTS_GLIBC_NUMBERS_H_
#define KAGEO_TESTS_GLIBC_NUMBERS_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "common/number_reader.h"
#include "common/number_writer.h"

namespace kageo::testing {

// Every conversion kind, in the order one format string lists them.
enum class Conversion { kInt, kHex, kDouble, kFloat };

// One slot of each type per conversion, so that every pattern's targets fit,
// filled with bytes that no conversion leaves behind by accident.
struct Targets {
  static constexpr std::uint64_t kUntouched = 0x5a5a5a5a5a5a5a5aULL;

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
};

// The conversions of one format string, and the format (for reports; the
// calls to sscanf below spell each one as a literal).
struct Pattern {
  Conversion conversions[4];
  const char* format;
};

inline constexpr Pattern kPatterns[] = {
    {{Conversion::kDouble, Conversion::kDouble, Conversion::kDouble, Conversion::kDouble},
     "%le%le%le%le"},
    {{Conversion::kFloat, Conversion::kFloat, Conversion::kFloat, Conversion::kFloat}, "%g%g%g%g"},
    {{Conversion::kHex, Conversion::kHex, Conversion::kHex, Conversion::kHex}, "%x%x%x%x"},
    {{Conversion::kInt, Conversion::kInt, Conversion::kInt, Conversion::kInt}, "%d%d%d%d"},
    {{Conversion::kInt, Conversion::kDouble, Conversion::kHex, Conversion::kFloat}, "%d%le%x%g"},
    {{Conversion::kHex, Conversion::kFloat, Conversion::kInt, Conversion::kDouble}, "%x %g %d %le"},
    {{Conversion::kDouble, Conversion::kHex, Conversion::kDouble, Conversion::kInt}, "%le%x%le%d"},
    {{Conversion::kFloat, Conversion::kInt, Conversion::kFloat, Conversion::kHex}, "%g%d%g%x"},
};
inline constexpr int kPatternCount = static_cast<int>(std::size(kPatterns));

// The pattern through glibc, one sscanf call with a literal format.
inline int ScanWithGlibc(int pattern, const char* text, Targets& t) {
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

// The pattern through one NumberScanner, one call a conversion; -1 when the
// scanner's own count disagrees with its calls.
inline int ScanWithScanner(int pattern, std::string_view text, Targets& t) {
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

// The pattern with each run of "%le" conversions read by ReadDoubles calls of
// at most batch targets each, one scanner going on.
inline int ScanWithBatches(int pattern, std::string_view text, Targets& t, std::size_t batch = 4) {
  NumberScanner scanner(text);
  int succeeded = 0;
  std::size_t k = 0;
  while (k < 4) {
    if (kPatterns[pattern].conversions[k] == Conversion::kDouble) {
      std::size_t run = k;
      while (run < 4 && run - k < batch &&
             kPatterns[pattern].conversions[run] == Conversion::kDouble)
        ++run;
      switch (run - k) {
        case 1:
          succeeded += scanner.ReadDoubles({&t.d[k]});
          break;
        case 2:
          succeeded += scanner.ReadDoubles({&t.d[k], &t.d[k + 1]});
          break;
        case 3:
          succeeded += scanner.ReadDoubles({&t.d[k], &t.d[k + 1], &t.d[k + 2]});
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

// True when the scanner reads the text as sscanf does: the same count and
// the same bits in every target, one conversion a call and in batches of
// four and of two.
inline bool SameAsGlibc(int pattern, const std::string& text) {
  Targets expected;
  const int expectedCount = ScanWithGlibc(pattern, text.c_str(), expected);
  Targets actual;
  if (ScanWithScanner(pattern, text, actual) != expectedCount || !(actual == expected))
    return false;
  for (const std::size_t batch : {std::size_t{4}, std::size_t{2}}) {
    Targets batched;
    if (ScanWithBatches(pattern, text, batched, batch) != expectedCount || !(batched == expected))
      return false;
  }
  return true;
}

// The "%e" text as glibc's snprintf prints it.
inline std::string GlibcE(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%e", value);
  return text;
}

// The "%e" text as WriteE writes it.
inline std::string WrittenE(double value) {
  char text[kMaxETextLength];
  return std::string(text, WriteE(text, value));
}

// True when IsSameEText answers as a comparison of glibc's texts does.
inline bool SameETextAsGlibc(double a, double b) {
  return IsSameEText(a, b) == (GlibcE(a) == GlibcE(b));
}

}  // namespace kageo::testing

#endif  // KAGEO_TESTS_GLIBC_NUMBERS_H_
