// A new version of a file, written beside it and renamed over it only when
// it is complete, so that the file is at any moment either the old one or
// the whole new one.
#ifndef KAGEO_FILES_REPLACEMENT_FILE_H_
#define KAGEO_FILES_REPLACEMENT_FILE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/text_sink.h"
#include "files/dos_file_sink.h"
#include "files/file_system.h"

namespace kageo {

// The target as a run read it: the file, held open until the rename so that
// no other file can take its number meanwhile, and its status.
struct TargetAsRead {
  std::unique_ptr<InputFile> file;
  FileStatus status;
};

class ReplacementFile {
 public:
  // How many names Open tries before it gives up.
  static constexpr int kNameAttempts = 16;

  // Names are drawn from seed: one seed gives the same names, so that a
  // test can take them beforehand. The file is DOS text (CR LF) unless
  // lineEnd is LineEnd::Lf, which leaves line feeds as they are. It takes
  // the permissions the target has when it is opened.
  ReplacementFile(FileSystem& fs,
                  std::string target,
                  std::uint64_t seed,
                  LineEnd lineEnd = LineEnd::CrLf);
  // For a target that was read: the new file is private while it is
  // written and takes the permissions and owner of the file read when it is
  // complete, and Commit replaces the target only while its name still
  // stands for that file.
  ReplacementFile(FileSystem& fs, std::string target, TargetAsRead read, std::uint64_t seed);
  // Removes the file unless it was committed, also after a failed rename.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the file under a name not yet taken (a random suffix; a name
  // that is taken, by a file, a directory or a link, is passed over). False
  // when no name could be created; name() is then the last one tried and
  // openFault() says why it failed.
  bool Open();
  OpenFault openFault() const { return openFault_; }

  // The file's name in the folder.
  const std::string& name() const { return name_; }
  // Text for the file, its lines ending in line feeds. Only between Open
  // and Commit.
  DosFileSink& sink() { return *sink_; }

  enum class CommitResult {
    Done,           // the target is the new file
    WriteFailed,    // a write, the flush to the disk or the close failed
    ReplaceFailed,  // the rename over the target failed
    TargetChanged,  // the target's name stands for another file than the one read
  };
  // Puts the file on the disk, closes it and renames it over the target.
  // Anything but Done leaves the target as it was.
  CommitResult Commit();
  // After WriteFailed: why the write failed.
  WriteFault fault() const { return fault_; }

 private:
  FileSystem& fs_;
  std::string target_;
  std::uint64_t seed_;
  LineEnd lineEnd_;
  std::unique_ptr<InputFile> read_;  // the target as it was read, if it was
  std::optional<FileStatus> model_;  // its status
  std::string name_;
  std::unique_ptr<DosFileSink> sink_;
  WriteFault fault_ = WriteFault::None;
  OpenFault openFault_ = OpenFault::None;
  bool created_ = false;
  bool committed_ = false;
};

// The names replacement files of target take: the target's name up to its
// extension, ".$" and eight hexadecimal digits ("jwc_temp.$0123abcd"), in
// the target's folder.
std::string ReplacementPrefix(std::string_view target);
bool IsReplacementName(std::string_view name, std::string_view target);

// Removes the replacement files of target that earlier runs left behind (a
// run that was killed, a power cut), whatever their age: called under the
// folder's lock, which no other run holds. Other files, the old two-digit
// names and those whose suffix is not eight hexadecimal digits included, are
// left alone.
void RemoveLeftoverReplacements(FileSystem& fs, std::string_view target);

// A seed for the names of one run, different from run to run.
std::uint64_t FreshSeed();

}  // namespace kageo

#endif  // KAGEO_FILES_REPLACEMENT_FILE_H_
