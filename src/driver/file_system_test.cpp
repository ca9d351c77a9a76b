#include "driver/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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
  // Marks the places in the bytes where write-back was started and where
  // the file was put on the disk.
  void StartWriteBack() override { bytes_ += "<write-back>"; }
  bool Sync() override {
    bytes_ += "<sync>";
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

// The other two ways of reading hand out the same lines as ReadLine: the
// pieces joined, and the first pass's copy in the DOS convention.
TEST(DosLineReaderTest, PiecesAndCopiesAgreeWithLines) {
  const std::string kInputs[] = {
      "a\nbc\n",
      "a\r\nbc\r\n",
      "\ra\rb\r\r\n\r\n",
      "\n\n\r\n",
      "a\nb",
      "a\n\r",
      "a\r",
      "p\rl\r\n \r\n#\r\n",
      "a\n\x1a"
      "b\n",
      "a\nb\x1a"
      "c\n",
      "\x1a",
      "",
      std::string("a\0b\r\n", 5),
      std::string(70000, 'x') + "\r\n" + std::string(70000, 'y') + "\n\r\r" + std::string(3, 'z'),
  };
  for (const std::string& input : kInputs) {
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1} << 20}) {
      SCOPED_TRACE("input of " + std::to_string(input.size()) + " bytes, reads of " +
                   std::to_string(chunk));
      Lines lines = ReadAllLines(input, chunk);

      StringInputFile pieceFile(input, chunk);
      DosLineReader pieceReader(pieceFile);
      Lines joined;
      std::string line;
      std::string_view piece;
      while (pieceReader.ReadPiece(piece)) {
        ASSERT_FALSE(piece.empty());
        EXPECT_EQ(std::string_view::npos, piece.find('\r'));
        line.append(piece);
        if (piece.back() == '\n') {
          joined.push_back(line);
          line.clear();
        }
      }
      EXPECT_EQ("", line) << "a line without its end";
      EXPECT_EQ(lines, joined);

      std::string expected;
      std::size_t longest = 0;
      for (const std::string& each : lines) {
        expected += each.substr(0, each.size() - 1) + "\r\n";
        longest = std::max(longest, each.size());
      }
      std::string copy;
      StringInputFile copyFile(input, chunk);
      DosLineReader copyReader(copyFile);
      DosFileSink sink(std::make_unique<MemoryOutputFile>(copy, false, false));
      CopiedLines copied = copyReader.CopyLines(sink, 1000);
      EXPECT_TRUE(sink.Close());
      EXPECT_EQ(expected, copy);
      EXPECT_EQ(lines.size(), copied.count);
      EXPECT_EQ(longest, copied.longest);
    }
  }
}

// The lines of bytes by the rule as written: up to a Ctrl-Z, split after
// each line feed, carriage returns dropped, a last line given its line feed.
Lines LinesByTheRule(const std::string& bytes) {
  Lines lines;
  std::string line;
  bool open = false;
  for (char c : bytes.substr(0, bytes.find('\x1a'))) {
    if (c == '\r') {
      open = true;  // a line of carriage returns only is no line at the end
      continue;
    }
    line += c;
    open = true;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
    }
  }
  if (open && !line.empty())
    lines.push_back(line + "\n");
  return lines;
}

