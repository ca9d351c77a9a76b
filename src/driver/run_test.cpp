#include "driver/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "common/text_sink.h"
#include "driver/disk_file_system.h"
#include "driver/file_system.h"
#include "driver/options.h"
#include "driver/replacement_file.h"
#include "faulty_file_system.h"
#include "test_folder.h"

namespace kageo {
namespace {

using testing::Fault;
using testing::FaultyFileSystem;
using testing::FileExists;
using testing::FirstDifference;
using testing::kEveryCall;
using testing::kReplacement;
using testing::Operation;
using testing::ReadFileBytes;
using testing::TestFolder;
using testing::WriteFileBytes;
using Files = std::vector<std::string>;

// The banner, converted from its text with
// `iconv -f UTF-8 -t CP932`, each line followed by a line feed.
constexpr std::string_view kBanner =
    // ■□■□■□■□■□■□■□■□■□■□■□■□■□■□■
    "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0"
    "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0"
    "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\n"
    // □                                                      □
    "\x81\xa0                                                      \x81\xa0\n"
    // ■      アサギリカザミドリ   外部変形 for JW_CAD        ■
    "\x81\xa1      \x83\x41\x83\x54\x83\x4d\x83\x8a\x83\x4a\x83\x55\x83\x7e\x83\x68\x83\x8a"
    "   \x8a\x4f\x95\x94\x95\xcf\x8c\x60 for JW_CAD        \x81\xa1\n"
    // □      KAGEO.exe (多角形内  図形消去プログラム)        □
    "\x81\xa0      KAGEO.exe (\x91\xbd\x8a\x70\x8c\x60\x93\xe0  \x90\x7d\x8c\x60\x8f\xc1"
    "\x8b\x8e\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80)        \x81\xa0\n"
    // ■                                                      ■
    "\x81\xa1                                                      \x81\xa1\n"
    // □                    Last Modified: 24Mar1998          □
    "\x81\xa0                    Last Modified: 24Mar1998          \x81\xa0\n"
    // ■                                   Version 1.2        ■
    "\x81\xa1                                   Version 1.2        \x81\xa1\n"
    // □                                                      □
    "\x81\xa0                                                      \x81\xa0\n"
    // ■□■□■□■□■□■□■□■□■□■□■□■□■□■□■
    "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0"
    "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0"
    "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\n"
    // (empty line)
    "\n"
    //   外部処理実行中 (時間がかかります)     AUTO.JWCに図面を待避しました。
    "  \x8a\x4f\x95\x94\x8f\x88\x97\x9d\x8e\xc0\x8d\x73\x92\x86 (\x8e\x9e\x8a\xd4\x82\xaa"
    "\x82\xa9\x82\xa9\x82\xe8\x82\xdc\x82\xb7)     AUTO.JWC\x82\xc9\x90\x7d\x96\xca\x82\xf0"
    "\x91\xd2\x94\xf0\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42\n"
    // (empty line)
    "\n";

// "he  要素数オーバー    MAX=50000" and CR LF, as the work file holds it.
constexpr std::string_view kTooManyRecords =
    "he  \x97\x76\x91\x66\x90\x94\x83\x49\x81\x5b\x83\x6f\x81\x5b    MAX=50000\r\n";
// The same message on standard error, for the drafter: the host only reports
// that nothing ran.
constexpr std::string_view kTooManyRecordsMessage =
    "\x97\x76\x91\x66\x90\x94\x83\x49\x81\x5b\x83\x6f\x81\x5b    MAX=50000\n";
// "he  範囲エラー" and CR LF.
constexpr std::string_view kRangeErrorRecord = "he  \x94\xcd\x88\xcd\x83\x47\x83\x89\x81\x5b\r\n";
// "消去範囲の指定が変です pp= ".
constexpr std::string_view kBadRegionMessage =
    "\x8f\xc1\x8b\x8e\x94\xcd\x88\xcd\x82\xcc\x8e\x77\x92\xe8\x82\xaa\x95\xcf\x82\xc5"
    "\x82\xb7 pp= ";

constexpr std::string_view kDefaultClosing = "cn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc20\r\n";

// One line record on its way: the line 0 5 20 5 through the
// square (5, 0), (15, 0), (15, 10), (5, 10), as the host writes it.
constexpr std::string_view kSquareInput =
    "hq\r\nhp1+ 5 0\r\nhp2+ 15 0\r\nhp3+ 15 10\r\nhp4+ 5 10\r\nlc1\r\nlt1\r\n#\r\n 0 5 20 5\r\n";
constexpr std::string_view kSquareOutput =
    "hd\r\nlc1\r\nlt1\r\n#\r\n"
    " 0.000000e+00 5.000000e+00 5.000000e+00 5.000000e+00\r\n"
    " 1.500000e+01 5.000000e+00 2.000000e+01 5.000000e+00\r\n"
    "cn14\r\npn14\r\nlg14\r\nly14\r\nlt1\r\nlc1\r\n";

std::string Progress(unsigned record, unsigned count) {
  return "  Now, processing......" + std::to_string(record) + "/" + std::to_string(count) + "\r";
}

// count records, each "lx<n>\r\n" (an l record, copied unchanged).
std::string CopiedRecords(unsigned count) {
  std::string text;
  for (unsigned i = 0; i < count; ++i) text += "lx" + std::to_string(i) + "\r\n";
  return text;
}

class RunTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string_view> arguments, FileSystem& fs) {
    return RunTool(arguments, fs, console_, errors_);
  }
  int Run(std::vector<std::string_view> arguments = {}) { return Run(std::move(arguments), disk_); }

