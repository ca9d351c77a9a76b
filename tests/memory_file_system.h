// A folder held in memory, for whole runs without the disk: the unit tests
// and the fuzz target run many of them in one process.
#ifndef KAGEO_TESTS_MEMORY_FILE_SYSTEM_H_
#define KAGEO_TESTS_MEMORY_FILE_SYSTEM_H_

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_system.h"
#include "string_input_file.h"

namespace kageo::testing {

// Files are names with their bytes; nothing fails. A reader gets the bytes
// as they were when it opened the file, in pieces of at most readChunk
// bytes. What the file layer promises is watched and every breach is noted
// in faults(): a write to a file that is gone or closed, a rename of a file
// that is still open or was not put on the disk after its last write, a lock
// taken twice.
class MemoryFileSystem final : public FileSystem {
 public:
  explicit MemoryFileSystem(std::size_t readChunk = 1 << 20) : readChunk_(readChunk) {}

  // Puts a file in the folder, as if it had been there before the run.
  void Put(const std::string& name, std::string bytes) {
    files_[name] = File{std::make_shared<std::string>(std::move(bytes)), ++clock_, false, true};
  }
  // The bytes of a file; nullptr when there is none of that name.
  const std::string* Find(const std::string& name) const {
    auto it = files_.find(name);
    return it == files_.end() ? nullptr : it->second.bytes.get();
  }
  // The names in the folder, in order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [name, file] : files_) names.push_back(name);
    return names;
  }
  bool locked() const { return locked_; }
  const std::vector<std::string>& faults() const { return faults_; }

  FolderLockResult LockFolder() override {
    if (locked_) {
      faults_.push_back("the folder was locked twice");
      return {nullptr, LockRefusal::HeldByAnotherRun};
    }
    locked_ = true;
    return {std::make_unique<Lock>(*this), LockRefusal::None};
  }
  std::unique_ptr<InputFile> OpenForReading(const std::string& name) override {
    auto it = files_.find(name);
    if (it == files_.end())
      return nullptr;
    return std::make_unique<StringInputFile>(*it->second.bytes, readChunk_, it->second.id);
  }
  std::unique_ptr<OutputFile> CreateNew(const std::string& name) override {
    if (files_.count(name) != 0)
      return nullptr;
    unsigned long id = ++clock_;
    files_[name] = File{std::make_shared<std::string>(), id, true, true};
    return std::make_unique<Output>(*this, name, id, files_[name].bytes);
  }
  bool NamesFile(const std::string& name, const FileStatus& status) override {
    auto it = files_.find(name);
    return it != files_.end() && it->second.id == status.file;
  }
  bool Remove(const std::string& name) override { return files_.erase(name) != 0; }
  bool Replace(const std::string& from, const std::string& to) override {
    auto it = files_.find(from);
    if (it == files_.end())
      return false;
    if (it->second.open)
      faults_.push_back(from + " was renamed while it was open");
    if (!it->second.synced)
      faults_.push_back(from + " was renamed before it was put on the disk");
    File file = std::move(it->second);
    files_.erase(it);
    files_[to] = std::move(file);
    return true;
  }
  std::vector<std::string> List(std::string_view prefix) override {
    std::vector<std::string> names;
    for (const auto& [name, file] : files_) {
      if (name.compare(0, prefix.size(), prefix) == 0)
        names.push_back(name);
    }
    return names;
  }

 private:
  struct File {
    // Shared with the file's writer, which reads it back whatever the name
    // stands for by then.
    std::shared_ptr<std::string> bytes;
    unsigned long id;  // its creation's tick of clock_, a number no other file has
    bool open;
    bool synced;  // nothing was written since the last Sync
  };

  class Lock final : public FolderLock {
   public:
    explicit Lock(MemoryFileSystem& fs) : fs_(fs) {}
    ~Lock() override { fs_.locked_ = false; }

   private:
    MemoryFileSystem& fs_;
  };

  // Writes into the file it created for as long as the folder holds that
  // file under its name: a file removed and created anew is another file.
  class Output final : public OutputFile {
   public:
    Output(MemoryFileSystem& fs,
           std::string name,
           unsigned long id,
           std::shared_ptr<std::string> bytes)
        : fs_(fs), name_(std::move(name)), id_(id), bytes_(std::move(bytes)) {}
    ~Output() override {
      if (File* file = Mine())
        file->open = false;
    }
    bool Write(std::string_view bytes) override {
      File* file = Mine();
      if (file == nullptr || !file->open) {
        fs_.faults_.push_back("a write to " + name_ + " after it was closed or removed");
        return false;
      }
      *file->bytes += bytes;
      file->synced = file->synced && bytes.empty();
      return true;
    }
    bool Sync() override {
      if (File* file = Mine())
        file->synced = true;
      return true;
    }
    bool Close() override {
      if (File* file = Mine())
        file->open = false;
      return true;
    }
    std::unique_ptr<InputFile> ReadBack() override {
      Close();
      return std::make_unique<StringInputFile>(*bytes_, fs_.readChunk_);
    }

   private:
    File* Mine() {
      auto it = fs_.files_.find(name_);
      return it != fs_.files_.end() && it->second.id == id_ ? &it->second : nullptr;
    }
    MemoryFileSystem& fs_;
    std::string name_;
    unsigned long id_;
    std::shared_ptr<std::string> bytes_;
  };

  std::size_t readChunk_;
  std::map<std::string, File> files_;
  unsigned long clock_ = 0;
  bool locked_ = false;
  std::vector<std::string> faults_;
};

}  // namespace kageo::testing

#endif  // KAGEO_TESTS_MEMORY_FILE_SYSTEM_H_
