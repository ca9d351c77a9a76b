/*
 * Runs ReplacementFile against a real folder on disk, through a wrapper that can make chosen
 * operations fail, and judges each outcome by the target's bytes and the folder's list of names.
 * Cleanup happens in the destructor, so tests of an uncommitted or failed replacement close its
 * scope before they look at the folder. The replacements here are built from a seed without a
 * TargetAsRead, so Commit goes from closing the file to the rename without asking NamesFile. The
 * name functions are also tested alone, with no folder.
 */
#include "files/replacement_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "files/disk_file_system.h"
#include "test_folder.h"

namespace kageo {
namespace {

using testing::FaultyFileSystem;
using testing::kEveryCall;
using testing::kReplacement;
using testing::Operation;
using testing::ReadFileBytes;
using testing::TestFolder;
using testing::WriteFileBytes;
using Files = std::vector<std::string>;

// Open derives its names from the target, the seed and the attempt number alone, so a fixed seed
// makes them repeatable.
constexpr std::uint64_t kSeed = 42;

class ReplacementFileTest : public ::testing::Test {
 protected:
  ReplacementFileTest() { WriteFileBytes(folder_.PathOf("jwc_temp.txt"), "old\r\n"); }
  // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function that
  // returns a value.
  std::string Target() const {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(folder_.PathOf("jwc_temp.txt"), bytes));
    return bytes;
  }
  // The order of these three matters: disk_ is built from folder_'s path and fs_ from disk_, and
  // they are destroyed in reverse.
  TestFolder folder_;
  DiskFileSystem disk_{folder_.path()};
  FaultyFileSystem fs_{disk_, {Operation::None, ""}, "jwc_temp.txt"};
};

TEST_F(ReplacementFileTest, CommitPutsTheNewFileInPlace) {
  ReplacementFile replacement(fs_, "jwc_temp.txt", kSeed);
  ASSERT_TRUE(replacement.Open());
  EXPECT_TRUE(IsReplacementName(replacement.name(), "jwc_temp.txt")) << replacement.name();
  replacement.sink().Write("new\n");
  // The comparison is order-sensitive: after the shared "jwc_temp." the '$' (0x24) sorts before
  // the 't' (0x74).
  EXPECT_EQ((Files{replacement.name(), "jwc_temp.txt"}), folder_.Files());
  EXPECT_EQ("old\r\n", Target()) << "untouched until the commit";
  EXPECT_EQ(ReplacementFile::CommitResult::Done, replacement.Commit());
  EXPECT_EQ("new\r\n", Target());
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
}

TEST_F(ReplacementFileTest, UncommittedFileIsRemoved) {
  {
    ReplacementFile replacement(fs_, "jwc_temp.txt", kSeed);
    ASSERT_TRUE(replacement.Open());
    replacement.sink().Write("half a result\n");
  }
  EXPECT_EQ("old\r\n", Target());
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
}

TEST_F(ReplacementFileTest, FailedWriteLeavesTheTarget) {
  fs_.Inject({Operation::Write, kReplacement, kEveryCall});
  {
    ReplacementFile replacement(fs_, "jwc_temp.txt", kSeed);
    ASSERT_TRUE(replacement.Open());
    // The result of the write is not looked at here; the sink keeps the failure and Commit reports
    // it from Close.
    replacement.sink().Write("new\n");
    EXPECT_EQ(ReplacementFile::CommitResult::WriteFailed, replacement.Commit());
  }
  EXPECT_EQ("old\r\n", Target());
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
}

TEST_F(ReplacementFileTest, FailedRenameLeavesTheTargetAndRemovesTheFile) {
  // By the time the rename fails the file is complete and closed, but committed_ is still false,
  // so the destructor removes it.
  fs_.Inject({Operation::Replace, kReplacement, kEveryCall});
  {
    ReplacementFile replacement(fs_, "jwc_temp.txt", kSeed);
    ASSERT_TRUE(replacement.Open());
    replacement.sink().Write("new\n");
    EXPECT_EQ(ReplacementFile::CommitResult::ReplaceFailed, replacement.Commit());
  }
  EXPECT_EQ("old\r\n", Target());
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
}

// Names that are taken, by files, directories or links, are passed over; the
// names of one seed are the same, so they can be taken beforehand.
TEST_F(ReplacementFileTest, NamesAlreadyTakenArePassedOver) {
  std::vector<std::string> names;
  {
    // Open files hold their names, so each next one takes the next name.
    std::vector<std::unique_ptr<ReplacementFile>> open;
    for (int i = 0; i < ReplacementFile::kNameAttempts; ++i) {
      open.push_back(std::make_unique<ReplacementFile>(fs_, "jwc_temp.txt", kSeed));
      ASSERT_TRUE(open.back()->Open());
      names.push_back(open.back()->name());
    }
    // All 16 names are held by now, so each attempt fails. Its name() equals that of a file
    // another object owns, but created_ stays false, so its destructor leaves that file alone.
    ReplacementFile oneMore(fs_, "jwc_temp.txt", kSeed);
    EXPECT_FALSE(oneMore.Open());
    EXPECT_EQ(names.back(), oneMore.name()) << "the message names the last one tried";
  }
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());

