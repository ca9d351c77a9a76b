// Temporary folders and whole-file helpers for tests.
#ifndef KAGEO_TESTS_TEST_FOLDER_H_
#define KAGEO_TESTS_TEST_FOLDER_H_

#include <string>
#include <vector>

namespace kageo::testing {

// A fresh folder under the system's temporary folder, removed with all its
// files when the object goes.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
  // Names of the files in the folder, sorted.
  std::vector<std::string> Files() const;

 private:
  std::string path_;
};

// The bytes of a file; false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The arguments of an end-to-end case's args file, one a line; none when
// the file is missing.
std::vector<std::string> ReadArguments(const std::string& path);

// Describes the first line where expected and actual differ, or "" when equal.
std::string FirstDifference(const std::string& expected, const std::string& actual);

}  // namespace kageo::testing

#endif  // KAGEO_TESTS_TEST_FOLDER_H_
