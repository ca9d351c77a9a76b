/*
 * Checks the fuzz target's own helpers on small hand-made inputs, then replays stored inputs
 * through the whole-run check. The decoding tests compare the argument texts and settings that
 * header bytes produce. The checker tests feed both good and bad bytes, since a checker that
 * accepted everything would let the fuzz target pass unnoticed. An empty string from a checker
 * means the property holds, so good cases expect "" and bad ones expect any other text.
 */
#include "run_properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kageo::fuzzing {
namespace {

TEST(RunPropertiesTest, DecodesTheHeader) {
  RunInput plain = DecodeRunInput("");
  EXPECT_TRUE(plain.arguments.empty());
  EXPECT_EQ(plain.exchange, "");
  EXPECT_FALSE(plain.leftovers);
  EXPECT_EQ(plain.readChunk, 0u);

  // 0xf9 is -7 as a signed byte. 0x0d is 1 for the leftovers plus 12, and 12 >> 2 gives reads of 3
  // bytes. 0xfa has digit 10 in form 7, which picks q from the letters starting at g.
  RunInput all = DecodeRunInput(std::string("\xff\xf9\x0d\xff\xfa\x05", 6) + "hq\r\n");
  EXPECT_EQ(all.arguments, (std::vector<std::string>{"-u", "-c", "-b", "-b1", "-b2", "-m", "-o",
                                                     "-e-7", "-l", "-p", "-k", "-n", "-yq", "-j"}));
  EXPECT_TRUE(all.leftovers);
  EXPECT_EQ(all.readChunk, 3u);
  EXPECT_FALSE(all.recordCap);
  EXPECT_EQ(all.exchange, "hq\r\n");

  // The explicit length keeps the zero bytes, at which a plain literal would end. Byte 2 puts
  // 50000 empty records first, and "lx" counts as one more although it has no line end.
  RunInput limit = DecodeRunInput(std::string("\x80\x17\x02\x02\x00\x00", 6) + "lx");
  EXPECT_EQ(limit.arguments, (std::vector<std::string>{"-e23", "-p"}));
  EXPECT_EQ(CountRecords(limit.exchange), 50001u);

  // A header cut short: the missing bytes are zeros.
  RunInput shortHeader = DecodeRunInput(std::string("\x01\x00\x00\x01", 4));
  EXPECT_EQ(shortHeader.arguments, (std::vector<std::string>{"-u", "-l"}));
  EXPECT_EQ(shortHeader.exchange, "");
}

// Byte 4 gives the layer of -y: its digit, and the form of the digit.
TEST(RunPropertiesTest, DecodesTheLayerInEachForm) {
  struct Case {
    char byte;
    std::string_view argument;
  };
  // The high half of each byte picks the form and the low half the digit: 0x3c is form 3 with
  // digit 12, so its second byte is 0x81 + 12 - 10 = 0x83.
  const Case kCases[] = {
      {'\x0c', "-yc"},
      {'\x1c', "-yC"},
      {'\x2c', "-y\x82\x62"},  // Ｃ
      {'\x3c', "-y\x82\x83"},  // ｃ
      {'\x37', "-y\x82\x56"},  // ７
      {'\x4c',
       "-y\x81\x40"
       "C "},
      {'\x5c', "-y"},
      {'\x6c', "-ycc"},
      {'\x7c', "-ys"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.argument)));
    // 0x10 in byte 3 switches on -y alone, so the layer is the only argument.
    RunInput input = DecodeRunInput(std::string("\0\0\0\x10", 4) + c.byte);
    EXPECT_EQ(input.arguments, std::vector<std::string>{std::string(c.argument)});
  }
}

TEST(RunPropertiesTest, CountsRecordsAsTheReaderReadsThem) {
  struct Case {
    std::string_view exchange;
    unsigned long records;
  };
  // A lone carriage return leaves nothing to count, and Ctrl-Z ends the file even in the middle of
  // a line.
  const Case kCases[] = {
      {"", 0},       {"\r", 0},         {"a", 1},    {"a\r\n\r", 1},   {"\n\n", 2},
      {"a\r\nb", 2}, {"a\x1a\nb\n", 1}, {"\x1a", 0}, {"a\rb\rc\n", 1}, {"\r\r\r\n", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.exchange)));
    EXPECT_EQ(CountRecords(c.exchange), c.records);
  }
}

