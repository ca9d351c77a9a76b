// Cutting line segments and polyline segments at the region's boundary.
#ifndef KAGEO_CLIP_LINE_CLIP_H_
#define KAGEO_CLIP_LINE_CLIP_H_

#include "clip/figure_output.h"
#include "records/shapes.h"
#include "region/erase_region.h"
#include "region/kernel.h"

namespace kageo {

// At most 17 pieces of one segment are written; "error oline=19" reports each further one.
inline constexpr PieceLimit kLinePieceLimit = {17, 19};
// Under -m the table holds every piece a line can have, one fewer than its cut
// points, so none is dropped.
inline constexpr PieceLimit kManyCornerLinePieceLimit = {kCutCapacity - 1, kCutCapacity + 1};

constexpr PieceLimit LinePieceLimit(CornerLimit limit) {
  return limit == CornerLimit::Nine ? kLinePieceLimit : kManyCornerLinePieceLimit;
}

// The polyline flags: active while the records between a "pl" record and the
// next comment record are read; open when the last piece written for the
// polyline ended at its own segment's end, so that the next segment's first
// piece continues the same output polyline.
struct PolylineState {
  bool active = false;  // set at "pl", cleared at every comment record
  bool open = false;    // set and cleared by ClipLineRecord, cleared at every comment record
};

struct LinePiece {
  double startX, startY;
  double endX, endY;
};

struct LinePieceTable {
  LinePiece pieces[kManyCornerLinePieceLimit.capacity];
  int count = 0;
};

// Writes the pieces of segment that lie on the kept side of the region's
// boundary (outside, or inside under -o), turned to the segment's direction
// and listed from its start, as " %e %e %e %e\n" records (under -p with the
// numbers in their shortest form, and a segment kept whole as its record as
// read); inside a polyline
// it closes and reopens the output polyline with "#\n" and "pl\n" where the
// segment leaves the kept side. A kept piece beyond the 17th
// prints "error oline=19\n" on the console and is dropped (under CornerLimit
// NinetyNine none is). cuts is scratch space; what it held before is not read.
void ClipLineRecord(const Segment& segment,
                    const EraseRegion& region,
                    SegmentCuts& cuts,
                    PolylineState& polyline,
                    const FigureOutput& out);

// True when the one piece of the table is the segment itself, its ends in
// the segment's order, compared as doubles (a NaN never equals): the segment
// is kept whole.
bool IsKeptWhole(const Segment& segment, const LinePieceTable& table);

// Caps the cut points at MaxCuts of the limit (20 for nine corners),
// removes points within the strict tolerance box of an earlier point (the
// earlier one survives; not transitive), then sorts them along the segment,
// keeping equal points in order: a steep segment (x1 != x2 and
// |x1 - x2| < |y1 - y2|) by y alone, ascending when x1 - x2 and y1 - y2 have
// the same sign and descending otherwise, so that x ascends; any other by x
// and, for equal x, by y.
void OrderCutPoints(SegmentCuts& cuts, const Segment& segment, double tolerance, CornerLimit limit);

// Turns every piece whose direction class differs from the segment's and
// sorts the pieces stably by the squared distance of their start from the
// segment's start.
void OrientPieces(const Segment& segment, LinePieceTable& table);

// The quadrant of a vector by atan2's angle; None for the zero vector.
enum class Quadrant { None = 0, First = 1, Second = 2, Third = 3, Fourth = 4 };

// The class of the vector from `from` to `to`: None for the zero vector, else
// its quadrant by atan2, with 0 in the first, π/2 and π in the second, -π
// and -π/2 in the third.
Quadrant DirectionClass(Point from, Point to);

}  // namespace kageo

#endif  // KAGEO_CLIP_LINE_CLIP_H_