// Random files of the bytes that matter to the reader, mostly in the DOS
// form, in reads of every size: every way of reading agrees with the rule.
TEST(DosLineReaderTest, EveryWayOfReadingFollowsTheRuleOnRandomFiles) {
  std::mt19937 random(5);
  const char kBytes[] = {'a', 'p', 'l', ' ', '#', '\r', '\n', '\x1a', '\0'};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    std::size_t length = random() % (round % 100 == 0 ? 200000 : 300);
    while (bytes.size() < length) {
      switch (random() % 8) {
        case 0:
          bytes += kBytes[random() % sizeof kBytes];
          break;
        case 1:
          bytes += "\n";
          break;
        case 2:
          bytes += std::string(random() % 40, 'x');
          break;
        default:
          bytes += std::string(random() % 20, 'y') + "\r\n";
          break;
      }
    }
    if (random() % 4 != 0)  // Ctrl-Z mostly at the end only, if at all
      std::replace(bytes.begin(), bytes.end(), '\x1a', 'z');
    std::size_t chunk = random() % 3 == 0 ? 1 + random() % 20 : std::size_t{1} << 20;
    SCOPED_TRACE("round " + std::to_string(round) + ", reads of " + std::to_string(chunk));
    Lines expected = LinesByTheRule(bytes);
    ASSERT_EQ(expected, ReadAllLines(bytes, chunk));

    StringInputFile viewFile(bytes, chunk);
    DosLineReader viewReader(viewFile);
    Lines viewed;
    std::string_view view;
    while (viewReader.ReadLine(view)) viewed.emplace_back(view);
    ASSERT_EQ(expected, viewed);

    // Runs of DOS lines that do not begin with "pl", the other lines in pieces.
    StringInputFile runFile(bytes, chunk);
    DosLineReader runReader(runFile);
    std::string joined;
    std::string_view piece;
    bool continued = false;  // the last run ended inside a line
    for (;;) {
      std::string_view run = runReader.ReadDosLinesNotBeginningWith("pl");
      std::size_t at = 0;
      for (std::size_t lineFeed; (lineFeed = run.find('\n', at)) != std::string_view::npos;) {
        std::string_view line = run.substr(at, lineFeed + 1 - at);
        ASSERT_EQ(std::string_view::npos, line.substr(0, line.size() - 2).find('\r'));
        ASSERT_EQ("\r\n", line.substr(line.size() - 2));
        if (!continued) {
          ASSERT_NE("pl", line.substr(0, 2));
        }
        continued = false;
        at = lineFeed + 1;
      }
      std::string_view start = run.substr(at);  // of a line that goes on
      ASSERT_EQ(std::string_view::npos, start.find('\r'));
      if (!start.empty() && !continued) {
        ASSERT_GE(start.size(), 2u);
        ASSERT_NE("pl", start.substr(0, 2));
      }
      continued = continued || !start.empty();
      ASSERT_EQ(continued, runReader.midLine());
      joined.append(run);
      if (!run.empty())
        continue;
      if (!runReader.ReadPiece(piece))
        break;
      joined.append(piece);
      while (piece.back() != '\n' && runReader.ReadPiece(piece)) joined.append(piece);
      continued = false;
    }
    std::string expectedText;
    for (const std::string& line : expected) expectedText += line;
    joined.erase(std::remove(joined.begin(), joined.end(), '\r'), joined.end());
    ASSERT_EQ(expectedText, joined);
  }
}

TEST(DosLineReaderTest, CopyLinesStopsAfterItsLines) {
  StringInputFile file("a\r\nb\nc\r\nd\r\n", 3);
  DosLineReader reader(file);
  std::string copy;
  DosFileSink sink(std::make_unique<MemoryOutputFile>(copy, false, false));
  EXPECT_EQ(2u, reader.CopyLines(sink, 2).count);
  EXPECT_TRUE(sink.Close());
  EXPECT_EQ("a\r\nb\r\n", copy);
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ("c\n", line) << "the reader goes on after the copied lines";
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

// A long line is passed on in runs, not gathered in a second copy.
TEST(DosFileSinkTest, LongLinesArriveWhole) {
  std::string bytes;
  DosFileSink sink(std::make_unique<MemoryOutputFile>(bytes, false, false));
  std::string longLine(300000, 'x');
  sink.Write("a\n");
  sink.Write(longLine);
  sink.Write("\n" + longLine + "\nb\n");
  sink.WriteDos("c\r\n");
  EXPECT_TRUE(sink.Close());
  EXPECT_EQ("a\r\n" + longLine + "\r\n" + longLine + "\r\nb\r\nc\r\n", bytes);
}

// Counts the writes and their sizes.
class BlockOutputFile final : public OutputFile {
 public:
  explicit BlockOutputFile(std::string& bytes, std::vector<std::size_t>& writes)
      : bytes_(bytes), writes_(writes) {}
  bool Write(std::string_view bytes) override {
    bytes_.append(bytes);
    writes_.push_back(bytes.size());
    return true;
  }
  bool WriteGathered(std::string_view first, std::string_view second) override {
    bytes_.append(first);
    bytes_.append(second);
    writes_.push_back(first.size() + second.size());
    return true;
  }
  bool Close() override { return true; }

 private:
  std::string& bytes_;
  std::vector<std::size_t>& writes_;
};

std::string WithCrLf(const std::string& text) {
  std::string dos;
  for (char c : text) {
    if (c == '\n')
      dos += '\r';
    dos += c;
  }
  return dos;
}

// Random text in random pieces, line feeds anywhere (alone, in runs, at the
// ends of pieces, in long lines), some of it as DOS bytes: the file holds
// the text with every line feed as CR LF, in blocks of 64 KiB but the last.
TEST(DosFileSinkTest, RandomTextArrivesInBlocksWithCrLf) {
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string bytes;
    std::vector<std::size_t> writes;
    std::string expected;
    {
      DosFileSink sink(std::make_unique<BlockOutputFile>(bytes, writes));
      std::size_t total = random() % (round % 25 == 0 ? 300000 : 3000);
      while (expected.size() < total) {
        std::string text;
        std::size_t length = random() % 8 == 0 ? random() % 100000 : random() % 70;
        int density = 1 + static_cast<int>(random() % 40);
        for (std::size_t i = 0; i < length; ++i)
          text += random() % density == 0 ? '\n' : static_cast<char>('!' + random() % 90);
        if (random() % 5 == 0) {
          std::string dos = WithCrLf(text);
          sink.WriteDos(dos);
          expected += dos;
          continue;
        }
        sink.Write(text);
        expected += WithCrLf(text);
      }
      EXPECT_TRUE(sink.Close());
    }
    ASSERT_EQ(expected, bytes);
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) ASSERT_EQ(kBlockSize, writes[i]);
    if (!writes.empty()) {
      EXPECT_GT(writes.back(), 0u);
      EXPECT_LE(writes.back(), kBlockSize);
    }
  }
}