  std::filesystem::create_directory(folder_.PathOf(names[0]));
  WriteFileBytes(folder_.PathOf(names[1]), "a user's file");
#ifndef _WIN32
  // The link leads nowhere, so a check that followed it would take the name for free.
  std::filesystem::create_symlink("/nonexistent/kageo", folder_.PathOf(names[2]));
#else
  WriteFileBytes(folder_.PathOf(names[2]), "a user's file");
#endif
  ReplacementFile replacement(fs_, "jwc_temp.txt", kSeed);
  ASSERT_TRUE(replacement.Open());
  // Attempts 0, 1 and 2 meet the taken names, and attempt 3 creates the file.
  EXPECT_EQ(names[3], replacement.name());
  replacement.sink().Write("new\n");
  EXPECT_EQ(ReplacementFile::CommitResult::Done, replacement.Commit());
  EXPECT_EQ("new\r\n", Target());
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf(names[1]), bytes));
  EXPECT_EQ("a user's file", bytes);
}

TEST(ReplacementNameTest, PrefixAndPattern) {
  EXPECT_EQ("jwc_temp.$", ReplacementPrefix("jwc_temp.txt"));
  EXPECT_EQ("noext.$", ReplacementPrefix("noext"));
  // The extension is the file's, never a folder's.
  EXPECT_EQ("pictures/out.$", ReplacementPrefix("pictures/out.svg"));
  // The last dot (index 1) comes before the separator (index 3), so it belongs to the folder and
  // nothing is cut off.
  EXPECT_EQ("a.b/out.$", ReplacementPrefix("a.b/out"));
  EXPECT_EQ("a.b\\out.$", ReplacementPrefix("a.b\\out"));
  EXPECT_TRUE(IsReplacementName("jwc_temp.$0123abcd", "jwc_temp.txt"));
  // The pattern needs 18 characters here, 10 of prefix and 8 digits. Only "jwc_temp.$0123ABCD" has
  // that length, and it fails at the capital 'A'; the others fail on length.
  for (const char* name : {"jwc_temp.$00", "jwc_temp.$$$", "jwc_temp.$0123ABCD",
                           "jwc_temp.$0123abcde", "jwc_temp.txt", "other.$0123abcd"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsReplacementName(name, "jwc_temp.txt"));
  }
}

TEST(ReplacementNameTest, FreshSeedsDiffer) { EXPECT_NE(FreshSeed(), FreshSeed()); }

// Leftovers go whatever their age, of the replacement pattern only.
TEST_F(ReplacementFileTest, LeftoversAreRemovedWhateverTheirAge) {
  const std::string old = "jwc_temp.$00000000";
  const std::string fresh = "jwc_temp.$11111111";
  // "jwc_temp.$00" shares the prefix, so List may offer it, but at 12 characters it is not a
  // replacement name and must survive.
  for (const std::string& name : {old, fresh, std::string("jwc_temp.$00")}) {
    WriteFileBytes(folder_.PathOf(name), "x");
  }
  auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(folder_.PathOf(old), hourAgo);
  // RemoveLeftoverReplacements does not take the lock itself; without it, the file another run is
  // still writing could be removed.
  std::unique_ptr<FolderLock> lock = fs_.LockFolder().lock;
  ASSERT_NE(nullptr, lock);
  RemoveLeftoverReplacements(fs_, "jwc_temp.txt");
  lock.reset();
  EXPECT_EQ((Files{"jwc_temp.$00", "jwc_temp.txt"}), folder_.Files());
}

}  // namespace
}  // namespace kageo
