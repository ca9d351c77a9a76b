#include "files/disk_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "files/dos_file_sink.h"
#include "files/dos_line_reader.h"
#include "test_folder.h"

namespace kageo {
namespace {

using testing::FileExists;
using testing::ReadFileBytes;
using testing::TestFolder;
using testing::WriteFileBytes;

// Names relative to its folder, files in binary.

class DiskFileSystemTest : public ::testing::Test {
 protected:
  TestFolder folder_;
  DiskFileSystem fs_{folder_.path()};
};

TEST_F(DiskFileSystemTest, MissingFileCannotBeRead) {
  EXPECT_EQ(nullptr, fs_.OpenForReading("jwc_temp.txt"));
}

TEST_F(DiskFileSystemTest, ReadsBytesAsTheyAre) {
  const std::string bytes("a\r\nb\x1a\r\0c", 8);
  WriteFileBytes(folder_.PathOf("jwc_temp.txt"), bytes);
  std::unique_ptr<InputFile> file = fs_.OpenForReading("jwc_temp.txt");
  ASSERT_NE(nullptr, file);
  char buffer[64];
  std::string read;
  for (std::size_t n; (n = file->Read(buffer, sizeof buffer)) > 0;) read.append(buffer, n);
  EXPECT_EQ(bytes, read);
  EXPECT_FALSE(file->Failed());
}

// Only a regular file is read: a directory of the name cannot be opened,
// on every system alike (one refused the open, another failed the read).
TEST_F(DiskFileSystemTest, OnlyRegularFilesAreRead) {
  std::filesystem::create_directory(folder_.PathOf("jwc_temp.txt"));
  EXPECT_EQ(nullptr, fs_.OpenForReading("jwc_temp.txt"));
#ifndef _WIN32
  // A pipe would hold the run up until someone writes into it.
  ASSERT_EQ(0, mkfifo(folder_.PathOf("pipe").c_str(), 0600));
  EXPECT_EQ(nullptr, fs_.OpenForReading("pipe"));
#endif
}

TEST_F(DiskFileSystemTest, CreateNewRefusesAnExistingName) {
  WriteFileBytes(folder_.PathOf("jwc_temp.$$$"), "keep me");
  EXPECT_EQ(nullptr, fs_.CreateNew("jwc_temp.$$$"));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("jwc_temp.$$$"), bytes));
  EXPECT_EQ("keep me", bytes);
  std::filesystem::create_directory(folder_.PathOf("folder"));
  EXPECT_EQ(nullptr, fs_.CreateNew("folder"));

  std::unique_ptr<OutputFile> file = fs_.CreateNew("jwc_temp.$01");
  ASSERT_NE(nullptr, file);
  EXPECT_TRUE(file->Write("new\r\n"));
  EXPECT_TRUE(file->Sync());
  EXPECT_TRUE(file->Close());
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("jwc_temp.$01"), bytes));
  EXPECT_EQ("new\r\n", bytes);
}

std::string ReadAll(InputFile& file) {
  char buffer[64];
  std::string read;
  for (std::size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) read.append(buffer, n);
  EXPECT_FALSE(file.Failed());
  return read;
}

// What a sink wrote is read back from its start through the same file, in
// its DOS form, whatever the name stands for by then.
TEST_F(DiskFileSystemTest, CreatedFileIsReadBackNotItsName) {
  std::unique_ptr<OutputFile> file = fs_.CreateNew("jwc_temp.$$$");
  ASSERT_NE(nullptr, file);
  DosFileSink sink(std::move(file));
  sink.Write("mine\n");
  sink.Write(std::string(kBlockSize, 'x') + "\n");
  WriteFileBytes(folder_.PathOf("theirs"), "theirs\r\n");
  std::error_code error;
  // Windows refuses to rename over a file that is open.
  std::filesystem::rename(folder_.PathOf("theirs"), folder_.PathOf("jwc_temp.$$$"), error);
  std::unique_ptr<InputFile> readBack = sink.CloseForReading();
  ASSERT_NE(nullptr, readBack);
  EXPECT_EQ(WriteFault::None, sink.fault());
  EXPECT_TRUE(ReadAll(*readBack) == "mine\r\n" + std::string(kBlockSize, 'x') + "\r\n");
}

TEST_F(DiskFileSystemTest, WithoutCloseTheBytesStillArrive) {
  {
    std::unique_ptr<OutputFile> file = fs_.CreateNew("x");
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->Write("abc"));
  }
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("x"), bytes));
  EXPECT_EQ("abc", bytes);
}

