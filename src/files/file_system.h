// The one seam through which kageo reaches the disk.
//
// Files are opened in binary; the DOS text convention (CR LF on writing, CR
// dropped and Ctrl-Z ending the file on reading) is done by DosLineReader and
// DosFileSink on every platform, so the bytes on disk do not depend on the C
// runtime. DiskFileSystem is the real disk; tests substitute a FileSystem that
// fails chosen operations.
//
// The folder may be shared with other programs and other users: a file kageo
// writes is always one it has just created itself, never an existing name
// and never through a link, and only regular files are read.
#ifndef KAGEO_FILES_FILE_SYSTEM_H_
#define KAGEO_FILES_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kageo {

// Which file an open file is, how large it is and whom it lets in, as the
// system tells it of the open file itself, never of a name.
struct FileStatus {
  std::uint64_t volume = 0;  // the device (st_dev), or the volume's serial number
  std::uint64_t file = 0;    // the file on it (st_ino), or its file ID
  std::uint64_t size = 0;    // bytes
  std::uint32_t mode = 0;    // permission bits (POSIX)
  std::uint32_t owner = 0;   // user (POSIX)
  std::uint32_t group = 0;   // group (POSIX)
  // The file's own access control list, as a self-relative security
  // descriptor (Windows); empty when it takes the folder's.
  std::string accessControl;
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to size bytes; returns 0 at the end of the file or on an error.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // True when a read failed, so that a short read is not taken for the end.
  virtual bool Failed() const { return false; }
  // Goes back to the start, so that a second pass reads the same file as the
  // first, whatever its name stands for by then; false when it cannot.
  virtual bool Rewind() { return false; }
  // The file's status as it is now; nothing when it cannot be told.
  virtual std::optional<FileStatus> Status() const { return std::nullopt; }
};

// Why a file could not be opened or created.
enum class OpenFault {
  None,
  TooManyOpenFiles,  // the process's or the system's limit of open files
  Other,             // missing, refused, not a regular file, or anything else
};

// Why a write to a file failed.
enum class WriteFault {
  None,
  DiskFull,       // no room left on the disk, or in the user's quota
  FileSizeLimit,  // the file would grow past the largest size allowed
  InputOutput,    // the disk or the connection to it failed, or anything else
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Returns false when not every byte was written.
  virtual bool Write(std::string_view bytes) = 0;
  // Writes first and then second, in one call to the system where it takes
  // both at once; false when not every byte was written.
  virtual bool WriteGathered(std::string_view first, std::string_view second) {
    return Write(first) && Write(second);
  }
  // A hint that what was written so far goes on the disk soon: the system
  // may start writing it there now, so that Sync waits for less. Sync is
  // still needed; nothing may fail here.
  virtual void StartWriteBack() {}
  // Puts what was written on the disk itself (fsync, FlushFileBuffers), so
  // that a power cut afterwards cannot lose it; false when that failed.
  virtual bool Sync() { return true; }
  // Gives a file made by FileSystem::CreateNewLike from a status the
  // permission bits and owner of that status's file, where they were kept
  // back while it was written; once it is complete, just before it takes
  // that file's place. Failures leave the file as it was.
  virtual void TakeModelAccess() {}
  // Closes the file; returns false when that failed. Called at most once.
  virtual bool Close() = 0;
  // Why the last Write, WriteGathered, Sync or Close that failed did so.
  virtual WriteFault LastFault() const { return WriteFault::InputOutput; }
  // Instead of Close: hands over what was written, from its start, to be
  // read through the same open file, never through the name, which someone
  // else may have put another file under by now. The file takes no more
  // writes. nullptr when it cannot be read back.
  virtual std::unique_ptr<InputFile> ReadBack() { return nullptr; }
};

// Held for the whole of a run; released when it goes.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

// Why a folder's lock was not taken.
enum class LockRefusal {
  None,              // the lock was taken
  HeldByAnotherRun,  // another run holds it now
  FolderRefuses,     // the folder refuses it: read-only, not listable, or gone
};

struct FolderLockResult {
  std::unique_ptr<FolderLock> lock;  // nullptr when refused
  LockRefusal refusal = LockRefusal::None;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Takes the folder's lock, so that a second run in the same folder cannot
  // interleave with this one. Refused with HeldByAnotherRun only when another
  // run really holds it; any other failure is the folder's. Never waits.
  virtual FolderLockResult LockFolder() = 0;
  // Opens a regular file; nullptr when it is missing, cannot be opened, or
  // is something else (a link, a directory, a device, a pipe).
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& name) = 0;
  // As OpenForReading, and a link is followed to the file it leads to: for
  // files a user names, not for the exchange file of a shared folder.
  virtual std::unique_ptr<InputFile> OpenFollowingLinks(const std::string& name) {
    return OpenForReading(name);
  }
  // Creates a new file, only if nothing of that name exists (a link that
  // leads nowhere included); never opens an existing file. Only this user
  // may read or write it (mode 0600; on Windows an access list of this user
  // alone). The file can be read back (OutputFile::ReadBack).
  virtual std::unique_ptr<OutputFile> CreateNew(const std::string& name) = 0;
  // As CreateNew, and gives the new file the permission bits (and the owner,
  // where the process may set it) of the existing file model, by its name.
  virtual std::unique_ptr<OutputFile> CreateNewLike(const std::string& name,
                                                    const std::string& model) {
    static_cast<void>(model);
    return CreateNew(name);
  }
  // As CreateNew, for a file that is to take the place of the file whose
  // status model is, and to let in whom that file lets in: on POSIX systems
  // it is private while it is written and takes model's permission bits and
  // owner at OutputFile::TakeModelAccess; on Windows it has model's own
  // access list from the start, or the folder's.
  virtual std::unique_ptr<OutputFile> CreateNewLike(const std::string& name,
                                                    const FileStatus& model) {
    static_cast<void>(model);
    return CreateNew(name);
  }
  // Why the last OpenForReading, CreateNew or CreateNewLike that gave
  // nullptr did so.
  virtual OpenFault LastOpenFault() const { return OpenFault::Other; }
  // True when name, not followed if it is a link, is the very file whose
  // status status is (the same device and inode, or volume and file ID).
  virtual bool NamesFile(const std::string& name, const FileStatus& status) {
    static_cast<void>(name);
    static_cast<void>(status);
    return true;
  }
  // Removes a file or a link (never a directory); false when nothing was removed.
  virtual bool Remove(const std::string& name) = 0;
  // Renames from over to, replacing an existing file to.
  virtual bool Replace(const std::string& from, const std::string& to) = 0;
  // The names beginning with prefix of the files (and links) in the folder,
  // sorted; directories are left out.
  virtual std::vector<std::string> List(std::string_view prefix) {
    static_cast<void>(prefix);
    return {};
  }
};

// The size of the blocks read and written.
inline constexpr std::size_t kBlockSize = 1 << 16;

}  // namespace kageo

#endif  // KAGEO_FILES_FILE_SYSTEM_H_
