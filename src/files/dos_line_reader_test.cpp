#include "files/dos_line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "files/dos_file_sink.h"
#include "string_input_file.h"
#include "string_output_file.h"

namespace kageo {
namespace {

using testing::StringInputFile;
using testing::StringOutputFile;

std::vector<std::string> ReadAllLines(const std::string& bytes, std::size_t chunk = 1 << 20) {
  StringInputFile file(bytes, chunk);
  DosLineReader reader(file);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  // Once at the end, it stays there.
  EXPECT_FALSE(reader.ReadLine(line));
  return lines;
}

using Lines = std::vector<std::string>;

// The DOS text convention on reading.

TEST(DosLineReaderTest, Table) {
  struct ReaderCase {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  const ReaderCase kCases[] = {
      {"lines end in their line feed", "a\nbc\n", {"a\n", "bc\n"}},
      {"CR LF becomes LF", "a\r\nbc\r\n", {"a\n", "bc\n"}},
      {"a carriage return is dropped wherever it stands", "\ra\rb\r\r\n\r\n", {"ab\n", "\n"}},
      {"empty lines are lines", "\n\n", {"\n", "\n"}},
      {"a last line without line feed gets one", "a\nb", {"a\n", "b\n"}},
      {"a last line of a carriage return only is no line", "a\n\r", {"a\n"}},
      {"a last line ending in a carriage return gets a line feed", "a\r", {"a\n"}},
      {"Ctrl-Z ends the file",
       "a\n\x1a"
       "b\n",
       {"a\n"}},
      {"Ctrl-Z inside a line ends it and the file",
       "a\nb\x1a"
       "c\nd\n",
       {"a\n", "b\n"}},
      {"Ctrl-Z first: no line",
       "\x1a"
       "a\n",
       {}},
      {"empty file: no line", "", {}},
      {"NUL bytes are kept", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
      {"other control characters are kept", "\t\x1b\x7f\n", {"\t\x1b\x7f\n"}},
      {"code page 932 bytes are kept", "he  \x94\xcd\x88\xcd\r\n", {"he  \x94\xcd\x88\xcd\n"}},
  };
  for (const ReaderCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.lines, ReadAllLines(c.bytes));
    EXPECT_EQ(c.lines, ReadAllLines(c.bytes, 1));  // one byte per read
  }
}

// A line of any length is one line, not pieces of 254 characters: cutting
// it would lose a long text's end or misread its tail as a record.
TEST(DosLineReaderTest, LongLinesAreWhole) {
  for (std::size_t length : {253u, 254u, 255u, 300u, 65535u, 65536u, 65537u, 200000u}) {
    SCOPED_TRACE("line of " + std::to_string(length) + " characters");
    std::string line(length - 1, 'x');
    line += '\n';
    EXPECT_EQ((Lines{line, "b\n"}), ReadAllLines(line + "b\n"));
    std::string dos = std::string(length - 1, 'x') + "\r\nb\r\n";
    EXPECT_EQ((Lines{line, "b\n"}), ReadAllLines(dos, 4096));
  }
}

TEST(DosLineReaderTest, CarriageReturnAcrossReadsIsDropped) {
  std::string bytes;
  for (int i = 0; i < 30000; ++i) bytes += "ab\r\n";
  Lines lines = ReadAllLines(bytes, 7);
  ASSERT_EQ(30000u, lines.size());
  EXPECT_EQ(30000, std::count(lines.begin(), lines.end(), std::string("ab\n")));
}

// The other two ways of reading hand out the same lines as ReadLine: the
// pieces joined, and the first pass's copy in the DOS convention.
TEST(DosLineReaderTest, PiecesAndCopiesAgreeWithLines) {
  const std::string kInputs[] = {
      "a\nbc\n",
      "a\r\nbc\r\n",
      "\ra\rb\r\r\n\r\n",
      "\n\n\r\n",
      "a\nb",
      "a\n\r",
      "a\r",
      "p\rl\r\n \r\n#\r\n",
      "a\n\x1a"
      "b\n",
      "a\nb\x1a"
      "c\n",
      "\x1a",
      "",
      std::string("a\0b\r\n", 5),
      std::string(70000, 'x') + "\r\n" + std::string(70000, 'y') + "\n\r\r" + std::string(3, 'z'),
  };
  for (const std::string& input : kInputs) {
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1} << 20}) {
      SCOPED_TRACE("input of " + std::to_string(input.size()) + " bytes, reads of " +
                   std::to_string(chunk));
      Lines lines = ReadAllLines(input, chunk);

      StringInputFile pieceFile(input, chunk);
      DosLineReader pieceReader(pieceFile);
      Lines joined;
      std::string line;
      std::string_view piece;
      while (pieceReader.ReadPiece(piece)) {
        ASSERT_FALSE(piece.empty());
        EXPECT_EQ(std::string_view::npos, piece.find('\r'));
        line.append(piece);
        if (piece.back() == '\n') {
          joined.push_back(line);
          line.clear();
        }
      }
      EXPECT_EQ("", line) << "a line without its end";
      EXPECT_EQ(lines, joined);

      std::string expected;
      std::size_t longest = 0;
      for (const std::string& each : lines) {
        expected += each.substr(0, each.size() - 1) + "\r\n";
        longest = std::max(longest, each.size());
      }
      std::string copy;
      StringInputFile copyFile(input, chunk);
      DosLineReader copyReader(copyFile);
      DosFileSink sink(std::make_unique<StringOutputFile>(copy));
      CopiedLines copied = copyReader.CopyLines(sink, 1000);
      EXPECT_TRUE(sink.Close());
      EXPECT_EQ(expected, copy);
      EXPECT_EQ(lines.size(), copied.count);
      EXPECT_EQ(longest, copied.longest);
    }
  }
}

