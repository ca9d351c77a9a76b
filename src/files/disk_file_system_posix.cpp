// The POSIX half of the real disk.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "files/disk_file_system.h"

namespace kageo {
namespace {

FileStatus StatusOf(const struct stat& info) {
  FileStatus status;
  status.volume = static_cast<std::uint64_t>(info.st_dev);
  status.file = static_cast<std::uint64_t>(info.st_ino);
  status.size = static_cast<std::uint64_t>(info.st_size);
  status.mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  status.owner = static_cast<std::uint32_t>(info.st_uid);
  status.group = static_cast<std::uint32_t>(info.st_gid);
  return status;
}

class FdInputFile final : public InputFile {
 public:
  explicit FdInputFile(int fd) : fd_(fd) {}
  ~FdInputFile() override { close(fd_); }
  bool Rewind() override { return lseek(fd_, 0, SEEK_SET) == 0; }
  std::optional<FileStatus> Status() const override {
    struct stat info;
    if (fstat(fd_, &info) != 0)
      return std::nullopt;
    return StatusOf(info);
  }
  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      ssize_t n = read(fd_, buffer, size);
      if (n >= 0)
        return static_cast<std::size_t>(n);
      if (errno != EINTR) {
        failed_ = true;
        return 0;
      }
    }
  }
  bool Failed() const override { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
};

WriteFault FaultOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return WriteFault::DiskFull;
    case EFBIG:
      return WriteFault::FileSizeLimit;
    default:
      return WriteFault::InputOutput;
  }
}

class FdOutputFile final : public OutputFile {
 public:
  explicit FdOutputFile(int fd, std::optional<FileStatus> model = std::nullopt)
      : fd_(fd), model_(std::move(model)) {}
  ~FdOutputFile() override {
    if (fd_ >= 0)
      close(fd_);
  }
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return Failed(n);
      bytes.remove_prefix(static_cast<std::size_t>(n));
      written_ += n;
    }
    return true;
  }
  bool WriteGathered(std::string_view first, std::string_view second) override {
    while (!first.empty()) {
      iovec parts[2] = {{const_cast<char*>(first.data()), first.size()},
                        {const_cast<char*>(second.data()), second.size()}};
      ssize_t n = writev(fd_, parts, 2);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return Failed(n);
      written_ += n;
      std::size_t written = static_cast<std::size_t>(n);
      if (written < first.size()) {
        first.remove_prefix(written);
        continue;
      }
      second.remove_prefix(written - first.size());
      first = std::string_view();
    }
    return Write(second);
  }
  // Starts writing back what was written since the last call, without
  // waiting for it.
  void StartWriteBack() override {
#ifdef __linux__
    sync_file_range(fd_, writtenBack_, written_ - writtenBack_, SYNC_FILE_RANGE_WRITE);
    writtenBack_ = written_;
#endif
  }
  void TakeModelAccess() override {
    if (model_.has_value())
      GiveAccessOf(*model_);
  }
  bool Sync() override { return fsync(fd_) == 0 || Failed(-1); }
  bool Close() override {
    bool closed = close(fd_) == 0;
    fd_ = -1;
    return closed || Failed(-1);
  }
  WriteFault LastFault() const override { return fault_; }
  std::unique_ptr<InputFile> ReadBack() override {
    if (lseek(fd_, 0, SEEK_SET) != 0)
      return nullptr;
    auto readBack = std::make_unique<FdInputFile>(fd_);
    fd_ = -1;
    return readBack;
  }

 private:
  // Keeps why a call that returned n failed; returns false. A write that
  // wrote nothing and gave no error counts as an I/O error.
  bool Failed(ssize_t n) {
    fault_ = n < 0 ? FaultOf(errno) : WriteFault::InputOutput;
    return false;
  }
  // The owner first: changing it may clear set-id bits that the mode then
  // restores. Only a privileged process may give a file away; any other
  // may still set a group it belongs to.
  void GiveAccessOf(const FileStatus& model) {
    struct stat created;
    uid_t owner = static_cast<uid_t>(model.owner);
    gid_t group = static_cast<gid_t>(model.group);
    if (fstat(fd_, &created) == 0 && (created.st_uid != owner || created.st_gid != group) &&
        fchown(fd_, owner, group) != 0) {
      static_cast<void>(fchown(fd_, static_cast<uid_t>(-1), group));
    }
    fchmod(fd_, static_cast<mode_t>(model.mode));
  }
  int fd_;
  std::optional<FileStatus> model_;  // whose access the file takes, if any
  off_t written_ = 0;                // bytes written
  off_t writtenBack_ = 0;            // bytes whose write-back was started
  WriteFault fault_ = WriteFault::InputOutput;
};

class FdFolderLock final : public FolderLock {
 public:
  explicit FdFolderLock(int fd) : fd_(fd) {}
  // Closing the folder releases its lock.
  ~FdFolderLock() override { close(fd_); }

