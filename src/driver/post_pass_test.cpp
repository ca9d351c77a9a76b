#include "driver/post_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text_sink.h"
#include "files/file_system.h"
#include "string_input_file.h"
#include "string_output_file.h"

namespace kageo {
namespace {

using testing::StringInputFile;
using testing::StringOutputFile;

// The pass over work as it stands, in the reads of chunk bytes.
std::string RunPass(const std::string& work, std::size_t chunk) {
  StringInputFile file(work, chunk);
  DosLineReader reader(file);
  std::string bytes;
  DosFileSink out(std::make_unique<StringOutputFile>(bytes));
  RunPolylinePostPass(reader, out);
  EXPECT_TRUE(out.Close());
  return bytes;
}

// The pass over work with line feeds only and over its CR LF form, whose
// lines are copied as they stand; both give the same, returned with line
// feeds only.
std::string PostPass(const std::string& work, std::size_t chunk = 1 << 20) {
  std::string dos;
  for (char c : work) {
    if (c == '\n')
      dos += '\r';
    dos += c;
  }
  std::string result = RunPass(work, chunk);
  EXPECT_EQ(result, RunPass(dos, chunk)) << "the CR LF form gives another result";
  result.erase(std::remove(result.begin(), result.end(), '\r'), result.end());
  return result;
}

TEST(ClassifyPostPassLineTest, Table) {
  struct ClassCase {
    const char* name;
    std::string_view line;
    PostPassClass cls;
  };
  const ClassCase kCases[] = {
      {"pl line", "pl\n", PostPassClass::Header},
      {"pl with text after it", "pl 12\n", PostPassClass::Header},
      {"pl without a line feed", "pl", PostPassClass::Header},
      {"p alone", "p\n", PostPassClass::Other},
      {"pt", "pt 1 2\n", PostPassClass::Other},
      {"pn", "pn1\n", PostPassClass::Other},
      {"upper-case PL", "PL\n", PostPassClass::Other},
      {"line record", " 1 2 3 4\n", PostPassClass::Line},
      {"blank alone", " \n", PostPassClass::Line},
      {"tab first", "\t1 2 3 4\n", PostPassClass::Other},
      {"#", "#\n", PostPassClass::Separator},
      {"##", "##\n", PostPassClass::Separator},
      {"#pl", "#pl\n", PostPassClass::Separator},
      {"z line", "z3\n", PostPassClass::Other},
      {"attribute", "lg1\n", PostPassClass::Other},
      {"empty line", "\n", PostPassClass::Other},
      {"empty text", "", PostPassClass::Other},
  };
  for (const ClassCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.cls, ClassifyPostPassLine(c.line));
  }
}

struct PostPassCase {
  const char* name;
  std::string work;      // the work file, as the record loop wrote it
  std::string expected;  // the exchange file, with line feeds for CR LF
};

const PostPassCase kPostPassCases[] = {
    {"#, pl, one line record, #: pl becomes #pl", "#\npl\n 1 2 3 4\n#\n", "#\n#pl\n 1 2 3 4\n#\n"},
    {"two line records in the block: unchanged", "#\npl\n 1 2 3 4\n 3 4 5 6\n#\n",
     "#\npl\n 1 2 3 4\n 3 4 5 6\n#\n"},
    {"a z line between pl and the line record: unchanged", "#\npl\nz3\n 1 2 3 4\n#\n",
     "#\npl\nz3\n 1 2 3 4\n#\n"},
    {"pl and one line record at the end of the file: unchanged", "#\npl\n 1 2 3 4\n",
     "#\npl\n 1 2 3 4\n"},
    {"pl with trailing text is replaced whole", "#\npl 1 2 trailing\n 1 2 3 4\n#\n",
     "#\n#pl\n 1 2 3 4\n#\n"},
    {"pt between pl and the line record: unchanged", "#\npl\npt 1 2\n 1 2 3 4\n#\n",
     "#\npl\npt 1 2\n 1 2 3 4\n#\n"},
    {"pn between pl and the line record: unchanged", "#\npl\npn1\n 1 2 3 4\n#\n",
     "#\npl\npn1\n 1 2 3 4\n#\n"},
    {"a pt line in the middle slot is no line record", "pl\npt 1 2\n#\n", "pl\npt 1 2\n#\n"},
    {"a tab-first line is no line record", "pl\n\t1 2 3 4\n#\n", "pl\n\t1 2 3 4\n#\n"},
    {"empty input gives empty output", "", ""},
    {"the first line of the file is rewritten too", "pl\n 1 2 3 4\n#\n", "#pl\n 1 2 3 4\n#\n"},
    {"## ends the block as well", "pl\n 1 2 3 4\n##\n", "#pl\n 1 2 3 4\n##\n"},
    {"a comment record with text ends the block", "pl\n 1 2 3 4\n#x\n", "#pl\n 1 2 3 4\n#x\n"},
    {"the closing # may open the next block, which is rewritten as well",
     "#\npl\n 1 2 3 4\n#\npl\n 5 6 7 8\n#\n", "#\n#pl\n 1 2 3 4\n#\n#pl\n 5 6 7 8\n#\n"},
    {"a block broken by clipping: only the one-record block is rewritten",
     "#\npl\n 0 5 5 5\n#\npl\n 15 5 20 5\n 20 5 20 9\n#\n",
     "#\n#pl\n 0 5 5 5\n#\npl\n 15 5 20 5\n 20 5 20 9\n#\n"},
    {"no pl before the line record: unchanged", "#\nlg1\n 1 2 3 4\n#\n", "#\nlg1\n 1 2 3 4\n#\n"},
    {"one line", "lg1\n", "lg1\n"},
    {"two lines", "lg1\nly2\n", "lg1\nly2\n"},
    {"three lines", "lg1\nly2\nlc3\n", "lg1\nly2\nlc3\n"},
    {"empty lines are copied", "\n\n\n\n", "\n\n\n\n"},
    {"the pattern followed by the closing attribute block",
     "#\npl\n 1 2 3 4\n#\ncn14\npn14\nlg14\nly14\nlt20\nlc20\n",
     "#\n#pl\n 1 2 3 4\n#\ncn14\npn14\nlg14\nly14\nlt20\nlc20\n"},
    {"carriage returns are dropped on reading", "#\r\npl\r\n 1 2 3 4\r\n#\r\n",
     "#\n#pl\n 1 2 3 4\n#\n"},
    {"a last line without a line feed gets one", "#\npl\n 1 2 3 4\n#", "#\n#pl\n 1 2 3 4\n#\n"},
};

TEST(RunPolylinePostPassTest, Table) {
  for (const PostPassCase& c : kPostPassCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, PostPass(c.work));
  }
}

