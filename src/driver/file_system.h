// The one seam through which kageo reaches the disk.
//
// Files are opened in binary; the DOS text convention (CR LF on writing, CR
// dropped and Ctrl-Z ending the file on reading) is done by DosLineReader and
// DosFileSink on every platform, so the bytes on disk do not depend on the C
// runtime. Tests substitute a FileSystem that fails chosen operations.
#ifndef KAGEO_DRIVER_FILE_SYSTEM_H_
#define KAGEO_DRIVER_FILE_SYSTEM_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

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

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Returns false when not every byte was written.
  virtual bool Write(std::string_view bytes) = 0;
  // Flushes and closes; returns false when that failed. Called at most once.
  virtual bool Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Each returns nullptr when the file cannot be opened.
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& name) = 0;
  // Creates the file or empties an existing one.
  virtual std::unique_ptr<OutputFile> OpenForWriting(const std::string& name) = 0;
  // Creates the file only if no file of that name exists.
  virtual std::unique_ptr<OutputFile> CreateNew(const std::string& name) = 0;
  virtual bool Exists(const std::string& name) = 0;
  virtual bool Remove(const std::string& name) = 0;
  // Renames from over to, replacing an existing file to.
  virtual bool Replace(const std::string& from, const std::string& to) = 0;
};

// The real disk. Names are taken relative to folder (the current directory
// when it is empty).
class DiskFileSystem final : public FileSystem {
 public:
  explicit DiskFileSystem(std::string folder = "");
  std::unique_ptr<InputFile> OpenForReading(const std::string& name) override;
  std::unique_ptr<OutputFile> OpenForWriting(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateNew(const std::string& name) override;
  bool Exists(const std::string& name) override;
  bool Remove(const std::string& name) override;
  bool Replace(const std::string& from, const std::string& to) override;

 private:
  std::string PathOf(const std::string& name) const;
  std::string folder_;
};

// Reads a DOS text file line by line. A line is everything up to and
// including its line feed, of any length; carriage returns are dropped
// wherever they stand, and the byte 0x1A ends the file. A last line without a
// line feed is given one, so every line handed out ends in "\n".
class DosLineReader {
 public:
  explicit DosLineReader(InputFile& file);
  // Returns false at the end of the file, and after a failed read.
  bool ReadLine(std::string& line);
  // True when reading stopped on an error rather than at the end of the file.
  bool failed() const { return failed_; }

 private:
  bool Fill();
  InputFile& file_;
  char buffer_[1 << 16];
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// Writes a DOS text file: every line feed goes to disk as CR LF. A failed
// write is kept and reported by Close, so writers need no checks of their own.
class DosFileSink final : public TextSink {
 public:
  explicit DosFileSink(std::unique_ptr<OutputFile> file);
  ~DosFileSink() override;
  void Write(std::string_view text) override;
  // Writes what is buffered and closes the file; false when any write or the
  // close failed. The sink takes no more text afterwards.
  bool Close();

 private:
  void Flush();
  std::unique_ptr<OutputFile> file_;
  std::string pending_;
  bool failed_ = false;
};

}  // namespace kageo

#endif  // KAGEO_DRIVER_FILE_SYSTEM_H_
