// A file system that makes one chosen operation fail, on another file system
// (the real disk) otherwise: for tests of what is left when something fails.
#ifndef KAGEO_TESTS_FAULTY_FILE_SYSTEM_H_
#define KAGEO_TESTS_FAULTY_FILE_SYSTEM_H_

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_system.h"
#include "files/replacement_file.h"

namespace kageo::testing {

enum class Operation {
  None,
  Lock,        // another run holds the lock
  FolderLock,  // the folder refuses the lock
  OpenForReading,
  Read,
  RunOutOfMemory,  // a read throws std::bad_alloc
  CreateNew,
  Write,
  Sync,
  Close,
  ReadBack,  // the work file cannot be read back after the record loop
  Replace,
  Remove
};

// Stands for the name of a replacement file of the target, which is random.
inline constexpr const char* kReplacement = "<replacement>";
inline constexpr int kEveryCall = 0;

struct Fault {
  Operation operation;
  std::string name;    // the file, or kReplacement for the new exchange file
  int occurrence = 1;  // which call on that file fails (kEveryCall: all); for
                       // Write, Sync, Close and ReadBack, and Read of a file
                       // read back, which creation of it gives the failing
                       // file; for Read of a file opened for reading, which
                       // pass through it fails (2: after it was rewound)
};

// An input file whose reads fail after the first 40 bytes of its pass
// failingPass, part-way through the input, as a disk error would.
class FaultyInputFile final : public InputFile {
 public:
  FaultyInputFile(std::unique_ptr<InputFile> file, Operation fault, int failingPass = 1)
      : file_(std::move(file)), fault_(fault), failingPass_(failingPass) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    if (pass_ != failingPass_)
      return file_->Read(buffer, size);
    if (delivered_ >= kGoodBytes && fault_ == Operation::RunOutOfMemory)
      throw std::bad_alloc();
    if (delivered_ >= kGoodBytes) {
      failed_ = true;
      return 0;
    }
    std::size_t n = file_->Read(buffer, std::min(size, kGoodBytes - delivered_));
    delivered_ += n;
    return n;
  }
  bool Failed() const override { return failed_; }
  bool Rewind() override {
    ++pass_;
    return file_->Rewind();
  }
  std::optional<FileStatus> Status() const override { return file_->Status(); }

 private:
  static constexpr std::size_t kGoodBytes = 40;
  std::unique_ptr<InputFile> file_;
  Operation fault_;
  int failingPass_;
  int pass_ = 1;
  std::size_t delivered_ = 0;
  bool failed_ = false;
};

// Writes only part of what it is given once it has failed, as a full disk does.
class FaultyOutputFile final : public OutputFile {
 public:
  FaultyOutputFile(std::unique_ptr<OutputFile> file,
                   Operation fault,
                   std::string name,
                   std::vector<std::string>& log)
      : file_(std::move(file)), fault_(fault), name_(std::move(name)), log_(log) {}
  bool Write(std::string_view bytes) override {
    if (fault_ != Operation::Write)
      return file_->Write(bytes);
    if (!failed_)
      file_->Write(bytes.substr(0, bytes.size() / 2));
    failed_ = true;
    return false;
  }
  void TakeModelAccess() override { file_->TakeModelAccess(); }
  bool Sync() override {
    log_.push_back("sync " + name_);
    bool synced = file_->Sync();
    return fault_ == Operation::Sync ? false : synced;
  }
  bool Close() override {
    log_.push_back("close " + name_);
    bool closed = file_->Close();
    return fault_ == Operation::Close ? false : closed;
  }
  // A failed write reports a full disk, the others an I/O error.
  WriteFault LastFault() const override {
    switch (fault_) {
      case Operation::Write:
        return WriteFault::DiskFull;
      case Operation::Sync:
      case Operation::Close:
        return WriteFault::InputOutput;
      default:
        return file_->LastFault();
    }
  }
  std::unique_ptr<InputFile> ReadBack() override {
    log_.push_back("read back " + name_);
    std::unique_ptr<InputFile> file = file_->ReadBack();
    if (fault_ == Operation::ReadBack)
      return nullptr;
    if (file != nullptr && (fault_ == Operation::Read || fault_ == Operation::RunOutOfMemory))
      return std::make_unique<FaultyInputFile>(std::move(file), fault_);
    return file;
  }

 private:
  std::unique_ptr<OutputFile> file_;
  Operation fault_;
  std::string name_;
  std::vector<std::string>& log_;
  bool failed_ = false;
};

// Passes every call on to disk but the one of fault, which fails; logs the
// calls ("lock", "read NAME", "create NAME", "sync NAME", "close NAME", "read
// back NAME", "remove NAME", "replace FROM TO"). Replacement files of target
// are named kReplacement in the log of their writes.
class FaultyFileSystem final : public FileSystem {
 public:
  // target is the file whose replacements are named kReplacement: the
  // exchange file unless it is said.
  FaultyFileSystem(FileSystem& disk, Fault fault, std::string target = "jwc_temp.txt")
      : disk_(disk), fault_(std::move(fault)), target_(std::move(target)) {}
  // Makes another operation fail from now on, counted afresh.
  void Inject(Fault fault) {
    fault_ = std::move(fault);
    calls_ = 0;
    hit_ = false;
  }

