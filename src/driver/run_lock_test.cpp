// The folder's lock: one run at a time, and a folder that refuses it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text_sink.h"
#include "driver/run.h"
#include "faulty_file_system.h"
#include "files/disk_file_system.h"
#include "files/file_system.h"
#include "run_test_fixture.h"
#include "test_folder.h"

namespace kageo {
namespace {

using testing::FaultyFileSystem;
using testing::kBanner;
using testing::kSquareInput;
using testing::kSquareOutput;
using testing::Operation;
using testing::ReadFileBytes;
using testing::RunTest;
using testing::TestFolder;
using testing::WriteFileBytes;
using Files = std::vector<std::string>;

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

}  // namespace
}  // namespace kageo
