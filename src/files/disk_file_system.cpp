// What the two halves of the real disk share; each half is in its own file
// (disk_file_system_posix.cpp, disk_file_system_win32.cpp).
#include "files/disk_file_system.h"

#include <utility>

namespace kageo {

DiskFileSystem::DiskFileSystem(std::string folder) : folder_(std::move(folder)) {}

std::string DiskFileSystem::PathOf(const std::string& name) const {
  if (folder_.empty())
    return name;
  return folder_ + "/" + name;
}

}  // namespace kageo
