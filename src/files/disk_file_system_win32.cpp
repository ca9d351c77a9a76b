// The Windows half of the real disk.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "files/disk_file_system.h"

namespace kageo {
namespace {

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

std::uint64_t Join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

// The file's own access list, when it has one rather than the folder's (a
// new file takes the folder's anyway): read through the handle.
std::string OwnAccessControl(HANDLE file) {
  DWORD needed = 0;
  GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0)
    return std::string();
  std::string descriptor(needed, '\0');
  if (!GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.data(), needed,
                               &needed)) {
    return std::string();
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor.data(), &control, &revision) ||
      (control & SE_DACL_PROTECTED) == 0) {
    return std::string();
  }
  return descriptor;
}

class HandleInputFile final : public InputFile {
 public:
  explicit HandleInputFile(HANDLE handle) : handle_(handle) {}
  ~HandleInputFile() override { CloseHandle(handle_); }
  bool Rewind() override {
    LARGE_INTEGER start{};
    return SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) != 0;
  }
  std::optional<FileStatus> Status() const override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle_, &info))
      return std::nullopt;
    FileStatus status;
    status.volume = info.dwVolumeSerialNumber;
    status.file = Join(info.nFileIndexHigh, info.nFileIndexLow);
    status.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
    status.accessControl = OwnAccessControl(handle_);
    return status;
  }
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

HANDLE CreateNewHandle(const std::string& path,
                       DWORD access,
                       SECURITY_ATTRIBUTES* security = nullptr) {
  // CREATE_NEW fails on any existing name, a link included, so nothing
  // behind a planted link is ever written.
  return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ, security, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A security descriptor whose access list lets in the process's user alone,
// with every right, and takes nothing from the folder.
class PrivateSecurity {
 public:
  PrivateSecurity() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
      return;
    DWORD needed = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    user_.resize(needed);
    bool known =
        needed != 0 && GetTokenInformation(token, TokenUser, user_.data(), needed, &needed) != 0;
    CloseHandle(token);
    if (!known)
      return;
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
    ACL* acl = reinterpret_cast<ACL*>(acl_.data());
    made_ = InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
            AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) &&
            InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
            SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
            SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    attributes_ = {sizeof(SECURITY_ATTRIBUTES), &descriptor_, FALSE};
  }
  // nullptr when the descriptor could not be made; the file then takes the
  // folder's access list, as any other.
  SECURITY_ATTRIBUTES* attributes() { return made_ ? &attributes_ : nullptr; }

 private:
  std::string user_;  // the TOKEN_USER of the process
  std::string acl_;   // the access list
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool made_ = false;
};

// Gives the new file the access control list of model when model's list is
// its own rather than inherited from the folder (a new file inherits the
// same one anyway). The owner would need a privilege a drafter's process
// does not have. Failures leave the folder's default.
void CopyAccessControl(HANDLE file, const std::string& model) {
  HANDLE original = CreateFileW(Wide(model).c_str(), READ_CONTROL,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (original == INVALID_HANDLE_VALUE)
    return;
  std::string descriptor = OwnAccessControl(original);
  CloseHandle(original);
  if (!descriptor.empty())
    SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.data());
}

bool IsTooManyOpenFiles(DWORD error) { return error == ERROR_TOO_MANY_OPEN_FILES; }

}  // namespace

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
  return {std::make_unique<HandleFolderLock>(handle), LockRefusal::None};
}

std::nullptr_t DiskFileSystem::OpenFailed() {
  lastOpenFault_ =
      IsTooManyOpenFiles(GetLastError()) ? OpenFault::TooManyOpenFiles : OpenFault::Other;
  return nullptr;
}

std::unique_ptr<InputFile> DiskFileSystem::OpenForReading(const std::string& name) {
  // A link (a reparse point) is opened itself, and refused below: what it
  // leads to may let in fewer than its folder does.
  return OpenRegularFile(name, FILE_FLAG_OPEN_REPARSE_POINT);
}

std::unique_ptr<InputFile> DiskFileSystem::OpenFollowingLinks(const std::string& name) {
  return OpenRegularFile(name, FILE_ATTRIBUTE_NORMAL);
}

std::unique_ptr<InputFile> DiskFileSystem::OpenRegularFile(const std::string& name, int flags) {
  HANDLE handle = CreateFileW(Wide(PathOf(name)).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, static_cast<DWORD>(flags), nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return OpenFailed();
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    CloseHandle(handle);
    lastOpenFault_ = OpenFault::Other;
    return nullptr;
  }
  return std::make_unique<HandleInputFile>(handle);
}

std::unique_ptr<OutputFile> DiskFileSystem::CreateNew(const std::string& name) {
  // Readable as well, so that the run reads back the file it wrote through
  // the same handle.
  PrivateSecurity security;
  HANDLE handle =
      CreateNewHandle(PathOf(name), GENERIC_READ | GENERIC_WRITE, security.attributes());
  if (handle == INVALID_HANDLE_VALUE)
    return OpenFailed();
  return std::make_unique<HandleOutputFile>(handle);
}

std::unique_ptr<OutputFile> DiskFileSystem::CreateNewLike(const std::string& name,
                                                          const std::string& model) {
  HANDLE handle = CreateNewHandle(PathOf(name), GENERIC_WRITE | WRITE_DAC);
  if (handle == INVALID_HANDLE_VALUE)
    return OpenFailed();
  CopyAccessControl(handle, PathOf(model));
  return std::make_unique<HandleOutputFile>(handle);
}

// The replacement is created as ever: it takes the folder's access list, or
// the model's own; it is never renamed over the exchange file with an access
// list of this user alone.
std::unique_ptr<OutputFile> DiskFileSystem::CreateNewLike(const std::string& name,
                                                          const FileStatus& model) {
  HANDLE handle = CreateNewHandle(PathOf(name), GENERIC_WRITE | WRITE_DAC);
  if (handle == INVALID_HANDLE_VALUE)
    return OpenFailed();
  if (!model.accessControl.empty())
    SetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION,
                            const_cast<char*>(model.accessControl.data()));
  return std::make_unique<HandleOutputFile>(handle);
}

bool DiskFileSystem::NamesFile(const std::string& name, const FileStatus& status) {
  // Only the attributes are read; a link of the name is opened itself.
  HANDLE handle =
      CreateFileW(Wide(PathOf(name)).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool same =
      GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
      info.dwVolumeSerialNumber == status.volume &&
      Join(info.nFileIndexHigh, info.nFileIndexLow) == status.file;
  CloseHandle(handle);
  return same;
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

std::vector<std::string> DiskFileSystem::List(std::string_view prefix) {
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
    if (name.compare(0, prefix.size(), prefix) == 0)
      names.push_back(name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kageo
