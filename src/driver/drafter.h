// What a drafter sees in the console window of a batch file (-j): a banner
// of one line that tells the truth, the erase key in use, and every message
// followed by a line in Japanese that says what happened and what to do.
#ifndef KAGEO_DRIVER_DRAFTER_H_
#define KAGEO_DRIVER_DRAFTER_H_

#include <cstdint>
#include <string_view>

#include "common/text_sink.h"
#include "driver/options.h"

namespace kageo {

// "kageo <version>  多角形（3～9 点）の内側を消去します\n": the corners by
// -m, the side erased by -o; with a -y "…の内側を消さずに別のレイヤへ移します".
void PrintDraftersBanner(const RunOptions& options, TextSink& console);

// "消去キー: 線色3・線種2\n"
void ShowEraseKey(EraseKey key, TextSink& console);

// "移し先のレイヤ: F\n", the layer's hex digit in capitals as the host shows it.
void ShowMovedLayer(std::int16_t layer, TextSink& console);

// "Cannot read erase key: \"<text>\"\n", text as it was given.
void ReportUnreadableKey(std::string_view text, TextSink& errors);

// "Cannot read layer: \"<text>\"\n", text as it was given.
void ReportUnreadableLayer(std::string_view text, TextSink& errors);

// The Japanese line (without its line feed) that follows a message line,
// or nothing for a line that is no message.
std::string_view ExplanationOf(std::string_view line);

// The console and the errors of a run. They pass every byte through until
// Explain(); from then on, as -j has them, every line written to messages()
// that is a message is followed by its explanation, and a message starts on
// a line of its own when the progress line is open on the console.
class DrafterConsole {
 public:
  DrafterConsole(TextSink& console, TextSink& errors)
      : console_(console), messages_(errors, console_) {}
  void Explain() { messages_.explaining = true; }
  bool explaining() const { return messages_.explaining; }
  // Whether anything was written to messages().
  bool wroteMessage() const { return messages_.wrote; }
  TextSink& console() { return console_; }
  TextSink& messages() { return messages_; }

 private:
  class Console final : public TextSink {
   public:
    explicit Console(TextSink& console) : console_(console) {}
    void Write(std::string_view text) override;
    // Ends the line that a progress line (ending in "\r") left open.
    void EndOpenLine();

   private:
    TextSink& console_;
    bool lineOpen_ = false;
  };

  class Messages final : public TextSink {
   public:
    Messages(TextSink& errors, Console& console) : errors_(errors), console_(console) {}
    void Write(std::string_view text) override;
    bool explaining = false;
    bool wrote = false;

   private:
    TextSink& errors_;
    Console& console_;
  };

  Console console_;
  Messages messages_;
};

}  // namespace kageo

#endif  // KAGEO_DRIVER_DRAFTER_H_