#ifndef _WIN32
// A link planted under a name kageo creates is never written through.
TEST_F(DiskFileSystemTest, CreateNewNeverFollowsALink) {
  TestFolder elsewhere;
  WriteFileBytes(elsewhere.PathOf("precious"), "precious");
  std::filesystem::create_symlink(elsewhere.PathOf("precious"), folder_.PathOf("link"));
  std::filesystem::create_symlink(elsewhere.PathOf("missing"), folder_.PathOf("dangling"));
  EXPECT_EQ(nullptr, fs_.CreateNew("link"));
  EXPECT_EQ(nullptr, fs_.CreateNew("dangling"));
  EXPECT_FALSE(FileExists(elsewhere.PathOf("missing")));
  // Removing the name removes the link, not the file it leads to.
  EXPECT_TRUE(fs_.Remove("link"));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(elsewhere.PathOf("precious"), bytes));
  EXPECT_EQ("precious", bytes);
}

TEST_F(DiskFileSystemTest, CreateNewLikeTakesThePermissionBits) {
  for (mode_t mode : {0600, 0640, 0444, 0755}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    WriteFileBytes(folder_.PathOf("model"), "x");
    ASSERT_EQ(0, chmod(folder_.PathOf("model").c_str(), mode));
    std::unique_ptr<OutputFile> file = fs_.CreateNewLike("copy", "model");
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->Write("still writable"));
    EXPECT_TRUE(file->Close());
    struct stat info;
    ASSERT_EQ(0, stat(folder_.PathOf("copy").c_str(), &info));
    EXPECT_EQ(mode, info.st_mode & 07777);
    EXPECT_EQ(getuid(), info.st_uid);
    ASSERT_TRUE(fs_.Remove("copy"));
  }
}
#endif

TEST_F(DiskFileSystemTest, CreateNewLikeWithoutAModelIsCreateNew) {
  std::unique_ptr<OutputFile> file = fs_.CreateNewLike("copy", "missing");
  ASSERT_NE(nullptr, file);
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(FileExists(folder_.PathOf("copy")));
}

TEST_F(DiskFileSystemTest, RemoveTakesFilesNeverDirectories) {
  WriteFileBytes(folder_.PathOf("jwc_temp.$$$"), "x");
  EXPECT_TRUE(fs_.Remove("jwc_temp.$$$"));
  EXPECT_FALSE(FileExists(folder_.PathOf("jwc_temp.$$$")));
  EXPECT_FALSE(fs_.Remove("jwc_temp.$$$"));
  std::filesystem::create_directory(folder_.PathOf("empty"));
  EXPECT_FALSE(fs_.Remove("empty"));
  EXPECT_TRUE(FileExists(folder_.PathOf("empty")));
  // A read-only leftover goes as well.
  WriteFileBytes(folder_.PathOf("read-only"), "x");
  std::filesystem::permissions(folder_.PathOf("read-only"), std::filesystem::perms::owner_read);
  EXPECT_TRUE(fs_.Remove("read-only"));
  EXPECT_FALSE(FileExists(folder_.PathOf("read-only")));
}

TEST_F(DiskFileSystemTest, ReplaceRenamesOverAnExistingFile) {
  WriteFileBytes(folder_.PathOf("jwc_temp.txt"), "old");
  WriteFileBytes(folder_.PathOf("jwc_temp.$00"), "new");
  EXPECT_TRUE(fs_.Replace("jwc_temp.$00", "jwc_temp.txt"));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("jwc_temp.txt"), bytes));
  EXPECT_EQ("new", bytes);
  EXPECT_EQ((std::vector<std::string>{"jwc_temp.txt"}), folder_.Files());
}

TEST_F(DiskFileSystemTest, ReplaceOfAMissingFileFailsAndKeepsTheTarget) {
  WriteFileBytes(folder_.PathOf("jwc_temp.txt"), "old");
  EXPECT_FALSE(fs_.Replace("jwc_temp.$00", "jwc_temp.txt"));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("jwc_temp.txt"), bytes));
  EXPECT_EQ("old", bytes);
}

TEST_F(DiskFileSystemTest, NamesAreTakenInTheFolder) {
  TestFolder other;
  DiskFileSystem otherFs(other.path());
  std::unique_ptr<OutputFile> file = otherFs.CreateNew("jwc_temp.txt");
  ASSERT_NE(nullptr, file);
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(FileExists(other.PathOf("jwc_temp.txt")));
  EXPECT_TRUE(folder_.Files().empty());
}

