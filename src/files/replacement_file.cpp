#include "files/replacement_file.h"

#include <chrono>
#include <memory>
#include <random>
#include <utility>

namespace kageo {
namespace {

constexpr std::size_t kSuffixDigits = 8;

// splitmix64: spreads consecutive seeds over all 64 bits.
std::uint64_t Mix(std::uint64_t value) {
  value += 0x9e3779b97f4a7c15ULL;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31);
}

std::string NameOf(std::string_view target, std::uint64_t seed, int attempt) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::uint64_t bits = Mix(seed + static_cast<std::uint64_t>(attempt));
  std::string name = ReplacementPrefix(target);
  for (std::size_t i = 0; i < kSuffixDigits; ++i) name += kDigits[(bits >> (4 * i)) & 15];
  return name;
}

}  // namespace

std::string ReplacementPrefix(std::string_view target) {
  // The extension is in the file's name, not in a folder's before it.
  std::size_t dot = target.rfind('.');
  std::size_t separator = target.find_last_of("/\\");
  if (dot != std::string_view::npos && separator != std::string_view::npos && dot < separator)
    dot = std::string_view::npos;
  std::string prefix(target.substr(0, dot == std::string_view::npos ? target.size() : dot));
  return prefix + ".$";
}

bool IsReplacementName(std::string_view name, std::string_view target) {
  std::string prefix = ReplacementPrefix(target);
  if (name.size() != prefix.size() + kSuffixDigits || name.substr(0, prefix.size()) != prefix)
    return false;
  for (char c : name.substr(prefix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

void RemoveLeftoverReplacements(FileSystem& fs, std::string_view target) {
  for (const std::string& name : fs.List(ReplacementPrefix(target))) {
    if (IsReplacementName(name, target))
      fs.Remove(name);
  }
}

std::uint64_t FreshSeed() {
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  seed ^= static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  try {
    // On the heap: the device holds kilobytes of state.
    auto device = std::make_unique<std::random_device>();
    seed ^= (static_cast<std::uint64_t>((*device)()) << 32) ^ (*device)();
  } catch (...) {
    // The clocks alone: a name that is taken is passed over anyway.
  }
  return seed;
}

ReplacementFile::ReplacementFile(FileSystem& fs,
                                 std::string target,
                                 std::uint64_t seed,
                                 LineEnd lineEnd)
    : fs_(fs), target_(std::move(target)), seed_(seed), lineEnd_(lineEnd) {}

ReplacementFile::ReplacementFile(FileSystem& fs,
                                 std::string target,
                                 TargetAsRead read,
                                 std::uint64_t seed)
    : fs_(fs),
      target_(std::move(target)),
      seed_(seed),
      lineEnd_(LineEnd::CrLf),
      read_(std::move(read.file)),
      model_(std::move(read.status)) {}

ReplacementFile::~ReplacementFile() {
  try {
    sink_.reset();
    if (created_ && !committed_)
      fs_.Remove(name_);
  } catch (...) {
    // Nothing can be done about a file that cannot be removed.
  }
}

bool ReplacementFile::Open() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name_ = NameOf(target_, seed_, attempt);
    std::unique_ptr<OutputFile> file =
        model_.has_value() ? fs_.CreateNewLike(name_, *model_) : fs_.CreateNewLike(name_, target_);
    openFault_ = file == nullptr ? fs_.LastOpenFault() : OpenFault::None;
    if (file != nullptr) {
      created_ = true;
      sink_ = std::make_unique<DosFileSink>(std::move(file), Durability::OnDisk, lineEnd_);
      return true;
    }
  }
  return false;
}

ReplacementFile::CommitResult ReplacementFile::Commit() {
  sink_->TakeModelAccess();
  bool written = sink_->Close();
  fault_ = sink_->fault();
  sink_.reset();
  if (!written)
    return CommitResult::WriteFailed;
  // Someone may have put another file under the target's name since it was
  // read: that file is left as it is, and so is this run's result.
  if (model_.has_value() && !fs_.NamesFile(target_, *model_))
    return CommitResult::TargetChanged;
  // Windows renames over no file that is open.
  read_.reset();
  if (!fs_.Replace(name_, target_))
    return CommitResult::ReplaceFailed;
  committed_ = true;
  return CommitResult::Done;
}

}  // namespace kageo