// Text written in place (lines ending in CR LF, in rooms both within the
// buffer's and beyond it, often larger than the text) mixed with text
// written with line feeds: the file holds the same bytes in the same blocks.
TEST(DosFileSinkTest, TextWrittenInPlaceArrivesInBlocksWithCrLf) {
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string bytes;
    std::vector<std::size_t> writes;
    std::string expected;
    {
      DosFileSink sink(std::make_unique<BlockOutputFile>(bytes, writes));
      EXPECT_EQ(LineEnd::CrLf, sink.lineEnd());
      std::size_t total = random() % (round % 20 == 0 ? 300000 : 5000);
      while (expected.size() < total) {
        std::string text;
        std::size_t length = random() % 10 == 0 ? random() % 20000 : random() % 130;
        for (std::size_t i = 0; i < length; ++i)
          text += random() % 30 == 0 ? '\n' : static_cast<char>('!' + random() % 90);
        std::string dos = WithCrLf(text);
        expected += dos;
        if (random() % 3 == 0) {
          sink.Write(text);
          continue;
        }
        char* room = sink.Reserve(dos.size() + random() % 200);
        std::copy(dos.begin(), dos.end(), room);
        sink.Commit(room + dos.size());
      }
      EXPECT_TRUE(sink.Close());
    }
    ASSERT_EQ(expected, bytes);
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) ASSERT_EQ(kBlockSize, writes[i]);
  }
}

TEST(DosFileSinkTest, OnDiskCloseSyncsTheFileBeforeClosingIt) {
  std::string buffered;
  DosFileSink first(std::make_unique<MemoryOutputFile>(buffered, false, false));
  first.Write("a\n");
  EXPECT_TRUE(first.Close());
  EXPECT_EQ("a\r\n", buffered);
  std::string onDisk;
  DosFileSink second(std::make_unique<MemoryOutputFile>(onDisk, false, false), Durability::OnDisk);
  second.Write("a\n");
  EXPECT_TRUE(second.Close());
  EXPECT_EQ("a\r\n<sync>", onDisk);
  // A sink that goes without Close leaves its file as it is.
  std::string unfinished;
  {
    DosFileSink third(std::make_unique<MemoryOutputFile>(unfinished, false, false),
                      Durability::OnDisk);
    third.Write("a\n");
  }
  EXPECT_EQ("a\r\n", unfinished);
}