// The lines of bytes by the rule as written: up to a Ctrl-Z, split after
// each line feed, carriage returns dropped, a last line given its line feed.
Lines LinesByTheRule(const std::string& bytes) {
  Lines lines;
  std::string line;
  bool open = false;
  for (char c : bytes.substr(0, bytes.find('\x1a'))) {
    if (c == '\r') {
      open = true;  // a line of carriage returns only is no line at the end
      continue;
    }
    line += c;
    open = true;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
    }
  }
  if (open && !line.empty())
    lines.push_back(line + "\n");
  return lines;
}

// Random files of the bytes that matter to the reader, mostly in the DOS
// form, in reads of every size: every way of reading agrees with the rule.
TEST(DosLineReaderTest, EveryWayOfReadingFollowsTheRuleOnRandomFiles) {
  std::mt19937 random(5);
  const char kBytes[] = {'a', 'p', 'l', ' ', '#', '\r', '\n', '\x1a', '\0'};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    std::size_t length = random() % (round % 100 == 0 ? 200000 : 300);
    while (bytes.size() < length) {
      switch (random() % 8) {
        case 0:
          bytes += kBytes[random() % sizeof kBytes];
          break;
        case 1:
          bytes += "\n";
          break;
        case 2:
          bytes += std::string(random() % 40, 'x');
          break;
        default:
          bytes += std::string(random() % 20, 'y') + "\r\n";
          break;
      }
    }
    if (random() % 4 != 0)  // Ctrl-Z mostly at the end only, if at all
      std::replace(bytes.begin(), bytes.end(), '\x1a', 'z');
    std::size_t chunk = random() % 3 == 0 ? 1 + random() % 20 : std::size_t{1} << 20;
    SCOPED_TRACE("round " + std::to_string(round) + ", reads of " + std::to_string(chunk));
    Lines expected = LinesByTheRule(bytes);
    ASSERT_EQ(expected, ReadAllLines(bytes, chunk));

    StringInputFile viewFile(bytes, chunk);
    DosLineReader viewReader(viewFile);
    Lines viewed;
    std::string_view view;
    while (viewReader.ReadLine(view)) viewed.emplace_back(view);
    ASSERT_EQ(expected, viewed);

    // Runs of DOS lines that do not begin with "pl", the other lines in pieces.
    StringInputFile runFile(bytes, chunk);
    DosLineReader runReader(runFile);
    std::string joined;
    std::string_view piece;
    bool continued = false;  // the last run ended inside a line
    for (;;) {
      std::string_view run = runReader.ReadDosLinesNotBeginningWith("pl");
      std::size_t at = 0;
      for (std::size_t lineFeed; (lineFeed = run.find('\n', at)) != std::string_view::npos;) {
        std::string_view line = run.substr(at, lineFeed + 1 - at);
        ASSERT_EQ(std::string_view::npos, line.substr(0, line.size() - 2).find('\r'));
        ASSERT_EQ("\r\n", line.substr(line.size() - 2));
        if (!continued) {
          ASSERT_NE("pl", line.substr(0, 2));
        }
        continued = false;
        at = lineFeed + 1;
      }
      std::string_view start = run.substr(at);  // of a line that goes on
      ASSERT_EQ(std::string_view::npos, start.find('\r'));
      if (!start.empty() && !continued) {
        ASSERT_GE(start.size(), 2u);
        ASSERT_NE("pl", start.substr(0, 2));
      }
      continued = continued || !start.empty();
      ASSERT_EQ(continued, runReader.midLine());
      joined.append(run);
      if (!run.empty())
        continue;
      if (!runReader.ReadPiece(piece))
        break;
      joined.append(piece);
      while (piece.back() != '\n' && runReader.ReadPiece(piece)) joined.append(piece);
      continued = false;
    }
    std::string expectedText;
    for (const std::string& line : expected) expectedText += line;
    joined.erase(std::remove(joined.begin(), joined.end(), '\r'), joined.end());
    ASSERT_EQ(expectedText, joined);
  }
}

TEST(DosLineReaderTest, CopyLinesStopsAfterItsLines) {
  StringInputFile file("a\r\nb\nc\r\nd\r\n", 3);
  DosLineReader reader(file);
  std::string copy;
  DosFileSink sink(std::make_unique<StringOutputFile>(copy));
  EXPECT_EQ(2u, reader.CopyLines(sink, 2).count);
  EXPECT_TRUE(sink.Close());
  EXPECT_EQ("a\r\nb\r\n", copy);
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ("c\n", line) << "the reader goes on after the copied lines";
}

}  // namespace
}  // namespace kageo
