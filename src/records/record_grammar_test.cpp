/*
 * Checks how a record's first characters decide its kind, which kinds take the pending z value,
 * and how a position and a corner number are found in a record. Most checks are tables: a row
 * pairs an input with the wanted result, and one loop runs the rows under SCOPED_TRACE, so that a
 * failure names its row. A call gets nothing but its own row's input, so rows can be added or
 * reordered freely.
 */
#include "records/record_grammar.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kageo {
namespace {

using K = RecordKind;

// The wanted kind is written out by hand in each row, so a change to a branch of ClassifyRecord
// shows up as the rows of that branch failing.
struct RecordCase {
  const char* name;
  // A view and not a const char*, because the row with NUL first needs an explicit length of 3.
  // Built from the bare literal, the view would end at the NUL, and the row would test an empty
  // record, which is Dropped and not OtherFirst.
  std::string_view record;
  RecordKind kind;
};

// One row per kind of record, with the hp forms that the
// host writes (hpN+, hpN- for a rubber line, hpNN+ / hpNN- for ten or more
// corners; a blank flag is no corner).
const RecordCase kRecordCases[] = {
    // l records: the second character decides.
    {"lg", "lg1f\n", K::LayerGroup},
    {"lg without a value", "lg\n", K::LayerGroup},
    {"ly", "ly3\n", K::Layer},
    {"lt", "lt1\n", K::LineType},
    {"lc", "lc2\n", K::LineColour},
    {"other l record", "lx 1 2\n", K::CopiedAsRead},
    {"l alone", "l\n", K::CopiedAsRead},
    {"l at the end of the text", "l", K::CopiedAsRead},
    {"upper-case L is no l record", "LG1\n", K::OtherFirst},
    // c records.
    {"cn", "cn1\n", K::TextType},
    {"ci three numbers", "ci 20 5 3\n", K::Circle},
    {"ci seven numbers", "ci 75.3 116 100 180 270 1 180\n", K::Circle},
    {"ch text", "ch 1 2 3 0 \"abc\n", K::Text},
    {"cv text", "cv 1 2 0 3 \"abc\n", K::Text},
    {"c alone is a text record", "c\n", K::Text},
    {"c followed by a blank is a text record", "c 1 2 3 4\n", K::Text},
    {"c\" (a font record) is a text record", "c\"MS Gothic\n", K::Text},
    // p records.
    {"pn", "pn2\n", K::PenNumber},
    {"pt", "pt 1 2\n", K::PointFigure},
    {"pl", "pl\n", K::PolylineStart},
    {"pl with text after it", "pl 123\n", K::PolylineStart},
    {"other p record", "px\n", K::OtherP},
    {"p alone", "p\n", K::OtherP},
    // Line records: a blank first.
    {"line record", " 0 5 20 5\n", K::Line},
    {"blank alone", " \n", K::Line},
    {"tab first is no line record", "\t0 5 20 5\n", K::OtherFirst},
    // z.
    {"z", "z3\n", K::ZValue},
    {"z alone", "z\n", K::ZValue},
    {"upper-case Z", "Z3\n", K::OtherFirst},
    // Comment records.
    {"#", "#\n", K::Comment},
    {"##", "##\n", K::Comment},
    {"# with text", "#pl\n", K::Comment},
    // h records.
    {"hq", "hq\n", K::UntransformedMark},
    {"hq with text", "hq 1\n", K::UntransformedMark},
    {"hd is another h record", "hd\n", K::Dropped},
    {"he", "he  x\n", K::Dropped},
    {"hk axis angle", "hk 0\n", K::Dropped},
    {"hn selection range", "hn 0 0 1 1\n", K::Dropped},
    {"hcw text size", "hcw 1 2 3\n", K::Dropped},
    {"hs", "hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n", K::Scales},
    {"hs without values", "hs\n", K::Scales},
    {"hp1+: a picked corner", "hp1+ 5 0\n", K::PickedPoint},
    {"hp9+ with the host's spacing", "hp9+  5.5 -3\n", K::PickedPoint},
    {"hp2-: a corner picked with a rubber line", "hp2-  15 0\n", K::PickedPoint},
    {"hp2 with a blank flag is no corner", "hp2   15 0\n", K::OtherPicked},
    {"hp2* with another flag is no corner", "hp2* 15 0\n", K::OtherPicked},
    {"hp2 and nothing else", "hp2\n", K::OtherPicked},
    {"hp alone", "hp\n", K::OtherPicked},
    {"hp07+: two digits, without -m the count alone", "hp07+ 1 2\n", K::PickedCount},
    {"hp 7+: a corner only under -m", "hp 7+ 1 2\n", K::OtherPicked},
    {"hp10+: ten or more corners", "hp10+ 1 2\n", K::PickedCount},
    {"hp12-: rubber-line form of the count", "hp12- 1 2\n", K::PickedCount},
    {"hp10 with a blank flag", "hp10  1 2\n", K::OtherPicked},
    {"hp123+: three digits are no corner (without -m)", "hp123+ 1 2\n", K::OtherPicked},
    // Anything else.
    {"empty line", "\n", K::Dropped},
    {"empty text", "", K::Dropped},
    {"digit first", "1 2 3 4\n", K::OtherFirst},
    {"BL block record", "BL 1\n", K::OtherFirst},
    {"a solid record", "sl 0 0 1 0 1 1 0 1\n", K::OtherFirst},
    {"NUL first", std::string_view("\0x\n", 3), K::OtherFirst},
    // The reader drops carriage returns, so no record begins with one.
    {"carriage return first", "\r\n", K::OtherFirst},
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports every row that fails.
TEST(ClassifyRecordTest, Table) {
  for (const RecordCase& c : kRecordCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.kind, ClassifyRecord(c.record));
  }
}

// ClassifyRecord reads '\0' for a character beyond the view's end, and '\0' is neither a digit nor
// a flag. The views here share one buffer whose next characters would change the answer if they
// were read.
TEST(ClassifyRecordTest, LooksNoFurtherThanTheRecord) {
  // A view that ends after "h" must not read the "p" and "1+" behind it.
  std::string_view buffer = "hp1+ 5 0\n";
  EXPECT_EQ(K::Dropped, ClassifyRecord(buffer.substr(0, 1)));  // another h record
  // The view is "hp1": the flag would be the fourth character, which lies outside it, so neither
  // form of a picked corner fits.
  EXPECT_EQ(K::OtherPicked, ClassifyRecord(buffer.substr(0, 3)));
  // "hp1+" is enough for a picked point, as the kind does not depend on the coordinates.
  EXPECT_EQ(K::PickedPoint, ClassifyRecord(buffer.substr(0, 4)));
}

// The kinds whose first character is c, p or a blank take the pending z value.
TEST(LatchesZTest, CPAndBlankKindsOnly) {
  // The kind is given directly here, without a record, so that a fault in ClassifyRecord cannot
  // hide one in LatchesZ.
  struct LatchCase {
    const char* name;
    RecordKind kind;
    bool latches;
  };
  // One row for each RecordKind. LatchesZ answers false by its default for a kind it does not
  // list, so the compiler gives no hint about a forgotten kind; a new one needs its row here.
  const LatchCase kCases[] = {
      {"lg", K::LayerGroup, false},
      {"ly", K::Layer, false},
      {"lt", K::LineType, false},
      {"lc", K::LineColour, false},
      {"other l", K::CopiedAsRead, false},
      {"cn", K::TextType, true},
      {"ci", K::Circle, true},
      {"text", K::Text, true},
      {"pn", K::PenNumber, true},
      {"pt", K::PointFigure, true},
      {"pl", K::PolylineStart, true},
      {"other p", K::OtherP, true},
      {"line", K::Line, true},
      {"z", K::ZValue, false},
      {"#", K::Comment, false},
      {"hq", K::UntransformedMark, false},
      {"hpN+", K::PickedPoint, false},
      {"hpNN+", K::PickedCount, false},
      {"other hp", K::OtherPicked, false},
      {"hs", K::Scales, false},
      {"other first character", K::OtherFirst, false},
      {"dropped", K::Dropped, false},
  };
  for (const LatchCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.latches, LatchesZ(c.kind));
  }
}