  void WriteExchange(std::string_view bytes) {
    WriteFileBytes(folder_.PathOf(kExchangeFileName), std::string(bytes));
  }
  std::string Exchange() const { return Bytes(kExchangeFileName); }
  std::string Bytes(const std::string& name) const {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(folder_.PathOf(name), bytes)) << name << " is missing";
    return bytes;
  }

  TestFolder folder_;
  DiskFileSystem disk_{folder_.path()};
  StringSink console_;
  StringSink errors_;
};

// ---------------------------------------------------------------------------
// The console.

TEST_F(RunTest, BannerIsItsTextInCodePage932) {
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
  EXPECT_EQ(0, Run({"u", "c", "jwc_temp.txt"}));
  EXPECT_EQ(std::string(kBanner) + Progress(1, 1), console_.text());
  EXPECT_EQ("", errors_.text());
}

TEST_F(RunTest, ProgressEvery32Records) {
  struct ProgressCase {
    unsigned records;
    std::vector<unsigned> shown;
  };
  const ProgressCase kCases[] = {
      {0, {}},       {1, {1}},      {32, {1}},         {33, {1, 33}},
      {40, {1, 33}}, {64, {1, 33}}, {65, {1, 33, 65}}, {100, {1, 33, 65, 97}},
  };
  for (const ProgressCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.records) + " records");
    WriteExchange(CopiedRecords(c.records));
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
  EXPECT_EQ(std::string(kBanner) + "  Now, processing......1/40\r  Now, processing......33/40\r",
            console_.text());
}

// A line is one record whatever its length, in the count and the progress.
TEST_F(RunTest, A300CharacterLineIsOneRecord) {
  std::string longRecord = "lx" + std::string(296, 'y') + "\r\n";
  ASSERT_EQ(300u, longRecord.size());
  std::string input = CopiedRecords(10) + longRecord + CopiedRecords(29);
  WriteExchange(input);
  EXPECT_EQ(0, Run({"-u"}));
  EXPECT_EQ(Progress(1, 40) + Progress(33, 40), console_.text());
  EXPECT_EQ(input + "cn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc20\r\n", Exchange());
}

TEST_F(RunTest, A300CharacterLineRecordIsClippedWhole) {
  // The numbers stand at the end of the long line; pieces of 254 characters
  // would lose them.
  std::string input(kSquareInput.substr(0, kSquareInput.size() - 11));  // without " 0 5 20 5"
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
  for (int i = 0; i < 30; ++i) after += "lc7\r\n";
  for (const char* option : {"-b", "-m"}) {
    SCOPED_TRACE(option);
    console_.Clear();
    WriteExchange("hq\r\nhp1+ 0 0\r\nhp2+ 10 0\r\n#\r\n" + after + "ly3");
    EXPECT_EQ(0, Run({"-u", option}));
    // The empty line is copied too: it is a record as read. Only the last
    // line gains its line feed, as every record read does.
    std::string copied = after;
    EXPECT_EQ("hd\r\n#\r\n" + std::string(kRangeErrorRecord) + copied +
                  "ly3\r\ncn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc20\r\n",
              Exchange());
    EXPECT_EQ(Progress(1, 45) + std::string(kBadRegionMessage) + "2\n" + Progress(33, 45),
              console_.text());
  }
}

