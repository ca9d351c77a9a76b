// Reads the lines of a DOS text file.
#ifndef KAGEO_FILES_DOS_LINE_READER_H_
#define KAGEO_FILES_DOS_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "files/line_break_search.h"

namespace kageo {

// Reads a DOS text file line by line. A line is everything up to and
// including its line feed, of any length; carriage returns are dropped
// wherever they stand, and the byte 0x1A ends the file. A last line without a
// line feed is given one, so every line handed out ends in "\n".
class DosFileSink;

// What DosLineReader::CopyLines copied.
struct CopiedLines {
  std::uint64_t count = 0;  // lines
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
  CopiedLines CopyLines(DosFileSink& out, std::uint64_t maxLines);
  // True when reading stopped on an error rather than at the end of the file.
  bool failed() const { return failed_; }

 private:
  bool Fill();
  // Hands out the line at pos_, which holds one, where it stands when it
  // ends in the buffer and has no carriage return but right before its line
  // feed; false, with nothing read, for any other line.
  bool TakeLineInBuffer(std::string_view& line);
  // ReadLine(std::string_view&) for the lines TakeLineInBuffer does not
  // take, and at the end of the buffer.
  bool ReadLineAnyhow(std::string_view& line);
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

// The lines of the DOS form and the lines that end in a line feed alone,
// when they end in the buffer, are read inline: the record loop reads every
// record here.
inline bool DosLineReader::TakeLineInBuffer(std::string_view& line) {
  char* start = buffer_.get() + pos_;
  char* end = buffer_.get() + size_;
  char* found = FindLineBreak(start);
  if (found == end)
    return false;
  if (*found == '\n') {
    midLine_ = false;
    pos_ += found + 1 - start;
    line = std::string_view(start, found + 1 - start);
    return true;
  }
  if (found + 1 == end || found[1] != '\n')
    return false;
  // A line in the DOS form: its carriage return becomes its line feed, so
  // that the line without it stands in the buffer.
  midLine_ = false;
  *found = '\n';
  pos_ += found + 2 - start;
  line = std::string_view(start, found + 1 - start);
  return true;
}

inline bool DosLineReader::ReadLine(std::string_view& line) {
  if (pos_ != size_ && TakeLineInBuffer(line))
    return true;
  return ReadLineAnyhow(line);
}

}  // namespace kageo

#endif  // KAGEO_FILES_DOS_LINE_READER_H_
