#include "files/dos_file_sink.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/line_break_search.h"

namespace kageo {
namespace {

// Sink text is converted in pieces of at most this many bytes.
constexpr std::size_t kConversionPiece = 4096;

// Copies size bytes from from to to with every line feed turned into CR LF;
// returns the end of what it wrote. It may write up to kSearchSlack bytes
// past that end, scratch that later text overwrites.
char* ConvertLineFeeds(const char* from, std::size_t size, char* to) {
  const char* begin = from;
  const char* end = from + size;
#if defined(__SSE2__)
  // 16 bytes at a time are copied whole, and at the first line feed among
  // them the copy goes on one byte further on: the line feed's place takes a
  // carriage return, the line feed the byte after it.
  //
  // Fewer than 16 bytes at the end are taken with the bytes before them, as
  // the block that ends at the end, when those bytes hold no line feed: each
  // of them was then copied as it is, so the block's copy writes them again
  // where they stand. Otherwise they come from a copy padded to 16, whose
  // padding is never taken.
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  while (end - from >= 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
    unsigned lineFeedsAt =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeeds)));
    if (lineFeedsAt == 0) {
      from += 16;
      to += 16;
      continue;
    }
    unsigned before = static_cast<unsigned>(__builtin_ctz(lineFeedsAt));
    to[before] = '\r';
    to[before + 1] = '\n';
    from += before + 1;
    to += before + 2;
  }
  char padded[16] = {};
  while (from != end) {
    std::size_t left = static_cast<std::size_t>(end - from);
    std::size_t back = 16 - left;  // bytes of the block before from
    __m128i block;
    unsigned lineFeedsAt = 0;
    bool stepBack = back <= static_cast<std::size_t>(from - begin);
    if (stepBack) {
      block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from - back));
      lineFeedsAt = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeeds)));
      stepBack = (lineFeedsAt & ((1u << back) - 1)) == 0;
    }
    if (!stepBack) {
      std::memcpy(padded, from, left);
      block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded));
      lineFeedsAt = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeeds)));
      lineFeedsAt &= (1u << left) - 1;
      back = 0;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to - back), block);
    lineFeedsAt >>= back;  // bit i for from[i]
    if (lineFeedsAt == 0) {
      to += left;
      break;
    }
    unsigned before = static_cast<unsigned>(__builtin_ctz(lineFeedsAt));
    to[before] = '\r';
    to[before + 1] = '\n';
    from += before + 1;
    to += before + 2;
  }
#else
  static_cast<void>(begin);
  for (; from != end; ++from) {
    if (*from == '\n')
      *to++ = '\r';
    *to++ = *from;
  }
#endif
  return to;
}

}  // namespace

DosFileSink::DosFileSink(std::unique_ptr<OutputFile> file, Durability durability, LineEnd lineEnd)
    : TextSink(lineEnd),
      file_(std::move(file)),
      durability_(durability),
      buffer_(new char[kBlockSize + 2 * kConversionPiece + kSearchSlack]) {}

DosFileSink::~DosFileSink() {
  if (file_ != nullptr)
    CloseAs(Durability::Buffered);
}

// The text goes through the buffer in pieces of at most kConversionPiece
// bytes, each of which turns into at most twice as many; the buffer holds a
// block and room for that beyond it, so a piece always fits. Whole blocks are
// passed on as soon as they are complete.
void DosFileSink::Write(std::string_view text) {
  if (file_ == nullptr) {
    Fail(WriteFault::InputOutput);
    return;
  }
  if (lineEnd() == LineEnd::Lf) {
    WriteDos(text);
    return;
  }
  while (!text.empty()) {
    std::size_t piece = std::min(text.size(), kConversionPiece);
    used_ = ConvertLineFeeds(text.data(), piece, buffer_.get() + used_) - buffer_.get();
    text.remove_prefix(piece);
    if (used_ >= kBlockSize)
      PassOnBlock();
  }
}

// Text written in place stands in the buffer behind what is there, in the
// room behind the block that Write keeps for a converted piece; a block that
// it completes is passed on as Write would pass it on.
char* DosFileSink::Reserve(std::size_t bytes) {
  reservedSpill_ = bytes > 2 * kConversionPiece;
  if (!reservedSpill_)
    return buffer_.get() + used_;
  spill_.resize(bytes);
  return spill_.data();
}

void DosFileSink::Commit(const char* end) {
  if (reservedSpill_) {
    reservedSpill_ = false;
    WriteDos(std::string_view(spill_.data(), static_cast<std::size_t>(end - spill_.data())));
    return;
  }
  if (file_ == nullptr) {
    Fail(WriteFault::InputOutput);
    return;
  }
  used_ = static_cast<std::size_t>(end - buffer_.get());
  if (used_ >= kBlockSize)
    PassOnBlock();
}

void DosFileSink::WriteDos(std::string_view bytes) {
  if (file_ == nullptr) {
    Fail(WriteFault::InputOutput);
    return;
  }
  if (used_ + bytes.size() < kBlockSize) {
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return;
  }
  // The buffered bytes go out with as many of bytes as complete their block,
  // in one write and without a copy; then whole blocks straight from bytes;
  // the rest is buffered.
  std::size_t head = kBlockSize - used_;
  PassOn(std::string_view(buffer_.get(), used_), bytes.substr(0, head));
  bytes.remove_prefix(head);
  while (bytes.size() >= kBlockSize) {
    PassOn(bytes.substr(0, kBlockSize));
    bytes.remove_prefix(kBlockSize);
  }
  std::memcpy(buffer_.get(), bytes.data(), bytes.size());
  used_ = bytes.size();
}

void DosFileSink::PassOnBlock() {
  PassOn(std::string_view(buffer_.get(), kBlockSize));
  used_ -= kBlockSize;
  std::memmove(buffer_.get(), buffer_.get() + kBlockSize, used_);
}

// Write-back is started a megabyte at a time: often enough that little is
// left for the flush at the end, seldom enough to cost nothing to speak of.
constexpr std::size_t kWriteBackBytes = std::size_t{1} << 20;

void DosFileSink::PassOn(std::string_view first, std::string_view second) {
  bool written = second.empty() ? file_->Write(first) : file_->WriteGathered(first, second);
  if (!written)
    Fail(file_->LastFault());
  notWrittenBack_ += first.size() + second.size();
  if (durability_ == Durability::OnDisk && notWrittenBack_ >= kWriteBackBytes) {
    file_->StartWriteBack();
    notWrittenBack_ = 0;
  }
}

bool DosFileSink::Close() { return CloseAs(durability_); }

bool DosFileSink::CloseAs(Durability durability) {
  if (file_ == nullptr)
    return false;
  if (used_ > 0)
    PassOn(std::string_view(buffer_.get(), used_));
  used_ = 0;
  if (durability == Durability::OnDisk && !file_->Sync())
    Fail(file_->LastFault());
  if (!file_->Close())
    Fail(file_->LastFault());
  file_.reset();
  return !failed_;
}

std::unique_ptr<InputFile> DosFileSink::CloseForReading() {
  if (file_ == nullptr) {
    Fail(WriteFault::InputOutput);
    return nullptr;
  }
  if (used_ > 0)
    PassOn(std::string_view(buffer_.get(), used_));
  used_ = 0;
  if (failed_) {
    CloseAs(Durability::Buffered);
    return nullptr;
  }
  std::unique_ptr<InputFile> readBack = file_->ReadBack();
  file_.reset();
  return readBack;
}

void DosFileSink::Fail(WriteFault fault) {
  if (!failed_)
    fault_ = fault;
  failed_ = true;
}

}  // namespace kageo
