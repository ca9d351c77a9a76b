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
// dropped (under CornerLimit NinetyNine none is). cuts is scratch space; what
// it held before is not read.
void ClipCircleRecord(const CircleRecord& circle,
                      const EraseRegion& region,
                      ArcCuts& cuts,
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
// CollectCircleCuts takes the same steps over the edges' terms from set-up;
// an ellipse takes its edges into its own frame for every record and calls
// this with centre (0, 0).
LineCrossings CrossCircleWithLine(Point centre, double radius, Point from, Point to);

// The box [xLo, xHi] × [yLo, yHi], bounds included, that holds every
// crossing with finite coordinates that the formulas of CrossCircleWithLine
// can give for the circle, whatever the line: the circle's box widened by
// 1e-5·(|cx| + |cy| + |r|) + 1e-150 for rounding. Infinite bounds when the
// centre or radius is not finite or that sum exceeds 1e150.
struct CircleReach {
  double xLo;
  double xHi;
  double yLo;
  double yHi;
};
CircleReach ReachOf(const CircleRecord& circle);

// Appends the angle of every crossing of the circle with the region's edges
// that lies on its edge and on the arc. Edges whose widened box lies beyond
// the circle's reach record nothing and are passed over.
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

// Where each piece of the ordered cuts lies, found once for both sides of
// the boundary: piece k runs from angle k to angle k + 1. A piece from an
// angle to itself is never written and counts as off the arc, so where it
// lies need not be found.
struct ArcPieceLocations {
  ArcPieceLocation at[kCutCapacity];
};

template <typename Locate>
void LocateArcPieces(const ArcCuts& cuts, Locate locate, ArcPieceLocations& where) {
  for (int k = 0; k + 1 < cuts.count; ++k) {
    double from = cuts.angles[k];
    double to = cuts.angles[k + 1];
    where.at[k] = from == to ? ArcPieceLocation::OffArc : locate(from, to);
  }
}

// Takes the pieces that lie at `side` (the output's kept side; under -y,
// for the moved output, the side that would be erased), up to the limit (a
// further piece prints "error oline=%d"), and joins the last piece to the
// first when they meet at 0°.
void KeepArcPieces(const ArcCuts& cuts,
                   const ArcPieceLocations& where,
                   ArcPieceLocation side,
                   PieceLimit limit,
                   TextSink& console,
                   ArcPieces& out);

// Under -p: takes the pieces that lie at `side`, as KeepArcPieces does. A
// piece that starts where the last one taken ends extends it (across a
// skipped piece of length zero too); a further piece beyond the limit prints
// "error oline=%d" and is dropped. After the pass the last piece joins the
// first, which takes its start, when it ends where the first starts (at a
// cut, or at the start of a whole turn split there) or at 360 where the
// first starts at 0. True when the figure is whole on that side: a piece was
// taken, and every piece on the arc was and none dropped.
bool KeepJoinedArcPieces(const ArcCuts& cuts,
                         const ArcPieceLocations& where,
                         ArcPieceLocation side,
                         PieceLimit limit,
                         TextSink& console,
                         ArcPieces& out);

// The pieces to write on the output's kept side, by the output's rules, and
// true when the figure is kept whole: under -p as KeepJoinedArcPieces takes
// them, else as KeepArcPieces does, kept whole when the one piece spans the
// arc. For the moved output of -y, whose kept side is the side that would be
// erased, the same gives the pieces it moves.
bool SelectArcPieces(const ArcCuts& cuts,
                     const ArcPieceLocations& where,
                     const ArcBounds& arc,
                     PieceLimit limit,
                     const FigureOutput& out,
                     ArcPieces& pieces);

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
