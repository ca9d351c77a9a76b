// Runs the real kageo binary on each case folder of tests/e2e.
//
// A case folder holds:
//   input.txt        the exchange file the host wrote (absent: there is none)
//   args             the arguments, one per line (absent: no arguments)
//   expected.txt     the exchange file afterwards (absent: there must be none)
//   expected.work    the work file afterwards (absent: it must be gone)
//   expected.stdout  standard output (absent: not compared)
//   expected.stderr  standard error (absent: it must be empty)
//   expected.status  the exit status (absent: 0)
// No other file may be left in the folder.
//
// The binary to run is named by the environment variable KAGEO_BINARY.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_folder.h"

namespace kageo::testing {
namespace {

std::vector<std::string> ListCases() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(KAGEO_E2E_CASES)) {
    if (entry.is_directory())
      names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, MatchesExpectedFiles) {
  std::string caseDir = std::string(KAGEO_E2E_CASES) + "/" + GetParam();
  auto casePath = [&](const char* name) { return caseDir + "/" + name; };
  TestFolder captures;
  TestFolder work;

  std::string input;
  if (ReadFileBytes(casePath("input.txt"), input)) {
    WriteFileBytes(work.PathOf("jwc_temp.txt"), input);
  }
  const char* binary = std::getenv("KAGEO_BINARY");
  ASSERT_NE(nullptr, binary) << "KAGEO_BINARY names no kageo binary";
  ProcessRequest request{binary, ReadArguments(casePath("args")), work.path(),
                         captures.PathOf("stdout"), captures.PathOf("stderr")};
  std::string message;
  int status = RunProcess(request, message);
  ASSERT_NE(-1, status) << binary << ": " << message;

  std::string expectedStatus = "0";
  ReadFileBytes(casePath("expected.status"), expectedStatus);
  EXPECT_EQ(std::atoi(expectedStatus.c_str()), status) << "exit status";

  std::string actual;
  std::string expected;
  if (ReadFileBytes(casePath("expected.stdout"), expected)) {
    ReadFileBytes(captures.PathOf("stdout"), actual);
    EXPECT_EQ("", FirstDifference(expected, actual)) << "standard output";
  }
  expected.clear();
  ReadFileBytes(casePath("expected.stderr"), expected);
  actual.clear();
  ReadFileBytes(captures.PathOf("stderr"), actual);
  EXPECT_EQ("", FirstDifference(expected, actual)) << "standard error";

  std::vector<std::string> expectedFiles;
  const std::pair<const char*, const char*> kLeft[] = {{"expected.txt", "jwc_temp.txt"},
                                                       {"expected.work", "jwc_temp.$$$"}};
  for (const auto& [expectedName, leftName] : kLeft) {
    if (!ReadFileBytes(casePath(expectedName), expected))
      continue;
    expectedFiles.push_back(leftName);
    actual.clear();
    EXPECT_TRUE(ReadFileBytes(work.PathOf(leftName), actual)) << leftName << " is missing";
    EXPECT_EQ("", FirstDifference(expected, actual)) << leftName;
  }
  std::sort(expectedFiles.begin(), expectedFiles.end());
  EXPECT_EQ(expectedFiles, work.Files()) << "files left in the folder";
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         EndToEnd,
                         ::testing::ValuesIn(ListCases()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

// Started without standard streams, with enough records that progress lines
// come between records already written: the files of the run never take the
// place of a missing stream, so the result is the same as with a console.
TEST(WithoutStandardStreams, ResultIsTheSame) {
  std::string input = "hq\r\nhp1+ 5 0\r\nhp2+ 15 0\r\nhp3+ 15 10\r\nhp4+ 5 10\r\n#\r\n";
  for (int i = 0; i < 8000; ++i) input += " 0 5 20 5\r\n";
  const char* binary = std::getenv("KAGEO_BINARY");
  ASSERT_NE(nullptr, binary) << "KAGEO_BINARY names no kageo binary";
  std::string results[2];
  for (bool without : {false, true}) {
    SCOPED_TRACE(without ? "without standard streams" : "with a console");
    TestFolder captures;
    TestFolder work;
    WriteFileBytes(work.PathOf("jwc_temp.txt"), input);
    ProcessRequest request{
        binary, {}, work.path(), captures.PathOf("stdout"), captures.PathOf("stderr"), without};
    std::string message;
    EXPECT_EQ(0, RunProcess(request, message)) << message;
    EXPECT_EQ(std::vector<std::string>{"jwc_temp.txt"}, work.Files());
    EXPECT_TRUE(ReadFileBytes(work.PathOf("jwc_temp.txt"), results[without]));
  }
  EXPECT_EQ("", FirstDifference(results[0], results[1]));
}

// Under -n a file of more records than the limit is handled whole, every
// record as within the limit, and the progress line counts past it.
TEST(NoRecordLimit, EveryRecordIsHandled) {
  constexpr int kLines = 60000;
  const std::string header =
      "hq\r\nhp1+ 5 0\r\nhp2+ 15 0\r\nhp3+ 15 10\r\nhp4+ 5 10\r\nlc1\r\n#\r\n";
  std::string input = header;
  std::string expected = "hd\r\nlc1\r\n#\r\n";
  for (int i = 0; i < kLines; ++i) {
    input += " 0 5 20 5\r\n";
    expected +=
        " 0.000000e+00 5.000000e+00 5.000000e+00 5.000000e+00\r\n"
        " 1.500000e+01 5.000000e+00 2.000000e+01 5.000000e+00\r\n";
  }
  expected += "cn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc1\r\n";
  const unsigned records = kLines + 7;
  std::string progress;
  for (unsigned i = 1; i <= records; i += 32)
    progress +=
        "  Now, processing......" + std::to_string(i) + "/" + std::to_string(records) + "\r";

  const char* binary = std::getenv("KAGEO_BINARY");
  ASSERT_NE(nullptr, binary) << "KAGEO_BINARY names no kageo binary";
  TestFolder captures;
  TestFolder work;
  WriteFileBytes(work.PathOf("jwc_temp.txt"), input);
  ProcessRequest request{
      binary, {"-u", "-n"}, work.path(), captures.PathOf("stdout"), captures.PathOf("stderr")};
  std::string message;
  EXPECT_EQ(0, RunProcess(request, message)) << message;
  std::string actual;
  ReadFileBytes(captures.PathOf("stdout"), actual);
  EXPECT_EQ("", FirstDifference(progress, actual)) << "standard output";
  actual.clear();
  ReadFileBytes(captures.PathOf("stderr"), actual);
  EXPECT_EQ("", actual) << "standard error";
  EXPECT_EQ(std::vector<std::string>{"jwc_temp.txt"}, work.Files());
  actual.clear();
  EXPECT_TRUE(ReadFileBytes(work.PathOf("jwc_temp.txt"), actual));
  EXPECT_EQ("", FirstDifference(expected, actual)) << "jwc_temp.txt";
}

}  // namespace
}  // namespace kageo::testing
