// Runs a program as a child process, on Linux and on Windows alike, so that
// the end-to-end tests run unchanged under a cross-compiling emulator.
#ifndef KAGEO_TESTS_CHILD_PROCESS_H_
#define KAGEO_TESTS_CHILD_PROCESS_H_

#include <string>
#include <vector>

namespace kageo::testing {

struct ProcessRequest {
  std::string program;                 // a path to the executable (no search of PATH)
  std::vector<std::string> arguments;  // after the program name, passed as they are
  std::string folder;                  // the child's current folder
  std::string outputPath;              // standard output goes to this file
  std::string errorsPath;              // standard error goes to this file
  // The program starts with no standard input, output or error at all
  // (closed descriptors, or no standard handles on Windows); the two paths
  // are then not used.
  bool withoutStandardStreams = false;
};

// Starts the program with an empty standard input and waits for it to end.
// Returns its exit status (0-255 on Linux, the whole exit code on Windows),
// or -1 when it could not be started or did not end normally; message then
// says why.
int RunProcess(const ProcessRequest& request, std::string& message);

}  // namespace kageo::testing

#endif  // KAGEO_TESTS_CHILD_PROCESS_H_
