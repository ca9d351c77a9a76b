// Where records and console messages go.
#ifndef KAGEO_COMMON_TEXT_SINK_H_
#define KAGEO_COMMON_TEXT_SINK_H_

#include <string>
#include <string_view>

namespace kageo {

// A stream of text. Records end in a single line feed inside kageo; a sink
// that stands for a DOS text file turns each one into CR LF. Write never
// fails visibly: a sink that can fail keeps the failure and reports it when
// it is closed.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Write(std::string_view text) = 0;
};

// Collects everything written, for tests and for in-memory passes.
class StringSink final : public TextSink {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace kageo

#endif  // KAGEO_COMMON_TEXT_SINK_H_
