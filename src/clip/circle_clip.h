// Cutting circles and circular arcs at the region's boundary; ellipses pass
// unchanged unless -l cuts them (ellipse_clip.h), with the steps shared here.
#ifndef KAGEO_CLIP_CIRCLE_CLIP_H_
#define KAGEO_CLIP_CIRCLE_CLIP_H_

#include <iosfwd>
#include <span>

#include "clip/figure_output.h"
#include "common/text_sink.h"
#include "records/shapes.h"
#include "region/erase_region.h"
#include "region/kernel.h"

namespace kageo {

// At most 26 arcs of one circle are written; "error oline=28" reports each further one.
inline constexpr PieceLimit kArcPieceLimit = {26, 28};
// Under -m the table holds every piece a circle can have, as many as its cut
// angles with the closing one, so none is dropped.
inline constexpr PieceLimit kManyCornerArcPieceLimit = {kCutCapacity, kCutCapacity + 2};

constexpr PieceLimit ArcPieceLimit(CornerLimit limit) {
  return limit == CornerLimit::Nine ? kArcPieceLimit : kManyCornerArcPieceLimit;
}

// One kept part of a circle, arc or ellipse, counter-clockwise from start to
// end, in degrees.
struct ArcPiece {
  double start;
  double end;
};

// True when the pieces are one piece that spans the bounds, its start at the
// bounds' start and its end at their end, compared as doubles (a NaN never
// equals): the figure is kept whole, and under -p goes back as read.
bool IsKeptWhole(std::span<const ArcPiece> pieces, const ArcBounds& bounds);

// The angles, in degrees, at which an arc is cut: its own start and end,
// then every crossing with the region's edges that lies on it; once ordered,
// sorted and merged, with the smallest again at the end unless the arc is the
// full circle.
struct ArcCuts {
  // Room for the copy of the smallest angle.
  double angles[kCutCapacity + 1];
  int count = 0;