TEST_F(RunTest, MissingExchangeFile) {
  EXPECT_EQ(255, Run());
  EXPECT_EQ("Cannot open file: jwc_temp.txt\n", errors_.text());
  EXPECT_EQ(kBanner, console_.text());
  EXPECT_TRUE(folder_.Files().empty());
}

TEST_F(RunTest, StaleWorkFileIsOverwrittenAndDeleted) {
  WriteFileBytes(folder_.PathOf(kWorkFileName), "old work file\r\n");
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ(kSquareOutput, Exchange());
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
}

TEST_F(RunTest, FileOfTheReplacementsNameIsLeftAlone) {
  // The new exchange file is written under a name not yet taken.
  WriteFileBytes(folder_.PathOf("jwc_temp.$00"), "the user's file");
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ(kSquareOutput, Exchange());
  EXPECT_EQ((Files{"jwc_temp.$00", "jwc_temp.txt"}), folder_.Files());
  EXPECT_EQ("the user's file", Bytes("jwc_temp.$00"));
}

TEST_F(RunTest, ManyRunsInOneProcessAreAlike) {
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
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
  for (int i = 0; i < 49999; ++i) input += "\r\n";
  input += "lc5\r\n";
  WriteExchange(input);
  EXPECT_EQ(0, Run({"-u"}));
  EXPECT_EQ("lc5\r\ncn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc5\r\n", Exchange());
  std::string expected;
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
  EXPECT_EQ(kTooManyRecords, Bytes(kWorkFileName)) << "the work file holds only the he record";
  EXPECT_EQ((Files{"jwc_temp.$$$", "jwc_temp.txt"}), folder_.Files());
  EXPECT_EQ(kBanner, console_.text()) << "no progress line";
  EXPECT_EQ(kTooManyRecordsMessage, errors_.text()) << "the reason, on standard error too";
}

// ---------------------------------------------------------------------------
// Hostile folders: other runs, planted names, leftovers.

// Two runs at once would share the work file and interleave their output.
TEST_F(RunTest, SecondRunInTheSameFolderIsRefused) {
  WriteExchange(kSquareInput);
  DiskFileSystem firstRun(folder_.path());
  std::unique_ptr<FolderLock> held = firstRun.LockFolder().lock;
  ASSERT_NE(nullptr, held);
  EXPECT_EQ(1, Run({"-u", "-c"}));
  EXPECT_EQ("Cannot lock file: jwc_temp.txt\n", errors_.text());
  EXPECT_EQ(kSquareInput, Exchange());
  held.reset();
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
  errors_.Clear();
  EXPECT_EQ(0, Run({"-u", "-c"})) << "once the other run is over";
  EXPECT_EQ(kSquareOutput, Exchange());
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files()) << "no lock file left behind";
}

// "/?" and "-?" answer as "--help" does, before any file is touched.
TEST_F(RunTest, QuestionMarkPrintsTheHelp) {
  WriteExchange(kSquareInput);
  StringSink help;
  WriteInformation(InformationRequest::Help, help);
  for (std::string_view question : {"/?", "-?"}) {
    SCOPED_TRACE(std::string(question));
    console_.Clear();
    EXPECT_EQ(0, Run({"-c", question}));
    EXPECT_EQ(help.text(), console_.text());
    EXPECT_EQ("", errors_.text()) << "no Illegal Option.";
    EXPECT_EQ(kSquareInput, Exchange());
    EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
  }
}