// Every record that begins with c, p or a blank latches; no other does.
TEST(LatchesZTest, AgreesWithTheFirstCharacter) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop. With ten second characters this makes 2560 records.
  for (int c = 0; c < 256; ++c) {
    // These second characters lead into each branch of c and p and, with the tail "1+ 2 3", make
    // an h record hq, hs, hp1+ or a dropped one.
    for (char second : {'\n', 'n', 'i', 't', 'l', 'g', 'q', 'p', 's', 'x'}) {
      std::string record;
      record += static_cast<char>(c);
      record += second;
      record += "1+ 2 3\n";
      SCOPED_TRACE("record " + record);
      // Worked out from the first character alone, without the kinds, so the test ties LatchesZ
      // and ClassifyRecord together: a c or p record sorted into a kind that does not latch fails
      // here.
      bool expected = c == 'c' || c == 'p' || c == ' ';
      EXPECT_EQ(expected, LatchesZ(ClassifyRecord(record)));
    }
  }
}

// "lg1f\n" has five characters, so position 5 is the line feed and 6 lies just past the end.
// Position 100 must give an empty view too, where a plain substr would throw std::out_of_range.
TEST(FromPositionTest, CountsFromOne) {
  EXPECT_EQ("lg1f\n", FromPosition("lg1f\n", 1));
  EXPECT_EQ("1f\n", FromPosition("lg1f\n", 3));
  EXPECT_EQ("\n", FromPosition("lg1f\n", 5));
  EXPECT_EQ("", FromPosition("lg1f\n", 6));
  EXPECT_EQ("", FromPosition("lg1f\n", 100));
  EXPECT_EQ("", FromPosition("", 1));
}

