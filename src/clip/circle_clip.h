// Cutting circles and circular arcs at the region's boundary; ellipses pass
// unchanged.
#ifndef KAGEO_CLIP_CIRCLE_CLIP_H_
#define KAGEO_CLIP_CIRCLE_CLIP_H_

#include "clip/figure_output.h"
#include "region/erase_region.h"
#include "region/kernel.h"

namespace kageo {

inline constexpr int kArcPieceSlots = 27;  // slots 1 to 26 take pieces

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
  double arcStartAngle;
  double arcEndAngle;
};

// Writes the parts of the circle or arc that lie outside the region, joined
// across 0°, as ci records; an ellipse is written back once as read. A kept
// piece beyond the 26th prints "error oline=28\n" on the console and is
// dropped. The angle list lives in the x values of list.
void ClipCircleRecord(const CircleRecord& circle,
                      const EraseRegion& region,
                      CutList& list,
                      const FigureOutput& out);

// Brings start and end into the arc's normal form with the tilt folded in:
// out-of-range angles by whole turns into [0, 360), one turn off a start of
// 360 or more and an end above 360, and 0 to 0 made the full circle.
ArcBounds NormaliseArc(double startAngle, double endAngle, double tilt);

// Appends to the angle list the angle of every crossing of the circle with
// the region's edges that lies on its edge and on the arc held in entries 1
// (start) and 2 (end).
void CollectCircleCuts(const CircleRecord& circle, const EraseRegion& region, CutList& list);

// Sorts entries 1 to nextSlot - 1 (capped at 20), removes angles within the
// angular tolerance of a kept earlier one, and appends the smallest angle
// again unless the arc is the full circle.
void OrderCutAngles(const CircleRecord& circle,
                    const ArcBounds& arc,
                    double tolerance,
                    CutList& list);

// Of the piece from entry k to entry k + 1: 5 when its middle angle is off the
// arc, else 1 when the circle's point there lies inside the region, else 0.
int ArcPieceStatus(const CircleRecord& circle,
                   const ArcBounds& arc,
                   const EraseRegion& region,
                   const CutList& list,
                   int k);

}  // namespace kageo

#endif  // KAGEO_CLIP_CIRCLE_CLIP_H_
