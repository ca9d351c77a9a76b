// Hostile folders: names that are no regular files, links planted under the
// names kageo writes, a work file swapped during the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text_sink.h"
#include "driver/run.h"
#include "files/disk_file_system.h"
#include "files/file_system.h"
#include "run_test_fixture.h"
#include "test_folder.h"

namespace kageo {
namespace {

using testing::kSquareInput;
using testing::kSquareOutput;
using testing::ReadFileBytes;
using testing::RunTest;
using testing::TestFolder;
using testing::WriteFileBytes;
using Files = std::vector<std::string>;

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
                                            const FileStatus& model) override {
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
  std::vector<std::string> List(std::string_view prefix) override { return disk_.List(prefix); }
  bool NamesFile(const std::string& name, const FileStatus& status) override {
    return disk_.NamesFile(name, status);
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
#endif

}  // namespace
}  // namespace kageo