// A name that is not a regular file cannot be opened, on every system.
TEST_F(RunTest, DirectoriesOfTheFileNames) {
  std::filesystem::create_directory(folder_.PathOf(kExchangeFileName));
  EXPECT_EQ(255, Run({"-u", "-c"}));
  EXPECT_EQ("Cannot open file: jwc_temp.txt\n", errors_.text());
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());

  std::filesystem::remove(folder_.PathOf(kExchangeFileName));
  WriteExchange(kSquareInput);
  std::filesystem::create_directory(folder_.PathOf(kWorkFileName));
  errors_.Clear();
  EXPECT_EQ(255, Run({"-u", "-c"}));
  EXPECT_EQ("Cannot open file: jwc_temp.$$$\n", errors_.text());
  EXPECT_EQ(kSquareInput, Exchange());
  EXPECT_TRUE(std::filesystem::is_directory(folder_.PathOf(kWorkFileName)));
}

// Leftovers of interrupted runs under the old names (and a user's files of
// such names) never stop a run and are left alone.
TEST_F(RunTest, OldTemporaryNamesDoNotStopTheRun) {
  Files expected{"jwc_temp.txt"};
  for (int n = 0; n < 100; ++n) {
    std::string name = "jwc_temp.$" + std::string(1, static_cast<char>('0' + n / 10)) +
                       std::string(1, static_cast<char>('0' + n % 10));
    WriteFileBytes(folder_.PathOf(name), "left over");
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ("", errors_.text());
  EXPECT_EQ(kSquareOutput, Exchange());
  EXPECT_EQ(expected, folder_.Files());
}

// A replacement file an earlier run left (killed before its rename) goes;
// one changed since the lock was taken may be another program's and stays.
TEST_F(RunTest, LeftoverReplacementOfAnEarlierRunIsRemoved) {
  const std::string leftover = ReplacementPrefix(kExchangeFileName) + "0123abcd";
  const std::string recent = ReplacementPrefix(kExchangeFileName) + "89abcdef";
  const std::string notOurs = ReplacementPrefix(kExchangeFileName) + "0123abcdX";
  for (const std::string& name : {leftover, recent, notOurs}) {
    WriteFileBytes(folder_.PathOf(name), "half a result");
  }
  auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(folder_.PathOf(leftover), hourAgo);
  std::filesystem::last_write_time(folder_.PathOf(notOurs), hourAgo);
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ(kSquareOutput, Exchange());
  EXPECT_EQ((Files{notOurs, recent, "jwc_temp.txt"}), folder_.Files());
}

// A read-only exchange file is replaced on every system, and the new one is
// read-only as well.
TEST_F(RunTest, ReadOnlyExchangeFileIsReplacedAndStaysReadOnly) {
  namespace fs = std::filesystem;
  WriteExchange(kSquareInput);
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(folder_.PathOf(kExchangeFileName), readOnly);
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ("", errors_.text());
  EXPECT_EQ(kSquareOutput, Exchange());
  EXPECT_EQ(fs::perms::none,
            fs::status(folder_.PathOf(kExchangeFileName)).permissions() & fs::perms::owner_write);
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
  fs::permissions(folder_.PathOf(kExchangeFileName), fs::perms::owner_write, fs::perm_options::add);
}

#ifndef _WIN32
// A link planted under the work file's name: kageo truncated and filled the
// file it led to. The work file is always one kageo creates itself.
TEST_F(RunTest, PlantedLinksAsTheWorkFileAreNotFollowed) {
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    TestFolder elsewhere;
    WriteFileBytes(elsewhere.PathOf("precious"), "precious\r\n");
    if (hard) {
      std::filesystem::create_hard_link(elsewhere.PathOf("precious"),
                                        folder_.PathOf(kWorkFileName));
    } else {
      std::filesystem::create_symlink(elsewhere.PathOf("precious"), folder_.PathOf(kWorkFileName));
    }
    WriteExchange(kSquareInput);
    EXPECT_EQ(0, Run({"-u", "-c"}));
    EXPECT_EQ(kSquareOutput, Exchange());
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(elsewhere.PathOf("precious"), bytes));
    EXPECT_EQ("precious\r\n", bytes);
    EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
  }
}

#endif

