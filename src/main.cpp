#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

#include "driver/console.h"
#include "driver/run.h"
#include "files/disk_file_system.h"

namespace {

// Memory kept back for the way out when memory runs out: throwing the
// exception that reports it, and removing the run's files on the way, take
// a little memory of their own, and the runtime's own spare for exceptions
// is missing when memory was short already at start.
constexpr std::size_t kReserveBytes = std::size_t{64} << 10;

// The process's one new handler reaches the reserve only through this.
void* reserve = nullptr;

// Called when an allocation fails: gives the reserve back and lets the
// allocation try once more; when that fails too, it throws std::bad_alloc.
void GiveBackReserve() {
  std::free(reserve);
  reserve = nullptr;
  std::set_new_handler(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file.
  kageo::PrepareProcess();
  kageo::StandardStreams streams;
  int status = kageo::kStatusFailed;
  reserve = std::malloc(kReserveBytes);
  if (reserve == nullptr) {
    kageo::ReportCannotAllocate(streams.err());
  } else {
    std::set_new_handler(GiveBackReserve);
    try {
      std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
      kageo::DiskFileSystem fs;
      status = kageo::RunTool(arguments, fs, streams.out(), streams.err());
    } catch (const std::bad_alloc&) {
      kageo::ReportCannotAllocate(streams.err());
      status = kageo::kStatusFailed;
    }
  }
  streams.Flush();
  return status;
}
