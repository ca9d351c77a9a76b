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

// One side's pieces of a segment and the output they go to.
struct SidePieces {
  LinePieceTable* table = nullptr;    // the run's scratch table of this side
  const FigureOutput* out = nullptr;  // null: the side is erased
  bool keptWhole = false;             // under -p its one piece is the segment, written as read
};

// The squared distance of the piece's start from the segment's start, the
// key by which OrientPieces lists a side's pieces.
double StartKey(const Segment& segment, const LinePiece& piece) {
  double dx = segment.x1 - piece.startX;
  double dy = segment.y1 - piece.startY;
  return dx * dx + dy * dy;
}

// Writes the pieces of both sides in their order along the segment, each
// side's in its own order: a moved piece goes first only when its key is
// strictly smaller. Each piece comes after "#\n", the "ly" line under -y
// when one is needed, and "pl\n" where it begins a polyline of its own, and
// after the z line. It continues the open output polyline when it is the
// segment's first piece, on the open polyline's side and layer. A side kept
// whole under -p is the segment's only piece, and goes back as its record as
// read after the same lines. Without -y (Moves false) every piece is the
// kept side's.
template <bool Moves>
void WritePieces(const Segment& segment, const SidePieces (&sides)[2], PolylineState& polyline) {
  const int total = sides[0].table->count + sides[1].table->count;
  if (total == 0)
    return;
  const FigureOutput& kept = *sides[0].out;
  const FigureOutput* whole = nullptr;
  int next[2] = {0, 0};
  PieceSide side = PieceSide::Kept;
  {
    RecordText text(kept.output, static_cast<std::size_t>(total) *
                                     (kMaxLayerLineLength + MaxPieceTextLength(kept.numberText)));
    for (int p = 0; p < total; ++p) {
      if constexpr (Moves) {
        side = next[1] < sides[1].table->count &&
                       (next[0] == sides[0].table->count ||
                        StartKey(segment, sides[1].table->pieces[next[1]]) <
                            StartKey(segment, sides[0].table->pieces[next[0]]))
                   ? PieceSide::Moved
                   : PieceSide::Kept;
      }
      const SidePieces& pieces = sides[static_cast<int>(side)];
      const FigureOutput& out = *pieces.out;
      const LinePiece& piece = pieces.table->pieces[next[static_cast<int>(side)]++];
      bool continues = polyline.open && p == 0 && polyline.openSide == side && !NeedsLayerLine(out);
      if (polyline.active && !continues) {
        text.Put("#");
        text.EndLine();
        PutLayerLine(text, out);
        text.Put("pl");
        text.EndLine();
      } else {
        PutLayerLine(text, out);
      }
      PutZLine(text, out.latchedZ);
      if (pieces.keptWhole) {
        whole = &out;
        break;
      }
      text.PutEachNumber(out.numberText, {piece.startX, piece.startY, piece.endX, piece.endY});
      text.EndLine();
    }
  }
  if (whole != nullptr)
    whole->output.Write(whole->asRead);
  polyline.openSide = side;
}

