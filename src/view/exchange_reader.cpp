#include "view/exchange_reader.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "common/number_reader.h"
#include "files/dos_line_reader.h"
#include "records/record_grammar.h"
#include "records/shapes.h"
#include "view/cp932.h"

namespace kageo::view {
namespace {

// No drawing reaches this far (in millimetres, a thousand million kilometres);
// a number beyond it, or one that is not a number, places nothing.
constexpr double kFarthest = 1e15;

bool IsDrawable(std::initializer_list<double> values) {
  for (double v : values) {
    if (!(std::fabs(v) <= kFarthest))
      return false;
  }
  return true;
}

// The sweep of an elliptic arc from start to end, counter-clockwise, brought
// into (0, 360]: equal angles (or a whole number of turns apart) make the
// whole ellipse.
double EllipseSweep(double start, double end) {
  double sweep = std::fmod(end - start, 360.0);
  if (sweep <= 0.0)
    sweep += 360.0;
  return sweep;
}

// The string of a text record: what follows the first double quote, or, in
// a record without one, what follows the four numbers.
std::string_view TextString(std::string_view record) {
  if (!record.empty() && record.back() == '\n')
    record.remove_suffix(1);
  std::size_t quote = record.find('"');
  if (quote != std::string_view::npos)
    return record.substr(quote + 1);
  std::size_t pos = 2;
  for (int field = 0; field < 4; ++field) {
    pos = record.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos)
      return {};
    pos = record.find_first_of(" \t", pos);
    if (pos == std::string_view::npos)
      return {};
  }
  pos = record.find_first_not_of(" \t", pos);
  return pos == std::string_view::npos ? std::string_view{} : record.substr(pos);
}

}  // namespace

void DrawingReader::Read(std::string_view record) {
  RecordKind kind = ClassifyRecord(record);
  switch (kind) {
    case RecordKind::LineColour: {
      int value;
      if (NumberScanner(FromPosition(record, 3)).ReadInt(value))
        colour_ = static_cast<std::int16_t>(value);
      break;
    }
    case RecordKind::Layer: {
      unsigned int value;
      if (NumberScanner(FromPosition(record, 3)).ReadHex(value))
        layer_ = static_cast<std::int16_t>(value);
      break;
    }
    case RecordKind::Line:
      ReadLine(record);
      break;
    case RecordKind::Circle:
      ReadCircle(record);
      break;
    case RecordKind::Text:
      ReadText(record);
      break;
    case RecordKind::PointFigure:
      ReadPoint(record);
      break;
    case RecordKind::Comment:
      regionPending_ = false;
      break;
    // Corners are read as kageo -m reads them, so that the region of a
    // polygon of up to 99 corners is drawn too.
    case RecordKind::PickedPoint:
    case RecordKind::PickedCount:
    case RecordKind::OtherPicked:
      if (regionPending_)
        ReadPickedRecord(record, kind, CornerLimit::NinetyNine, corners_);
      break;
    default:
      break;
  }
}

Drawing DrawingReader::Finish() {
  drawing_.regionCorners.clear();
  // Up to nine corners as kageo checks them, beyond nine as kageo -m does:
  // every corner must have been given.
  int count = corners_.vertexCount;
  if (!CornersComplete(corners_,
                       count > kMaxVertices ? CornerLimit::NinetyNine : CornerLimit::Nine))
    return drawing_;
  for (int i = 1; i <= count; ++i) {
    Point corner = corners_.Corner(i);
    if (!IsDrawable({corner.x, corner.y})) {
      drawing_.regionCorners.clear();
      break;
    }
    drawing_.regionCorners.push_back({corner.x, corner.y});
  }
  return drawing_;
}

void DrawingReader::ReadLine(std::string_view record) {
  Segment segment;
  if (!ReadLineNumbers(record, segment))
    return;
  LineShape line{{segment.x1, segment.y1}, {segment.x2, segment.y2}, colour_, IsMoved()};
  if (line.from.x == line.to.x && line.from.y == line.to.y)
    return;
  if (IsDrawable({line.from.x, line.from.y, line.to.x, line.to.y}))
    drawing_.lines.push_back(line);
}

void DrawingReader::ReadCircle(std::string_view record) {
  CircleRecord circle;
  if (!ReadCircleNumbers(record, circle))
    return;
  // A radius of zero or less has no outline to draw.
  if (!(circle.radius > 0.0))
    return;
  ConicShape conic;
  conic.centre = {circle.centreX, circle.centreY};
  conic.radius = circle.radius;
  conic.colour = colour_;
  conic.moved = IsMoved();
  bool ellipse = ellipses_ == EllipseReading::AsWithL ? IsCutEllipse(circle)
                                                      : circle.ratio > 0.0 && circle.ratio < 1.0;
  if (ellipse) {
    // An ellipse: kageo keeps its ratio and tilt as read, and its angles
    // as read or as parametric angles of the pieces it cuts.
    conic.ratio = circle.ratio;
    conic.tilt = circle.tilt;
    conic.start = circle.startAngle;
    conic.sweep = EllipseSweep(circle.startAngle, circle.endAngle);
  } else {
    // Any other ratio makes a circle of the radius, with the tilt folded
    // into the angles; an arc whose ends meet is the whole circle.
    ArcBounds arc = NormaliseArc(circle.startAngle, circle.endAngle, circle.tilt);
    conic.start = arc.startAngle;
    if (arc.startAngle < arc.endAngle) {
      conic.sweep = arc.endAngle - arc.startAngle;
    } else if (arc.startAngle > arc.endAngle) {
      conic.sweep = arc.endAngle - arc.startAngle + 360.0;
    }
  }
  if (IsDrawable({conic.centre.x, conic.centre.y, conic.radius, conic.ratio, conic.tilt,
                  conic.start, conic.sweep})) {
    drawing_.conics.push_back(conic);
  }
}

void DrawingReader::ReadText(std::string_view record) {
  TextBaseline baseline;
  if (!ReadTextNumbers(record, baseline))
    return;
  if (!IsDrawable({baseline.start.x, baseline.start.y, baseline.vector.x, baseline.vector.y}))
    return;
  TextShape text;
  text.start = {baseline.start.x, baseline.start.y};
  text.vector = {baseline.vector.x, baseline.vector.y};
  std::string_view bytes = TextString(record);
  AppendCp932AsUtf8(text.text, bytes);
  text.cells = Cp932Cells(bytes);
  text.vertical = record.size() > 1 && record[1] == 'v';
  text.colour = colour_;
  text.moved = IsMoved();
  drawing_.texts.push_back(std::move(text));
}

void DrawingReader::ReadPoint(std::string_view record) {
  Point at{};
  if (ReadPointNumbers(record, at) && IsDrawable({at.x, at.y}))
    drawing_.points.push_back(PointShape{{at.x, at.y}, colour_, IsMoved()});
}

bool ReadExchangeFile(FileSystem& fs,
                      const std::string& name,
                      Drawing& drawing,
                      std::string& error,
                      EllipseReading ellipses,
                      MovedLayer movedLayer) {
  std::unique_ptr<InputFile> file = fs.OpenFollowingLinks(name);
  if (file == nullptr) {
    error = "cannot open " + name;
    return false;
  }
  auto lines = std::make_unique<DosLineReader>(*file);
  DrawingReader reader(ellipses, movedLayer);
  std::string record;
  while (lines->ReadLine(record)) reader.Read(record);
  if (lines->failed()) {
    error = "cannot read " + name;
    return false;
  }
  drawing = reader.Finish();
  return true;
}

}  // namespace kageo::view
