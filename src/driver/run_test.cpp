// Whole runs in their sequence: the console, the passes over the exchange
// file and the work file, the record limit.
#include "driver/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text_sink.h"
#include "driver/options.h"
#include "files/disk_file_system.h"
#include "files/file_system.h"
#include "run_test_fixture.h"
#include "test_folder.h"

namespace kageo {
namespace {

using testing::CopiedRecords;
using testing::FileExists;
using testing::FirstDifference;
using testing::kBadRegionMessage;
using testing::kBanner;
using testing::kDefaultClosing;
using testing::kRangeErrorRecord;
using testing::kSquareInput;
using testing::kSquareOutput;
using testing::kTooManyRecordsMessage;
using testing::Progress;
using testing::RunTest;
using testing::WriteFileBytes;
using Files = std::vector<std::string>;

// ---------------------------------------------------------------------------
// The console.

TEST_F(RunTest, BannerIsItsTextInCodePage932) {
  // With no records there is no progress line either, so the banner is all the console gets even
  // though neither -u nor -c is given.
  WriteExchange("");
  EXPECT_EQ(0, Run());
  EXPECT_EQ(kBanner, console_.text());
  EXPECT_EQ("", errors_.text());
}

TEST(PrintBannerTest, WritesTheBannerInOnePiece) {
  StringSink console;
  PrintBanner(console);
  EXPECT_EQ(kBanner, console.text());
}

TEST_F(RunTest, MinusUHidesTheBanner) {
  WriteExchange("lx\r\n");
  EXPECT_EQ(0, Run({"-u"}));
  EXPECT_EQ(Progress(1, 1), console_.text());
}

TEST_F(RunTest, MinusCHidesTheProgressLine) {
  WriteExchange("lx\r\n");
  EXPECT_EQ(0, Run({"-c"}));
  EXPECT_EQ(kBanner, console_.text());
}

// A lone "-" or "/" counts as an option with no valid letter, so it is reported just as "-x" is.
// Three arguments give three messages, and the status is still 0.
TEST_F(RunTest, IllegalOptionComesBeforeTheBannerAndTheRunGoesOn) {
  WriteExchange(kSquareInput);
  StringSink both;  // standard output and standard error in one, to see the order
  EXPECT_EQ(0, RunTool(std::vector<std::string_view>{"-x", "-", "/"}, disk_, both, both));
  EXPECT_EQ("\nIllegal Option.\n\nIllegal Option.\n\nIllegal Option.\n" + std::string(kBanner) +
                Progress(1, 9),
            both.text());
  EXPECT_EQ(kSquareOutput, Exchange());
}

TEST_F(RunTest, ArgumentsThatAreNoOptionsAreIgnored) {
  WriteExchange("lx\r\n");
  // These would be options with a dash in front. The banner and the progress line both appear,
  // which shows that neither "u" nor "c" took effect.
  EXPECT_EQ(0, Run({"u", "c", "jwc_temp.txt"}));
  EXPECT_EQ(std::string(kBanner) + Progress(1, 1), console_.text());
  EXPECT_EQ("", errors_.text());
}

TEST_F(RunTest, ProgressEvery32Records) {
  struct ProgressCase {
    unsigned records;
    std::vector<unsigned> shown;
  };
  // A line is shown for record 1 and then every 32 records, as long as that record exists: 64
  // records stop at 33 because the next would be 65, and 100 reach 97 = 1 + 3 * 32.
  const ProgressCase kCases[] = {
      {0, {}},       {1, {1}},      {32, {1}},         {33, {1, 33}},
      {40, {1, 33}}, {64, {1, 33}}, {65, {1, 33, 65}}, {100, {1, 33, 65, 97}},
  };
  for (const ProgressCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.records) + " records");
    // Written anew for each case, since the run before has replaced the file with its own output.
    WriteExchange(CopiedRecords(c.records));
    // The fixture's sink gathers the text of successive runs, so it is emptied before each case.
    console_.Clear();
    EXPECT_EQ(0, Run({"-u"}));
    std::string expected;
    for (unsigned shown : c.shown) expected += Progress(shown, c.records);
    EXPECT_EQ(expected, console_.text());
  }
}

