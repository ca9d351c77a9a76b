/*
 * Restates the first values as one text block; one still at kUnseen prints as 14 in hexadecimal or
 * 20 in decimal.
 */
#include "driver/attributes.h"

#include "common/number_writer.h"

namespace kageo {

std::string ClosingAttributes(const AttributeState& state) {
  static constexpr const char* kNames[kAttributeCount] = {"cn", "pn", "lg", "ly", "lt", "lc"};
  static constexpr bool kHex[kAttributeCount] = {true, true, true, true, false, false};
  std::string text;
  for (int i = 0; i < kAttributeCount; ++i) {
    text += kNames[i];
    if (kHex[i]) {
      // The cast turns -1 into 65535, printed as ffff.
      AppendHex(text, static_cast<std::uint16_t>(state.first[i]));
    } else {
      AppendDecimal(text, state.first[i]);
    }
    text += '\n';
  }
  return text;
}

}  // namespace kageo
