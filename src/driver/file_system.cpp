#include "driver/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>
#endif

namespace kageo {
namespace {

// A file changed less than this before the lock was taken may still belong
// to a run that did not lock (time stamps of some file systems are coarse:
// two seconds on FAT).
constexpr long long kSecond = 1000000000LL;

// How far a search for line breaks may read past the line feed that marks
// the end of the bytes searched: it looks at 16 bytes at a time.
constexpr std::size_t kSearchSlack = 16;

// The first carriage return or line feed from p on. The bytes searched end
// in a line feed, and kSearchSlack bytes may be read after it.
char* FindLineBreak(char* p) {
#if defined(__SSE2__)
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  const __m128i carriageReturns = _mm_set1_epi8('\r');
  for (;; p += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int breaks = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, lineFeeds), _mm_cmpeq_epi8(block, carriageReturns)));
    if (breaks != 0)
      return p + __builtin_ctz(static_cast<unsigned>(breaks));
  }
#else
  while (*p != '\n' && *p != '\r') ++p;
  return p;
#endif
}

// True when the bytes from begin to end begin with prefix.
bool BeginsWith(const char* begin, const char* end, std::string_view prefix) {
  if (static_cast<std::size_t>(end - begin) < prefix.size())
    return false;
  for (char c : prefix) {
    if (*begin++ != c)
      return false;
  }
  return true;
}

// Sink text is converted in pieces of at most this many bytes.
constexpr std::size_t kConversionPiece = 4096;

// Copies size bytes from from to to with every line feed turned into CR LF;
// returns the end of what it wrote. It may write up to kSearchSlack bytes
// past that end, scratch that later text overwrites.
char* ConvertLineFeeds(const char* from, std::size_t size, char* to) {
  const char* begin = from;
  const char* end = from + size;
#if defined(__SSE2__)
  // 16 bytes at a time are copied whole, and at the first line feed among
  // them the copy goes on one byte further on: the line feed's place takes a
  // carriage return, the line feed the byte after it.
  //
  // Fewer than 16 bytes at the end are taken with the bytes before them, as
  // the block that ends at the end, when those bytes hold no line feed: each
  // of them was then copied as it is, so the block's copy writes them again
  // where they stand. Otherwise they come from a copy padded to 16, whose
  // padding is never taken.
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  while (end - from >= 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
    unsigned lineFeedsAt =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeeds)));
    if (lineFeedsAt == 0) {
      from += 16;
      to += 16;
      continue;
    }
    unsigned before = static_cast<unsigned>(__builtin_ctz(lineFeedsAt));
    to[before] = '\r';
    to[before + 1] = '\n';
    from += before + 1;
    to += before + 2;
  }
  char padded[16] = {};
  while (from != end) {
    std::size_t left = static_cast<std::size_t>(end - from);
    std::size_t back = 16 - left;  // bytes of the block before from
    __m128i block;
    unsigned lineFeedsAt = 0;
    bool stepBack = back <= static_cast<std::size_t>(from - begin);
    if (stepBack) {
      block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from - back));
      lineFeedsAt = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeeds)));
      stepBack = (lineFeedsAt & ((1u << back) - 1)) == 0;
    }
    if (!stepBack) {
      std::memcpy(padded, from, left);
      block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded));
      lineFeedsAt = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeeds)));
      lineFeedsAt &= (1u << left) - 1;
      back = 0;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to - back), block);
    lineFeedsAt >>= back;  // bit i for from[i]
    if (lineFeedsAt == 0) {
      to += left;
      break;
    }
    unsigned before = static_cast<unsigned>(__builtin_ctz(lineFeedsAt));
    to[before] = '\r';
    to[before + 1] = '\n';
    from += before + 1;
    to += before + 2;
  }
#else
  static_cast<void>(begin);
  for (; from != end; ++from) {
    if (*from == '\n')
      *to++ = '\r';
    *to++ = *from;
  }
#endif
  return to;
}

#ifdef _WIN32

constexpr long long kTicksPerSecond = 10000000LL;  // FILETIME counts 100 ns

// The name of the file whose no-share open is the folder's lock; the system
// removes it when the run's handle closes, also after a crash.
constexpr const wchar_t* kLockFileName = L"jwc_temp.lck";