TEST_F(RunTest, FortyRecordsShowOneAndThirtyThree) {
  WriteExchange(CopiedRecords(40));
  EXPECT_EQ(0, Run());
  // The text is spelled out here rather than built with Progress, which pins the wording itself.
  // Each line ends in a carriage return without a line feed, so on a console the next one
  // overwrites it.
  EXPECT_EQ(std::string(kBanner) + "  Now, processing......1/40\r  Now, processing......33/40\r",
            console_.text());
}

// A line is one record whatever its length, in the count and the progress.
TEST_F(RunTest, A300CharacterLineIsOneRecord) {
  std::string longRecord = "lx" + std::string(296, 'y') + "\r\n";
  ASSERT_EQ(300u, longRecord.size());
  // 10 + 1 + 29 records make 40. A long line counted in pieces would raise the total shown after
  // the slash.
  std::string input = CopiedRecords(10) + longRecord + CopiedRecords(29);
  WriteExchange(input);
  EXPECT_EQ(0, Run({"-u"}));
  EXPECT_EQ(Progress(1, 40) + Progress(33, 40), console_.text());
  // The long record comes back unbroken. Nothing in the input sets a layer, line type or colour,
  // so the closing block has its default values.
  EXPECT_EQ(input + "cn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc20\r\n", Exchange());
}

TEST_F(RunTest, A300CharacterLineRecordIsClippedWhole) {
  // The numbers stand at the end of the long line; pieces of 254 characters
  // would lose them.
  std::string input(kSquareInput.substr(0, kSquareInput.size() - 11));  // without " 0 5 20 5"
  // The 11 characters cut off are the 9 of the numbers with their blanks and the 2 of the line
  // end. The new line has 290 blanks, 8 characters of numbers and the line end, 300 in all; the
  // extra blanks must not change the result.
  input += std::string(290, ' ') + "0 5 20 5\r\n";
  WriteExchange(input);
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ(kSquareOutput, Exchange());
}

// ---------------------------------------------------------------------------
// The exchange file and the work file.

TEST_F(RunTest, OneLineThroughTheSquare) {
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-u", "-c"}));
  // FirstDifference gives an empty string for equal texts, and otherwise a failure shows where
  // they part instead of two whole files.
  EXPECT_EQ("", FirstDifference(std::string(kSquareOutput), Exchange()));
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files()) << "the work file is deleted";
  EXPECT_EQ("", console_.text());
  EXPECT_EQ("", errors_.text());
}

TEST_F(RunTest, EmptyExchangeFileGivesTheClosingBlockOnly) {
  WriteExchange("");
  EXPECT_EQ(0, Run());
  EXPECT_EQ(kDefaultClosing, Exchange());
  EXPECT_EQ(kBanner, console_.text()) << "no progress line";
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
}

TEST_F(RunTest, CarriageReturnsAreDroppedEverywhere) {
  // Without its carriage returns the input is "lx ab", "lc7" and an empty line. The empty line is
  // dropped from the output, and the 7 is read as part of lc7, so the closing block repeats it.
  WriteExchange("\rlx a\rb\r\r\nlc\r7\r\n\r\r\n");
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ("lx ab\r\nlc7\r\ncn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc7\r\n", Exchange());
}

TEST_F(RunTest, LineFeedsWithoutCarriageReturnAreRead) {
  WriteExchange("lx\nlc7\n");
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ("lx\r\nlc7\r\ncn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc7\r\n", Exchange());
}

TEST_F(RunTest, CtrlZEndsTheFile) {
  // Ctrl-Z stands inside the second line: "lx" still counts as a record and is given a line end,
  // while lc2 is never read, so the closing block says lc1.
  WriteExchange("lc1\r\nlx\x1a\r\nlc2\r\n");
  EXPECT_EQ(0, Run({"-u"}));
  EXPECT_EQ("lc1\r\nlx\r\ncn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc1\r\n", Exchange());
  EXPECT_EQ(Progress(1, 2), console_.text()) << "the count stops at Ctrl-Z too";
}