 private:
  int fd_;
};

int OpenFolder(const std::string& folder) {
  return open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Files kageo makes are its user's alone until they are complete.
constexpr mode_t kPrivate = 0600;
// What a new file of another program gets, less the umask.
constexpr mode_t kShared = 0666;

// O_EXCL with O_CREAT fails on any existing name, a dangling link included,
// so nothing behind a planted link is ever written.
int CreateNewFd(const std::string& path, mode_t mode) {
  return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace

void PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    // The lowest free number, which is fd; a folder stands in where there is
    // no null device, refusing reads and writes alike.
    int opened = open("/dev/null", O_RDWR);
    if (opened < 0)
      opened = open("/", O_RDONLY | O_DIRECTORY);
    if (opened > fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  signal(SIGXFSZ, SIG_IGN);
}

FolderLockResult DiskFileSystem::LockFolder() {
  // The folder itself is locked, so no lock file is ever left in it. A
  // folder that cannot be opened for reading (mode 300: writable, not
  // listable) refuses the lock.
  int fd = OpenFolder(folder_);
  if (fd < 0)
    return {nullptr, LockRefusal::FolderRefuses};
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Only EWOULDBLOCK is another run's lock.
    bool held = errno == EWOULDBLOCK;
    close(fd);
    return {nullptr, held ? LockRefusal::HeldByAnotherRun : LockRefusal::FolderRefuses};
  }
  return {std::make_unique<FdFolderLock>(fd), LockRefusal::None};
}

std::unique_ptr<InputFile> DiskFileSystem::OpenForReading(const std::string& name) {
  // A link is refused: what it leads to may be a file whose mode lets in
  // fewer than the link's folder does.
  return OpenRegularFile(name, O_NOFOLLOW);
}

std::unique_ptr<InputFile> DiskFileSystem::OpenFollowingLinks(const std::string& name) {
  return OpenRegularFile(name, 0);
}

std::unique_ptr<InputFile> DiskFileSystem::OpenRegularFile(const std::string& name, int flags) {
  // Non-blocking, so that a pipe of that name cannot hold the run up before
  // it is refused.
  int fd = open(PathOf(name).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
  if (fd < 0)
    return OpenFailed();
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    lastOpenFault_ = OpenFault::Other;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<FdInputFile>(fd);
}

std::nullptr_t DiskFileSystem::OpenFailed() {
  lastOpenFault_ =
      errno == EMFILE || errno == ENFILE ? OpenFault::TooManyOpenFiles : OpenFault::Other;
  return nullptr;
}

std::unique_ptr<OutputFile> DiskFileSystem::CreateNew(const std::string& name) {
  int fd = CreateNewFd(PathOf(name), kPrivate);
  if (fd < 0)
    return OpenFailed();
  return std::make_unique<FdOutputFile>(fd);
}

std::unique_ptr<OutputFile> DiskFileSystem::CreateNewLike(const std::string& name,
                                                          const std::string& model) {
  struct stat original;
  bool known = stat(PathOf(model).c_str(), &original) == 0;
  int fd = CreateNewFd(PathOf(name), kShared);
  if (fd < 0)
    return OpenFailed();
  auto file = std::make_unique<FdOutputFile>(
      fd, known ? std::optional<FileStatus>(StatusOf(original)) : std::nullopt);
  file->TakeModelAccess();
  return file;
}

std::unique_ptr<OutputFile> DiskFileSystem::CreateNewLike(const std::string& name,
                                                          const FileStatus& model) {
  int fd = CreateNewFd(PathOf(name), kPrivate);
  if (fd < 0)
    return OpenFailed();
  return std::make_unique<FdOutputFile>(fd, model);
}

bool DiskFileSystem::NamesFile(const std::string& name, const FileStatus& status) {
  struct stat info;
  return lstat(PathOf(name).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         static_cast<std::uint64_t>(info.st_dev) == status.volume &&
         static_cast<std::uint64_t>(info.st_ino) == status.file;
}

bool DiskFileSystem::Remove(const std::string& name) {
  // unlink, not remove: an empty directory of the name must stay.
  return unlink(PathOf(name).c_str()) == 0;
}

bool DiskFileSystem::Replace(const std::string& from, const std::string& to) {
  if (std::rename(PathOf(from).c_str(), PathOf(to).c_str()) != 0)
    return false;
  // The rename itself reaches the disk only with the folder.
  int fd = OpenFolder(folder_);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

std::vector<std::string> DiskFileSystem::List(std::string_view prefix) {
  std::vector<std::string> names;
  DIR* folder = opendir(folder_.empty() ? "." : folder_.c_str());
  if (folder == nullptr)
    return names;
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0)
      continue;
    struct stat info;
    if (lstat(PathOf(name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
      names.push_back(name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kageo