std::wstring Wide(const std::string& text) {
  if (text.empty())
    return std::wstring();
  int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1)
    return std::string();
  std::string narrow(static_cast<std::size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

long long TicksOf(FILETIME time) {
  return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
}

class HandleInputFile final : public InputFile {
 public:
  explicit HandleInputFile(HANDLE handle) : handle_(handle) {}
  ~HandleInputFile() override { CloseHandle(handle_); }
  std::size_t Read(char* buffer, std::size_t size) override {
    DWORD read = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &read,
                  nullptr)) {
      failed_ = true;
      return 0;
    }
    return read;
  }
  bool Failed() const override { return failed_; }

 private:
  HANDLE handle_;
  bool failed_ = false;
};

class HandleOutputFile final : public OutputFile {
 public:
  explicit HandleOutputFile(HANDLE handle) : handle_(handle) {}
  ~HandleOutputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE)
      CloseHandle(handle_);
  }
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      if (!WriteFile(handle_, bytes.data(), size, &written, nullptr))
        return Failed();
      if (written == 0) {
        fault_ = WriteFault::InputOutput;
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  }
  bool Sync() override { return FlushFileBuffers(handle_) != 0 || Failed(); }
  bool Close() override {
    bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed || Failed();
  }
  WriteFault LastFault() const override { return fault_; }
  std::unique_ptr<InputFile> ReadBack() override {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN))
      return nullptr;
    auto readBack = std::make_unique<HandleInputFile>(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return readBack;
  }

 private:
  // Keeps why the call that just failed did; returns false.
  bool Failed() {
    switch (GetLastError()) {
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        fault_ = WriteFault::DiskFull;
        break;
      case ERROR_FILE_TOO_LARGE:
        fault_ = WriteFault::FileSizeLimit;
        break;
      default:
        fault_ = WriteFault::InputOutput;
        break;
    }
    return false;
  }
  HANDLE handle_;
  WriteFault fault_ = WriteFault::InputOutput;
};

class HandleFolderLock final : public FolderLock {
 public:
  explicit HandleFolderLock(HANDLE handle) : handle_(handle) {}
  ~HandleFolderLock() override { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

HANDLE CreateNewHandle(const std::string& path, DWORD access) {
  // CREATE_NEW fails on any existing name, a link included, so nothing
  // behind a planted link is ever written.
  return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Gives the new file the access control list of model when model's list is
// its own rather than inherited from the folder (a new file inherits the
// same one anyway). The owner would need a privilege a drafter's process
// does not have. Failures leave the folder's default.
void CopyAccessControl(HANDLE file, const std::string& model) {
  std::wstring path = Wide(model);
  DWORD needed = 0;
  GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0)
    return;
  std::unique_ptr<char[]> descriptor(new char[needed]);
  if (!GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.get(), needed,
                        &needed)) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor.get(), &control, &revision) ||
      (control & SE_DACL_PROTECTED) == 0) {
    return;
  }
  SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.get());
}

#else

class FdInputFile final : public InputFile {
 public:
  explicit FdInputFile(int fd) : fd_(fd) {}
  ~FdInputFile() override { close(fd_); }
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
  explicit FdOutputFile(int fd) : fd_(fd) {}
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
  int fd_;
  off_t written_ = 0;      // bytes written
  off_t writtenBack_ = 0;  // bytes whose write-back was started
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

// O_EXCL with O_CREAT fails on any existing name, a dangling link included,
// so nothing behind a planted link is ever written.
int CreateNewFd(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

long long NanosecondsOf(const timespec& time) {
  return static_cast<long long>(time.tv_sec) * kSecond + time.tv_nsec;
}

#endif

}  // namespace

DiskFileSystem::DiskFileSystem(std::string folder) : folder_(std::move(folder)) {}

std::string DiskFileSystem::PathOf(const std::string& name) const {
  if (folder_.empty())
    return name;
  return folder_ + "/" + name;
}

#ifdef _WIN32

void PrepareProcess() {
  struct Standard {
    DWORD id;
    std::FILE* stream;
  };
  const Standard standards[] = {
      {STD_INPUT_HANDLE, stdin}, {STD_OUTPUT_HANDLE, stdout}, {STD_ERROR_HANDLE, stderr}};
  for (const Standard& standard : standards) {
    HANDLE handle = GetStdHandle(standard.id);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      continue;
    HANDLE nul =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nul == INVALID_HANDLE_VALUE)
      continue;
    SetStdHandle(standard.id, nul);
    // The C runtime's descriptor of the stream took no handle at start: it
    // is given the null device too, so that writes to the stream go there.
    int target = _fileno(standard.stream);
    if (target < 0)
      continue;
    int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(nul), 0);
    if (fd >= 0 && fd != target && _dup2(fd, target) == 0)
      _close(fd);
  }
}