TEST_F(RunTest, LastLineWithoutLineFeedGetsOne) {
  WriteExchange("lc1\r\nlx");
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ("lc1\r\nlx\r\ncn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc1\r\n", Exchange());
}

TEST_F(RunTest, EraseKeyFromTheCommandLine) {
  // The line from (2, 5) to (8, 5) lies wholly inside the 10 by 10 square, so it comes back with
  // its numbers unchanged and a z0 in front. The hp records do not come back, and the closing
  // block takes up lt3 and lc2.
  WriteExchange(
      "hp1+ 0 0\r\nhp2+ 10 0\r\nhp3+ 10 10\r\nhp4+ 0 10\r\nlc2\r\nlt3\r\n#\r\n 2 5 8 5\r\n");
  EXPECT_EQ(0, Run({"-u", "-c", "/e23"}));
  EXPECT_EQ("lc2\r\nlt3\r\n#\r\nz0\r\n 2 5 8 5\r\ncn14\r\npn14\r\nlg14\r\nly14\r\nlt3\r\nlc2\r\n",
            Exchange());
}

TEST_F(RunTest, RegionErrorCopiesTheRestAndTheRunCompletes) {
  // Three corners of which two are equal.
  WriteExchange("hq\r\nhp1+ 0 0\r\nhp2+ 10 0\r\nhp3+ 10 0\r\nlc1\r\n#\r\nlc2\r\n 0 5 20 5\r\n");
  EXPECT_EQ(0, Run({"-u"}));
  // The records after the error are copied, not read: lc2 sets nothing.
  EXPECT_EQ("hd\r\nlc1\r\n#\r\n" + std::string(kRangeErrorRecord) +
                "lc2\r\n 0 5 20 5\r\ncn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc1\r\n",
            Exchange());
  // The 2 ending the message is the number of corners that differ: hp3 repeats hp2. The message
  // goes to the console, not to the errors, and the status stays 0.
  EXPECT_EQ(Progress(1, 8) + std::string(kBadRegionMessage) + "2\n", console_.text());
  EXPECT_EQ("", errors_.text());
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
}

// After a region error every record goes back as read, whatever its kind,
// a long line whole and a last line without its line feed given one; the
// progress lines go on over all of them.
TEST_F(RunTest, RecordsAfterARegionErrorGoBackAsRead) {
  const std::string longText = "ch 1 2 3 0 " + std::string(300, 'a');
  std::string after =
      "z3\r\n 0 5 20 5\r\nci 5 5 1\r\nhs 2\r\nhp4+ 1 1\r\npt 1 2 3 4 5\r\n#\r\n\r\n" + longText +
      "\r\nxyz\r\n";
  // With 4 records up to the first "#", 10 above and the final ly3, these 30 bring the total to
  // 45, enough for a second progress line at record 33.
  for (int i = 0; i < 30; ++i) after += "lc7\r\n";
  for (const char* option : {"-b", "-m"}) {
    SCOPED_TRACE(option);
    console_.Clear();
    WriteExchange("hq\r\nhp1+ 0 0\r\nhp2+ 10 0\r\n#\r\n" + after + "ly3");
    EXPECT_EQ(0, Run({"-u", option}));
    // The empty line is copied too: it is a record as read. Only the last
    // line gains its line feed, as every record read does.
    std::string copied = after;
    // The closing block keeps ly14 and lc20 although ly3 and thirty lc7 records were copied, which
    // shows that copied records set nothing.
    EXPECT_EQ("hd\r\n#\r\n" + std::string(kRangeErrorRecord) + copied +
                  "ly3\r\ncn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc20\r\n",
              Exchange());
    // The message falls between the two progress lines because the error arises at the fourth
    // record.
    EXPECT_EQ(Progress(1, 45) + std::string(kBadRegionMessage) + "2\n" + Progress(33, 45),
              console_.text());
  }
}

