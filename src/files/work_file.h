// The run's work file, jwc_temp.$$$: a file of its own name that the run
// makes afresh and removes again.
#ifndef KAGEO_FILES_WORK_FILE_H_
#define KAGEO_FILES_WORK_FILE_H_

#include <memory>
#include <string>

#include "files/file_system.h"

namespace kageo {

// Owns the run's work file from its creation: removes it when it goes, so
// that a run leaves no work file, whether it completed or failed.
class WorkFile {
 public:
  WorkFile(FileSystem& fs, std::string name);
  ~WorkFile();
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  // Removes a leftover of the name (a file or a link, never what a link
  // leads to) and creates the file anew, private to this user; nullptr when
  // that fails, as for a directory of the name, and openFault() says why.
  std::unique_ptr<OutputFile> Create();
  const std::string& name() const { return name_; }
  OpenFault openFault() const { return openFault_; }

 private:
  FileSystem& fs_;
  std::string name_;
  bool created_ = false;
  OpenFault openFault_ = OpenFault::None;
};

}  // namespace kageo

#endif  // KAGEO_FILES_WORK_FILE_H_