// A file that goes on the disk is written back a megabyte at a time on the
// way; one that the system writes when it likes is left to it.
TEST(DosFileSinkTest, OnDiskFileIsWrittenBackOnTheWay) {
  const std::size_t kMegabyte = std::size_t{1} << 20;
  std::string line(99, 'x');
  line += '\n';
  std::string text;
  while (text.size() < 2 * kMegabyte + kMegabyte / 2) text += line;
  std::string dos = WithCrLf(text);
  for (Durability durability : {Durability::Buffered, Durability::OnDisk}) {
    SCOPED_TRACE(durability == Durability::OnDisk ? "on disk" : "buffered");
    std::string bytes;
    DosFileSink sink(std::make_unique<MemoryOutputFile>(bytes, false, false), durability);
    sink.Write(text);
    EXPECT_TRUE(sink.Close());
    std::string expected = dos;
    if (durability == Durability::OnDisk) {
      expected.insert(2 * kMegabyte, "<write-back>");
      expected.insert(kMegabyte, "<write-back>");
      expected += "<sync>";
    }
    EXPECT_EQ(expected, bytes);
  }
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

// An output file whose writes, or only its close, fail for a given cause.
class FaultOutputFile final : public OutputFile {
 public:
  FaultOutputFile(WriteFault writeFault, WriteFault closeFault)
      : writeFault_(writeFault), closeFault_(closeFault) {}
  bool Write(std::string_view bytes) override {
    static_cast<void>(bytes);
    last_ = writeFault_;
    return writeFault_ == WriteFault::None;
  }
  bool Close() override {
    last_ = closeFault_;
    return closeFault_ == WriteFault::None;
  }
  WriteFault LastFault() const override { return last_; }

 private:
  WriteFault writeFault_;
  WriteFault closeFault_;
  WriteFault last_ = WriteFault::None;
};

// The sink keeps the cause of its first failure, for the message.
TEST(DosFileSinkTest, FailureKeepsItsFirstCause) {
  using F = WriteFault;
  struct Case {
    WriteFault write, close, kept;
  };
  const Case cases[] = {
      {F::None, F::None, F::None},
      {F::DiskFull, F::None, F::DiskFull},
      {F::FileSizeLimit, F::None, F::FileSizeLimit},
      {F::InputOutput, F::None, F::InputOutput},
      {F::None, F::DiskFull, F::DiskFull},
      {F::FileSizeLimit, F::InputOutput, F::FileSizeLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.write) * 10 + static_cast<int>(c.close));
    DosFileSink sink(std::make_unique<FaultOutputFile>(c.write, c.close));
    sink.Write("a\n");
    EXPECT_EQ(c.kept == F::None, sink.Close());
    EXPECT_EQ(c.kept, sink.fault());
  }
}

// A file that failed is not handed over for reading; one that cannot be read
// back is refused without a write fault.
TEST(DosFileSinkTest, CloseForReadingRefusesAFailedFile) {
  DosFileSink failed(std::make_unique<FaultOutputFile>(WriteFault::DiskFull, WriteFault::None));
  failed.Write("a\n");
  EXPECT_EQ(nullptr, failed.CloseForReading());
  EXPECT_EQ(WriteFault::DiskFull, failed.fault());
  DosFileSink unreadable(std::make_unique<FaultOutputFile>(WriteFault::None, WriteFault::None));
  unreadable.Write("a\n");
  EXPECT_EQ(nullptr, unreadable.CloseForReading());
  EXPECT_EQ(WriteFault::None, unreadable.fault());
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
  char* room = sink.Reserve(3);
  std::copy_n("c\r\n", 3, room);
  sink.Commit(room + 3);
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
  EXPECT_FALSE(file->Failed());
}

// Only a regular file is read: a directory of the name cannot be opened,
// on every system alike (one refused the open, another failed the read).
TEST_F(DiskFileSystemTest, OnlyRegularFilesAreRead) {
  std::filesystem::create_directory(folder_.PathOf("jwc_temp.txt"));
  EXPECT_EQ(nullptr, fs_.OpenForReading("jwc_temp.txt"));
#ifndef _WIN32
  // A pipe would hold the run up until someone writes into it.
  ASSERT_EQ(0, mkfifo(folder_.PathOf("pipe").c_str(), 0600));
  EXPECT_EQ(nullptr, fs_.OpenForReading("pipe"));
#endif
}

TEST_F(DiskFileSystemTest, CreateNewRefusesAnExistingName) {
  WriteFileBytes(folder_.PathOf("jwc_temp.$$$"), "keep me");
  EXPECT_EQ(nullptr, fs_.CreateNew("jwc_temp.$$$"));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("jwc_temp.$$$"), bytes));
  EXPECT_EQ("keep me", bytes);
  std::filesystem::create_directory(folder_.PathOf("folder"));
  EXPECT_EQ(nullptr, fs_.CreateNew("folder"));

  std::unique_ptr<OutputFile> file = fs_.CreateNew("jwc_temp.$01");
  ASSERT_NE(nullptr, file);
  EXPECT_TRUE(file->Write("new\r\n"));
  EXPECT_TRUE(file->Sync());
  EXPECT_TRUE(file->Close());
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("jwc_temp.$01"), bytes));
  EXPECT_EQ("new\r\n", bytes);
}

