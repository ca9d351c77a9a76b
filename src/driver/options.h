// The run's options, read once from the command line.
#ifndef KAGEO_DRIVER_OPTIONS_H_
#define KAGEO_DRIVER_OPTIONS_H_

#include <cstdint>
#include <string_view>

#include "common/text_sink.h"

namespace kageo {

// Line and circle records drawn in this colour and line type pass through
// untouched.
struct EraseKey {
  std::int16_t colour = 0;    // compared with the current lc value
  std::int16_t lineType = 0;  // compared with the current lt value
};

struct RunOptions {
  bool showBanner = true;    // -u clears it
  bool showProgress = true;  // -c clears it
  bool echoOutline = false;  // -b and -b2 set it, -b1 clears it
  EraseKey eraseKey;         // -e<colour><line type>
  bool manyCorners = false;  // -m: up to 99 corners
  bool keepInside = false;   // -o: erase the outside, keep only the inside
};

// Applies one argument whose first character is "-" or "/". An unknown letter,
// or none, writes "\nIllegal Option.\n" to errors and changes nothing.
void ParseOption(std::string_view argument, RunOptions& options, TextSink& errors);

// True when the argument is an option: its first character is "-" or "/".
bool IsOption(std::string_view argument);

}  // namespace kageo

#endif  // KAGEO_DRIVER_OPTIONS_H_
