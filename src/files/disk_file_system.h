// The real disk, behind the FileSystem seam. One half for POSIX systems and
// one for Windows, each in its own file; the build takes the one for its
// platform.
#ifndef KAGEO_FILES_DISK_FILE_SYSTEM_H_
#define KAGEO_FILES_DISK_FILE_SYSTEM_H_

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"

namespace kageo {

// A file changed less than this before the lock was taken may still belong
// to a run that did not lock (time stamps of some file systems are coarse:
// two seconds on FAT), so ListOlderThanLock leaves it out.
inline constexpr std::chrono::seconds kLeftoverAge{2};

// Readies the process for the file layer; called first thing at start. A
// standard stream that is closed (a missing standard handle on Windows) is
// opened on the null device: otherwise the first file the run opens would
// take its number, and console text would land among the records. A write
// past the file-size limit fails with an error that is reported, instead of
// ending the process with its temporary files left behind.
void PrepareProcess();

// The real disk. Names are taken relative to folder (the current directory
// when it is empty).
class DiskFileSystem final : public FileSystem {
 public:
  explicit DiskFileSystem(std::string folder = "");
  FolderLockResult LockFolder() override;
  std::unique_ptr<InputFile> OpenForReading(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateNew(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateNewLike(const std::string& name,
                                            const std::string& model) override;
  bool Remove(const std::string& name) override;
  bool Replace(const std::string& from, const std::string& to) override;
  std::vector<std::string> ListOlderThanLock(std::string_view prefix) override;

 private:
  std::string PathOf(const std::string& name) const;
  std::string folder_;
  // When the last lock was taken, in the file system's own time stamps
  // (nanoseconds since 1970, or 100-nanosecond units since 1601 on Windows).
  long long lockedAt_ = 0;
};

}  // namespace kageo

#endif  // KAGEO_FILES_DISK_FILE_SYSTEM_H_
