#include "files/dos_file_sink.h"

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

#include "string_output_file.h"

namespace kageo {
namespace {

using testing::StringOutputFile;

// The DOS text convention on writing, and failures kept for Close.

TEST(DosFileSinkTest, LineFeedsBecomeCrLf) {
  std::string bytes;
  auto file = std::make_unique<StringOutputFile>(bytes);
  DosFileSink sink(std::move(file));
  sink.Write("a\n");
  sink.Write("\n");
  sink.Write("bc\nd");
  EXPECT_TRUE(sink.Close());
  EXPECT_EQ("a\r\n\r\nbc\r\nd", bytes);
}

TEST(DosFileSinkTest, LargeOutputArrivesWhole) {
  std::string bytes;
  DosFileSink sink(std::make_unique<StringOutputFile>(bytes));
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
  DosFileSink sink(std::make_unique<StringOutputFile>(bytes));
  std::string longLine(300000, 'x');
  sink.Write("a\n");
  sink.Write(longLine);
  sink.Write("\n" + longLine + "\nb\n");
  sink.WriteDos("c\r\n");
  EXPECT_TRUE(sink.Close());
  EXPECT_EQ("a\r\n" + longLine + "\r\n" + longLine + "\r\nb\r\nc\r\n", bytes);
}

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
      DosFileSink sink(std::make_unique<StringOutputFile>(bytes, writes));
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
      DosFileSink sink(std::make_unique<StringOutputFile>(bytes, writes));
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
  DosFileSink first(std::make_unique<StringOutputFile>(buffered));
  first.Write("a\n");
  EXPECT_TRUE(first.Close());
  EXPECT_EQ("a\r\n", buffered);
  std::string onDisk;
  DosFileSink second(std::make_unique<StringOutputFile>(onDisk), Durability::OnDisk);
  second.Write("a\n");
  EXPECT_TRUE(second.Close());
  EXPECT_EQ("a\r\n<sync>", onDisk);
  // A sink that goes without Close leaves its file as it is.
  std::string unfinished;
  {
    DosFileSink third(std::make_unique<StringOutputFile>(unfinished), Durability::OnDisk);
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
    DosFileSink sink(std::make_unique<StringOutputFile>(bytes), durability);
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
    DosFileSink sink(std::make_unique<StringOutputFile>(bytes, StringOutputFile::Refusal::Writes));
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
  DosFileSink sink(std::make_unique<StringOutputFile>(bytes, StringOutputFile::Refusal::Close));
  sink.Write("a\n");
  EXPECT_FALSE(sink.Close());
}

TEST(DosFileSinkTest, NothingIsTakenAfterClose) {
  std::string bytes;
  DosFileSink sink(std::make_unique<StringOutputFile>(bytes));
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
  auto file = std::make_unique<StringOutputFile>(bytes);
  StringOutputFile* raw = file.get();
  {
    DosFileSink sink(std::move(file));
    sink.Write("a\n");
    EXPECT_EQ(0, raw->closes());
  }
  EXPECT_EQ("a\r\n", bytes);
}

}  // namespace
}  // namespace kageo
