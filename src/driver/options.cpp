#include "driver/options.h"

#include "common/numbers.h"

namespace kageo {

bool IsOption(std::string_view argument) {
  return !argument.empty() && (argument[0] == '-' || argument[0] == '/');
}

void ParseOption(std::string_view argument, RunOptions& options, TextSink& errors) {
  char letter = argument.size() > 1 ? argument[1] : '\0';
  if (letter >= 'A' && letter <= 'Z')
    letter = static_cast<char>(letter - 'A' + 'a');
  switch (letter) {
    case 'u':
      options.showBanner = false;
      break;
    case 'c':
      options.showProgress = false;
      break;
    case 'e': {
      // The digits give colour and line type together: -e23 is colour 2,
      // line type 3. Division truncates and the remainder keeps the sign.
      int key = ParseLeadingInt(argument.substr(2));
      options.eraseKey.colour = static_cast<std::int16_t>(key / 10);
      options.eraseKey.lineType = static_cast<std::int16_t>(key % 10);
      break;
    }
    case 'm':
      options.manyCorners = true;
      break;
    case 'o':
      options.keepInside = true;
      break;
    case 'b':
      // Only a third character "1" turns the echo off again.
      options.echoOutline = !(argument.size() > 2 && argument[2] == '1');
      break;
    default:
      errors.Write("\nIllegal Option.\n");
      break;
  }
}

}  // namespace kageo
