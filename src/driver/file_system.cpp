#include "driver/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <utility>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kageo {
namespace {

class StdInputFile final : public InputFile {
 public:
  explicit StdInputFile(std::FILE* file) : file_(file) {}
  ~StdInputFile() override { std::fclose(file_); }
  std::size_t Read(char* buffer, std::size_t size) override {
    return std::fread(buffer, 1, size, file_);
  }
  bool Failed() const override { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
};

class StdOutputFile final : public OutputFile {
 public:
  explicit StdOutputFile(std::FILE* file) : file_(file) {}
  ~StdOutputFile() override {
    if (file_ != nullptr)
      std::fclose(file_);
  }
  bool Write(std::string_view bytes) override {
    return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  }
  bool Close() override {
    // fclose reports a failed flush of the buffer; fflush first so that a
    // full disk shows even where fclose would not say so.
    bool flushed = std::fflush(file_) == 0;
    bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return flushed && closed;
  }

 private:
  std::FILE* file_;
};

}  // namespace

DiskFileSystem::DiskFileSystem(std::string folder) : folder_(std::move(folder)) {}

std::string DiskFileSystem::PathOf(const std::string& name) const {
  if (folder_.empty())
    return name;
  return folder_ + "/" + name;
}

std::unique_ptr<InputFile> DiskFileSystem::OpenForReading(const std::string& name) {
  std::FILE* file = std::fopen(PathOf(name).c_str(), "rb");
  if (file == nullptr)
    return nullptr;
  return std::make_unique<StdInputFile>(file);
}

std::unique_ptr<OutputFile> DiskFileSystem::OpenForWriting(const std::string& name) {
  std::FILE* file = std::fopen(PathOf(name).c_str(), "wb");
  if (file == nullptr)
    return nullptr;
  return std::make_unique<StdOutputFile>(file);
}

std::unique_ptr<OutputFile> DiskFileSystem::CreateNew(const std::string& name) {
#ifdef _WIN32
  int fd =
      _open(PathOf(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0)
    return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) {
    _close(fd);
    return nullptr;
  }
#else
  int fd = open(PathOf(name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0)
    return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    return nullptr;
  }
#endif
  return std::make_unique<StdOutputFile>(file);
}

bool DiskFileSystem::Exists(const std::string& name) {
  struct stat info;
  return stat(PathOf(name).c_str(), &info) == 0;
}

bool DiskFileSystem::Remove(const std::string& name) {
  return std::remove(PathOf(name).c_str()) == 0;
}

bool DiskFileSystem::Replace(const std::string& from, const std::string& to) {
#ifdef _WIN32
  // rename refuses an existing target on Windows.
  return MoveFileExA(PathOf(from).c_str(), PathOf(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return std::rename(PathOf(from).c_str(), PathOf(to).c_str()) == 0;
#endif
}

DosLineReader::DosLineReader(InputFile& file) : file_(file) {}

bool DosLineReader::Fill() {
  if (ended_)
    return false;
  size_ = file_.Read(buffer_, sizeof buffer_);
  pos_ = 0;
  if (size_ == 0) {
    ended_ = true;
    failed_ = file_.Failed();
  }
  return size_ > 0;
}

bool DosLineReader::ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    if (pos_ == size_ && !Fill())
      break;
    char c = buffer_[pos_++];
    if (c == '\x1a') {
      // Ctrl-Z ends the file, whatever follows it.
      ended_ = true;
      pos_ = size_ = 0;
      break;
    }
    if (c == '\r')
      continue;
    line.push_back(c);
    if (c == '\n')
      return true;
  }
  if (line.empty())
    return false;
  line.push_back('\n');
  return true;
}

DosFileSink::DosFileSink(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}

DosFileSink::~DosFileSink() {
  if (file_ != nullptr)
    Close();
}

void DosFileSink::Write(std::string_view text) {
  if (file_ == nullptr) {
    failed_ = true;
    return;
  }
  for (char c : text) {
    if (c == '\n')
      pending_.push_back('\r');
    pending_.push_back(c);
  }
  if (pending_.size() >= (1 << 16))
    Flush();
}

void DosFileSink::Flush() {
  if (!pending_.empty() && !file_->Write(pending_))
    failed_ = true;
  pending_.clear();
}

bool DosFileSink::Close() {
  if (file_ == nullptr)
    return false;
  Flush();
  if (!file_->Close())
    failed_ = true;
  file_.reset();
  return !failed_;
}

}  // namespace kageo
