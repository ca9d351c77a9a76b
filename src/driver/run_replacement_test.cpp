// The exchange file replaced whole: leftovers of earlier runs, its
// permissions, the new file on the disk before the rename.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/run.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "common/text_sink.h"
#include "faulty_file_system.h"
#include "files/disk_file_system.h"
#include "files/file_system.h"
#include "files/replacement_file.h"
#include "run_test_fixture.h"
#include "test_folder.h"

namespace kageo {
namespace {

using testing::FaultyFileSystem;
using testing::kReplacement;
using testing::kSquareInput;
using testing::kSquareOutput;
using testing::Operation;
using testing::RunTest;
using testing::WriteFileBytes;
using Files = std::vector<std::string>;

TEST_F(RunTest, FileOfTheReplacementsNameIsLeftAlone) {
  // The new exchange file is written under a name not yet taken.
  WriteFileBytes(folder_.PathOf("jwc_temp.$00"), "the user's file");
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ(kSquareOutput, Exchange());
  EXPECT_EQ((Files{"jwc_temp.$00", "jwc_temp.txt"}), folder_.Files());
  EXPECT_EQ("the user's file", Bytes("jwc_temp.$00"));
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

// The replacement files earlier runs left (killed before their renames) go,
// however recent: the lock proves that no other run is writing them. A name
// that does not end in exactly eight hexadecimal digits is not one of ours.
TEST_F(RunTest, LeftoverReplacementsOfEarlierRunsAreRemoved) {
  const std::string prefix = ReplacementPrefix(kExchangeFileName);
  const std::string old = prefix + "0123abcd";
  const std::string recent = prefix + "89abcdef";
  const Files notOurs{prefix + "ABCDEF01", prefix + "0123abc", prefix + "0123abcd0",
                      prefix + "0123abcdX", prefix + "0123abc-"};
  for (const std::string& name : notOurs) WriteFileBytes(folder_.PathOf(name), "not ours");
  for (const std::string& name : {old, recent}) WriteFileBytes(folder_.PathOf(name), "half");
  auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(folder_.PathOf(old), hourAgo);
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ(kSquareOutput, Exchange());
  Files expected = notOurs;
  expected.push_back("jwc_temp.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, folder_.Files());
  for (const std::string& name : notOurs) EXPECT_EQ("not ours", Bytes(name)) << name;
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

TEST_F(RunTest, ExchangeFileIsReplacedNotRewrittenInPlace) {
  WriteExchange(kSquareInput);
  FaultyFileSystem fs(disk_, {Operation::Remove, "no such file", 1});
  EXPECT_EQ(0, Run({"-u", "-c"}, fs));
  for (const std::string& entry : fs.log()) {
    EXPECT_NE("write jwc_temp.txt", entry);
  }
  EXPECT_EQ(kSquareOutput, Exchange());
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