// The lock of one folder is held by one run at a time, also between two
// file systems of one process, and leaves nothing behind in the folder.
TEST_F(DiskFileSystemTest, OneLockPerFolder) {
  DiskFileSystem second(folder_.path());
  TestFolder otherFolder;
  DiskFileSystem other(otherFolder.path());
  {
    std::unique_ptr<FolderLock> lock = fs_.LockFolder().lock;
    ASSERT_NE(nullptr, lock);
    for (DiskFileSystem* fs : {&second, &fs_}) {
      FolderLockResult refused = fs->LockFolder();
      EXPECT_EQ(nullptr, refused.lock);
      EXPECT_EQ(LockRefusal::HeldByAnotherRun, refused.refusal) << "another run holds it";
    }
    EXPECT_NE(nullptr, other.LockFolder().lock) << "another folder is not locked";
  }
  std::unique_ptr<FolderLock> again = second.LockFolder().lock;
  EXPECT_NE(nullptr, again) << "the lock is released when it goes";
  again.reset();
  EXPECT_TRUE(folder_.Files().empty());
}

// A lock the folder will not give is no other run's: the run must not say
// that another kageo holds it.
TEST_F(DiskFileSystemTest, LockRefusedByTheFolder) {
#ifdef _WIN32
  // The lock file's name taken by a folder: access denied, as in a folder
  // that lets nobody create the file.
  std::filesystem::create_directory(folder_.PathOf("jwc_temp.lck"));
  FolderLockResult refused = fs_.LockFolder();
  EXPECT_EQ(nullptr, refused.lock);
  EXPECT_EQ(LockRefusal::FolderRefuses, refused.refusal);
#else
  // Writable but not listable: the folder cannot be opened to be locked.
  ASSERT_EQ(0, chmod(folder_.path().c_str(), 0300));
  int probe = open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY);
  if (probe >= 0) {
    close(probe);
    ASSERT_EQ(0, chmod(folder_.path().c_str(), 0700));
    GTEST_SKIP() << "this process reads any folder (root)";
  }
  FolderLockResult refused = fs_.LockFolder();
  ASSERT_EQ(0, chmod(folder_.path().c_str(), 0700));
  EXPECT_EQ(nullptr, refused.lock);
  EXPECT_EQ(LockRefusal::FolderRefuses, refused.refusal);
#endif
}

// Both passes of a run read one open file: it goes back to its start, and
// tells its size and which file it is, whatever its name stands for by then.
TEST_F(DiskFileSystemTest, OpenFileIsReadAgainAndKnowsWhichFileItIs) {
  WriteFileBytes(folder_.PathOf("jwc_temp.txt"), "first\r\n");
  std::unique_ptr<InputFile> file = fs_.OpenForReading("jwc_temp.txt");
  ASSERT_NE(nullptr, file);
  std::optional<FileStatus> status = file->Status();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(7u, status->size);
  EXPECT_TRUE(fs_.NamesFile("jwc_temp.txt", *status));
  EXPECT_EQ("first\r\n", ReadAll(*file));

  WriteFileBytes(folder_.PathOf("other"), "another file\r\n");
  EXPECT_FALSE(fs_.NamesFile("other", *status));
  EXPECT_FALSE(fs_.NamesFile("missing", *status));
  std::error_code error;
  // Windows refuses to rename over a file that is open.
  std::filesystem::rename(folder_.PathOf("other"), folder_.PathOf("jwc_temp.txt"), error);
  ASSERT_TRUE(file->Rewind());
  EXPECT_EQ("first\r\n", ReadAll(*file));
  EXPECT_EQ(error ? true : false, fs_.NamesFile("jwc_temp.txt", *status));
}

#ifndef _WIN32
// A link of the name is refused, and never taken for the file it leads to,
// unless it is followed on purpose.
TEST_F(DiskFileSystemTest, LinksAreNotRead) {
  TestFolder elsewhere;
  WriteFileBytes(elsewhere.PathOf("secret"), "secret");
  std::filesystem::create_symlink(elsewhere.PathOf("secret"), folder_.PathOf("jwc_temp.txt"));
  EXPECT_EQ(nullptr, fs_.OpenForReading("jwc_temp.txt"));
  EXPECT_EQ(OpenFault::Other, fs_.LastOpenFault());
  DiskFileSystem there(elsewhere.path());
  std::unique_ptr<InputFile> secret = there.OpenForReading("secret");
  ASSERT_NE(nullptr, secret);
  EXPECT_FALSE(fs_.NamesFile("jwc_temp.txt", *secret->Status()));
  // A file a user names (kageo-view's) may be a link.
  std::unique_ptr<InputFile> followed = fs_.OpenFollowingLinks("jwc_temp.txt");
  ASSERT_NE(nullptr, followed);
  EXPECT_EQ("secret", ReadAll(*followed));
}

