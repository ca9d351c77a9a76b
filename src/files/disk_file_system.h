// The real disk, behind the FileSystem seam. One half for POSIX systems and
// one for Windows, each in its own file; the build takes the one for its
// platform.
#ifndef KAGEO_FILES_DISK_FILE_SYSTEM_H_
#define KAGEO_FILES_DISK_FILE_SYSTEM_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"

namespace kageo {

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
  std::unique_ptr<InputFile> OpenFollowingLinks(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateNew(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateNewLike(const std::string& name,
                                            const std::string& model) override;
  std::unique_ptr<OutputFile> CreateNewLike(const std::string& name,
                                            const FileStatus& model) override;
  OpenFault LastOpenFault() const override { return lastOpenFault_; }
  bool NamesFile(const std::string& name, const FileStatus& status) override;
  bool Remove(const std::string& name) override;
  bool Replace(const std::string& from, const std::string& to) override;
  std::vector<std::string> List(std::string_view prefix) override;

 private:
  std::string PathOf(const std::string& name) const;
  // Opens name if it is a regular file, with the platform's extra flags of
  // the open.
  std::unique_ptr<InputFile> OpenRegularFile(const std::string& name, int flags);
  // Keeps why the open or creation that just failed did; returns nullptr.
  std::nullptr_t OpenFailed();
  std::string folder_;
  OpenFault lastOpenFault_ = OpenFault::None;
};

}  // namespace kageo

#endif  // KAGEO_FILES_DISK_FILE_SYSTEM_H_
