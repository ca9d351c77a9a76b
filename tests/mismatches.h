// Collects the first few disagreements of a differential test, so that a
// regression reports a handful of cases instead of thousands.
#ifndef KAGEO_TESTS_MISMATCHES_H_
#define KAGEO_TESTS_MISMATCHES_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kageo::testing {

class Mismatches {
 public:
  explicit Mismatches(std::string_view what) : what_(what) {}
  ~Mismatches() {
    for (const std::string& text : examples_) {
      ADD_FAILURE() << what_ << " differs from glibc for \"" << text << "\"";
    }
    if (count_ > examples_.size()) {
      ADD_FAILURE() << what_ << ": " << count_ << " differences in all";
    }
  }
  Mismatches(const Mismatches&) = delete;
  Mismatches& operator=(const Mismatches&) = delete;

  void Add(const std::string& text) {
    if (count_++ < 10)
      examples_.push_back(text);
  }

 private:
  std::string what_;
  std::size_t count_ = 0;
  std::vector<std::string> examples_;
};

}  // namespace kageo::testing

#endif  // KAGEO_TESTS_MISMATCHES_H_
