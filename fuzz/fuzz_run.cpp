// Whole runs in an in-memory folder, on the bytes of an exchange file and a
// few options (the input's layout is in run_properties.h). Anything that
// must hold after every run and does not is a finding, as is a crash, a
// sanitizer report or an input that runs too long.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "run_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string failures =
      kageo::fuzzing::CheckWholeRun(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!failures.empty()) {
    std::fwrite(failures.data(), 1, failures.size(), stderr);
    std::abort();
  }
  return 0;
}
