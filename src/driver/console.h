// Standard output and standard error as text sinks, byte for byte: on
// Windows both are switched to binary so that no line feed grows a carriage
// return that the other platforms would not write. Writes that fail (a
// closed console) are ignored, and on other systems SIGPIPE is too.
#ifndef KAGEO_DRIVER_CONSOLE_H_
#define KAGEO_DRIVER_CONSOLE_H_

#include <cstdio>

#include "common/text_sink.h"

namespace kageo {

class FileStreamSink final : public TextSink {
 public:
  explicit FileStreamSink(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stream_); }
  void Flush() { std::fflush(stream_); }

 private:
  std::FILE* stream_;
};

class StandardStreams {
 public:
  StandardStreams();
  TextSink& out() { return out_; }
  TextSink& err() { return err_; }
  void Flush();

 private:
  FileStreamSink out_;
  FileStreamSink err_;
};

}  // namespace kageo

#endif  // KAGEO_DRIVER_CONSOLE_H_
