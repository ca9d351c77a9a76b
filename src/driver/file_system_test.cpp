#include "driver/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "string_input_file.h"
#include "test_folder.h"

namespace kageo {
namespace {

using testing::FileExists;
using testing::ReadFileBytes;
using testing::StringInputFile;
using testing::TestFolder;
using testing::WriteFileBytes;

// An output file in memory that can refuse its writes or its close.
class MemoryOutputFile final : public OutputFile {
 public:
  MemoryOutputFile(std::string& bytes, bool failWrite, bool failClose)
      : bytes_(bytes), failWrite_(failWrite), failClose_(failClose) {}
  bool Write(std::string_view bytes) override {
    if (failWrite_)
      return false;
    bytes_.append(bytes);
    return true;
  }
  bool Close() override {
    ++closes_;
    return !failClose_;
  }
  int closes() const { return closes_; }

 private:
  std::string& bytes_;
  bool failWrite_;
  bool failClose_;
  int closes_ = 0;
};

std::vector<std::string> ReadAllLines(const std::string& bytes, std::size_t chunk = 1 << 20) {
  StringInputFile file(bytes, chunk);
  DosLineReader reader(file);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  // Once at the end, it stays there.
  EXPECT_FALSE(reader.ReadLine(line));
  return lines;
}

using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------
// DosLineReader: the DOS text convention on reading.

TEST(DosLineReaderTest, Table) {
  struct ReaderCase {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  const ReaderCase kCases[] = {
      {"lines end in their line feed", "a\nbc\n", {"a\n", "bc\n"}},
      {"CR LF becomes LF", "a\r\nbc\r\n", {"a\n", "bc\n"}},
      {"a carriage return is dropped wherever it stands", "\ra\rb\r\r\n\r\n", {"ab\n", "\n"}},
      {"empty lines are lines", "\n\n", {"\n", "\n"}},
      {"a last line without line feed gets one", "a\nb", {"a\n", "b\n"}},
      {"a last line of a carriage return only is no line", "a\n\r", {"a\n"}},
      {"a last line ending in a carriage return gets a line feed", "a\r", {"a\n"}},
      {"Ctrl-Z ends the file",
       "a\n\x1a"
       "b\n",
       {"a\n"}},
      {"Ctrl-Z inside a line ends it and the file",
       "a\nb\x1a"
       "c\nd\n",
       {"a\n", "b\n"}},
      {"Ctrl-Z first: no line",
       "\x1a"
       "a\n",
       {}},
      {"empty file: no line", "", {}},
      {"NUL bytes are kept", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
      {"other control characters are kept", "\t\x1b\x7f\n", {"\t\x1b\x7f\n"}},
      {"code page 932 bytes are kept", "he  \x94\xcd\x88\xcd\r\n", {"he  \x94\xcd\x88\xcd\n"}},
  };
  for (const ReaderCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.lines, ReadAllLines(c.bytes));
    EXPECT_EQ(c.lines, ReadAllLines(c.bytes, 1));  // one byte per read
  }
}

// A line of any length is one line, not pieces of 254 characters: cutting
// it would lose a long text's end or misread its tail as a record.
TEST(DosLineReaderTest, LongLinesAreWhole) {
  for (std::size_t length : {253u, 254u, 255u, 300u, 65535u, 65536u, 65537u, 200000u}) {
    SCOPED_TRACE("line of " + std::to_string(length) + " characters");
    std::string line(length - 1, 'x');
    line += '\n';
    EXPECT_EQ((Lines{line, "b\n"}), ReadAllLines(line + "b\n"));
    std::string dos = std::string(length - 1, 'x') + "\r\nb\r\n";
    EXPECT_EQ((Lines{line, "b\n"}), ReadAllLines(dos, 4096));
  }
}

TEST(DosLineReaderTest, CarriageReturnAcrossReadsIsDropped) {
  std::string bytes;
  for (int i = 0; i < 30000; ++i) bytes += "ab\r\n";
  Lines lines = ReadAllLines(bytes, 7);
  ASSERT_EQ(30000u, lines.size());
  EXPECT_EQ(30000, std::count(lines.begin(), lines.end(), std::string("ab\n")));
}

// ---------------------------------------------------------------------------
// DosFileSink: the DOS text convention on writing, and failures kept for Close.

TEST(DosFileSinkTest, LineFeedsBecomeCrLf) {
  std::string bytes;
  auto file = std::make_unique<MemoryOutputFile>(bytes, false, false);
  DosFileSink sink(std::move(file));
  sink.Write("a\n");
  sink.Write("\n");
  sink.Write("bc\nd");
  EXPECT_TRUE(sink.Close());
  EXPECT_EQ("a\r\n\r\nbc\r\nd", bytes);
}

TEST(DosFileSinkTest, LargeOutputArrivesWhole) {
  std::string bytes;
  DosFileSink sink(std::make_unique<MemoryOutputFile>(bytes, false, false));
  std::string expected;
  for (int i = 0; i < 50000; ++i) {
    sink.Write("line " + std::to_string(i) + "\n");
    expected += "line " + std::to_string(i) + "\r\n";
  }
  EXPECT_TRUE(sink.Close());
  EXPECT_EQ(expected, bytes);
}

TEST(DosFileSinkTest, FailedWriteIsReportedByClose) {
  for (int lines : {1, 50000}) {  // buffered until Close, and flushed on the way
    SCOPED_TRACE(std::to_string(lines) + " lines");
    std::string bytes;
    DosFileSink sink(std::make_unique<MemoryOutputFile>(bytes, true, false));
    for (int i = 0; i < lines; ++i) sink.Write("some record\n");
    EXPECT_FALSE(sink.Close());
  }
}

TEST(DosFileSinkTest, FailedCloseIsReported) {
  std::string bytes;
  DosFileSink sink(std::make_unique<MemoryOutputFile>(bytes, false, true));
  sink.Write("a\n");
  EXPECT_FALSE(sink.Close());
}

TEST(DosFileSinkTest, NothingIsTakenAfterClose) {
  std::string bytes;
  DosFileSink sink(std::make_unique<MemoryOutputFile>(bytes, false, false));
  sink.Write("a\n");
  EXPECT_TRUE(sink.Close());
  sink.Write("b\n");
  EXPECT_EQ("a\r\n", bytes);
  EXPECT_FALSE(sink.Close());
}

TEST(DosFileSinkTest, DestructorClosesTheFile) {
  std::string bytes;
  auto file = std::make_unique<MemoryOutputFile>(bytes, false, false);
  MemoryOutputFile* raw = file.get();
  {
    DosFileSink sink(std::move(file));
    sink.Write("a\n");
    EXPECT_EQ(0, raw->closes());
  }
  EXPECT_EQ("a\r\n", bytes);
}

// ---------------------------------------------------------------------------
// DiskFileSystem: names relative to its folder, files in binary.

class DiskFileSystemTest : public ::testing::Test {
 protected:
  TestFolder folder_;
  DiskFileSystem fs_{folder_.path()};
};

TEST_F(DiskFileSystemTest, MissingFileCannotBeRead) {
  EXPECT_EQ(nullptr, fs_.OpenForReading("jwc_temp.txt"));
  EXPECT_FALSE(fs_.Exists("jwc_temp.txt"));
}

TEST_F(DiskFileSystemTest, ReadsBytesAsTheyAre) {
  const std::string bytes("a\r\nb\x1a\r\0c", 8);
  WriteFileBytes(folder_.PathOf("jwc_temp.txt"), bytes);
  std::unique_ptr<InputFile> file = fs_.OpenForReading("jwc_temp.txt");
  ASSERT_NE(nullptr, file);
  char buffer[64];
  std::string read;
  for (std::size_t n; (n = file->Read(buffer, sizeof buffer)) > 0;) read.append(buffer, n);
  EXPECT_EQ(bytes, read);
}

TEST_F(DiskFileSystemTest, OpenForWritingCreatesOrEmpties) {
  {
    std::unique_ptr<OutputFile> file = fs_.OpenForWriting("jwc_temp.$$$");
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->Write("first\r\n"));
    EXPECT_TRUE(file->Close());
  }
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("jwc_temp.$$$"), bytes));
  EXPECT_EQ("first\r\n", bytes);
  {
    std::unique_ptr<OutputFile> file = fs_.OpenForWriting("jwc_temp.$$$");
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->Write("2\n"));
    EXPECT_TRUE(file->Close());
  }
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("jwc_temp.$$$"), bytes));
  EXPECT_EQ("2\n", bytes);
}