std::string ReadAll(InputFile& file) {
  char buffer[64];
  std::string read;
  for (std::size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) read.append(buffer, n);
  EXPECT_FALSE(file.Failed());
  return read;
}

// What a sink wrote is read back from its start through the same file, in
// its DOS form, whatever the name stands for by then.
TEST_F(DiskFileSystemTest, CreatedFileIsReadBackNotItsName) {
  std::unique_ptr<OutputFile> file = fs_.CreateNew("jwc_temp.$$$");
  ASSERT_NE(nullptr, file);
  DosFileSink sink(std::move(file));
  sink.Write("mine\n");
  sink.Write(std::string(kBlockSize, 'x') + "\n");
  WriteFileBytes(folder_.PathOf("theirs"), "theirs\r\n");
  std::error_code error;
  // Windows refuses to rename over a file that is open.
  std::filesystem::rename(folder_.PathOf("theirs"), folder_.PathOf("jwc_temp.$$$"), error);
  std::unique_ptr<InputFile> readBack = sink.CloseForReading();
  ASSERT_NE(nullptr, readBack);
  EXPECT_EQ(WriteFault::None, sink.fault());
  EXPECT_TRUE(ReadAll(*readBack) == "mine\r\n" + std::string(kBlockSize, 'x') + "\r\n");
}

TEST_F(DiskFileSystemTest, WithoutCloseTheBytesStillArrive) {
  {
    std::unique_ptr<OutputFile> file = fs_.CreateNew("x");
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->Write("abc"));
  }
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder_.PathOf("x"), bytes));
  EXPECT_EQ("abc", bytes);
}

#ifndef _WIN32
// A link planted under a name kageo creates is never written through.
TEST_F(DiskFileSystemTest, CreateNewNeverFollowsALink) {
  TestFolder elsewhere;
  WriteFileBytes(elsewhere.PathOf("precious"), "precious");
  std::filesystem::create_symlink(elsewhere.PathOf("precious"), folder_.PathOf("link"));
  std::filesystem::create_symlink(elsewhere.PathOf("missing"), folder_.PathOf("dangling"));
  EXPECT_EQ(nullptr, fs_.CreateNew("link"));
  EXPECT_EQ(nullptr, fs_.CreateNew("dangling"));
  EXPECT_FALSE(FileExists(elsewhere.PathOf("missing")));
  // Removing the name removes the link, not the file it leads to.
  EXPECT_TRUE(fs_.Remove("link"));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(elsewhere.PathOf("precious"), bytes));
  EXPECT_EQ("precious", bytes);
}

TEST_F(DiskFileSystemTest, CreateNewLikeTakesThePermissionBits) {
  for (mode_t mode : {0600, 0640, 0444, 0755}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    WriteFileBytes(folder_.PathOf("model"), "x");
    ASSERT_EQ(0, chmod(folder_.PathOf("model").c_str(), mode));
    std::unique_ptr<OutputFile> file = fs_.CreateNewLike("copy", "model");
    ASSERT_NE(nullptr, file);
    EXPECT_TRUE(file->Write("still writable"));
    EXPECT_TRUE(file->Close());
    struct stat info;
    ASSERT_EQ(0, stat(folder_.PathOf("copy").c_str(), &info));
    EXPECT_EQ(mode, info.st_mode & 07777);
    EXPECT_EQ(getuid(), info.st_uid);
    ASSERT_TRUE(fs_.Remove("copy"));
  }
}
#endif

TEST_F(DiskFileSystemTest, CreateNewLikeWithoutAModelIsCreateNew) {
  std::unique_ptr<OutputFile> file = fs_.CreateNewLike("copy", "missing");
  ASSERT_NE(nullptr, file);
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(FileExists(folder_.PathOf("copy")));
}

