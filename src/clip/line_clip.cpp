#include "clip/line_clip.h"

#include <cmath>
#include <cstddef>
#include <span>

#include "common/angles.h"
#include "common/sequences.h"

namespace kageo {
namespace {

// The most one piece's records take: "#\npl\n", the z line and
// " %e %e %e %e\n" (or the numbers in their shortest form).
constexpr std::size_t MaxPieceTextLength(NumberText form) {
  return 1 + 2 + 2 * kMaxLineEndLength + kMaxZLineLength + EachNumberLength(4, form) +
         kMaxLineEndLength;
}

// Writes the kept pieces, each after "#\npl\n" where it begins a polyline of
// its own and after the z line. A segment kept whole under -p goes back as
// its record as read, after the same lines.
void WritePieces(const LinePieceTable& table,
                 const PolylineState& polyline,
                 bool keptWhole,
                 const FigureOutput& out) {
  if (table.count == 0)
    return;
  {
    RecordText text(out.output,
                    static_cast<std::size_t>(table.count) * MaxPieceTextLength(out.numberText));
    for (int p = 0; p < table.count; ++p) {
      if (polyline.active && (!polyline.open || p > 0)) {
        text.Put("#");
        text.EndLine();
        text.Put("pl");
        text.EndLine();
      }
      PutZLine(text, out.latchedZ);
      if (keptWhole)
        break;
      const LinePiece& piece = table.pieces[p];
      text.PutEachNumber(out.numberText, {piece.startX, piece.startY, piece.endX, piece.endY});
      text.EndLine();
    }
  }
  if (keptWhole)
    out.output.Write(out.asRead);
}

// True when v lies strictly within t of target.
bool IsNear(double v, double target, double t) { return target - t < v && v < target + t; }

}  // namespace

bool IsKeptWhole(const Segment& segment, const LinePieceTable& table) {
  if (table.count != 1)
    return false;
  const LinePiece& piece = table.pieces[0];
  return piece.startX == segment.x1 && piece.startY == segment.y1 && piece.endX == segment.x2 &&
         piece.endY == segment.y2;
}

Quadrant DirectionClass(Point from, Point to) {
  double vx = to.x - from.x;
  double vy = to.y - from.y;
  if (vx == 0.0 && vy == 0.0)
    return Quadrant::None;
  // Away from the axes, where neither component is below 2^-20 of the other,
  // the angle lies more than atan(2^-20), about a millionth of a radian, from
  // every multiple of π/2, so the signs alone give the class that atan2's
  // angle gives. The products are exact, or overflow only where the bound
  // holds anyway, since both components are finite. On and near the axes
  // (signed zeros, underflow to ±0, rounding to ±π/2 or ±π), for infinities
  // and for NaN atan2 decides.
  double ax = std::fabs(vx);
  double ay = std::fabs(vy);
  if (std::isfinite(vx) && std::isfinite(vy) && ay <= ax * 0x1p20 && ax <= ay * 0x1p20) {
    if (vx > 0.0)
      return vy > 0.0 ? Quadrant::First : Quadrant::Fourth;
    return vy > 0.0 ? Quadrant::Second : Quadrant::Third;
  }
  const double pi = Pi();
  double theta = std::atan2(vy, vx);
  if (0.0 <= theta && theta < pi / 2.0)
    return Quadrant::First;
  if (pi / 2.0 <= theta && theta <= pi)
    return Quadrant::Second;
  if (-pi <= theta && theta <= -pi / 2.0)
    return Quadrant::Third;
  return Quadrant::Fourth;
}

void OrderCutPoints(SegmentCuts& cuts,
                    const Segment& segment,
                    double tolerance,
                    CornerLimit limit) {
  if (cuts.count > MaxCuts(limit))
    cuts.count = MaxCuts(limit);

  double squaredTolerance = tolerance * tolerance;
  // A near duplicate lies strictly within the tolerance box of a kept point in
  // both coordinates; the line clip's own rule, measured on the squares.
  cuts.count = static_cast<int>(
      RemoveLaterDuplicates(std::span<Point>(cuts.points, static_cast<std::size_t>(cuts.count)),
                            [squaredTolerance](Point kept, Point p) {
                              double dx = kept.x - p.x;
                              double dy = kept.y - p.y;
                              return dx * dx < squaredTolerance && dy * dy < squaredTolerance;
                            }));

  std::span<Point> points(cuts.points, static_cast<std::size_t>(cuts.count));
  // A steep segment (not vertical, |Δx| < |Δy| with Δ its start minus its
  // end) by y alone, in the direction in which its x ascends: its crossings
  // take their y from its own line, and two whose x round alike could come
  // against the segment by x.
  double dx = segment.x1 - segment.x2;
  double dy = segment.y1 - segment.y2;
  if (segment.x1 != segment.x2 && std::fabs(dx) < std::fabs(dy)) {
    if ((dx < 0.0) == (dy < 0.0))
      InsertionSort(points, [](Point p, Point earlier) { return p.y < earlier.y; });
    else
      InsertionSort(points, [](Point p, Point earlier) { return p.y > earlier.y; });
    return;
  }
  // By x, then by y.
  InsertionSort(points, [](Point p, Point earlier) {
    return p.x < earlier.x || (p.x == earlier.x && p.y < earlier.y);
  });
}

void OrientPieces(const Segment& segment, LinePieceTable& table) {
  // The segment and every piece are classed from their end back to their
  // start; only whether the classes are equal matters.
  Quadrant segmentClass = DirectionClass(segment.End(), segment.Start());
  struct KeyedPiece {
    LinePiece piece;
    double key;  // squared distance of the start from the segment's start
  };
  KeyedPiece keyed[kManyCornerLinePieceLimit.capacity];
  for (int p = 0; p < table.count; ++p) {
    LinePiece piece = table.pieces[p];
    if (DirectionClass({piece.endX, piece.endY}, {piece.startX, piece.startY}) != segmentClass) {
      piece = {piece.endX, piece.endY, piece.startX, piece.startY};
    }
    double dx = segment.x1 - piece.startX;
    double dy = segment.y1 - piece.startY;
    keyed[p] = {piece, dx * dx + dy * dy};
  }
  InsertionSort(std::span<KeyedPiece>(keyed, static_cast<std::size_t>(table.count)),
                [](const KeyedPiece& p, const KeyedPiece& earlier) { return p.key < earlier.key; });
  for (int p = 0; p < table.count; ++p) table.pieces[p] = keyed[p].piece;
}

void ClipLineRecord(const Segment& segment,
                    const EraseRegion& region,
                    SegmentCuts& cuts,
                    PolylineState& polyline,
                    const FigureOutput& out) {
  LinePieceTable table;
  cuts.count = 0;
  cuts.Append(segment.Start());
  cuts.Append(segment.End());
  CutSegmentAtRegion(region, segment.Start(), segment.End(), cuts);
  OrderCutPoints(cuts, segment, region.tolerance, region.cornerLimit);
  const PieceLimit limit = LinePieceLimit(region.cornerLimit);

  for (int k = 0; k + 1 < cuts.count; ++k) {
    Point from = cuts.points[k];
    Point to = cuts.points[k + 1];
    if (LocatePiece(region, from, to) != out.keptSide)
      continue;
    // Ends that print alike would write a piece of length zero.
    if (IsSameEText(from.x, to.x) && IsSameEText(from.y, to.y))
      continue;
    if (table.count == limit.capacity) {
      ReportDroppedPiece(out.console, limit);
      continue;
    }
    table.pieces[table.count++] = {from.x, from.y, to.x, to.y};
  }

  OrientPieces(segment, table);

  WritePieces(table, polyline, WritesKeptWholeAsRead(out) && IsKeptWhole(segment, table), out);

  if (polyline.active) {
    if (table.count == 0) {
      polyline.open = false;
    } else {
      const LinePiece& last = table.pieces[table.count - 1];
      // The box, a tenth of the tolerance each way and strict, in which the
      // last piece's end counts as the segment's own end.
      double t = region.tolerance / 10.0;
      polyline.open = IsNear(last.endX, segment.x2, t) && IsNear(last.endY, segment.y2, t);
    }
  }
}

}  // namespace kageo
