/*
 * Gives a test a directory of its own, moves whole files in and out as raw bytes, and describes
 * where two such byte strings part. The directory lasts as long as its TestFolder, so paths into
 * it must not outlive the object. Reading reports failure through its result, while writing
 * reports nothing.
 */
#include "test_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kageo::testing {

TestFolder::TestFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("kageo-test-" + std::to_string(random()));
    // False means the directory already exists, so a name in use leads to another draw, not a
    // shared folder.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the program.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TestFolder::Files() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream content;
  content << in.rdbuf();
  bytes = content.str();
  return true;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual)
    return "";
  std::size_t line = 1;
  std::size_t start = 0;
  std::size_t i = 0;
  // Everything before i is equal, so line and start hold for both texts.
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) {
    if (expected[i] == '\n') {
      ++line;
      start = i + 1;
    }
    ++i;
  }
  auto lineAt = [&](const std::string& text) {
    // For "a\nb\n" against "a\n" the loop stops at byte 2 with start 2, so actual shows this
    // marker.
    if (start >= text.size())
      return std::string("<end of file>");
    std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
  };
  std::ostringstream message;
  message << "first difference in line " << line << " (byte " << i
          << ")\n  expected: " << lineAt(expected) << "\n  actual:   " << lineAt(actual);
  return message.str();
}

std::vector<std::string> ReadArguments(const std::string& path) {
  std::vector<std::string> arguments;
  std::string text;
  if (!ReadFileBytes(path, text))
    return arguments;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a line feed still counts: "a\n\nb" gives "a", "" and "b".
    if (end == std::string::npos)
      end = text.size();
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

}  // namespace kageo::testing
