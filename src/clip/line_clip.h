// Cutting line segments and polyline segments at the region's boundary.
#ifndef KAGEO_CLIP_LINE_CLIP_H_
#define KAGEO_CLIP_LINE_CLIP_H_

#include "clip/figure_output.h"
#include "region/erase_region.h"
#include "region/kernel.h"

namespace kageo {

inline constexpr int kMaxLinePieces = 17;

struct Segment {
  double x1, y1;  // start
  double x2, y2;  // end
};

// The polyline flags: PolylineMode while the records between a "pl" record
// and the next comment record are read; PolylineOpen when the last piece
// written for the polyline ended at its own segment's end, so that the next
// segment's first piece continues the same output polyline.
struct PolylineState {
  bool polylineMode = false;  // set at "pl", cleared at every comment record
  bool polylineOpen = false;  // set and cleared by ClipLineRecord, cleared at every comment record
};

struct LinePiece {
  double startX, startY;
  double endX, endY;
};

struct LinePieceTable {
  LinePiece pieces[kMaxLinePieces];
  int count = 0;
};

// Writes the pieces of segment that lie outside the region, turned to the
// segment's direction and listed from its start, as " %e %e %e %e\n" records;
// inside a polyline it closes and reopens the output polyline with "#\n" and
// "pl\n" where the segment enters the region. A kept piece beyond the 17th
// prints "error oline=19\n" on the console and is dropped.
void ClipLineRecord(const Segment& segment,
                    const EraseRegion& region,
                    CutList& list,
                    PolylineState& polyline,
                    const FigureOutput& out);

// Caps the list at 20 points, removes points within the strict tolerance box
// of an earlier point (the earlier one survives; not transitive), then sorts
// by x and, for equal x, by y, keeping equal points in order.
void OrderCutPoints(CutList& list, double tolerance);

// Turns every piece to the direction class of segment and sorts the pieces
// stably by the squared distance of their start from the segment's start.
void OrientPieces(const Segment& segment, LinePieceTable& table);

// The class of the vector from (xb, yb) to (xa, ya): 0 for the zero vector,
// else its quadrant 1 to 4 by atan2, with 0 in class 1, π/2 and π in class 2,
// -π and -π/2 in class 3.
int DirectionClass(double xa, double ya, double xb, double yb);

}  // namespace kageo

#endif  // KAGEO_CLIP_LINE_CLIP_H_