  FolderLockResult LockFolder() override {
    log_.push_back("lock");
    if (Hits(Operation::Lock, ""))
      return {nullptr, LockRefusal::HeldByAnotherRun};
    if (Hits(Operation::FolderLock, ""))
      return {nullptr, LockRefusal::FolderRefuses};
    return disk_.LockFolder();
  }
  std::unique_ptr<InputFile> OpenForReading(const std::string& name) override {
    log_.push_back("read " + name);
    injectedOpenFault_ = Hits(Operation::OpenForReading, name);
    if (injectedOpenFault_)
      return nullptr;
    std::unique_ptr<InputFile> file = disk_.OpenForReading(name);
    bool faulty =
        (fault_.operation == Operation::Read || fault_.operation == Operation::RunOutOfMemory) &&
        Matches(name);
    if (file == nullptr || !faulty)
      return file;
    hit_ = true;
    return std::make_unique<FaultyInputFile>(std::move(file), fault_.operation, fault_.occurrence);
  }
  std::unique_ptr<OutputFile> CreateNew(const std::string& name) override {
    log_.push_back("create " + name);
    injectedOpenFault_ = Hits(Operation::CreateNew, name);
    if (injectedOpenFault_)
      return nullptr;
    return Wrap(disk_.CreateNew(name), name);
  }
  std::unique_ptr<OutputFile> CreateNewLike(const std::string& name,
                                            const std::string& model) override {
    log_.push_back("create " + name + " like " + model);
    injectedOpenFault_ = Hits(Operation::CreateNew, name);
    if (injectedOpenFault_)
      return nullptr;
    return Wrap(disk_.CreateNewLike(name, model), name);
  }
  std::unique_ptr<OutputFile> CreateNewLike(const std::string& name,
                                            const FileStatus& model) override {
    log_.push_back("create " + name + " like the file read");
    injectedOpenFault_ = Hits(Operation::CreateNew, name);
    if (injectedOpenFault_)
      return nullptr;
    return Wrap(disk_.CreateNewLike(name, model), name);
  }
  OpenFault LastOpenFault() const override {
    return injectedOpenFault_ ? OpenFault::Other : disk_.LastOpenFault();
  }
  bool NamesFile(const std::string& name, const FileStatus& status) override {
    return disk_.NamesFile(name, status);
  }
  bool Remove(const std::string& name) override {
    log_.push_back("remove " + name);
    if (Hits(Operation::Remove, name))
      return false;
    return disk_.Remove(name);
  }
  bool Replace(const std::string& from, const std::string& to) override {
    log_.push_back("replace " + from + " " + to);
    if (Hits(Operation::Replace, from))
      return false;
    return disk_.Replace(from, to);
  }
  std::vector<std::string> List(std::string_view prefix) override { return disk_.List(prefix); }

  bool hit() const { return hit_; }
  const std::vector<std::string>& log() const { return log_; }

 private:
  bool Matches(const std::string& name) const {
    return fault_.name == kReplacement ? IsReplacementName(name, target_) : name == fault_.name;
  }
  // Counts the call; true when it is the one that fails.
  bool Hits(Operation operation, const std::string& name) {
    if (operation != fault_.operation || !Matches(name) || !Counts())
      return false;
    hit_ = true;
    return true;
  }
  // Counts a call or an opening of the fault's file; true when it is the
  // one that fails.
  bool Counts() { return ++calls_ == fault_.occurrence || fault_.occurrence == kEveryCall; }
  std::unique_ptr<OutputFile> Wrap(std::unique_ptr<OutputFile> file, const std::string& name) {
    bool faulty =
        (fault_.operation == Operation::Write || fault_.operation == Operation::Sync ||
         fault_.operation == Operation::Close || fault_.operation == Operation::ReadBack ||
         fault_.operation == Operation::Read || fault_.operation == Operation::RunOutOfMemory) &&
        Matches(name) && Counts();
    if (file == nullptr)
      return file;
    if (faulty)
      hit_ = true;
    return std::make_unique<FaultyOutputFile>(
        std::move(file), faulty ? fault_.operation : Operation::None,
        IsReplacementName(name, target_) ? std::string(kReplacement) : name, log_);
  }

  FileSystem& disk_;
  Fault fault_;
  std::string target_;
  int calls_ = 0;
  bool hit_ = false;
  bool injectedOpenFault_ = false;  // the last open or creation failed by the fault
  std::vector<std::string> log_;
};

}  // namespace kageo::testing

#endif  // KAGEO_TESTS_FAULTY_FILE_SYSTEM_H_
