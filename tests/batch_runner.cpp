// Runs kageo once in each case folder of a tree, all from one process, so
// that a Windows build under wine pays wine's start-up once for many runs.
//
// Usage: kageo_batch_runner path/to/kageo path/to/cases
// Each case folder holds args (the arguments, one per line) and work/ (the
// folder kageo runs in). The runner writes stdout, stderr and status (the
// exit status in decimal) beside them. Exits with 1 when a run could not be
// started, else 0.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_folder.h"

namespace kageo::testing {
namespace {

int RunCases(const std::string& binary, const std::filesystem::path& root) {
  std::vector<std::filesystem::path> cases;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (entry.is_directory())
      cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  int failed = 0;
  for (const std::filesystem::path& folder : cases) {
    ProcessRequest request{binary, ReadArguments((folder / "args").string()),
                           (folder / "work").string(), (folder / "stdout").string(),
                           (folder / "stderr").string()};
    std::string message;
    int status = RunProcess(request, message);
    if (status == -1) {
      std::cerr << folder.string() << ": " << message << "\n";
      ++failed;
    }
    WriteFileBytes((folder / "status").string(), std::to_string(status));
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kageo::testing

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kageo_batch_runner path/to/kageo path/to/cases\n";
    return 2;
  }
  return kageo::testing::RunCases(argv[1], argv[2]);
}