// Puts another file under the work file's name once the record loop has
// written it, as a co-user of a shared folder can: a link to a file only the
// runner may read, or (where links need a privilege) a file of its own.
class SwappingFileSystem final : public FileSystem {
 public:
  SwappingFileSystem(DiskFileSystem& disk, const TestFolder& folder, std::string planted)
      : disk_(disk), folder_(folder), planted_(std::move(planted)) {}
  FolderLockResult LockFolder() override { return disk_.LockFolder(); }
  std::unique_ptr<InputFile> OpenForReading(const std::string& name) override {
    return disk_.OpenForReading(name);
  }
  std::unique_ptr<OutputFile> CreateNew(const std::string& name) override {
    return disk_.CreateNew(name);
  }
  // The replacement is created once the record loop is done.
  std::unique_ptr<OutputFile> CreateNewLike(const std::string& name,
                                            const std::string& model) override {
    std::error_code error;
#ifdef _WIN32
    WriteFileBytes(folder_.PathOf("planted"), "planted\r\n");
#else
    std::filesystem::create_symlink(planted_, folder_.PathOf("planted"), error);
#endif
    std::filesystem::rename(folder_.PathOf("planted"), folder_.PathOf(kWorkFileName), error);
    swapped_ = !error;
    return disk_.CreateNewLike(name, model);
  }
  bool Remove(const std::string& name) override { return disk_.Remove(name); }
  bool Replace(const std::string& from, const std::string& to) override {
    return disk_.Replace(from, to);
  }
  std::vector<std::string> ListOlderThanLock(std::string_view prefix) override {
    return disk_.ListOlderThanLock(prefix);
  }
  bool swapped() const { return swapped_; }

 private:
  DiskFileSystem& disk_;
  const TestFolder& folder_;
  std::string planted_;
  bool swapped_ = false;
};

// The post-pass reads the file the record loop wrote, whatever the name
// stands for by then: never the runner's private file behind a planted link.
TEST_F(RunTest, WorkFileSwappedAfterTheRecordLoopIsNotRead) {
  TestFolder elsewhere;
  WriteFileBytes(elsewhere.PathOf("private"), "private\r\n");
  WriteExchange(kSquareInput);
  SwappingFileSystem fs(disk_, folder_, elsewhere.PathOf("private"));
  EXPECT_EQ(0, Run({"-u", "-c"}, fs));
  EXPECT_EQ("", errors_.text());
  EXPECT_EQ(kSquareOutput, Exchange());
#ifndef _WIN32
  // Windows refuses to rename over a file that is open.
  EXPECT_TRUE(fs.swapped());
#endif
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(elsewhere.PathOf("private"), bytes));
  EXPECT_EQ("private\r\n", bytes);
}

#ifndef _WIN32
// A dangling link among the leftovers does not stop the run either.
TEST_F(RunTest, DanglingLinksDoNotStopTheRun) {
  std::filesystem::create_symlink("/nonexistent/kageo", folder_.PathOf(kWorkFileName));
  std::filesystem::create_symlink("/nonexistent/kageo", folder_.PathOf("jwc_temp.$00"));
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ(kSquareOutput, Exchange());
  EXPECT_EQ((Files{"jwc_temp.$00", "jwc_temp.txt"}), folder_.Files());
}

// A private exchange file stays private: the replacement takes its mode.
TEST_F(RunTest, ExchangeFileKeepsItsPermissions) {
  for (mode_t mode : {0600, 0644, 0664, 0400}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    std::filesystem::remove(folder_.PathOf(kExchangeFileName));
    WriteExchange(kSquareInput);
    ASSERT_EQ(0, chmod(folder_.PathOf(kExchangeFileName).c_str(), mode));
    EXPECT_EQ(0, Run({"-u", "-c"}));
    EXPECT_EQ(kSquareOutput, Exchange());
    struct stat info;
    ASSERT_EQ(0, stat(folder_.PathOf(kExchangeFileName).c_str(), &info));
    EXPECT_EQ(mode, info.st_mode & 07777);
  }
}
#endif

// ---------------------------------------------------------------------------
// CopyAndCountLines.

