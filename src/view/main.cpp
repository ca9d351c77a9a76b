/*
 * Runs the viewer on the real disk and standard streams and returns its status.
 */
#include <string_view>
#include <vector>

#include "driver/console.h"
#include "files/disk_file_system.h"
#include "view/run_view.h"

int main(int argc, char** argv) {
  // With argc 0 both ends are argv, so the range is empty.
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  kageo::StandardStreams streams;
  kageo::DiskFileSystem fs;
  int status = kageo::view::RunView(arguments, fs, streams.out(), streams.err());
  streams.Flush();
  return status;
}
