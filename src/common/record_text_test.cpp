#include "common/record_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/number_writer.h"
#include "common/text_sink.h"

namespace kageo {
namespace {

constexpr std::size_t kGuardLength = 32;
constexpr char kGuard = '#';

// Takes text written in place, its lines ending as lineEnd says, into a room
// of exactly the length asked for with guard bytes behind it: a write beyond
// the room fails the test.
class CheckedSink final : public TextSink {
 public:
  explicit CheckedSink(LineEnd lineEnd) : TextSink(lineEnd) {}
  void Write(std::string_view text) override { text_.append(text); }
  char* Reserve(std::size_t bytes) override {
    room_.assign(bytes + kGuardLength, kGuard);
    reserved_ = bytes;
    return room_.data();
  }
  void Commit(const char* end) override {
    const auto used = static_cast<std::size_t>(end - room_.data());
    EXPECT_LE(used, reserved_);
    EXPECT_EQ(std::string(kGuardLength, kGuard), room_.substr(reserved_))
        << "written past the room";
    text_.append(room_.data(), used);
  }
  const std::string& text() const { return text_; }

 private:
  std::string room_;
  std::size_t reserved_ = 0;
  std::string text_;
};

TEST(RecordTextTest, LinesEndAsTheSinkTakesThem) {
  struct Case {
    LineEnd lineEnd;
    std::string_view expected;
  };
  const Case kCases[] = {
      {LineEnd::Lf, "z12\npt 1.500000e+00 -2.000000e-03\n#\npl\n"},
      {LineEnd::CrLf, "z12\r\npt 1.500000e+00 -2.000000e-03\r\n#\r\npl\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    CheckedSink sink(c.lineEnd);
    {
      // Each of the four line ends counted as two bytes.
      RecordText text(sink, c.expected.size() + (c.lineEnd == LineEnd::Lf ? 4 : 0));
      text.Put("z");
      text.PutDecimal(12);
      text.EndLine();
      text.Put("pt");
      text.PutEachE({1.5, -0.002});
      text.EndLine();
      text.Put("#");
      text.EndLine();
      text.Put("pl");
      text.EndLine();
    }
    EXPECT_EQ(c.expected, sink.text());
  }
}

// "%x" of the 16-bit pattern, one digit up to 15 and up to four past it.
TEST(RecordTextTest, HexAsPrintfWritesIt) {
  for (unsigned value : {0u, 9u, 10u, 15u, 16u, 0xabu, 0x100u, 0x7fffu, 0x8000u, 0xffffu}) {
    SCOPED_TRACE(value);
    CheckedSink sink(LineEnd::Lf);
    {
      RecordText text(sink, 4);
      text.PutHex(static_cast<std::uint16_t>(value));
    }
    char expected[8];
    std::snprintf(expected, sizeof expected, "%x", value);
    EXPECT_EQ(expected, sink.text());
  }
}

// The most each piece takes, written exactly: the bounds the writers reserve by.
TEST(RecordTextTest, LongestPiecesFillTheirBounds) {
  CheckedSink sink(LineEnd::CrLf);
  {
    RecordText text(sink, 1 + kMaxInt16DecimalLength + kMaxLineEndLength);
    text.Put("z");
    text.PutDecimal(INT16_MIN);
    text.EndLine();
  }
  EXPECT_EQ("z-32768\r\n", sink.text());
  for (std::size_t count = 1; count <= 7; ++count) {
    SCOPED_TRACE(count);
    CheckedSink longest(LineEnd::Lf);
    {
      RecordText text(longest, EachELength(count));
      for (std::size_t k = 0; k < count; ++k) text.PutEachE({-DBL_MAX});
    }
    EXPECT_EQ(EachELength(count), longest.text().size());
  }
}

// " %e" for each value, as AppendEachE and FormatE write them: random bit
// patterns (NaNs, infinities and subnormals among them) and the special
// values, one to seven at a time, never past the bound.
TEST(RecordTextTest, EachETextAsAppended) {
  std::mt19937_64 random(17);
  const double kSpecial[] = {0.0,
                             -0.0,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::bit_cast<double>(0x7ff8000000000000ULL),
                             std::bit_cast<double>(0xfff8000000000001ULL),
                             0x1p-1074,
                             -DBL_MAX,
                             9999999.5,
                             1e-300};
  for (int round = 0; round < 200000; ++round) {
    double values[7];
    const std::size_t count = 1 + random() % 7;
    for (std::size_t k = 0; k < count; ++k) {
      values[k] = random() % 4 == 0 ? kSpecial[random() % std::size(kSpecial)]
                                    : std::bit_cast<double>(random());
    }
    std::string expected;
    for (std::size_t k = 0; k < count; ++k) {
      expected += ' ';
      expected += FormatE(values[k]);
    }
    std::string appended;
    CheckedSink sink(LineEnd::Lf);
    {
      RecordText text(sink, EachELength(count));
      switch (count) {
        case 1:
          AppendEachE(appended, {values[0]});
          text.PutEachE({values[0]});
          break;
        case 2:
          AppendEachE(appended, {values[0], values[1]});
          text.PutEachE({values[0], values[1]});
          break;
        case 3:
          AppendEachE(appended, {values[0], values[1], values[2]});
          text.PutEachE({values[0], values[1], values[2]});
          break;
        case 4:
          AppendEachE(appended, {values[0], values[1], values[2], values[3]});
          text.PutEachE({values[0], values[1], values[2], values[3]});
          break;
        default:
          // The rest in two calls.
          AppendEachE(appended, {values[0], values[1], values[2]});
          text.PutEachE({values[0], values[1], values[2]});
          for (std::size_t k = 3; k < count; ++k) {
            AppendEachE(appended, {values[k]});
            text.PutEachE({values[k]});
          }
          break;
      }
    }
    ASSERT_EQ(expected, appended);
    ASSERT_EQ(expected, sink.text());
  }
}

// A sink that takes text only through Write gets text written in place as
// one Write, lines ending in line feeds.
TEST(RecordTextTest, SinkWithoutRoomOfItsOwnTakesOneWrite) {
  StringSink sink;
  EXPECT_EQ(LineEnd::Lf, sink.lineEnd());
  sink.Write("a\n");
  for (int z : {3, 12345}) {
    RecordText text(sink, 64);
    text.Put("z");
    text.PutDecimal(static_cast<std::int16_t>(z));
    text.EndLine();
    text.PutEachE({2.0});
    text.EndLine();
  }
  {
    // Nothing written is nothing kept.
    RecordText text(sink, 64);
  }
  EXPECT_EQ("a\nz3\n 2.000000e+00\nz12345\n 2.000000e+00\n", sink.text());

  class CountingSink final : public TextSink {
   public:
    void Write(std::string_view text) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
  } counting;
  {
    RecordText text(counting, 2 * EachELength(1) + 2 * kMaxLineEndLength);
    text.PutEachE({1.0});
    text.EndLine();
    text.PutEachE({-1.0});
    text.EndLine();
  }
  EXPECT_EQ(std::vector<std::string>{" 1.000000e+00\n -1.000000e+00\n"}, counting.texts);
}

}  // namespace
}  // namespace kageo