TEST_F(RunTest, MissingExchangeFile) {
  // The banner is out before the file is opened, so it appears in spite of the failure.
  EXPECT_EQ(255, Run());
  EXPECT_EQ("Cannot open file: jwc_temp.txt\n", errors_.text());
  EXPECT_EQ(kBanner, console_.text());
  EXPECT_TRUE(folder_.Files().empty());
}

TEST_F(RunTest, StaleWorkFileIsOverwrittenAndDeleted) {
  // WorkFile::Create removes a file of this name and makes a new one, so none of the old bytes can
  // end up in the result.
  WriteFileBytes(folder_.PathOf(kWorkFileName), "old work file\r\n");
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ(kSquareOutput, Exchange());
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
}

TEST_F(RunTest, ManyRunsInOneProcessAreAlike) {
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    // Each run starts from the same input again, so a difference in a later round would come from
    // state kept in the process.
    WriteExchange(kSquareInput);
    EXPECT_EQ(0, Run({"-u", "-c"}));
    EXPECT_EQ(kSquareOutput, Exchange());
  }
}

// ---------------------------------------------------------------------------
// The record limit.

TEST_F(RunTest, FiftyThousandRecordsAreProcessed) {
  // 49999 dropped records, then an lc record as the 50000th.
  std::string input;
  // Empty lines vanish from the output but still count towards the limit and in the progress.
  for (int i = 0; i < 49999; ++i) input += "\r\n";
  input += "lc5\r\n";
  WriteExchange(input);
  EXPECT_EQ(0, Run({"-u"}));
  EXPECT_EQ("lc5\r\ncn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc5\r\n", Exchange());
  std::string expected;
  // The last line shown is for record 49985 = 1 + 1562 * 32, since the next step would be 50017.
  for (unsigned i = 1; i <= 50000; i += 32) expected += Progress(i, 50000);
  EXPECT_EQ(expected, console_.text());
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
}

TEST_F(RunTest, FiftyThousandAndOneRecordsAreRefused) {
  std::string input;
  for (int i = 0; i < 50000; ++i) input += "x\r\n";
  input += "lc5\r\n";
  WriteExchange(input);
  EXPECT_EQ(1, Run());
  EXPECT_EQ(input, Exchange()) << "the exchange file stays as the host wrote it";
  // Nothing reads a work file the exchange file does not replace: none is left.
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
  EXPECT_EQ(kBanner, console_.text()) << "no progress line";
  EXPECT_EQ(kTooManyRecordsMessage, errors_.text()) << "the reason, on standard error too";
}

// With -n the first pass counts every record and the loop handles them all;
// everything else is as for a file within the limit.
TEST_F(RunTest, MinusNHandlesEveryRecord) {
  // 50001 dropped records, then an lc record.
  std::string input;
  for (int i = 0; i < 50001; ++i) input += "\r\n";
  input += "lc5\r\n";
  WriteExchange(input);
  EXPECT_EQ(0, Run({"-u", "-n"}));
  EXPECT_EQ("lc5\r\ncn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc5\r\n", Exchange());
  std::string expected;
  for (unsigned i = 1; i <= 50002; i += 32) expected += Progress(i, 50002);
  EXPECT_EQ(expected, console_.text());
  EXPECT_EQ("", errors_.text());
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
}

// Within the limit -n changes no byte of the result or the console.
TEST_F(RunTest, MinusNChangesNothingWithinTheLimit) {
  for (std::string_view input : {std::string_view(kSquareInput), std::string_view("")}) {
    WriteExchange(std::string(input));
    console_.Clear();
    EXPECT_EQ(0, Run({"-b"}));
    std::string without = Exchange();
    std::string consoleWithout = console_.text();
    WriteExchange(std::string(input));
    console_.Clear();
    EXPECT_EQ(0, Run({"-n", "-b"}));
    EXPECT_EQ(without, Exchange());
    EXPECT_EQ(consoleWithout, console_.text());
  }
}

// ---------------------------------------------------------------------------
// The help, before any file is touched.