FolderLockResult DiskFileSystem::LockFolder() {
  std::wstring path = folder_.empty() ? kLockFileName : Wide(folder_) + L"\\" + kLockFileName;
  // No sharing: a second run's open fails until this handle closes. A link
  // of the lock's name is opened (and removed) itself, not followed.
  HANDLE handle = CreateFileW(
      path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Only a sharing violation is another run's open handle; access denied
    // is a folder that lets nobody create the file.
    bool held = GetLastError() == ERROR_SHARING_VIOLATION;
    return {nullptr, held ? LockRefusal::HeldByAnotherRun : LockRefusal::FolderRefuses};
  }
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  lockedAt_ = TicksOf(now);
  return {std::make_unique<HandleFolderLock>(handle), LockRefusal::None};
}

std::unique_ptr<InputFile> DiskFileSystem::OpenForReading(const std::string& name) {
  HANDLE handle = CreateFileW(Wide(PathOf(name)).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return nullptr;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<HandleInputFile>(handle);
}

std::unique_ptr<OutputFile> DiskFileSystem::CreateNew(const std::string& name) {
  // Readable as well, so that the run reads back the file it wrote through
  // the same handle.
  HANDLE handle = CreateNewHandle(PathOf(name), GENERIC_READ | GENERIC_WRITE);
  if (handle == INVALID_HANDLE_VALUE)
    return nullptr;
  return std::make_unique<HandleOutputFile>(handle);
}

std::unique_ptr<OutputFile> DiskFileSystem::CreateNewLike(const std::string& name,
                                                          const std::string& model) {
  HANDLE handle = CreateNewHandle(PathOf(name), GENERIC_WRITE | WRITE_DAC);
  if (handle == INVALID_HANDLE_VALUE)
    return nullptr;
  CopyAccessControl(handle, PathOf(model));
  return std::make_unique<HandleOutputFile>(handle);
}

bool DiskFileSystem::Remove(const std::string& name) {
  std::wstring path = Wide(PathOf(name));
  if (DeleteFileW(path.c_str()))
    return true;
  // A read-only leftover is removed as on the other systems, where the
  // file's own mode does not protect its name.
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    return false;
  }
  SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  return DeleteFileW(path.c_str()) != 0;
}

