#include "files/dos_line_reader.h"

#include <algorithm>
#include <cstring>

#include "files/dos_file_sink.h"
#include "files/line_break_search.h"

namespace kageo {
namespace {

// True when the bytes from begin to end begin with prefix. Most lines
// differ from it in their first byte, which is looked at first.
bool BeginsWith(const char* begin, const char* end, std::string_view prefix) {
  if (static_cast<std::size_t>(end - begin) < prefix.size())
    return false;
  if (!prefix.empty() && *begin != prefix[0])
    return false;
  for (char c : prefix) {
    if (*begin++ != c)
      return false;
  }
  return true;
}

}  // namespace

// Only the bytes a search may look at past the end mark are cleared: the
// block itself is always read into before it is searched.
DosLineReader::DosLineReader(InputFile& file)
    : file_(file), buffer_(new char[kBlockSize + 1 + kSearchSlack]) {
  buffer_[0] = '\n';
  std::memset(buffer_.get() + 1, 0, kSearchSlack);
}

bool DosLineReader::Fill() {
  if (ended_)
    return false;
  size_ = file_.Read(buffer_.get(), kBlockSize);
  pos_ = 0;
  if (size_ == 0) {
    ended_ = true;
    failed_ = file_.Failed();
  } else if (const void* end = std::memchr(buffer_.get(), '\x1a', size_)) {
    // Ctrl-Z ends the file, whatever follows it.
    size_ = static_cast<std::size_t>(static_cast<const char*>(end) - buffer_.get());
    ended_ = true;
  }
  buffer_[size_] = '\n';
  std::memset(buffer_.get() + size_ + 1, 0, kSearchSlack);
  return size_ > 0;
}

bool DosLineReader::ReadLine(std::string& line) {
  std::string_view view;
  if (!ReadLine(view))
    return false;
  line.assign(view);
  return true;
}

bool DosLineReader::ReadLineAnyhow(std::string_view& line) {
  midLine_ = false;
  if (pos_ == size_) {
    if (!Fill())
      return false;
    if (TakeLineInBuffer(line))
      return true;
  }
  if (!ReadLineSlowly(spill_))
    return false;
  line = spill_;
  return true;
}

// A record is the whole line, however long: the old format's reads of 254
// characters would cut a long line into several records.
bool DosLineReader::ReadLineSlowly(std::string& line) {
  line.clear();
  for (;;) {
    if (pos_ == size_ && !Fill())
      break;
    const char* start = buffer_.get() + pos_;
    const char* end = buffer_.get() + size_;
    const char* lineFeed = static_cast<const char*>(std::memchr(start, '\n', end - start));
    if (lineFeed != nullptr)
      end = lineFeed + 1;
    // The runs between carriage returns.
    const char* run = start;
    while (const void* cr = std::memchr(run, '\r', end - run)) {
      line.append(run, static_cast<const char*>(cr) - run);
      run = static_cast<const char*>(cr) + 1;
    }
    line.append(run, end - run);
    pos_ += end - start;
    if (lineFeed != nullptr)
      return true;
  }
  if (line.empty())
    return false;
  line.push_back('\n');
  return true;
}

bool DosLineReader::ReadPiece(std::string_view& piece) {
  for (;;) {
    if (pos_ == size_ && !Fill()) {
      if (!midLine_)
        return false;
      midLine_ = false;
      piece = "\n";
      return true;
    }
    char* start = buffer_.get() + pos_;
    std::size_t available = size_ - pos_;
    const char* found = FindLineBreak(start);
    if (found == start + available) {
      pos_ = size_;
      piece = std::string_view(start, available);
      midLine_ = true;
      return true;
    }
    if (*found == '\r') {
      std::size_t before = found - start;
      pos_ += before + 1;
      if (before == 0)
        continue;
      piece = std::string_view(start, before);
      midLine_ = true;
      return true;
    }
    std::size_t length = found + 1 - start;
    pos_ += length;
    piece = std::string_view(start, length);
    midLine_ = false;
    return true;
  }
}

std::string_view DosLineReader::ReadDosLinesNotBeginningWith(std::string_view prefix) {
  if (pos_ == size_ && !Fill())
    return std::string_view();
  char* start = buffer_.get() + pos_;
  const char* end = buffer_.get() + size_;
  char* p = start;
  for (;;) {
    char* found = FindLineBreak(p);
    if (found == end) {
      // Bytes without a line break stand as they are, whatever ends their
      // line; the line's start is known once it has as many as prefix.
      if (midLine_ ||
          (static_cast<std::size_t>(end - p) >= prefix.size() && !BeginsWith(p, end, prefix))) {
        p = found;
        midLine_ = true;
      }
      break;
    }
    // The first break of a line in the DOS form is its carriage return,
    // right before its line feed.
    if (*found != '\r' || found + 1 == end || found[1] != '\n')
      break;
    if (!midLine_ && BeginsWith(p, found + 2, prefix))
      break;
    p = found + 2;
    midLine_ = false;
  }
  pos_ += p - start;
  return std::string_view(start, p - start);
}

CopiedLines DosLineReader::CopyLines(DosFileSink& out, std::uint64_t maxLines) {
  CopiedLines copied;
  std::size_t lineLength = 0;  // so far, of the line being copied
  midLine_ = false;
  while (copied.count < maxLines) {
    if (pos_ == size_ && !Fill()) {
      if (lineLength > 0) {
        out.WriteDos("\r\n");
        ++copied.count;
        copied.longest = std::max(copied.longest, lineLength + 1);
      }
      break;
    }
    char* p = buffer_.get() + pos_;
    const char* end = buffer_.get() + size_;
    const char* run = p;  // the bytes from here to p go out as they stand
    while (copied.count < maxLines) {
      char* found = FindLineBreak(p);
      if (found == end) {
        // The start of a line that goes on in the next buffer.
        lineLength += found - p;
        p = found;
        break;
      }
      if (*found == '\r' && (found + 1 == end || found[1] != '\n')) {
        // A carriage return anywhere else is dropped.
        out.WriteDos(std::string_view(run, found - run));
        lineLength += found - p;
        run = p = found + 1;
        continue;
      }
      // The line ends: its bytes before the break and its line feed.
      lineLength += found + 1 - p;
      copied.longest = std::max(copied.longest, lineLength);
      lineLength = 0;
      ++copied.count;
      if (*found == '\n') {
        // A line feed alone becomes CR LF.
        out.WriteDos(std::string_view(run, found - run));
        out.WriteDos("\r\n");
        run = p = found + 1;
      } else {
        p = found + 2;  // CR LF: the line stands as it is
      }
    }
    out.WriteDos(std::string_view(run, p - run));
    pos_ = p - buffer_.get();
  }
  return copied;
}

}  // namespace kageo