// A line has no length limit, so a long line is one line of the
// window and arrives whole, without being cut into pieces of 254 characters.
TEST(RunPolylinePostPassTest, LongLinesPassWhole) {
  for (std::size_t length : {254u, 255u, 300u, 70000u}) {
    SCOPED_TRACE("line of " + std::to_string(length) + " characters");
    std::string longLine = " 1 2 3 4" + std::string(length - 9, ' ') + "\n";
    ASSERT_EQ(length, longLine.size());
    EXPECT_EQ("#\n" + longLine + "#\n", PostPass("#\n" + longLine + "#\n"));
    // Whole, the long line record is the one line record of the block.
    EXPECT_EQ("#\n#pl\n" + longLine + "#\n", PostPass("#\npl\n" + longLine + "#\n"));
  }
}

TEST(RunPolylinePostPassTest, LongPlLineIsReplacedWhole) {
  std::string longPl = "pl" + std::string(400, 'x') + "\n";
  EXPECT_EQ("#\n#pl\n 1 2 3 4\n#\n", PostPass("#\n" + longPl + " 1 2 3 4\n#\n"));
}

TEST(RunPolylinePostPassTest, InputReadInSmallPiecesGivesTheSameResult) {
  std::string work = "#\npl\n 1 2 3 4\n#\npl\n 1 2 3 4\n 5 6 7 8\n#\np\nl\npl\n";
  for (std::size_t chunk : {1u, 2u, 3u, 5u}) {
    SCOPED_TRACE("reads of " + std::to_string(chunk));
    EXPECT_EQ("#\n#pl\n 1 2 3 4\n#\npl\n 1 2 3 4\n 5 6 7 8\n#\np\nl\npl\n", PostPass(work, chunk));
  }
}

// Every line is written once and in order: a work file of many lines
// arrives whole when nothing matches the pattern.
TEST(RunPolylinePostPassTest, CopiesManyLinesInOrder) {
  std::string work;
  for (int i = 0; i < 1000; ++i) work += (i % 3 == 0 ? "pl" : " ") + std::to_string(i) + "\n";
  EXPECT_EQ(work, PostPass(work));
}

// The rule as written, on whole lines: a pl line whose next two lines are a
// line record and a "#" line becomes "#pl\n". The patterns cannot overlap,
// so looking ahead from each line is the window of three.
std::string PostPassByTheRule(const std::string& work) {
  StringInputFile file(work);
  DosLineReader reader(file);
  std::vector<std::string> lines;
  for (std::string line; reader.ReadLine(line);) lines.push_back(line);
  std::string result;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool rewritten = ClassifyPostPassLine(lines[i]) == PostPassClass::Header &&
                     i + 2 < lines.size() &&
                     ClassifyPostPassLine(lines[i + 1]) == PostPassClass::Line &&
                     ClassifyPostPassLine(lines[i + 2]) == PostPassClass::Separator;
    std::string line = rewritten ? "#pl\n" : lines[i];
    result += line.substr(0, line.size() - 1) + "\r\n";
  }
  return result;
}

// Random work files of pl blocks, line records, other lines, long lines and
// stray carriage returns, in reads of every size, agree with the rule.
TEST(RunPolylinePostPassTest, RandomWorkFilesFollowTheRule) {
  std::mt19937 random(9);
  const char* kLines[] = {"pl", "pl 1", "p", " 1 2 3 4", " ", "#", "##", "pt 1 2", "lg1", ""};
  for (int round = 0; round < 2000; ++round) {
    std::string work;
    std::size_t lines = random() % (round % 100 == 0 ? 4000 : 40);
    for (std::size_t i = 0; i < lines; ++i) {
      std::string line = kLines[random() % (sizeof kLines / sizeof *kLines)];
      if (random() % 10 == 0)
        line += std::string(random() % 3000, 'x');
      std::size_t strayAt = random() % 20 == 0 ? random() % (line.size() + 1) : line.size() + 1;
      work += line.substr(0, strayAt);
      if (strayAt <= line.size())
        work += '\r' + line.substr(strayAt);
      work += random() % 10 == 0 ? "\n" : "\r\n";
    }
    if (random() % 4 == 0 && !work.empty())
      work.pop_back();
    std::size_t chunk = random() % 3 == 0 ? 1 + random() % 30 : std::size_t{1} << 20;
    SCOPED_TRACE("round " + std::to_string(round) + ", reads of " + std::to_string(chunk));
    ASSERT_EQ(PostPassByTheRule(work), RunPass(work, chunk));
  }
}

}  // namespace
}  // namespace kageo
