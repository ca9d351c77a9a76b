// Records written in place into a sink, with no check of room per piece.
#ifndef KAGEO_COMMON_RECORD_TEXT_H_
#define KAGEO_COMMON_RECORD_TEXT_H_

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "common/number_writer.h"
#include "common/text_sink.h"

namespace kageo {

// The most a line end takes: CR LF.
inline constexpr std::size_t kMaxLineEndLength = 2;
// The most " %e" takes for count values.
constexpr std::size_t EachELength(std::size_t count) { return count * (1 + kMaxETextLength); }
// The most " <number>" takes for count values in the form.
constexpr std::size_t EachNumberLength(std::size_t count, NumberText form) {
  return count * MaxSpacedNumberLength(form);
}
// The most "%d" takes for a 16-bit value: "-32768".
inline constexpr std::size_t kMaxInt16DecimalLength = 6;

// Builds text in the room a sink hands out: the room for the most the text
// can take is reserved once, every piece is then written without a check, and
// what was written is committed when the builder goes. Lines end as the sink
// takes them, so a DOS file's sink gets CR LF without converting. The caller
// bounds the text: maxLength counts each line end as kMaxLineEndLength.
class RecordText {
 public:
  RecordText(TextSink& sink, std::size_t maxLength)
      : sink_(sink),
        p_(sink.Reserve(maxLength)),
        lineEndLength_(sink.lineEnd() == LineEnd::CrLf ? 2 : 1) {
    std::memcpy(lineEnd_, sink.lineEnd() == LineEnd::CrLf ? "\r\n" : "\n\n", 2);
  }
  ~RecordText() { sink_.Commit(p_); }
  RecordText(const RecordText&) = delete;
  RecordText& operator=(const RecordText&) = delete;

  // Text without line feeds.
  void Put(std::string_view text) {
    std::memcpy(p_, text.data(), text.size());
    p_ += text.size();
  }
  // Both bytes are written and only the line end's own are kept: the room
  // has place for two either way.
  void EndLine() {
    std::memcpy(p_, lineEnd_, 2);
    p_ += lineEndLength_;
  }
  // " %e" for each value.
  void PutEachE(std::initializer_list<double> values) { p_ = WriteEachE(p_, values); }
  // " <number>" in the form for each value.
  void PutEachNumber(NumberText form, std::initializer_list<double> values) {
    p_ = WriteEachNumber(p_, form, values);
  }
  // "%d" of a 16-bit value.
  void PutDecimal(std::int16_t value) {
    p_ = std::to_chars(p_, p_ + kMaxInt16DecimalLength, value).ptr;
  }
  // "%x" of a 16-bit pattern: lower-case digits, at most four.
  void PutHex(std::uint16_t value) {
    if (value < 16) {
      *p_++ = "0123456789abcdef"[value];
      return;
    }
    p_ = std::to_chars(p_, p_ + 4, value, 16).ptr;
  }

 private:
  TextSink& sink_;
  char* p_;
  char lineEnd_[2];
  std::size_t lineEndLength_;
};

}  // namespace kageo

#endif  // KAGEO_COMMON_RECORD_TEXT_H_