// Files kageo creates are its user's alone, whatever the umask lets through;
// a replacement takes its model's mode only once it is complete.
TEST_F(DiskFileSystemTest, CreatedFilesArePrivateUntilTheyTakeTheirModelsMode) {
  mode_t saved = umask(0);
  std::unique_ptr<OutputFile> work = fs_.CreateNew("work");
  WriteFileBytes(folder_.PathOf("model"), "x");
  ASSERT_EQ(0, chmod(folder_.PathOf("model").c_str(), 0664));
  std::optional<FileStatus> model = fs_.OpenForReading("model")->Status();
  ASSERT_TRUE(model.has_value());
  std::unique_ptr<OutputFile> replacement = fs_.CreateNewLike("replacement", *model);
  umask(saved);
  ASSERT_NE(nullptr, work);
  ASSERT_NE(nullptr, replacement);
  auto modeOf = [this](const char* name) {
    struct stat info;
    EXPECT_EQ(0, stat(folder_.PathOf(name).c_str(), &info));
    return info.st_mode & 07777;
  };
  EXPECT_EQ(0600u, modeOf("work"));
  EXPECT_TRUE(replacement->Write("result"));
  EXPECT_EQ(0600u, modeOf("replacement"));
  replacement->TakeModelAccess();
  EXPECT_EQ(0664u, modeOf("replacement"));
  EXPECT_TRUE(replacement->Close());
}

// An open refused by the limit of open files says so.
TEST_F(DiskFileSystemTest, TooManyOpenFilesIsTheCause) {
  WriteFileBytes(folder_.PathOf("jwc_temp.txt"), "x");
  rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
  std::vector<int> held;
  for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0 && held.size() < 100000;) held.push_back(fd);
  rlimit limit = saved;
  limit.rlim_cur = static_cast<rlim_t>(held.empty() ? 3 : held.back() + 1);
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &limit));
  std::unique_ptr<InputFile> refused = fs_.OpenForReading("jwc_temp.txt");
  OpenFault readFault = fs_.LastOpenFault();
  std::unique_ptr<OutputFile> notCreated = fs_.CreateNew("jwc_temp.$$$");
  OpenFault createFault = fs_.LastOpenFault();
  for (int fd : held) close(fd);
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &saved));
  EXPECT_EQ(nullptr, refused);
  EXPECT_EQ(OpenFault::TooManyOpenFiles, readFault);
  EXPECT_EQ(nullptr, notCreated);
  EXPECT_EQ(OpenFault::TooManyOpenFiles, createFault);
}
#else
// The work file's access list lets in this user alone (and the system,
// which wine adds to every list it reports), nobody else.
TEST_F(DiskFileSystemTest, CreatedWorkFileLetsInItsUserAlone) {
  std::unique_ptr<OutputFile> work = fs_.CreateNew("work");
  ASSERT_NE(nullptr, work);
  EXPECT_TRUE(work->Close());
  std::wstring path = std::filesystem::path(folder_.PathOf("work")).wstring();
  DWORD needed = 0;
  GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  ASSERT_NE(0u, needed);
  std::string descriptor(needed, '\0');
  ASSERT_TRUE(GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed,
                               &needed));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  ACL* acl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.data(), &present, &acl, &defaulted));
  ASSERT_TRUE(present && acl != nullptr) << "no list lets everyone in";
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
  std::string user(needed, '\0');
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), needed, &needed));
  CloseHandle(token);
  PSID self = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  int selfAces = 0;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(acl, i, &ace));
    if (static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
      continue;
    PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
    if (EqualSid(sid, self)) {
      ++selfAces;
      continue;
    }
    EXPECT_TRUE(IsWellKnownSid(sid, WinLocalSystemSid)) << "an entry for someone else";
  }
  EXPECT_EQ(1, selfAces);
}
#endif

// Whatever their age: under the lock no other run can be writing them.
TEST_F(DiskFileSystemTest, ListNamesTheFilesOfThePrefix) {
  WriteFileBytes(folder_.PathOf("jwc_temp.$old"), "x");
  WriteFileBytes(folder_.PathOf("jwc_temp.$new"), "x");
  WriteFileBytes(folder_.PathOf("other.$old"), "x");
  std::filesystem::create_directory(folder_.PathOf("jwc_temp.$dir"));
  auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(folder_.PathOf("jwc_temp.$old"), hourAgo);
  EXPECT_EQ((std::vector<std::string>{"jwc_temp.$new", "jwc_temp.$old"}), fs_.List("jwc_temp.$"));
}

}  // namespace
}  // namespace kageo