  void Append(double angle) { angles[count++] = angle; }
};

// Writes the parts of the circle or arc that lie on the kept side of the
// region's boundary (outside, or inside under -o), joined across 0°, as ci
// records; an ellipse is written back once as read. Under -p the numbers are
// written in their shortest form, and a figure kept whole (an ellipse, or the
// one kept piece spanning the normalised arc) goes back as its record as
// read. A kept
// piece beyond the 26th prints "error oline=28\n" on the console and is
// dropped (under CornerLimit NinetyNine none is). Under -y the other side's
// parts are written on the moved layer. cuts and selection are scratch
// space, kept by the caller so that no large table lives on the stack; what
// they held before is not read.
struct ArcSelection;
void ClipCircleRecord(const CircleRecord& circle,
                      const EraseRegion& region,
                      ArcCuts& cuts,
                      ArcSelection& selection,
                      const FigureOutput& out);

// For an arc on which no edge's crossing was recorded: true when it is to be
// the full circle instead, as a whole turn (its ends coincide, or its angles
// as read lie whole turns apart) that is not already 0 to 360.
bool IsUncutWholeTurn(const ArcBounds& arc, double startAsRead, double endAsRead);

// True when angle lies on the arc from start to end: strictly between them,
// or, for an arc through 0° or one whose ends coincide, from 0 (included) up
// to the end or from beyond the start up to 360 (included).
bool IsOnArc(double angle, double start, double end);

// Where a circle meets the whole line through two points, before any box
// test: none, or two points (a tangent point twice), in the order they are
// tried.
struct LineCrossings {
  int count = 0;
  Point points[2];
};

// The crossings of the circle about centre with the line through from and
// to. A vertical line (from.x == to.x) at x: d = -x·x - cx·cx + r·r + 2·x·cx
// and, when d >= 0, (x, cy + √d) then (x, cy - √d). A steep line
// (|from.x - to.x| < |from.y - to.y|) is solved for y, x = m·y + b with
// m = (from.x - to.x) / (from.y - to.y) and b = from.x - m·from.y. Any other
// line is solved for x, y = m·x + b with m = (from.y - to.y) / (from.x - to.x)
// and b = from.y - m·from.x. Either way, with the other coordinate's centre
// u and the solved one's v: A = 1 + m·m, p = (m·b - v - m·u) / A,
// q = (u·u + b·b + v·v - r·r - 2·b·u) / A, and when p·p >= q the roots
// -p + √(p·p - q) then -p - √(p·p - q); every sum runs in the order written.
// Circles and ellipses call it with the centre (0, 0), in their own frame
// (the edge moved by the circle's centre, or taken into the ellipse's frame),
// where the numbers are small; CollectPairCutsInFrame takes the same steps
// two edges at a time.
LineCrossings CrossCircleWithLine(Point centre, double radius, Point from, Point to);

// The box [xLo, xHi] × [yLo, yHi], bounds included, that holds every
// crossing with finite coordinates that CrossCircleWithLine can give in the
// circle's frame, whatever the line, once it is back in the drawing: the
// circle's box widened by 1e-5·|r| + 1e-15·(|cx| + |cy|) + 1e-150 for
// rounding. Infinite bounds when the centre or radius is not finite or
// |cx| + |cy| + |r| exceeds 1e150.
struct CircleReach {
  double xLo;
  double xHi;
  double yLo;
  double yHi;
};
CircleReach ReachOf(const CircleRecord& circle);

// Appends the angle of every crossing of the circle with the region's edges
// that lies on its edge and on the arc, found in the circle's frame: each
// edge's vertices moved by the centre, the circle about (0, 0) there, a
// crossing (u, w) tested on the edge as (cx + u, cy + w) and its angle
// atan2(w, u). Edges whose widened box lies beyond the circle's reach record
// nothing and are passed over.
void CollectCircleCuts(const CircleRecord& circle,
                       const ArcBounds& arc,
                       const EraseRegion& region,
                       ArcCuts& cuts);

// Sorts the angles (capped at MaxCuts of the limit, 20 for nine
// corners), removes angles within the angular tolerance of a kept earlier
// one, and appends the smallest angle again unless the arc is the full circle.
// The angular tolerance is taken at the circle's radius.
void OrderCutAngles(const CircleRecord& circle,
                    const ArcBounds& arc,
                    double tolerance,
                    CornerLimit limit,
                    ArcCuts& cuts);

// The same with the angular tolerance taken at the given radius (an
// ellipse's larger semi-axis).
void OrderCutAnglesAtRadius(
    double radius, const ArcBounds& arc, double tolerance, CornerLimit limit, ArcCuts& cuts);

enum class ArcPieceLocation { Outside, Inside, OffArc };
std::ostream& operator<<(std::ostream& os, ArcPieceLocation location);

// Where the piece of the circle from angle `from` to angle `to`
// (counter-clockwise, across 0° when to is not above from) lies: OffArc when
// its middle angle is off the arc, else where the circle's point there lies.
ArcPieceLocation LocateArcPiece(const CircleRecord& circle,
                                const ArcBounds& arc,
                                const EraseRegion& region,
                                double from,
                                double to);

// The middle angle of the piece from `from` to `to`, counter-clockwise:
// across 0° when to is not above from.
double MiddleAngle(double from, double to);

// The pieces of one figure that are written, in order.
struct ArcPieces {
  ArcPiece pieces[kManyCornerArcPieceLimit.capacity];
  int count = 0;
};

// The pieces of a figure to write on each side of the boundary: the kept
// side, and under -y the side that would be erased, which is moved.
struct ArcSelection {
  ArcPieces kept;
  ArcPieces moved;
  bool keptWhole = false;   // the figure is kept whole, written as read under -p
  bool movedWhole = false;  // the figure lies wholly on the moved side
};

// True when no piece of the ordered cuts has a length: the arc's ends and
// every cut lie within the angular tolerance of one angle, so that the list
// holds that angle alone or twice.
bool HasNoPieceOfLength(const ArcCuts& cuts);

// Takes the pieces of the ordered cuts on each side, as locate(from, to)
// finds them, once for both: the kept side's into selection.kept, the other
// side's into selection.moved when out.moved is set. A piece from an angle
// to itself, or off the arc, is never taken. Each side has the limit of its
// own; a further piece prints "error oline=%d" and is dropped. Then each
// side's last piece joins its first, which takes its start, when they meet
// at 0° (the first starting at 0 and the last ending at 360).
// Under -p a piece that starts where its side's last piece ends extends it
// (across a skipped piece of length zero too), the last piece also joins the
// first where it ends at the first's start (at a cut, or at the start of a
// whole turn split there), and a side is whole when a piece was taken there
// and every piece on the arc lies there, none dropped; a figure with no
// piece of length (its ends and cuts merged into one angle) goes whole to
// the side where it lies. Without -p a side is whole when its one piece
// spans the arc. Without -y (Moves false) the other side's pieces are
// dropped.
template <bool Moves, typename Locate>
void SelectArcPieces(const ArcCuts& cuts,
                     const ArcBounds& arc,
                     PieceLimit limit,
                     const FigureOutput& out,
                     Locate locate,
                     ArcSelection& selection) {
  const ArcPieceLocation kept =
      out.keptSide == Location::Inside ? ArcPieceLocation::Inside : ArcPieceLocation::Outside;
  const bool joins = JoinsKeptPieces(out);
  ArcPieces* sides[2] = {&selection.kept, &selection.moved};
  bool everyPiece[2] = {true, true};
  selection.kept.count = 0;
  selection.moved.count = 0;
  selection.keptWhole = false;
  selection.movedWhole = false;
  if (joins && HasNoPieceOfLength(cuts)) {
    // Under -p a figure with no piece of length is located as one piece, the
    // whole turn from the one angle left round to itself, or, where that
    // piece's middle lies off the arc (an arc shorter than the tolerance),
    // the arc itself; it goes whole to the side where it lies.
    double at = cuts.angles[0];
    ArcPieceLocation where = locate(at, at);
    if (where == ArcPieceLocation::OffArc)
      where = locate(arc.startAngle, arc.endAngle);
    if (where == ArcPieceLocation::OffArc)
      return;
    const int side = where == kept ? 0 : 1;
    if (!Moves && side != 0)
      return;
    sides[side]->pieces[sides[side]->count++] = {arc.startAngle, arc.endAngle};
    *(side == 0 ? &selection.keptWhole : &selection.movedWhole) = true;
    return;
  }
  for (int k = 0; k + 1 < cuts.count; ++k) {
    double from = cuts.angles[k];
    double to = cuts.angles[k + 1];
    // A piece from an angle to itself is never written; where it lies
    // need not be found.
    if (from == to)
      continue;
    ArcPieceLocation where = locate(from, to);
    if (where == ArcPieceLocation::OffArc)
      continue;
    const int side = where == kept ? 0 : 1;
    if (!Moves && side != 0) {
      everyPiece[0] = false;
      continue;
    }
    everyPiece[1 - side] = false;
    ArcPieces* pieces = sides[side];
    if (joins && pieces->count > 0 && pieces->pieces[pieces->count - 1].end == from) {
      pieces->pieces[pieces->count - 1].end = to;
      continue;
    }
    if (pieces->count == limit.capacity) {
      ReportDroppedPiece(out.console, limit);
      everyPiece[side] = false;
      continue;
    }
    pieces->pieces[pieces->count++] = {from, to};
  }

  bool* whole[2] = {&selection.keptWhole, &selection.movedWhole};
  for (int side = 0; side < (Moves ? 2 : 1); ++side) {
    ArcPieces& pieces = *sides[side];
    if (pieces.count >= 2) {
      ArcPiece& first = pieces.pieces[0];
      const ArcPiece& last = pieces.pieces[pieces.count - 1];
      if ((first.start == 0.0 && last.end == 360.0) || (joins && last.end == first.start)) {
        first.start = last.start;
        --pieces.count;
      }
    }
    *whole[side] = joins ? everyPiece[side] && pieces.count > 0
                         : IsKeptWhole(std::span<const ArcPiece>(
                                           pieces.pieces, static_cast<std::size_t>(pieces.count)),
                                       arc);
  }
}

// SelectArcPieces with the other side moved when out.moved is set.
template <typename Locate>
void SelectArcPieces(const ArcCuts& cuts,
                     const ArcBounds& arc,
                     PieceLimit limit,
                     const FigureOutput& out,
                     Locate locate,
                     ArcSelection& selection) {
  if (out.moved != nullptr)
    return SelectArcPieces<true>(cuts, arc, limit, out, locate, selection);
  SelectArcPieces<false>(cuts, arc, limit, out, locate, selection);
}

// Writes each piece as a ci record after its z line: centre, radius, the
// piece's angles, the record's ratio and the given tilt, in the output's
// number form; a whole round circle untilted in the three-number form. A
// figure kept whole goes back under -p as its record as read.
void WriteArcPieces(const CircleRecord& circle,
                    const ArcPieces& pieces,
                    double tilt,
                    bool keptWhole,
                    const FigureOutput& out);

}  // namespace kageo

#endif  // KAGEO_CLIP_CIRCLE_CLIP_H_
