// Cutting circles and circular arcs at the region's boundary; ellipses pass
// unchanged.
#ifndef KAGEO_CLIP_CIRCLE_CLIP_H_
#define KAGEO_CLIP_CIRCLE_CLIP_H_

#include <iosfwd>
#include <span>

#include "clip/figure_output.h"
#include "region/erase_region.h"
#include "region/kernel.h"

namespace kageo {

// An arc's start and end and two crossings with each edge of a region of the
// most corners the limit allows.
constexpr int MaxCutAngles(CornerLimit limit) { return 2 + 2 * MaxVertices(limit); }
inline constexpr int kMaxCutAngles = MaxCutAngles(CornerLimit::Nine);  // 20
inline constexpr int kCutAngleCapacity = 2 + 2 * kVertexCapacity;

// At most 26 arcs of one circle are written; "error oline=28" reports each further one.
inline constexpr PieceLimit kArcPieceLimit = {26, 28};
// Under -m the table holds every piece a circle can have, as many as its cut
// angles with the closing one, so none is dropped.
inline constexpr PieceLimit kManyCornerArcPieceLimit = {kCutAngleCapacity, kCutAngleCapacity + 2};

constexpr PieceLimit ArcPieceLimit(CornerLimit limit) {
  return limit == CornerLimit::Nine ? kArcPieceLimit : kManyCornerArcPieceLimit;
}

// A ci record's values; records of fewer than seven numbers keep the defaults
// for the rest, so three numbers make a full circle.
struct CircleRecord {
  double centreX = 0.0;
  double centreY = 0.0;
  double radius = 0.0;
  double startAngle = 0.0;  // degrees
  double endAngle = 360.0;
  double ratio = 1.0;  // flatness; strictly between 0 and 1 for an ellipse
  double tilt = 0.0;   // degrees
};

// The arc being clipped after normalisation. It is the full circle exactly
// when it runs from 0 to 360.
struct ArcBounds {
  double startAngle;
  double endAngle;

  bool IsFullCircle() const { return startAngle == 0.0 && endAngle == 360.0; }
};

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
  double angles[kCutAngleCapacity + 1];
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

// Brings start and end into the arc's normal form with the tilt folded in:
// out-of-range angles by whole turns into [0, 360), one turn off a start of
// 360 or more and an end above 360, and 0 to 0 made the full circle.
ArcBounds NormaliseArc(double startAngle, double endAngle, double tilt);

// Appends the angle of every crossing of the circle with the region's edges
// that lies on its edge and on the arc.
void CollectCircleCuts(const CircleRecord& circle,
                       const ArcBounds& arc,
                       const EraseRegion& region,
                       ArcCuts& cuts);

// Sorts the angles (capped at MaxCutAngles of the limit, 20 for nine
// corners), removes angles within the angular tolerance of a kept earlier
// one, and appends the smallest angle again unless the arc is the full circle.
void OrderCutAngles(const CircleRecord& circle,
                    const ArcBounds& arc,
                    double tolerance,
                    CornerLimit limit,
                    ArcCuts& cuts);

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

}  // namespace kageo

#endif  // KAGEO_CLIP_CIRCLE_CLIP_H_
