/*
 * Remembers text type and font records as they pass, then writes the closing attribute records
 * from what was kept and the numeric values in the state.
 */
#include "driver/attributes.h"

#include "common/number_writer.h"

namespace kageo {

bool IsSizedTextType(std::string_view record) {
  // The record's line feed is no more text.
  std::string_view text = record.substr(0, record.find('\n'));
  // "cn0 \n" is four characters once cut, so not sized; "cn0 5\n" is.
  return text.size() > 4 && text.starts_with("cn0 ");
}

bool IsFontRecord(std::string_view record) { return record.starts_with("cn\""); }

void AttributeState::NoteTextTypeRecord(std::string_view record, bool setFirst) {
  // An unsized record clears an earlier sized one, so ClosingAttributes falls back to the number.
  if (setFirst)
    firstSizedTextType = IsSizedTextType(record) ? record : std::string_view();
  if (firstFont.empty() && IsFontRecord(record))
    firstFont = record;
}

std::string ClosingAttributes(const AttributeState& state) {
  static constexpr const char* kNames[kAttributeCount] = {"cn", "pn", "lg", "ly", "lt", "lc"};
  static constexpr bool kHex[kAttributeCount] = {true, true, true, true, false, false};
  std::string text;
  for (int i = 0; i < kAttributeCount; ++i) {
    bool textType = i == static_cast<int>(Attribute::Cn);
    if (textType && !state.firstSizedTextType.empty()) {
      // Goes out as kept, so the record must bring its own line feed.
      text += state.firstSizedTextType;
    } else {
      text += kNames[i];
      if (kHex[i]) {
        // The cast keeps 16 bits: -1 is passed as 0xffff.
        AppendHex(text, static_cast<std::uint16_t>(state.first[i]));
      } else {
        AppendDecimal(text, state.first[i]);
      }
      text += '\n';
    }
    if (textType)
      text += state.firstFont;
  }
  return text;
}

}  // namespace kageo