// Under -m the number that "%d" reads from position 3 names the corner when
// "+" or "-" follows it right away.
TEST(ReadCornerNumberTest, Table) {
  // For a row that names no corner, number and coordinatesAt are 0 as fillers and are not
  // compared.
  struct Case {
    const char* name;
    std::string_view record;
    bool named;
    int number;
    std::size_t coordinatesAt;
  };
  // The position follows from the width of the number: in "hp07+" the digits stand at 3 and 4 and
  // the flag at 5, so the coordinates begin at 6. 4294967303 is 2^32 + 7, of which the low 32 bits
  // leave 7; its ten digits fill positions 3 to 12, the flag is 13 and the coordinates begin at
  // 14.
  const Case cases[] = {
      {"hp7+", "hp7+  1 2\n", true, 7, 5},
      {"hp07+: a leading zero", "hp07+ 1 2\n", true, 7, 6},
      {"hp 7+: white space before the number", "hp 7+ 1 2\n", true, 7, 6},
      {"hp12-: the rubber-line flag", "hp12-  1 2\n", true, 12, 6},
      {"hp99+: the most corners", "hp99+ 1 2\n", true, 99, 6},
      {"hp0+: zero, as read", "hp0+ 1 2\n", true, 0, 5},
      {"hp100+: beyond 99, as read", "hp100+ 1 2\n", true, 100, 7},
      {"hp-3+: negative, as read", "hp-3+ 1 2\n", true, -3, 6},
      {"hp+7+: one sign allowed", "hp+7+ 1 2\n", true, 7, 6},
      {"hp4294967303+: wraps as glibc's %d does", "hp4294967303+ 1 2\n", true, 7, 14},
      {"hp7+ at the end of the record", "hp7+", true, 7, 5},
      {"hp7 +: a blank before the flag", "hp7 + 1 2\n", false, 0, 0},
      {"hp7*: another flag", "hp7* 1 2\n", false, 0, 0},
      {"hp7: no flag", "hp7\n", false, 0, 0},
      {"hp+: no digits", "hp+ 1 2\n", false, 0, 0},
      {"hp-+: a sign without digits", "hp-+ 1 2\n", false, 0, 0},
      {"hp alone", "hp\n", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<CornerNumber> corner = ReadCornerNumber(c.record);
    // An ASSERT, so the first row that disagrees here ends the test and the rows after it are not
    // run.
    ASSERT_EQ(c.named, corner.has_value());
    // A row without a corner is done at this point; reading through an empty optional would be
    // undefined.
    if (!corner)
      continue;
    EXPECT_EQ(c.number, corner->number);
    EXPECT_EQ(c.coordinatesAt, corner->coordinatesAt);
  }
}

}  // namespace
}  // namespace kageo