TEST_F(RunTest, CopyAndCountLinesCountsAndCopies) {
  WriteExchange("a\r\nb\rc\n" + std::string(300, 'd') + "\r\ne");
  WorkFile target(disk_, kWorkFileName);
  FirstPassResult result = CopyAndCountLines(disk_, kExchangeFileName, target, errors_);
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(4u, result.count);
  EXPECT_EQ(301u, result.longest) << "the longest record and its line feed";
  EXPECT_EQ("a\r\nbc\r\n" + std::string(300, 'd') + "\r\ne\r\n", Bytes(kWorkFileName));
}

TEST_F(RunTest, CopyAndCountLinesStopsAt50001) {
  WriteExchange(CopiedRecords(50005));
  WorkFile target(disk_, kWorkFileName);
  FirstPassResult result = CopyAndCountLines(disk_, kExchangeFileName, target, errors_);
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(50001u, result.count);
  EXPECT_EQ(CopiedRecords(50001), Bytes(kWorkFileName));
}

TEST_F(RunTest, CopyAndCountLinesOfAMissingFile) {
  WorkFile target(disk_, kWorkFileName);
  FirstPassResult result = CopyAndCountLines(disk_, "missing.txt", target, errors_);
  EXPECT_EQ(255, result.status);
  EXPECT_EQ("Cannot open file: missing.txt\n", errors_.text());
  EXPECT_TRUE(folder_.Files().empty());
}

TEST_F(RunTest, WorkFileGoesUnlessHandedOn) {
  WriteExchange("a\r\n");
  for (bool handOn : {false, true}) {
    SCOPED_TRACE(handOn ? "handed on" : "not handed on");
    {
      WorkFile work(disk_, kWorkFileName);
      ASSERT_EQ(0, CopyAndCountLines(disk_, kExchangeFileName, work, errors_).status);
      if (handOn)
        work.HandOn();
    }
    EXPECT_EQ(handOn, FileExists(folder_.PathOf(kWorkFileName)));
  }
  // A name it did not create itself is not its to remove.
  std::filesystem::remove(folder_.PathOf(kWorkFileName));
  std::filesystem::create_directory(folder_.PathOf(kWorkFileName));
  {
    WorkFile work(disk_, kWorkFileName);
    EXPECT_EQ(nullptr, work.Create());
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder_.PathOf(kWorkFileName)));
}

// ---------------------------------------------------------------------------
// Nothing lost when something fails: a FileSystem that makes one chosen
// operation fail, on the real disk otherwise.

struct FailureCase {
  const char* name;
  Fault fault;
  const char* errors;  // standard error, without its line feed
  int status;
};

// Each failure leaves the exchange file byte for byte as the host wrote it and
// no file of kageo's behind.
const FailureCase kFailureCases[] = {
    {"another run holds the folder", {Operation::Lock, "", 1}, "Cannot lock file: jwc_temp.txt", 1},
    {"the folder refuses the lock",
     {Operation::FolderLock, "", 1},
     "Cannot open file: jwc_temp.$$$",
     255},
    {"exchange file cannot be opened in the first pass",
     {Operation::OpenForReading, kExchangeFileName, 1},
     "Cannot open file: jwc_temp.txt",
     255},
    {"work file cannot be created in the first pass",
     {Operation::CreateNew, kWorkFileName, 1},
     "Cannot open file: jwc_temp.$$$",
     255},
    {"writing the first pass's copy fails",
     {Operation::Write, kWorkFileName, 1},
     "Cannot write file: jwc_temp.$$$ (disk full)",
     1},
    {"closing the first pass's copy fails",
     {Operation::Close, kWorkFileName, 1},
     "Cannot write file: jwc_temp.$$$ (I/O error)",
     1},
    {"the work file cannot be created for the record loop",
     {Operation::CreateNew, kWorkFileName, 2},
     "Cannot open file: jwc_temp.$$$",
     1},
    {"writing the record loop's output fails",
     {Operation::Write, kWorkFileName, 2},
     "Cannot write file: jwc_temp.$$$ (disk full)",
     1},
    {"reading the exchange file fails in the first pass",
     {Operation::Read, kExchangeFileName, 1},
     "Cannot read file: jwc_temp.txt",
     1},
    {"reading the exchange file fails in the record loop",
     {Operation::Read, kExchangeFileName, 2},
     "Cannot read file: jwc_temp.txt",
     1},
    {"reading the work file fails in the post-pass",
     {Operation::Read, kWorkFileName, 2},
     "Cannot read file: jwc_temp.$$$",
     1},
    {"the work file cannot be read back for the post-pass",
     {Operation::ReadBack, kWorkFileName, 2},
     "Cannot open file: jwc_temp.$$$",
     1},
    {"no replacement file can be created",
     {Operation::CreateNew, kReplacement, kEveryCall},
     "Cannot open file: <replacement>",
     1},
    {"writing the replacement file fails",
     {Operation::Write, kReplacement, 1},
     "Cannot write file: <replacement> (disk full)",
     1},
    {"putting the replacement file on the disk fails",
     {Operation::Sync, kReplacement, 1},
     "Cannot write file: <replacement> (I/O error)",
     1},
    {"closing the replacement file fails",
     {Operation::Close, kReplacement, 1},
     "Cannot write file: <replacement> (I/O error)",
     1},
    {"renaming the replacement over the exchange file fails",
     {Operation::Replace, kReplacement, 1},
     "Cannot write file: jwc_temp.txt",
     1},
    {"memory runs out in the first pass",
     {Operation::RunOutOfMemory, kExchangeFileName, 1},
     "Cannot allocate memory",
     1},
    {"memory runs out in the record loop",
     {Operation::RunOutOfMemory, kExchangeFileName, 2},
     "Cannot allocate memory",
     1},
    {"memory runs out in the post-pass",
     {Operation::RunOutOfMemory, kWorkFileName, 2},
     "Cannot allocate memory",
     1},
};

