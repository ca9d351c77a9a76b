// Where records and console messages go.
#ifndef KAGEO_COMMON_TEXT_SINK_H_
#define KAGEO_COMMON_TEXT_SINK_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kageo {

// How the lines of text written in place end.
enum class LineEnd {
  Lf,    // "\n", as everywhere inside kageo
  CrLf,  // "\r\n", in a sink that stands for a DOS text file
};

// A stream of text. Records end in a single line feed inside kageo; a sink
// that stands for a DOS text file turns each one into CR LF. Write never
// fails visibly: a sink that can fail keeps the failure and reports it when
// it is closed.
//
// Text can also be written in place: Reserve hands out room for up to a
// number of bytes, the caller writes its text there, each line ending in the
// sink's own lineEnd(), and Commit(end) keeps the bytes up to end, exactly as
// Write would have kept the same text with line feeds. Nothing else may be
// written to the sink between the two calls.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Write(std::string_view text) = 0;
  // Room for at most bytes bytes, valid until Commit. This form hands out a
  // buffer of its own, which Commit passes to Write.
  virtual char* Reserve(std::size_t bytes);
  virtual void Commit(const char* end);
  LineEnd lineEnd() const { return lineEnd_; }

 protected:
  TextSink() = default;
  // A sink that overrides Reserve and Commit may take lines ending in CR LF.
  explicit TextSink(LineEnd lineEnd) : lineEnd_(lineEnd) {}

 private:
  LineEnd lineEnd_ = LineEnd::Lf;
  std::string room_;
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
