/*
 * Turns CP932 bytes into UTF-8 and measures them in character cells, each in a single pass from
 * front to back. Both passes pair bytes by the same lead and trail test, so they agree on where a
 * character starts; a change to that test must reach both. Decoding looks a pair up in the row of
 * its lead byte and then encodes the character found.
 */
#include "view/cp932.h"

#include "view/cp932_table.h"

namespace kageo::view {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// True for the bytes that begin a double-byte character.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// True for the bytes that may follow a lead byte.
bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Every character of the table lies in the basic multilingual plane.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

void AppendCp932AsUtf8(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c >= 0xA1 && c <= 0xDF) {
      // 0xB1 lies 0x10 past 0xA1 and so gives U+FF71.
      AppendUtf8(out, 0xFF61 + (c - 0xA1));  // half-width katakana
    } else if (IsLeadByte(c) && i + 1 < text.size() &&
               IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
      // Taking the trail byte here leaves the loop's own step to reach the next character. The
      // pair 0x88 0x9F reads cell 0x5F of the row of 0x88.
      auto trail = static_cast<unsigned char>(text[++i]);
      const char16_t* row = Cp932Row(c);
      AppendUtf8(out, row != nullptr ? row[trail - 0x40] : kReplacement);
    } else {
      AppendUtf8(out, kReplacement);
    }
  }
}

double Cp932Cells(std::string_view text) {
  double cells = 0.0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(c) && i + 1 < text.size() &&
        IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
      ++i;
      // A pair without a character, such as 0xF0 0x40, still counts a whole cell, though it
      // decodes to one U+FFFD.
      cells += 1.0;
    } else {
      cells += 0.5;
    }
  }
  return cells;
}

}  // namespace kageo::view
