// Decoding the CP932 (Shift-JIS) bytes of texts for the picture.
#ifndef KAGEO_VIEW_CP932_H_
#define KAGEO_VIEW_CP932_H_

#include <string>
#include <string_view>

namespace kageo::view {

// Appends text, read as CP932, to out as UTF-8: ASCII as it is, half-width
// katakana, and the double-byte characters of the built-in table (JIS X 0208
// with the NEC and IBM extensions). Whatever names no character (a lone or
// unknown lead byte, an unassigned pair, a user-defined character) becomes
// U+FFFD; a lead byte followed by a byte that cannot trail it takes only
// itself, so the next character is not lost.
void AppendCp932AsUtf8(std::string& out, std::string_view text);

// The width of text in full-width character cells: a single-byte character
// counts one half, a double-byte one a whole.
double Cp932Cells(std::string_view text);

}  // namespace kageo::view

#endif  // KAGEO_VIEW_CP932_H_
