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

// Under -p: takes the pieces of the ordered cuts whose middle counts as on
// the kept side, skipping a piece only when its ends are equal doubles, and
// extends the last kept piece by a kept piece that starts where it ends
// (across a skipped piece of length zero too); a further kept piece beyond
// the limit prints "error oline=%d" and is dropped. True when the segment is
// kept whole: every piece of length above zero is kept and none was
// dropped, or the cuts are one point (a segment of length zero, or one
// shorter than the tolerance box) that counts as on the kept side by the
// segment's middle. The table then holds the segment as its one piece.
bool KeepJoinedLinePieces(const Segment& segment,
                          const EraseRegion& region,
                          const SegmentCuts& cuts,
                          PieceLimit limit,
                          const FigureOutput& out,
                          LinePieceTable& table) {
  bool keptWhole;
  if (cuts.count < 2) {
    keptWhole = IsPieceOnKeptSide(region, segment.Start(), segment.End(), out);
  } else {
    bool everyPieceKept = true;
    for (int k = 0; k + 1 < cuts.count; ++k) {
      Point from = cuts.points[k];
      Point to = cuts.points[k + 1];
      if (from.x == to.x && from.y == to.y)
        continue;
      if (!IsPieceOnKeptSide(region, from, to, out)) {
        everyPieceKept = false;
        continue;
      }
      if (table.count > 0) {
        LinePiece& last = table.pieces[table.count - 1];
        if (last.endX == from.x && last.endY == from.y) {
          last.endX = to.x;
          last.endY = to.y;
          continue;
        }
      }
      if (table.count == limit.capacity) {
        ReportDroppedPiece(out.console, limit);
        everyPieceKept = false;
        continue;
      }
      table.pieces[table.count++] = {from.x, from.y, to.x, to.y};
    }
    keptWhole = everyPieceKept && table.count > 0;
  }
  if (keptWhole) {
    table.count = 1;
    table.pieces[0] = {segment.x1, segment.y1, segment.x2, segment.y2};
  }
  return keptWhole;
}

// True when v lies strictly within t of target.
bool IsNear(double v, double target, double t) { return target - t < v && v < target + t; }

}  // namespace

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
  for (int p = 0; p < table.count; ++p) {
    LinePiece& piece = table.pieces[p];
    if (DirectionClass({piece.endX, piece.endY}, {piece.startX, piece.startY}) != segmentClass) {
      piece = {piece.endX, piece.endY, piece.startX, piece.startY};
    }
  }
  // Sorted in place by the squared distance of the start from the segment's
  // start, so that no second table lives on the stack.
  auto key = [&segment](const LinePiece& piece) {
    double dx = segment.x1 - piece.startX;
    double dy = segment.y1 - piece.startY;
    return dx * dx + dy * dy;
  };
  InsertionSort(
      std::span<LinePiece>(table.pieces, static_cast<std::size_t>(table.count)),
      [&key](const LinePiece& p, const LinePiece& earlier) { return key(p) < key(earlier); });
}

void ClipLineRecord(const Segment& segment,
                    const EraseRegion& region,
                    SegmentCuts& cuts,
                    LinePieceTable& table,
                    PolylineState& polyline,
                    const FigureOutput& out) {
  table.count = 0;
  cuts.count = 0;
  cuts.Append(segment.Start());
  cuts.Append(segment.End());
  CutSegmentAtRegion(region, segment.Start(), segment.End(), cuts);
  OrderCutPoints(cuts, segment, region.tolerance, region.cornerLimit);
  const PieceLimit limit = LinePieceLimit(region.cornerLimit);

  bool keptWhole = false;
  if (JoinsKeptPieces(out)) {
    keptWhole = KeepJoinedLinePieces(segment, region, cuts, limit, out, table);
  } else {
    for (int k = 0; k + 1 < cuts.count; ++k) {
      Point from = cuts.points[k];
      Point to = cuts.points[k + 1];
      if (!IsPieceOnKeptSide(region, from, to, out))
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
  }

  OrientPieces(segment, table);

  WritePieces(table, polyline, keptWhole, out);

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
