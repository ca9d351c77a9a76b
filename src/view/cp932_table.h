// The table of CP932's double-byte characters (generated, see
// tools/gen_cp932_table.py).
#ifndef KAGEO_VIEW_CP932_TABLE_H_
#define KAGEO_VIEW_CP932_TABLE_H_

namespace kageo::view {

// Trail bytes 0x40 to 0xFC, 0x7F included (it never names a character).
inline constexpr unsigned kCp932TrailCount = 0xFC - 0x40 + 1;

// The row of a lead byte: the character of trail byte t at [t - 0x40], U+FFFD
// where there is none. nullptr for a byte that leads no character.
const char16_t* Cp932Row(unsigned char lead);

}  // namespace kageo::view

#endif  // KAGEO_VIEW_CP932_TABLE_H_
