/*
 * Turns the text of single exchange records into numbers and prints record kinds by name. The
 * readers share one path: FromPosition cuts off the record's leading characters, then a
 * NumberScanner converts what follows straight into the caller's structure. A corner number takes
 * one more step, since its flag must directly follow the integer. Nothing is kept between calls,
 * so records can be read in any order.
 */
#include "records/record_grammar.h"

#include <initializer_list>
#include <ostream>

#include "common/number_reader.h"

namespace kageo {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPickFlag(char c) { return c == '+' || c == '-'; }
// White space as "%d" skips it (isspace in the C locale).
bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Where the integer that "%d" reads from the start of text ends: after white
// space, one sign and at least one digit; npos when it reads none.
std::size_t EndOfLeadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsScanSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    ++i;
  // Marks where the digits must begin, so that blanks or a sign alone do not count as a number: "
  // -12+" gives digits 3 and end 5, while "+ 7" stops at the blank and gives npos.
  std::size_t digits = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i == digits ? std::string_view::npos : i;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, RecordKind kind) {
  switch (kind) {
    case RecordKind::LayerGroup:
      return os << "LayerGroup";
    case RecordKind::Layer:
      return os << "Layer";
    case RecordKind::LineType:
      return os << "LineType";
    case RecordKind::LineColour:
      return os << "LineColour";
    case RecordKind::CopiedAsRead:
      return os << "CopiedAsRead";
    case RecordKind::TextType:
      return os << "TextType";
    case RecordKind::Circle:
      return os << "Circle";
    case RecordKind::Text:
      return os << "Text";
    case RecordKind::PenNumber:
      return os << "PenNumber";
    case RecordKind::PointFigure:
      return os << "PointFigure";
    case RecordKind::PolylineStart:
      return os << "PolylineStart";
    case RecordKind::OtherP:
      return os << "OtherP";
    case RecordKind::Line:
      return os << "Line";
    case RecordKind::ZValue:
      return os << "ZValue";
    case RecordKind::Comment:
      return os << "Comment";
    case RecordKind::UntransformedMark:
      return os << "UntransformedMark";
    case RecordKind::PickedPoint:
      return os << "PickedPoint";
    case RecordKind::PickedCount:
      return os << "PickedCount";
    case RecordKind::OtherPicked:
      return os << "OtherPicked";
    case RecordKind::Scales:
      return os << "Scales";
    case RecordKind::OtherFirst:
      return os << "OtherFirst";
    case RecordKind::Dropped:
      return os << "Dropped";
  }
  // Reached only for a value that is no enumerator; nothing is written then.
  return os;
}

std::string_view FromPosition(std::string_view record, std::size_t position) {
  // Positions count from 1. Position 0 wraps round to the largest size_t and so also gives an
  // empty view; without this test substr would throw for a start beyond the end.
  if (position - 1 >= record.size())
    return {};
  return record.substr(position - 1);
}

std::optional<std::int16_t> ReadLayerDigit(std::string_view text) {
  if (text.size() != 1)
    return std::nullopt;
  char c = text[0];
  if (c >= '0' && c <= '9')
    return static_cast<std::int16_t>(c - '0');
  // Letters follow on from 9: 'c' gives 2 + 10 = 12.
  if (c >= 'a' && c <= 'f')
    return static_cast<std::int16_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F')
    return static_cast<std::int16_t>(c - 'A' + 10);
  return std::nullopt;
}

std::optional<CornerNumber> ReadCornerNumber(std::string_view record) {
  std::string_view text = FromPosition(record, 3);
  std::size_t end = EndOfLeadingInt(text);
  // A sign before the digits belongs to the number, so "hp+7-" is corner 7 with the flag "-". A
  // blank between number and flag means no corner.
  if (end == std::string_view::npos || end >= text.size() || !IsPickFlag(text[end]))
    return std::nullopt;
  int number = 0;
  NumberScanner(text).ReadInt(number);
  // Position 3 is text[0]; the flag is text[end].
  return CornerNumber{number, end + 4};
}

bool ReadLineNumbers(std::string_view record, Segment& segment) {
  return NumberScanner(FromPosition(record, 2))
             .ReadDoubles({&segment.x1, &segment.y1, &segment.x2, &segment.y2}) == 4;
}

bool ReadCircleNumbers(std::string_view record, CircleRecord& circle) {
  return NumberScanner(FromPosition(record, 3))
             .ReadDoubles({&circle.centreX, &circle.centreY, &circle.radius, &circle.startAngle,
                           &circle.endAngle, &circle.ratio, &circle.tilt}) >= 3;
}

bool ReadPointNumbers(std::string_view record, Point& point) {
  NumberScanner scanner(FromPosition(record, 3));
  // The scanner moves on with each read, so x must come before y; if x fails, y is left untouched.
  return scanner.ReadDouble(point.x) && scanner.ReadDouble(point.y);
}

bool ReadTextNumbers(std::string_view record, TextBaseline& text) {
  NumberScanner scanner(FromPosition(record, 3));
  return scanner.ReadDouble(text.start.x) && scanner.ReadDouble(text.start.y) &&
         scanner.ReadDouble(text.vector.x) && scanner.ReadDouble(text.vector.y);
}

}  // namespace kageo
