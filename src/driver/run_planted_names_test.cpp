// Hostile folders: names that are no regular files, links planted under the
// names kageo writes, a work file swapped during the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

using testing::CopiedRecords;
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

// Changes the exchange file once the first pass is done, as another program
// or user could: when the work file is created for the second time.
class ChangingFileSystem final : public FileSystem {
 public:
  enum class Change {
    Append,         // more records at the end
    LongerRecord,   // as many records, one of them longer
    Replace,        // another file put under the name
    ReplaceLarger,  // another file of more than 50000 records put under the name
    Remove,         // the name removed
  };
  ChangingFileSystem(DiskFileSystem& disk, const TestFolder& folder, Change change)
      : disk_(disk), folder_(folder), change_(change) {}
  FolderLockResult LockFolder() override { return disk_.LockFolder(); }
  std::unique_ptr<InputFile> OpenForReading(const std::string& name) override {
    return disk_.OpenForReading(name);
  }
  std::unique_ptr<OutputFile> CreateNew(const std::string& name) override {
    if (name == kWorkFileName && ++workFiles_ == 2)
      ChangeExchangeFile();
    return disk_.CreateNew(name);
  }
  std::unique_ptr<OutputFile> CreateNewLike(const std::string& name,
                                            const FileStatus& model) override {
    return disk_.CreateNewLike(name, model);
  }
  bool NamesFile(const std::string& name, const FileStatus& status) override {
    return disk_.NamesFile(name, status);
  }
  bool Remove(const std::string& name) override { return disk_.Remove(name); }
  bool Replace(const std::string& from, const std::string& to) override {
    return disk_.Replace(from, to);
  }
  std::vector<std::string> List(std::string_view prefix) override { return disk_.List(prefix); }
  // What the exchange file's name holds after the change.
  const std::string& planted() const { return planted_; }

 private:
  void ChangeExchangeFile() {
    std::string path = folder_.PathOf(kExchangeFileName);
    std::string bytes;
    ReadFileBytes(path, bytes);
    std::error_code error;
    switch (change_) {
      case Change::Append:
        planted_ = bytes + " 0 5 20 5\r\n";
        AppendTo(path, " 0 5 20 5\r\n");
        break;
      case Change::LongerRecord:
        planted_ = bytes;
        planted_.insert(planted_.size() - 2, " ");
        WriteInPlace(path, planted_);
        break;
      case Change::Replace:
      case Change::ReplaceLarger:
        planted_ = change_ == Change::Replace ? std::string(kSquareInput) + " 1 1 2 2\r\n"
                                              : std::string(kSquareInput) + CopiedRecords(50001);
        WriteFileBytes(folder_.PathOf("planted"), planted_);
        std::filesystem::rename(folder_.PathOf("planted"), path, error);
        break;
      case Change::Remove:
        std::filesystem::remove(path, error);
        break;
    }
  }
  // Writes through the existing file, so that the open file sees it.
  static void AppendTo(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
  }
  static void WriteInPlace(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out << bytes;
  }
  DiskFileSystem& disk_;
  const TestFolder& folder_;
  Change change_;
  int workFiles_ = 0;
  std::string planted_;
};

// The second pass reads the file the first pass read, and finds it as the
// first did: a file that grew or changed its size, another file under its
// name, or none, fails the run, and the name keeps what was put under it.
TEST_F(RunTest, ExchangeFileChangedBetweenThePassesFailsTheRun) {
  using Change = ChangingFileSystem::Change;
  struct Case {
    const char* name;
    Change change;
  };
  const Case cases[] = {
      {"records appended", Change::Append},
      {"a record made longer", Change::LongerRecord},
      {"another file put under the name", Change::Replace},
      {"a file of 50001 records more put under the name", Change::ReplaceLarger},
      {"the name removed", Change::Remove},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    // Windows renames over, and removes, no file that is open.
    if (c.change == Change::Replace || c.change == Change::ReplaceLarger ||
        c.change == Change::Remove)
      continue;
#endif
    SCOPED_TRACE(c.name);
    TestFolder folder;
    DiskFileSystem disk(folder.path());
    WriteFileBytes(folder.PathOf(kExchangeFileName), std::string(kSquareInput));
    ChangingFileSystem fs(disk, folder, c.change);
    StringSink console;
    StringSink errors;
    EXPECT_EQ(1, RunTool(std::vector<std::string_view>{"-u", "-c"}, fs, console, errors));
    EXPECT_EQ("Cannot open file: jwc_temp.txt (changed during the run)\n", errors.text());
    std::string left;
    if (c.change == Change::Remove) {
      EXPECT_EQ(Files{}, folder.Files());
    } else {
      ASSERT_TRUE(ReadFileBytes(folder.PathOf(kExchangeFileName), left));
      EXPECT_TRUE(left == fs.planted()) << "what was put under the name is gone";
      EXPECT_EQ(Files{"jwc_temp.txt"}, folder.Files());
    }
  }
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
