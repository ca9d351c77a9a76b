// An output file held in memory, for tests of the writers.
#ifndef KAGEO_TESTS_STRING_OUTPUT_FILE_H_
#define KAGEO_TESTS_STRING_OUTPUT_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"

namespace kageo::testing {

// Appends what is written to a string the test holds. It can refuse every
// write or its close, and notes the size of each write (a gathered one as
// one). Where write-back was started and where the file was put on the disk
// it writes "<write-back>" and "<sync>" among the bytes, so that a test sees
// where they came.
class StringOutputFile final : public OutputFile {
 public:
  enum class Refusal { None, Writes, Close };

  explicit StringOutputFile(std::string& bytes, Refusal refusal = Refusal::None)
      : bytes_(bytes), refusal_(refusal) {}
  StringOutputFile(std::string& bytes, std::vector<std::size_t>& writes)
      : bytes_(bytes), writes_(&writes) {}

  bool Write(std::string_view bytes) override { return WriteGathered(bytes, std::string_view()); }
  bool WriteGathered(std::string_view first, std::string_view second) override {
    if (refusal_ == Refusal::Writes)
      return false;
    bytes_.append(first);
    bytes_.append(second);
    if (writes_ != nullptr)
      writes_->push_back(first.size() + second.size());
    return true;
  }
  void StartWriteBack() override { bytes_ += "<write-back>"; }
  bool Sync() override {
    bytes_ += "<sync>";
    return true;
  }
  bool Close() override {
    ++closes_;
    return refusal_ != Refusal::Close;
  }
  int closes() const { return closes_; }

 private:
  std::string& bytes_;
  Refusal refusal_ = Refusal::None;
  std::vector<std::size_t>* writes_ = nullptr;
  int closes_ = 0;
};

}  // namespace kageo::testing

#endif  // KAGEO_TESTS_STRING_OUTPUT_FILE_H_