TEST_F(DiskFileSystemTest, OpenForWritingWithoutCloseStillWrites) {
  {
    std::unique_ptr<OutputFile> file = fs_.OpenForWriting("x");
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->Write("abc"));
  }
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("x"), bytes));
  EXPECT_EQ("abc", bytes);
}

TEST_F(DiskFileSystemTest, CreateNewRefusesAnExistingFile) {
  WriteFileBytes(folder_.PathOf("jwc_temp.$00"), "keep me");
  EXPECT_EQ(nullptr, fs_.CreateNew("jwc_temp.$00"));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("jwc_temp.$00"), bytes));
  EXPECT_EQ("keep me", bytes);

  std::unique_ptr<OutputFile> file = fs_.CreateNew("jwc_temp.$01");
  ASSERT_NE(nullptr, file);
  EXPECT_TRUE(file->Write("new\r\n"));
  EXPECT_TRUE(file->Close());
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("jwc_temp.$01"), bytes));
  EXPECT_EQ("new\r\n", bytes);
}

TEST_F(DiskFileSystemTest, ExistsAndRemove) {
  WriteFileBytes(folder_.PathOf("jwc_temp.$$$"), "x");
  EXPECT_TRUE(fs_.Exists("jwc_temp.$$$"));
  EXPECT_TRUE(fs_.Remove("jwc_temp.$$$"));
  EXPECT_FALSE(fs_.Exists("jwc_temp.$$$"));
  EXPECT_FALSE(FileExists(folder_.PathOf("jwc_temp.$$$")));
  EXPECT_FALSE(fs_.Remove("jwc_temp.$$$"));
}