// The message, where "<replacement>" stands for the name of a replacement
// file, which is random.
bool IsMessage(const std::string& expected, const std::string& actual) {
  std::size_t at = expected.find(kReplacement);
  if (at == std::string::npos)
    return expected == actual;
  std::string_view rest = std::string_view(expected).substr(at + std::strlen(kReplacement));
  if (actual.size() < at + rest.size() || actual.compare(0, at, expected, 0, at) != 0 ||
      actual.compare(actual.size() - rest.size(), rest.size(), rest) != 0) {
    return false;
  }
  return IsReplacementName(actual.substr(at, actual.size() - at - rest.size()), kExchangeFileName);
}

TEST_F(RunTest, NothingLostWhenSomethingFails) {
  // A small input, buffered until the close, and one whose output is written
  // on the way.
  const std::string kInputs[] = {std::string(kSquareInput),
                                 std::string(kSquareInput) + CopiedRecords(20000)};
  for (const std::string& input : kInputs) {
    for (const FailureCase& c : kFailureCases) {
      SCOPED_TRACE(std::string(c.name) + ", input of " + std::to_string(input.size()) + " bytes");
      TestFolder folder;
      WriteFileBytes(folder.PathOf(kExchangeFileName), input);
      DiskFileSystem disk(folder.path());
      FaultyFileSystem fs(disk, c.fault);
      StringSink console;
      StringSink errors;
      EXPECT_EQ(c.status, RunTool(std::vector<std::string_view>{"-u", "-c"}, fs, console, errors));
      EXPECT_TRUE(fs.hit()) << "the fault was not reached";
      const std::string& text = errors.text();
      EXPECT_TRUE(!text.empty() && text.back() == '\n' &&
                  IsMessage(c.errors, text.substr(0, text.size() - 1)))
          << text;
      std::string exchange;
      EXPECT_TRUE(ReadFileBytes(folder.PathOf(kExchangeFileName), exchange));
      EXPECT_TRUE(exchange == input)
          << "the exchange file changed: " << FirstDifference(input, exchange);
      EXPECT_EQ(Files{"jwc_temp.txt"}, folder.Files()) << "files left behind";
      EXPECT_EQ("", console.text());
    }
  }
}

