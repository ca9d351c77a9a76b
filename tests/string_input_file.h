// An input file held in memory, for tests of the readers.
#ifndef KAGEO_TESTS_STRING_INPUT_FILE_H_
#define KAGEO_TESTS_STRING_INPUT_FILE_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "files/file_system.h"

namespace kageo::testing {

// Hands its bytes out in pieces of at most chunk bytes, so that a reader's
// buffer boundaries fall inside lines.
class StringInputFile final : public InputFile {
 public:
  // id stands for the file's number in its status.
  explicit StringInputFile(std::string bytes, std::size_t chunk = 1 << 20, std::uint64_t id = 0)
      : bytes_(std::move(bytes)), chunk_(chunk), id_(id) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    std::size_t n = std::min({size, chunk_, bytes_.size() - pos_});
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  bool Rewind() override {
    pos_ = 0;
    return true;
  }
  std::optional<FileStatus> Status() const override {
    FileStatus status;
    status.file = id_;
    status.size = bytes_.size();
    status.mode = 0644;
    return status;
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::uint64_t id_;
  std::size_t pos_ = 0;
};

}  // namespace kageo::testing

#endif  // KAGEO_TESTS_STRING_INPUT_FILE_H_