TEST_F(DiskFileSystemTest, RemoveTakesFilesNeverDirectories) {
  WriteFileBytes(folder_.PathOf("jwc_temp.$$$"), "x");
  EXPECT_TRUE(fs_.Remove("jwc_temp.$$$"));
  EXPECT_FALSE(FileExists(folder_.PathOf("jwc_temp.$$$")));
  EXPECT_FALSE(fs_.Remove("jwc_temp.$$$"));
  std::filesystem::create_directory(folder_.PathOf("empty"));
  EXPECT_FALSE(fs_.Remove("empty"));
  EXPECT_TRUE(FileExists(folder_.PathOf("empty")));
  // A read-only leftover goes as well.
  WriteFileBytes(folder_.PathOf("read-only"), "x");
  std::filesystem::permissions(folder_.PathOf("read-only"), std::filesystem::perms::owner_read);
  EXPECT_TRUE(fs_.Remove("read-only"));
  EXPECT_FALSE(FileExists(folder_.PathOf("read-only")));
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
  std::unique_ptr<OutputFile> file = otherFs.CreateNew("jwc_temp.txt");
  ASSERT_NE(nullptr, file);
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(FileExists(other.PathOf("jwc_temp.txt")));
  EXPECT_TRUE(folder_.Files().empty());
}

// The lock of one folder is held by one run at a time, also between two
// file systems of one process, and leaves nothing behind in the folder.
TEST_F(DiskFileSystemTest, OneLockPerFolder) {
  DiskFileSystem second(folder_.path());
  TestFolder otherFolder;
  DiskFileSystem other(otherFolder.path());
  {
    std::unique_ptr<FolderLock> lock = fs_.LockFolder().lock;
    ASSERT_NE(nullptr, lock);
    for (DiskFileSystem* fs : {&second, &fs_}) {
      FolderLockResult refused = fs->LockFolder();
      EXPECT_EQ(nullptr, refused.lock);
      EXPECT_EQ(LockRefusal::HeldByAnotherRun, refused.refusal) << "another run holds it";
    }
    EXPECT_NE(nullptr, other.LockFolder().lock) << "another folder is not locked";
  }
  std::unique_ptr<FolderLock> again = second.LockFolder().lock;
  EXPECT_NE(nullptr, again) << "the lock is released when it goes";
  again.reset();
  EXPECT_TRUE(folder_.Files().empty());
}

// A lock the folder will not give is no other run's: the run must not say
// that another kageo holds it.
TEST_F(DiskFileSystemTest, LockRefusedByTheFolder) {
#ifdef _WIN32
  // The lock file's name taken by a folder: access denied, as in a folder
  // that lets nobody create the file.
  std::filesystem::create_directory(folder_.PathOf("jwc_temp.lck"));
  FolderLockResult refused = fs_.LockFolder();
  EXPECT_EQ(nullptr, refused.lock);
  EXPECT_EQ(LockRefusal::FolderRefuses, refused.refusal);
#else
  // Writable but not listable: the folder cannot be opened to be locked.
  ASSERT_EQ(0, chmod(folder_.path().c_str(), 0300));
  int probe = open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY);
  if (probe >= 0) {
    close(probe);
    ASSERT_EQ(0, chmod(folder_.path().c_str(), 0700));
    GTEST_SKIP() << "this process reads any folder (root)";
  }
  FolderLockResult refused = fs_.LockFolder();
  ASSERT_EQ(0, chmod(folder_.path().c_str(), 0700));
  EXPECT_EQ(nullptr, refused.lock);
  EXPECT_EQ(LockRefusal::FolderRefuses, refused.refusal);
#endif
}

TEST_F(DiskFileSystemTest, ListOlderThanLockNamesOnlyWhatWasThereBefore) {
  WriteFileBytes(folder_.PathOf("jwc_temp.$old"), "x");
  WriteFileBytes(folder_.PathOf("jwc_temp.$new"), "x");
  WriteFileBytes(folder_.PathOf("other.$old"), "x");
  std::filesystem::create_directory(folder_.PathOf("jwc_temp.$dir"));
  auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {"jwc_temp.$old", "other.$old"}) {
    std::filesystem::last_write_time(folder_.PathOf(name), hourAgo);
  }
#ifndef _WIN32
  // An old directory is no leftover either (wine cannot date one back).
  std::filesystem::last_write_time(folder_.PathOf("jwc_temp.$dir"), hourAgo);
#endif
  std::unique_ptr<FolderLock> lock = fs_.LockFolder().lock;
  ASSERT_NE(nullptr, lock);
  EXPECT_EQ(std::vector<std::string>{"jwc_temp.$old"}, fs_.ListOlderThanLock("jwc_temp.$"));
}

}  // namespace
}  // namespace kageo