TEST_F(DiskFileSystemTest, ReplaceRenamesOverAnExistingFile) {
  WriteFileBytes(folder_.PathOf("jwc_temp.txt"), "old");
  WriteFileBytes(folder_.PathOf("jwc_temp.$00"), "new");
  EXPECT_TRUE(fs_.Replace("jwc_temp.$00", "jwc_temp.txt"));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("jwc_temp.txt"), bytes));
  EXPECT_EQ("new", bytes);
  EXPECT_EQ((std::vector<std::string>{"jwc_temp.txt"}), folder_.Files());
}

TEST_F(DiskFileSystemTest, ReplaceOfAMissingFileFailsAndKeepsTheTarget) {
  WriteFileBytes(folder_.PathOf("jwc_temp.txt"), "old");
  EXPECT_FALSE(fs_.Replace("jwc_temp.$00", "jwc_temp.txt"));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("jwc_temp.txt"), bytes));
  EXPECT_EQ("old", bytes);
}

TEST_F(DiskFileSystemTest, NamesAreTakenInTheFolder) {
  TestFolder other;
  DiskFileSystem otherFs(other.path());
  std::unique_ptr<OutputFile> file = otherFs.OpenForWriting("jwc_temp.txt");
  ASSERT_NE(nullptr, file);
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(otherFs.Exists("jwc_temp.txt"));
  EXPECT_FALSE(fs_.Exists("jwc_temp.txt"));
  EXPECT_TRUE(folder_.Files().empty());
}

}  // namespace
}  // namespace kageo
