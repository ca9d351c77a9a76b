#include "files/work_file.h"

#include <utility>

namespace kageo {

WorkFile::WorkFile(FileSystem& fs, std::string name) : fs_(fs), name_(std::move(name)) {}

WorkFile::~WorkFile() {
  try {
    // A work file that cannot be deleted stays, without a message.
    if (created_)
      fs_.Remove(name_);
  } catch (...) {
    // Nothing more can be done about it.
  }
}

std::unique_ptr<OutputFile> WorkFile::Create() {
  // Never written through a leftover: a link of the name planted by
  // someone else would make kageo fill the file it leads to.
  fs_.Remove(name_);
  std::unique_ptr<OutputFile> file = fs_.CreateNew(name_);
  openFault_ = file == nullptr ? fs_.LastOpenFault() : OpenFault::None;
  if (file != nullptr)
    created_ = true;
  return file;
}

}  // namespace kageo