bool DiskFileSystem::Replace(const std::string& from, const std::string& to) {
  std::wstring source = Wide(PathOf(from));
  std::wstring target = Wide(PathOf(to));
  // A read-only target is replaced as on the other systems, where its mode
  // does not protect its name, and the new file is read-only in its turn.
  DWORD attributes = GetFileAttributesW(target.c_str());
  bool readOnly = attributes != INVALID_FILE_ATTRIBUTES &&
                  (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                  (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly) {
    SetFileAttributesW(target.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  // rename refuses an existing target on Windows.
  if (!MoveFileExW(source.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    if (readOnly)
      SetFileAttributesW(target.c_str(), attributes);
    return false;
  }
  if (readOnly) {
    DWORD replaced = GetFileAttributesW(target.c_str());
    if (replaced != INVALID_FILE_ATTRIBUTES)
      SetFileAttributesW(target.c_str(), replaced | FILE_ATTRIBUTE_READONLY);
  }
  return true;
}

std::vector<std::string> DiskFileSystem::ListOlderThanLock(std::string_view prefix) {
  std::vector<std::string> names;
  std::wstring pattern = Wide(PathOf(std::string(prefix) + "*"));
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE)
    return names;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      continue;
    std::string name = Narrow(entry.cFileName);
    if (name.compare(0, prefix.size(), prefix) != 0)
      continue;
    if (TicksOf(entry.ftLastWriteTime) + 2 * kTicksPerSecond < lockedAt_)
      names.push_back(name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

#else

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
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  lockedAt_ = NanosecondsOf(now);
  return {std::make_unique<FdFolderLock>(fd), LockRefusal::None};
}

std::unique_ptr<InputFile> DiskFileSystem::OpenForReading(const std::string& name) {
  // Non-blocking, so that a pipe of that name cannot hold the run up before
  // it is refused.
  int fd = open(PathOf(name).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<FdInputFile>(fd);
}

std::unique_ptr<OutputFile> DiskFileSystem::CreateNew(const std::string& name) {
  int fd = CreateNewFd(PathOf(name));
  if (fd < 0)
    return nullptr;
  return std::make_unique<FdOutputFile>(fd);
}

std::unique_ptr<OutputFile> DiskFileSystem::CreateNewLike(const std::string& name,
                                                          const std::string& model) {
  struct stat original;
  bool known = stat(PathOf(model).c_str(), &original) == 0;
  int fd = CreateNewFd(PathOf(name));
  if (fd < 0)
    return nullptr;
  if (known) {
    // The owner first: changing it may clear set-id bits that the mode then
    // restores. Only a privileged process may give a file away; any other
    // may still set a group it belongs to.
    struct stat created;
    if (fstat(fd, &created) == 0 &&
        (created.st_uid != original.st_uid || created.st_gid != original.st_gid) &&
        fchown(fd, original.st_uid, original.st_gid) != 0) {
      static_cast<void>(fchown(fd, static_cast<uid_t>(-1), original.st_gid));
    }
    fchmod(fd, original.st_mode & 07777);
  }
  return std::make_unique<FdOutputFile>(fd);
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

std::vector<std::string> DiskFileSystem::ListOlderThanLock(std::string_view prefix) {
  std::vector<std::string> names;
  DIR* folder = opendir(folder_.empty() ? "." : folder_.c_str());
  if (folder == nullptr)
    return names;
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0)
      continue;
    struct stat info;
    if (lstat(PathOf(name).c_str(), &info) != 0 || S_ISDIR(info.st_mode))
      continue;
    if (NanosecondsOf(info.st_mtim) + 2 * kSecond < lockedAt_)
      names.push_back(name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

#endif

DosLineReader::DosLineReader(InputFile& file)
    : file_(file), buffer_(new char[kBlockSize + 1 + kSearchSlack]()) {
  buffer_[0] = '\n';
}

bool DosLineReader::Fill() {
  if (ended_)
    return false;
  size_ = file_.Read(buffer_.get(), kBlockSize);
  pos_ = 0;
  if (size_ == 0) {
    ended_ = true;
    failed_ = file_.Failed();
  } else if (const void* end = std::memchr(buffer_.get(), '\x1a', size_)) {
    // Ctrl-Z ends the file, whatever follows it.
    size_ = static_cast<std::size_t>(static_cast<const char*>(end) - buffer_.get());
    ended_ = true;
  }
  buffer_[size_] = '\n';
  return size_ > 0;
}

bool DosLineReader::ReadLine(std::string& line) {
  std::string_view view;
  if (!ReadLine(view))
    return false;
  line.assign(view);
  return true;
}

bool DosLineReader::ReadLine(std::string_view& line) {
  midLine_ = false;
  if (pos_ == size_ && !Fill())
    return false;
  char* start = buffer_.get() + pos_;
  char* end = buffer_.get() + size_;
  char* found = FindLineBreak(start);
  if (found != end) {
    if (*found == '\n') {
      pos_ += found + 1 - start;
      line = std::string_view(start, found + 1 - start);
      return true;
    }
    if (found + 1 != end && found[1] == '\n') {
      // A line in the DOS form: its carriage return becomes its line feed,
      // so that the line without it stands in the buffer.
      *found = '\n';
      pos_ += found + 2 - start;
      line = std::string_view(start, found + 1 - start);
      return true;
    }
  }
  if (!ReadLineSlowly(spill_))
    return false;
  line = spill_;
  return true;
}

// A record is the whole line, however long: the old format's reads of 254
// characters would cut a long line into several records.
bool DosLineReader::ReadLineSlowly(std::string& line) {
  line.clear();
  for (;;) {
    if (pos_ == size_ && !Fill())
      break;
    const char* start = buffer_.get() + pos_;
    const char* end = buffer_.get() + size_;
    const char* lineFeed = static_cast<const char*>(std::memchr(start, '\n', end - start));
    if (lineFeed != nullptr)
      end = lineFeed + 1;
    // The runs between carriage returns.
    const char* run = start;
    while (const void* cr = std::memchr(run, '\r', end - run)) {
      line.append(run, static_cast<const char*>(cr) - run);
      run = static_cast<const char*>(cr) + 1;
    }
    line.append(run, end - run);
    pos_ += end - start;
    if (lineFeed != nullptr)
      return true;
  }
  if (line.empty())
    return false;
  line.push_back('\n');
  return true;
}

bool DosLineReader::ReadPiece(std::string_view& piece) {
  for (;;) {
    if (pos_ == size_ && !Fill()) {
      if (!midLine_)
        return false;
      midLine_ = false;
      piece = "\n";
      return true;
    }
    char* start = buffer_.get() + pos_;
    std::size_t available = size_ - pos_;
    const char* found = FindLineBreak(start);
    if (found == start + available) {
      pos_ = size_;
      piece = std::string_view(start, available);
      midLine_ = true;
      return true;
    }
    if (*found == '\r') {
      std::size_t before = found - start;
      pos_ += before + 1;
      if (before == 0)
        continue;
      piece = std::string_view(start, before);
      midLine_ = true;
      return true;
    }
    std::size_t length = found + 1 - start;
    pos_ += length;
    piece = std::string_view(start, length);
    midLine_ = false;
    return true;
  }
}

std::string_view DosLineReader::ReadDosLinesNotBeginningWith(std::string_view prefix) {
  if (pos_ == size_ && !Fill())
    return std::string_view();
  char* start = buffer_.get() + pos_;
  const char* end = buffer_.get() + size_;
  char* p = start;
  for (;;) {
    char* found = FindLineBreak(p);
    if (found == end) {
      // Bytes without a line break stand as they are, whatever ends their
      // line; the line's start is known once it has as many as prefix.
      if (midLine_ ||
          (static_cast<std::size_t>(end - p) >= prefix.size() && !BeginsWith(p, end, prefix))) {
        p = found;
        midLine_ = true;
      }
      break;
    }
    // The first break of a line in the DOS form is its carriage return,
    // right before its line feed.
    if (*found != '\r' || found + 1 == end || found[1] != '\n')
      break;
    if (!midLine_ && BeginsWith(p, found + 2, prefix))
      break;
    p = found + 2;
    midLine_ = false;
  }
  pos_ += p - start;
  return std::string_view(start, p - start);
}

CopiedLines DosLineReader::CopyLines(DosFileSink& out, unsigned long maxLines) {
  CopiedLines copied;
  std::size_t lineLength = 0;  // so far, of the line being copied
  midLine_ = false;
  while (copied.count < maxLines) {
    if (pos_ == size_ && !Fill()) {
      if (lineLength > 0) {
        out.WriteDos("\r\n");
        ++copied.count;
        copied.longest = std::max(copied.longest, lineLength + 1);
      }
      break;
    }
    char* p = buffer_.get() + pos_;
    const char* end = buffer_.get() + size_;
    const char* run = p;  // the bytes from here to p go out as they stand
    while (copied.count < maxLines) {
      char* found = FindLineBreak(p);
      if (found == end) {
        // The start of a line that goes on in the next buffer.
        lineLength += found - p;
        p = found;
        break;
      }
      if (*found == '\r' && (found + 1 == end || found[1] != '\n')) {
        // A carriage return anywhere else is dropped.
        out.WriteDos(std::string_view(run, found - run));
        lineLength += found - p;
        run = p = found + 1;
        continue;
      }
      // The line ends: its bytes before the break and its line feed.
      lineLength += found + 1 - p;
      copied.longest = std::max(copied.longest, lineLength);
      lineLength = 0;
      ++copied.count;
      if (*found == '\n') {
        // A line feed alone becomes CR LF.
        out.WriteDos(std::string_view(run, found - run));
        out.WriteDos("\r\n");
        run = p = found + 1;
      } else {
        p = found + 2;  // CR LF: the line stands as it is
      }
    }
    out.WriteDos(std::string_view(run, p - run));
    pos_ = p - buffer_.get();
  }
  return copied;
}

DosFileSink::DosFileSink(std::unique_ptr<OutputFile> file, Durability durability)
    : TextSink(LineEnd::CrLf),
      file_(std::move(file)),
      durability_(durability),
      buffer_(new char[kBlockSize + 2 * kConversionPiece + kSearchSlack]) {}

DosFileSink::~DosFileSink() {
  if (file_ != nullptr)
    CloseAs(Durability::Buffered);
}

// The text goes through the buffer in pieces of at most kConversionPiece
// bytes, each of which turns into at most twice as many; the buffer holds a
// block and room for that beyond it, so a piece always fits. Whole blocks are
// passed on as soon as they are complete.
void DosFileSink::Write(std::string_view text) {
  if (file_ == nullptr) {
    Fail(WriteFault::InputOutput);
    return;
  }
  while (!text.empty()) {
    std::size_t piece = std::min(text.size(), kConversionPiece);
    used_ = ConvertLineFeeds(text.data(), piece, buffer_.get() + used_) - buffer_.get();
    text.remove_prefix(piece);
    if (used_ >= kBlockSize)
      PassOnBlock();
  }
}

// Text written in place stands in the buffer behind what is there, in the
// room behind the block that Write keeps for a converted piece; a block that
// it completes is passed on as Write would pass it on.
char* DosFileSink::Reserve(std::size_t bytes) {
  reservedSpill_ = bytes > 2 * kConversionPiece;
  if (!reservedSpill_)
    return buffer_.get() + used_;
  spill_.resize(bytes);
  return spill_.data();
}

void DosFileSink::Commit(const char* end) {
  if (reservedSpill_) {
    reservedSpill_ = false;
    WriteDos(std::string_view(spill_.data(), static_cast<std::size_t>(end - spill_.data())));
    return;
  }
  if (file_ == nullptr) {
    Fail(WriteFault::InputOutput);
    return;
  }
  used_ = static_cast<std::size_t>(end - buffer_.get());
  if (used_ >= kBlockSize)
    PassOnBlock();
}

void DosFileSink::WriteDos(std::string_view bytes) {
  if (file_ == nullptr) {
    Fail(WriteFault::InputOutput);
    return;
  }
  if (used_ + bytes.size() < kBlockSize) {
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return;
  }
  // The buffered bytes go out with as many of bytes as complete their block,
  // in one write and without a copy; then whole blocks straight from bytes;
  // the rest is buffered.
  std::size_t head = kBlockSize - used_;
  PassOn(std::string_view(buffer_.get(), used_), bytes.substr(0, head));
  bytes.remove_prefix(head);
  while (bytes.size() >= kBlockSize) {
    PassOn(bytes.substr(0, kBlockSize));
    bytes.remove_prefix(kBlockSize);
  }
  std::memcpy(buffer_.get(), bytes.data(), bytes.size());
  used_ = bytes.size();
}

void DosFileSink::PassOnBlock() {
  PassOn(std::string_view(buffer_.get(), kBlockSize));
  used_ -= kBlockSize;
  std::memmove(buffer_.get(), buffer_.get() + kBlockSize, used_);
}

// Write-back is started a megabyte at a time: often enough that little is
// left for the flush at the end, seldom enough to cost nothing to speak of.
constexpr std::size_t kWriteBackBytes = std::size_t{1} << 20;

void DosFileSink::PassOn(std::string_view first, std::string_view second) {
  bool written = second.empty() ? file_->Write(first) : file_->WriteGathered(first, second);
  if (!written)
    Fail(file_->LastFault());
  notWrittenBack_ += first.size() + second.size();
  if (durability_ == Durability::OnDisk && notWrittenBack_ >= kWriteBackBytes) {
    file_->StartWriteBack();
    notWrittenBack_ = 0;
  }
}

bool DosFileSink::Close() { return CloseAs(durability_); }

bool DosFileSink::CloseAs(Durability durability) {
  if (file_ == nullptr)
    return false;
  if (used_ > 0)
    PassOn(std::string_view(buffer_.get(), used_));
  used_ = 0;
  if (durability == Durability::OnDisk && !file_->Sync())
    Fail(file_->LastFault());
  if (!file_->Close())
    Fail(file_->LastFault());
  file_.reset();
  return !failed_;
}

std::unique_ptr<InputFile> DosFileSink::CloseForReading() {
  if (file_ == nullptr) {
    Fail(WriteFault::InputOutput);
    return nullptr;
  }
  if (used_ > 0)
    PassOn(std::string_view(buffer_.get(), used_));
  used_ = 0;
  if (failed_) {
    CloseAs(Durability::Buffered);
    return nullptr;
  }
  std::unique_ptr<InputFile> readBack = file_->ReadBack();
  file_.reset();
  return readBack;
}

void DosFileSink::Fail(WriteFault fault) {
  if (!failed_)
    fault_ = fault;
  failed_ = true;
}

}  // namespace kageo
