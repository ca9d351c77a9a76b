// The kinds of exchange records, decided by their first one or two characters.
#ifndef KAGEO_RECORDS_RECORD_GRAMMAR_H_
#define KAGEO_RECORDS_RECORD_GRAMMAR_H_

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "records/shapes.h"

namespace kageo {

enum class RecordKind {
  LayerGroup,         // lg: copied, %x
  Layer,              // ly: copied, %x
  LineType,           // lt: copied, %d
  LineColour,         // lc: copied, %d
  CopiedAsRead,       // any other l record: copied
  TextType,           // cn: copied, %x
  Circle,             // ci
  Text,               // any other c record
  PenNumber,          // pn: copied, %x
  PointFigure,        // pt
  PolylineStart,      // pl: not copied
  OtherP,             // any other p record: copied
  Line,               // a blank first
  ZValue,             // z: not copied
  Comment,            // "#" first: copied
  UntransformedMark,  // hq: written as hd
  PickedPoint,        // hpN+ or hpN- (the flag as fourth character)
  PickedCount,        // hpNN+ or hpNN-: a polygon of ten or more corners
  OtherPicked,        // any other hp record: dropped, but under -m a corner (hp07+, hp 7+)
  Scales,             // hs
  OtherFirst,         // a first character of no other kind: copied
  Dropped,            // other h records, empty lines
};

std::ostream& operator<<(std::ostream& os, RecordKind kind);

// Classifies one record (ending in its line feed). Defined here, like
// LatchesZ, so that the record loop decides each record without a call.
inline RecordKind ClassifyRecord(std::string_view record) {
  auto at = [&](std::size_t i) { return i < record.size() ? record[i] : '\0'; };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto isPickFlag = [](char c) { return c == '+' || c == '-'; };
  char second = at(1);
  switch (at(0)) {
    case 'l':
      switch (second) {
        case 'g':
          return RecordKind::LayerGroup;
        case 'y':
          return RecordKind::Layer;
        case 't':
          return RecordKind::LineType;
        case 'c':
          return RecordKind::LineColour;
        default:
          return RecordKind::CopiedAsRead;
      }
    case 'c':
      if (second == 'n')
        return RecordKind::TextType;
      if (second == 'i')
        return RecordKind::Circle;
      return RecordKind::Text;
    case 'p':
      if (second == 'n')
        return RecordKind::PenNumber;
      if (second == 't')
        return RecordKind::PointFigure;
      if (second == 'l')
        return RecordKind::PolylineStart;
      return RecordKind::OtherP;
    case ' ':
      return RecordKind::Line;
    case 'z':
      return RecordKind::ZValue;
    case '#':
      return RecordKind::Comment;
    case 'h':
      if (second == 'q')
        return RecordKind::UntransformedMark;
      if (second == 's')
        return RecordKind::Scales;
      if (second == 'p') {
        // The host flags a picked point with "+", and one picked with a
        // rubber line with "-"; a blank or any other flag is no corner.
        if (isPickFlag(at(3)))
          return RecordKind::PickedPoint;
        if (isDigit(at(2)) && isDigit(at(3)) && isPickFlag(at(4)))
          return RecordKind::PickedCount;
        return RecordKind::OtherPicked;
      }
      return RecordKind::Dropped;
    case '\n':
      return RecordKind::Dropped;
    default:
      // A record is never empty; one that were would be an empty line.
      return record.empty() ? RecordKind::Dropped : RecordKind::OtherFirst;
  }
}

// True for the kinds whose first character is c, p or a blank: they take
// the pending z value before anything else happens.
inline bool LatchesZ(RecordKind kind) {
  switch (kind) {
    case RecordKind::TextType:
    case RecordKind::Circle:
    case RecordKind::Text:
    case RecordKind::PenNumber:
    case RecordKind::PointFigure:
    case RecordKind::PolylineStart:
    case RecordKind::OtherP:
    case RecordKind::Line:
      return true;
    default:
      return false;
  }
}

// Under -m an hp record names a corner when the character right after the
// number that "%d" reads from position 3 is "+" or "-": hp7+, hp07+, hp 7+
// and hp12- name the corners 7, 7, 7 and 12. The number is as read (0,
// negative and 100 or more included); its coordinates begin right after the
// flag.
struct CornerNumber {
  int number;
  std::size_t coordinatesAt;  // 1-based position after the flag
};
std::optional<CornerNumber> ReadCornerNumber(std::string_view record);

// The four numbers of a line record, "%le" from position 2. False when one of
// them does not convert; the numbers before it are read all the same.
bool ReadLineNumbers(std::string_view record, Segment& segment);

// The numbers of a ci record, "%le" from position 3, in the order centre x,
// centre y, radius, start, end, ratio, tilt; reading stops at the first that
// does not convert, and the rest keep the values circle holds (a record of
// three numbers is a full circle). False when the centre or the radius is
// missing.
bool ReadCircleNumbers(std::string_view record, CircleRecord& circle);

// The two numbers of a pt record, "%le" from position 3. False when one of
// them does not convert.
bool ReadPointNumbers(std::string_view record, Point& point);

// The four numbers of a text record, "%le" from position 3: the baseline's
// start, then its vector. False when one of them does not convert.
bool ReadTextNumbers(std::string_view record, TextBaseline& text);

// The record from 1-based character position on; empty when it is shorter.
std::string_view FromPosition(std::string_view record, std::size_t position);

// A layer named by one hex digit in either case (0 to 15), as "-y<h>" names
// the layer that takes what a run would erase; none for any other text.
std::optional<std::int16_t> ReadLayerDigit(std::string_view text);

}  // namespace kageo

#endif  // KAGEO_RECORDS_RECORD_GRAMMAR_H_