// "/?" and "-?" answer as "--help" does, before any file is touched.
TEST_F(RunTest, QuestionMarkPrintsTheHelp) {
  WriteExchange(kSquareInput);
  StringSink help;
  // The expected text comes from the function that writes the help, so rewording the help does not
  // break this test.
  WriteInformation(InformationRequest::Help, help);
  for (std::string_view question : {"/?", "-?"}) {
    SCOPED_TRACE(std::string(question));
    console_.Clear();
    // The banner is missing although -u is not given: the help is the whole output.
    EXPECT_EQ(0, Run({"-c", question}));
    EXPECT_EQ(help.text(), console_.text());
    EXPECT_EQ("", errors_.text()) << "no Illegal Option.";
    EXPECT_EQ(kSquareInput, Exchange());
    EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
  }
}

// ---------------------------------------------------------------------------
// CopyAndCountLines.

TEST_F(RunTest, CopyAndCountLinesCountsAndCopies) {
  WriteExchange("a\r\nb\rc\n" + std::string(300, 'd') + "\r\ne");
  WorkFile target(disk_, kWorkFileName);
  std::unique_ptr<InputFile> source = disk_.OpenForReading(kExchangeFileName);
  ASSERT_NE(nullptr, source);
  FirstPassResult result =
      CopyAndCountLines(*source, kExchangeFileName, target, RecordLimit::Capped, errors_);
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(4u, result.count);
  EXPECT_EQ(301u, result.longest) << "the longest record and its line feed";
  EXPECT_EQ("a\r\nbc\r\n" + std::string(300, 'd') + "\r\ne\r\n", Bytes(kWorkFileName));
}

// Capped, the copy stops one record past the limit; with -n it takes them all.
TEST_F(RunTest, CopyAndCountLinesStopsAt50001UnlessUnlimited) {
  WriteExchange(CopiedRecords(50005));
  for (auto [limit, copied] :
       {std::pair{RecordLimit::Capped, 50001u}, std::pair{RecordLimit::None, 50005u}}) {
    SCOPED_TRACE(copied);
    WorkFile target(disk_, kWorkFileName);
    std::unique_ptr<InputFile> source = disk_.OpenForReading(kExchangeFileName);
    ASSERT_NE(nullptr, source);
    FirstPassResult result = CopyAndCountLines(*source, kExchangeFileName, target, limit, errors_);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(copied, result.count);
    EXPECT_EQ(CopiedRecords(copied), Bytes(kWorkFileName));
  }
}

TEST_F(RunTest, CopyAndCountLinesIntoAWorkFileThatCannotBeCreated) {
  WriteExchange("a\r\n");
  std::filesystem::create_directory(folder_.PathOf(kWorkFileName));
  WorkFile target(disk_, kWorkFileName);
  std::unique_ptr<InputFile> source = disk_.OpenForReading(kExchangeFileName);
  ASSERT_NE(nullptr, source);
  FirstPassResult result =
      CopyAndCountLines(*source, kExchangeFileName, target, RecordLimit::Capped, errors_);
  EXPECT_EQ(255, result.status);
  EXPECT_EQ("Cannot open file: jwc_temp.$$$\n", errors_.text());
}

TEST_F(RunTest, WorkFileGoes) {
  WriteExchange("a\r\n");
  {
    WorkFile work(disk_, kWorkFileName);
    std::unique_ptr<InputFile> source = disk_.OpenForReading(kExchangeFileName);
    ASSERT_NE(nullptr, source);
    ASSERT_EQ(
        0,
        CopyAndCountLines(*source, kExchangeFileName, work, RecordLimit::Capped, errors_).status);
    EXPECT_TRUE(FileExists(folder_.PathOf(kWorkFileName)));
  }
  EXPECT_FALSE(FileExists(folder_.PathOf(kWorkFileName)));
  // A name it did not create itself is not its to remove.
  std::filesystem::remove(folder_.PathOf(kWorkFileName));
  std::filesystem::create_directory(folder_.PathOf(kWorkFileName));
  {
    WorkFile work(disk_, kWorkFileName);
    EXPECT_EQ(nullptr, work.Create());
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder_.PathOf(kWorkFileName)));
}

}  // namespace
}  // namespace kageo