// A folder that refuses the lock (read-only, or not listable) ends the run
// as a folder that refuses the work file does, naming no other run; a
// missing exchange file is named first, as the first pass names it.
TEST_F(RunTest, FolderThatRefusesTheLock) {
  struct Case {
    const char* name;
    bool exchangeFile;
    const char* errors;
  };
  const Case kCases[] = {
      {"the exchange file is there", true, "Cannot open file: jwc_temp.$$$\n"},
      {"no exchange file", false, "Cannot open file: jwc_temp.txt\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    if (c.exchangeFile)
      WriteFileBytes(folder.PathOf(kExchangeFileName), std::string(kSquareInput));
    DiskFileSystem disk(folder.path());
    FaultyFileSystem fs(disk, {Operation::FolderLock, "", 1});
    StringSink console;
    StringSink errors;
    std::vector<std::string_view> arguments = {"-c"};
    EXPECT_EQ(255, RunTool(arguments, fs, console, errors));
    EXPECT_EQ(c.errors, errors.text());
    EXPECT_EQ(kBanner, console.text());
    EXPECT_EQ(c.exchangeFile ? Files{"jwc_temp.txt"} : Files{}, folder.Files());
    std::string exchange;
    EXPECT_EQ(c.exchangeFile, ReadFileBytes(folder.PathOf(kExchangeFileName), exchange));
    EXPECT_EQ(c.exchangeFile ? kSquareInput : std::string_view(), exchange);
  }
}

TEST_F(RunTest, ExchangeFileCannotBeOpenedForTheRecordLoop) {
  WriteExchange(kSquareInput);
  FaultyFileSystem fs(disk_, {Operation::OpenForReading, kExchangeFileName, 2});
  EXPECT_EQ(1, Run({"-u", "-c"}, fs));
  EXPECT_TRUE(fs.hit());
  EXPECT_EQ("Cannot open file: jwc_temp.txt\n", errors_.text());
  EXPECT_EQ(kSquareInput, Exchange());
  EXPECT_EQ("", Bytes(kWorkFileName)) << "the work file is left empty";
}

TEST_F(RunTest, WorkFileThatCannotBeDeletedStaysWithoutMessage) {
  WriteExchange(kSquareInput);
  // The third removal: the first two clear the name before each creation.
  FaultyFileSystem fs(disk_, {Operation::Remove, kWorkFileName, 3});
  EXPECT_EQ(0, Run({"-u", "-c"}, fs));
  EXPECT_TRUE(fs.hit());
  EXPECT_EQ("", errors_.text());
  EXPECT_EQ(kSquareOutput, Exchange());
  EXPECT_EQ((Files{"jwc_temp.$$$", "jwc_temp.txt"}), folder_.Files());
}

TEST_F(RunTest, ExchangeFileIsReplacedNotRewrittenInPlace) {
  WriteExchange(kSquareInput);
  FaultyFileSystem fs(disk_, {Operation::Remove, "no such file", 1});
  EXPECT_EQ(0, Run({"-u", "-c"}, fs));
  for (const std::string& entry : fs.log()) {
    EXPECT_NE("write jwc_temp.txt", entry);
  }
  EXPECT_EQ(kSquareOutput, Exchange());
}

TEST_F(RunTest, FiftyThousandAndOneRecordsWhenTheWorkFileCannotBeWritten) {
  std::string input;
  for (int i = 0; i < 50001; ++i) input += "x\r\n";
  WriteExchange(input);
  FaultyFileSystem fs(disk_, {Operation::Close, kWorkFileName, 2});
  EXPECT_EQ(1, Run({"-u", "-c"}, fs));
  EXPECT_TRUE(fs.hit());
  EXPECT_EQ(std::string(kTooManyRecordsMessage) + "Cannot write file: jwc_temp.$$$ (I/O error)\n",
            errors_.text());
  EXPECT_EQ(input, Exchange());
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
}

// The new exchange file is on the disk before it takes the old one's name.
TEST_F(RunTest, ReplacementIsSyncedBeforeTheRename) {
  WriteExchange(kSquareInput);
  FaultyFileSystem fs(disk_, {Operation::None, "", 1});
  EXPECT_EQ(0, Run({"-u", "-c"}, fs));
  std::vector<std::string> log;
  for (const std::string& entry : fs.log()) {
    if (entry.find(kReplacement) != std::string::npos || entry.rfind("replace ", 0) == 0)
      log.push_back(entry.rfind("replace ", 0) == 0 ? "replace" : entry);
  }
  EXPECT_EQ((std::vector<std::string>{"sync <replacement>", "close <replacement>", "replace"}),
            log);
}

}  // namespace
}  // namespace kageo