TEST(RunPropertiesTest, LinesMustEndInCarriageReturnAndLineFeed) {
  for (std::string_view good : {"", "a\r\n", "a\r\n\r\nb\r\n"}) {
    EXPECT_EQ(CheckDosLines(good), "") << good;
  }
  for (std::string_view bad : {"a", "a\n", "a\r", "a\rb\r\n", "\r\n\n", "\x1a\r\n"}) {
    EXPECT_NE(CheckDosLines(bad), "") << testing::PrintToString(std::string(bad));
  }
}

TEST(RunPropertiesTest, FigureLinesKageoWritesMustReadBack) {
  // inf and -nan pass because the check compares the rewritten text, not the values; a NaN would
  // never equal itself.
  constexpr std::string_view kLine = " 1.000000e+00 -2.500000e-01 inf -nan\r\n";
  constexpr std::string_view kCircle = "ci 0.000000e+00 0.000000e+00 1.000000e+00\r\n";
  constexpr std::string_view kArc =
      "ci 0.000000e+00 0.000000e+00 1.000000e+00 1.000000e+01 2.000000e+01 1.000000e+00 "
      "0.000000e+00\r\n";
  constexpr std::string_view kPoint = "pt 1.000000e+00 2.000000e+00\r\n";
  for (std::string_view good : {kLine, kCircle, kArc, kPoint}) {
    EXPECT_EQ(CheckFigureLines(good, ""), "") << good;
  }
  // Wrong number form, wrong counts, stray blanks, a seventh decimal and trailing text each fail.
  // In the last case the line record is good and the bare "ci" fails, so checking must go on past
  // good records.
  const std::string_view kBad[] = {
      " 1 2 3 4\r\n",
      " 1.000000e+00 2.000000e+00 3.000000e+00\r\n",
      " 1.000000e+00 2.000000e+00 3.000000e+00 4.000000e+00 5.000000e+00\r\n",
      "  1.000000e+00 2.000000e+00 3.000000e+00 4.000000e+00\r\n",
      " 1.000000e+00 2.000000e+00 3.000000e+00 4.000000e+00 \r\n",
      " 1.000000e+00 2.000000e+00 3.000000e+00 4.0000000e+00\r\n",
      "ci 0.000000e+00 0.000000e+00 1.000000e+00 1.000000e+01\r\n",
      "pt 1.000000e+00\r\n",
      "pt 1.000000e+00 2.000000e+00 x\r\n",
      "lc2\r\n 1.000000e+00 2.000000e+00 3.000000e+00 4.000000e+00\r\nci\r\n",
  };
  for (std::string_view bad : kBad) {
    EXPECT_NE(CheckFigureLines(bad, ""), "") << bad;
    // A record copied as the input holds it is not one kageo wrote.
    EXPECT_EQ(CheckFigureLines(bad, bad), "") << bad;
  }
  // Other records are not figures.
  EXPECT_EQ(CheckFigureLines("lc 1 2\r\n#\r\nhq\r\ncn1\r\n", ""), "");
}

// The seeds of the fuzz target and every input it found once (fuzz/corpus/run,
// fuzz/regressions/run) run through the same checks.
TEST(RunPropertiesTest, SeedsAndRegressionsHold) {
  std::vector<std::filesystem::path> inputs;
  for (const char* folder : {KAGEO_FUZZ_DIR "/corpus/run", KAGEO_FUZZ_DIR "/regressions/run"}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().filename() != ".gitkeep")
        inputs.push_back(entry.path());
    }
  }
  // Directory iteration has no fixed order; sorting makes failures come in the same order on each
  // run.
  std::sort(inputs.begin(), inputs.end());
  // Without this, empty folders would let the loop below pass with nothing checked.
  EXPECT_GT(inputs.size(), 50u);
  for (const std::filesystem::path& path : inputs) {
    SCOPED_TRACE(path.string());
    // Binary mode keeps carriage returns and Ctrl-Z as stored on platforms whose text mode alters
    // them.
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(CheckWholeRun(bytes), "");
  }
}

}  // namespace
}  // namespace kageo::fuzzing
