// The one seam through which kageo reaches the disk.
//
// Files are opened in binary; the DOS text convention (CR LF on writing, CR
// dropped and Ctrl-Z ending the file on reading) is done by DosLineReader and
// DosFileSink on every platform, so the bytes on disk do not depend on the C
// runtime. Tests substitute a FileSystem that fails chosen operations.
//
// The folder may be shared with other programs and other users: a file kageo
// writes is always one it has just created itself, never an existing name
// and never through a link, and only regular files are read.
#ifndef KAGEO_DRIVER_FILE_SYSTEM_H_
#define KAGEO_DRIVER_FILE_SYSTEM_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_sink.h"

namespace kageo {

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to size bytes; returns 0 at the end of the file or on an error.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // True when a read failed, so that a short read is not taken for the end.
  virtual bool Failed() const { return false; }
};

// Why a write to a file failed.
enum class WriteFault {
  None,
  DiskFull,       // no room left on the disk, or in the user's quota
  FileSizeLimit,  // the file would grow past the largest size allowed
  InputOutput,    // the disk or the connection to it failed, or anything else
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Returns false when not every byte was written.
  virtual bool Write(std::string_view bytes) = 0;
  // Writes first and then second, in one call to the system where it takes
  // both at once; false when not every byte was written.
  virtual bool WriteGathered(std::string_view first, std::string_view second) {
    return Write(first) && Write(second);
  }
  // A hint that what was written so far goes on the disk soon: the system
  // may start writing it there now, so that Sync waits for less. Sync is
  // still needed; nothing may fail here.
  virtual void StartWriteBack() {}
  // Puts what was written on the disk itself (fsync, FlushFileBuffers), so
  // that a power cut afterwards cannot lose it; false when that failed.
  virtual bool Sync() { return true; }
  // Closes the file; returns false when that failed. Called at most once.
  virtual bool Close() = 0;
  // Why the last Write, WriteGathered, Sync or Close that failed did so.
  virtual WriteFault LastFault() const { return WriteFault::InputOutput; }
  // Instead of Close: hands over what was written, from its start, to be
  // read through the same open file, never through the name, which someone
  // else may have put another file under by now. The file takes no more
  // writes. nullptr when it cannot be read back.
  virtual std::unique_ptr<InputFile> ReadBack() { return nullptr; }
};

// Held for the whole of a run; released when it goes.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

// Why a folder's lock was not taken.
enum class LockRefusal {
  None,              // the lock was taken
  HeldByAnotherRun,  // another run holds it now
  FolderRefuses,     // the folder refuses it: read-only, not listable, or gone
};

struct FolderLockResult {
  std::unique_ptr<FolderLock> lock;  // nullptr when refused
  LockRefusal refusal = LockRefusal::None;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Takes the folder's lock, so that a second run in the same folder cannot
  // interleave with this one. Refused with HeldByAnotherRun only when another
  // run really holds it; any other failure is the folder's. Never waits.
  virtual FolderLockResult LockFolder() = 0;
  // Opens a regular file; nullptr when it is missing, cannot be opened, or
  // is something else (a directory, a device, a pipe).
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& name) = 0;
  // Creates a new file, only if nothing of that name exists (a link that
  // leads nowhere included); never opens an existing file. The file can be
  // read back (OutputFile::ReadBack).
  virtual std::unique_ptr<OutputFile> CreateNew(const std::string& name) = 0;
  // As CreateNew, and gives the new file the permission bits (and the owner,
  // where the process may set it) of the existing file model.
  virtual std::unique_ptr<OutputFile> CreateNewLike(const std::string& name,
                                                    const std::string& model) {
    static_cast<void>(model);
    return CreateNew(name);
  }
  // Removes a file or a link (never a directory); false when nothing was removed.
  virtual bool Remove(const std::string& name) = 0;
  // Renames from over to, replacing an existing file to.
  virtual bool Replace(const std::string& from, const std::string& to) = 0;
  // The names beginning with prefix that were last changed before the lock
  // of this run was taken: files no run that is still going can be writing.
  virtual std::vector<std::string> ListOlderThanLock(std::string_view prefix) {
    static_cast<void>(prefix);
    return {};
  }
};

// Readies the process for the file layer; called first thing at start. A
// standard stream that is closed (a missing standard handle on Windows) is
// opened on the null device: otherwise the first file the run opens would
// take its number, and console text would land among the records. A write
// past the file-size limit fails with an error that is reported, instead of
// ending the process with its temporary files left behind.
void PrepareProcess();

