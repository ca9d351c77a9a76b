#include "view/cp932.h"

#include <gtest/gtest.h>

#include "view/cp932_table.h"

namespace kageo::view {
namespace {

TEST(Cp932Test, DecodesEachKindOfCharacter) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::string_view utf8;
    double cells;
  };
  const Case cases[] = {
      {"ascii", "inside \"A&B\"", "inside \"A&B\"", 6.0},
      {"half-width katakana", "\xb1\xdf", "\xef\xbd\xb1\xef\xbe\x9f", 1.0},    // ｱﾟ
      {"kanji", "\x88\x9f\x8e\x9a", "\xe4\xba\x9c\xe5\xad\x97", 2.0},          // 亜字
      {"kana with a trail byte below 0x80", "\x83\x41", "\xe3\x82\xa2", 1.0},  // ア
      {"wave dash is the full-width tilde", "\x81\x60", "\xef\xbd\x9e", 1.0},
      {"NEC circled digit", "\x87\x40", "\xe2\x91\xa0", 1.0},  // ①
      {"IBM extension", "\xfa\x40", "\xe2\x85\xb0", 1.0},      // ⅰ
      {"unassigned pair", "\x85\x40", "\xef\xbf\xbd", 1.0},
      {"user-defined character", "\xf0\x40", "\xef\xbf\xbd", 1.0},
      {"lone lead byte at the end", "a\x88", "a\xef\xbf\xbd", 1.0},
      // The byte after a lead that cannot trail it is a character of its own.
      {"lead before a blank", "\x88 x", "\xef\xbf\xbd x", 1.5},
      {"bytes that name nothing", "\x80\xa0\xfd", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    AppendCp932AsUtf8(out, c.bytes);
    EXPECT_EQ(out, c.utf8);
    EXPECT_EQ(Cp932Cells(c.bytes), c.cells);
  }
}

// The table is read by index: every row must be exactly one cell per trail
// byte, and 0x7F can never be a character.
TEST(Cp932Test, TableRowsHoldOneCellPerTrailByte) {
  int rows = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    const char16_t* row = Cp932Row(static_cast<unsigned char>(lead));
    if (row == nullptr)
      continue;
    ++rows;
    EXPECT_EQ(std::char_traits<char16_t>::length(row), kCp932TrailCount) << lead;
    EXPECT_EQ(row[0x7F - 0x40], u'\xFFFD') << lead;
  }
  EXPECT_EQ(rows, 45);
  EXPECT_EQ(Cp932Row(0xA5), nullptr);
}

}  // namespace
}  // namespace kageo::view
