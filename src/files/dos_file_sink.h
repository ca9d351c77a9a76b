// Writes a DOS text file.
#ifndef KAGEO_FILES_DOS_FILE_SINK_H_
#define KAGEO_FILES_DOS_FILE_SINK_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/text_sink.h"
#include "files/file_system.h"

namespace kageo {

// How a sink leaves its file when it closes it.
enum class Durability {
  Buffered,  // handed to the system, which writes it when it likes
  OnDisk,    // on the disk before Close returns
};

// Writes a DOS text file: every line feed goes to disk as CR LF. A failed
// write is kept and reported by Close, so writers need no checks of their own.
// Text is passed on in blocks of 64 KiB, however long its lines are; only
// the last block of a file is shorter. Made with LineEnd::Lf, the sink
// leaves line feeds as they are, for files that are not DOS text.
class DosFileSink final : public TextSink {
 public:
  // durability says how Close leaves the file; a file that goes on the disk
  // is written back while it is being written, a megabyte at a time.
  // lineEnd is how the lines of the file end: CR LF, or a line feed alone.
  explicit DosFileSink(std::unique_ptr<OutputFile> file,
                       Durability durability = Durability::Buffered,
                       LineEnd lineEnd = LineEnd::CrLf);
  // Closes the file if Close was not called, without putting it on the disk.
  ~DosFileSink() override;
  void Write(std::string_view text) override;
  // Text written in place ends its lines in lineEnd() and goes straight into
  // the block being filled.
  char* Reserve(std::size_t bytes) override;
  void Commit(const char* end) override;
  // Writes bytes that are already in the DOS convention (every line feed
  // after a carriage return) as they are.
  void WriteDos(std::string_view bytes);
  // Gives the file the access of its model (OutputFile::TakeModelAccess).
  void TakeModelAccess() {
    if (file_ != nullptr)
      file_->TakeModelAccess();
  }
  // Writes what is buffered and closes the file, on the disk first when
  // the sink was made for that; false when any write, the flush to the disk
  // or the close failed. The sink takes no more text afterwards.
  bool Close();
  // Instead of Close: writes what is buffered and hands over the file to be
  // read from its start (OutputFile::ReadBack). nullptr when a write failed,
  // fault() then says why, or when the file cannot be read back, fault() then
  // being None. The sink takes no more text afterwards.
  std::unique_ptr<InputFile> CloseForReading();
  // Why the first write, flush or close that failed did so; None while
  // nothing failed.
  WriteFault fault() const { return fault_; }

 private:
  void PassOnBlock();
  // Writes first and second to the file, in one write.
  void PassOn(std::string_view first, std::string_view second = std::string_view());
  bool CloseAs(Durability durability);
  // Keeps the first failure and its cause.
  void Fail(WriteFault fault);
  std::unique_ptr<OutputFile> file_;
  Durability durability_;
  // A block being filled, with room behind it for the last piece of text
  // converted (see Write).
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;            // less than a block between calls
  std::size_t notWrittenBack_ = 0;  // bytes passed on since write-back was last started
  bool failed_ = false;
  WriteFault fault_ = WriteFault::None;
  // Room for text written in place that is too long for the buffer's.
  std::string spill_;
  bool reservedSpill_ = false;  // the last Reserve handed out spill_
};

}  // namespace kageo

#endif  // KAGEO_FILES_DOS_FILE_SINK_H_