// The real disk. Names are taken relative to folder (the current directory
// when it is empty).
class DiskFileSystem final : public FileSystem {
 public:
  explicit DiskFileSystem(std::string folder = "");
  FolderLockResult LockFolder() override;
  std::unique_ptr<InputFile> OpenForReading(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateNew(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateNewLike(const std::string& name,
                                            const std::string& model) override;
  bool Remove(const std::string& name) override;
  bool Replace(const std::string& from, const std::string& to) override;
  std::vector<std::string> ListOlderThanLock(std::string_view prefix) override;

 private:
  std::string PathOf(const std::string& name) const;
  std::string folder_;
  // When the last lock was taken, in the file system's own time stamps
  // (nanoseconds since 1970, or 100-nanosecond units since 1601 on Windows).
  long long lockedAt_ = 0;
};

// Reads a DOS text file line by line. A line is everything up to and
// including its line feed, of any length; carriage returns are dropped
// wherever they stand, and the byte 0x1A ends the file. A last line without a
// line feed is given one, so every line handed out ends in "\n".
class DosFileSink;

// What DosLineReader::CopyLines copied.
struct CopiedLines {
  unsigned long count = 0;  // lines
  std::size_t longest = 0;  // bytes of the longest line as ReadLine hands it out
};

class DosLineReader {
 public:
  explicit DosLineReader(InputFile& file);
  // Returns false at the end of the file, and after a failed read.
  bool ReadLine(std::string& line);
  // As ReadLine, without a copy where it can: the line is handed out where
  // it stands in the buffer, and stays valid until the next call.
  bool ReadLine(std::string_view& line);
  // The buffer for lines that cannot be handed out where they stand (one
  // that goes on in the next read, one with carriage returns inside): reserve
  // it for the longest line and it never grows.
  void ReserveLine(std::size_t bytes) { spill_.reserve(bytes); }
  // Hands out the next piece of the current line, without carriage returns:
  // a line comes as one or more pieces, the last of which ends in its line
  // feed. The piece stays valid until the next call. Returns false at the
  // end of the file.
  bool ReadPiece(std::string_view& piece);
  // Hands out, as they stand in the file, the whole lines from here on that
  // are in the DOS form already (one carriage return, right before the line
  // feed) and do not begin with prefix; stops at the first other line. At
  // the end of the buffer it hands out the start of a line that goes on in
  // the next read as well, when it holds no line break and does not begin
  // with prefix; the next call goes on with its rest when that is in the DOS
  // form (midLine() tells). Empty when the next line is not such a line. The
  // bytes stay valid until the next call.
  std::string_view ReadDosLinesNotBeginningWith(std::string_view prefix);
  // True when the start of the current line has been handed out, by
  // ReadPiece or ReadDosLinesNotBeginningWith: what follows is its rest.
  bool midLine() const { return midLine_; }
  // Copies lines to out as ReadLine would hand them out, each ending in CR
  // LF, until maxLines lines are copied or the file ends. Runs of lines that
  // are in that form already are copied as they stand.
  CopiedLines CopyLines(DosFileSink& out, unsigned long maxLines);
  // True when reading stopped on an error rather than at the end of the file.
  bool failed() const { return failed_; }

 private:
  bool Fill();
  // ReadLine through spill_, for any line.
  bool ReadLineSlowly(std::string& line);
  InputFile& file_;
  // The bytes read, then a line feed that marks their end, then room for
  // searches that look at 16 bytes at a time.
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;  // bytes up to a Ctrl-Z, if the buffer holds one
  std::size_t pos_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  bool midLine_ = false;  // pieces of the current line have been handed out
  std::string spill_;
};

// How a sink leaves its file when it closes it.
enum class Durability {
  Buffered,  // handed to the system, which writes it when it likes
  OnDisk,    // on the disk before Close returns
};

// Writes a DOS text file: every line feed goes to disk as CR LF. A failed
// write is kept and reported by Close, so writers need no checks of their own.
// Text is passed on in blocks of 64 KiB, however long its lines are; only
// the last block of a file is shorter.
class DosFileSink final : public TextSink {
 public:
  // durability says how Close leaves the file; a file that goes on the disk
  // is written back while it is being written, a megabyte at a time.
  explicit DosFileSink(std::unique_ptr<OutputFile> file,
                       Durability durability = Durability::Buffered);
  // Closes the file if Close was not called, without putting it on the disk.
  ~DosFileSink() override;
  void Write(std::string_view text) override;
  // Text written in place ends its lines in CR LF and goes straight into the
  // block being filled.
  char* Reserve(std::size_t bytes) override;
  void Commit(const char* end) override;
  // Writes bytes that are already in the DOS convention (every line feed
  // after a carriage return) as they are.
  void WriteDos(std::string_view bytes);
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

// The size of the blocks read and written.
inline constexpr std::size_t kBlockSize = 1 << 16;

}  // namespace kageo

#endif  // KAGEO_DRIVER_FILE_SYSTEM_H_