// Takes the pieces of the ordered cuts on each side of the boundary, where
// the middle of each, located once for both, lies as the kept side's output
// takes it (so that under -k a middle on an edge counts as on the kept side
// for both): the kept side's pieces, and under -y the other side's into the
// moved side's table. Each table has the limit of its own; a further piece
// prints "error oline=%d" and is dropped. Without -p a piece whose ends
// print alike is skipped. Under -p a piece is skipped only when its ends are
// equal doubles, and a piece that starts where its side's last piece ends
// extends it (across a skipped piece of length zero too); a side is whole
// when every piece of length above zero lies there and none was dropped, or
// when the cuts are one point (a segment of length zero, or one shorter than
// the tolerance box) and the segment's middle lies there. A whole side's
// table holds the segment as its one piece, and it is written as read.
// Without -y (Moves false) the other side's pieces are dropped.
template <bool Moves>
void SelectLinePieces(const Segment& segment,
                      const EraseRegion& region,
                      const SegmentCuts& cuts,
                      PieceLimit limit,
                      SidePieces (&sides)[2]) {
  const FigureOutput& out = *sides[0].out;
  const bool joins = JoinsKeptPieces(out);
  bool everyPiece[2] = {true, true};
  if (cuts.count < 2) {
    if (!joins)
      return;
    Location where =
        LocatePieceProbe(region, segment.Start(), segment.End(), out.keptSide, out.boundary);
    everyPiece[where == out.keptSide ? 1 : 0] = false;
  }
  for (int k = 0; k + 1 < cuts.count; ++k) {
    Point from = cuts.points[k];
    Point to = cuts.points[k + 1];
    if (joins && from.x == to.x && from.y == to.y)
      continue;
    const int side =
        LocatePieceProbe(region, from, to, out.keptSide, out.boundary) == out.keptSide ? 0 : 1;
    if (!Moves && side != 0) {
      everyPiece[0] = false;
      continue;
    }
    everyPiece[1 - side] = false;
    LinePieceTable& table = *sides[side].table;
    if (joins) {
      if (table.count > 0) {
        LinePiece& last = table.pieces[table.count - 1];
        if (last.endX == from.x && last.endY == from.y) {
          last.endX = to.x;
          last.endY = to.y;
          continue;
        }
      }
    } else if (IsSameEText(from.x, to.x) && IsSameEText(from.y, to.y)) {
      // Ends that print alike would write a piece of length zero.
      continue;
    }
    if (table.count == limit.capacity) {
      ReportDroppedPiece(out.console, limit);
      everyPiece[side] = false;
      continue;
    }
    table.pieces[table.count++] = {from.x, from.y, to.x, to.y};
  }
  if (!joins)
    return;
  for (int side = 0; side < (Moves ? 2 : 1); ++side) {
    SidePieces& pieces = sides[side];
    pieces.keptWhole = everyPiece[side] && (pieces.table->count > 0 || cuts.count < 2);
    if (pieces.keptWhole) {
      pieces.table->count = 1;
      pieces.table->pieces[0] = {segment.x1, segment.y1, segment.x2, segment.y2};
    }
  }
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

namespace {

// ClipLineRecord, with the erased side moved (Moves) or dropped.
template <bool Moves>
void ClipLine(const Segment& segment,
              const EraseRegion& region,
              SegmentCuts& cuts,
              LinePieceTables& tables,
              PolylineState& polyline,
              const FigureOutput& out) {
  SidePieces sides[2];
  sides[static_cast<int>(PieceSide::Kept)].table = &tables.kept;
  sides[static_cast<int>(PieceSide::Kept)].out = &out;
  sides[static_cast<int>(PieceSide::Moved)].table = &tables.moved;
  sides[static_cast<int>(PieceSide::Moved)].out = out.moved;
  tables.kept.count = 0;
  tables.moved.count = 0;
  cuts.count = 0;
  cuts.Append(segment.Start());
  cuts.Append(segment.End());
  CutSegmentAtRegion(region, segment.Start(), segment.End(), cuts);
  OrderCutPoints(cuts, segment, region.tolerance, region.cornerLimit);

  SelectLinePieces<Moves>(segment, region, cuts, LinePieceLimit(region.cornerLimit), sides);
  OrientPieces(segment, *sides[0].table);
  if (Moves)
    OrientPieces(segment, *sides[1].table);

  WritePieces<Moves>(segment, sides, polyline);

  if (polyline.active) {
    // The last piece written, of either side.
    const LinePiece* last = nullptr;
    if (sides[0].table->count + sides[1].table->count > 0) {
      const LinePieceTable& table = *sides[static_cast<int>(polyline.openSide)].table;
      last = &table.pieces[table.count - 1];
    }
    if (last == nullptr) {
      polyline.open = false;
    } else {
      // The box, a tenth of the tolerance each way and strict, in which the
      // last piece's end counts as the segment's own end.
      double t = region.tolerance / 10.0;
      polyline.open = IsNear(last->endX, segment.x2, t) && IsNear(last->endY, segment.y2, t);
    }
  }
}

}  // namespace

void ClipLineRecord(const Segment& segment,
                    const EraseRegion& region,
                    SegmentCuts& cuts,
                    LinePieceTables& tables,
                    PolylineState& polyline,
                    const FigureOutput& out) {
  if (out.moved != nullptr)
    return ClipLine<true>(segment, region, cuts, tables, polyline, out);
  ClipLine<false>(segment, region, cuts, tables, polyline, out);
}

}  // namespace kageo
