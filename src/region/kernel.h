// The geometric kernel every clipper rests on: crossings of a segment with
// the region's edges, and the inside test by three rays and a majority vote.
#ifndef KAGEO_REGION_KERNEL_H_
#define KAGEO_REGION_KERNEL_H_

#include <iosfwd>

#include "records/shapes.h"
#include "region/erase_region.h"
#include "region/location.h"
#include "region/region_edge.h"

namespace kageo {

// The most cuts of one figure: a segment's or an arc's two ends and two
// crossings with each edge of a region of the most corners the limit allows.
constexpr int MaxCuts(CornerLimit limit) { return 2 + 2 * MaxVertices(limit); }
inline constexpr int kCutCapacity = MaxCuts(CornerLimit::NinetyNine);

// The points at which a segment is cut: its start and end, then the
// crossings with the region's edges as the kernel appends them.
struct SegmentCuts {
  // Room for one point past the cap of OrderCutPoints, which drops it.
  Point points[kCutCapacity + 1];
  int count = 0;

  void Append(Point p) { points[count++] = p; }
};

// True when the candidate lies within the edge's box and within the line's,
// both widened (strictly, as IsWithinWidened).
inline bool AcceptCrossing(const WidenedBox& edgeBox, const WidenedBox& lineBox, Point candidate) {
  return edgeBox.Contains(candidate) && lineBox.Contains(candidate);
}

// The points where the line through a region edge may cross the line c–d,
// before AcceptCrossing: none for parallel lines, the end points of the edge
// when the lines coincide, else the one intersection. Lines are vertical, and
// coincide, only under exact equality.
struct EdgeCandidates {
  Point points[2];
  int count = 0;
};
inline EdgeCandidates IntersectEdge(const RegionEdge& edge, const CrossingLine& line) {
  EdgeCandidates candidates;
  auto add = [&](double x, double y) { candidates.points[candidates.count++] = {x, y}; };
  Point a = edge.from;
  Point b = edge.to;
  if (line.vertical) {
    double x = line.c.x;
    if (edge.vertical) {
      // Two vertical lines: they coincide only at exactly the same x, and then
      // the edge's own end points are the candidates.
      if (a.x == line.c.x) {
        add(x, a.y);
        add(x, b.y);
      }
      return candidates;
    }
    add(x, edge.slope * x + edge.intercept);
    return candidates;
  }
  if (edge.vertical) {
    double x = a.x;
    add(x, line.slope * x + line.intercept);
    return candidates;
  }
  if (edge.slope == line.slope) {
    // Equal slopes: coinciding lines give the edge's end points, parallel
    // ones nothing.
    if (edge.intercept == line.intercept) {
      add(a.x, a.y);
      add(b.x, b.y);
    }
    return candidates;
  }
  double x = (line.intercept - edge.intercept) / (edge.slope - line.slope);
  add(x, line.slope * x + line.intercept);
  return candidates;
}

// Appends every crossing of the segment from start to end with the region's
// edges, in the order of the edges (closing edge last), unsorted and unmerged:
// a crossing at a vertex arrives once from each edge that meets there.
void CutSegmentAtRegion(const EraseRegion& region, Point start, Point end, SegmentCuts& cuts);

// The number of crossings, in Count mode, of the ray from `from` to `to` with
// the region's edges.
int CountRayCrossings(const EraseRegion& region, Point from, Point to);

// The inside test. Inside when the rays from query to the three reference
// points vote so: each votes inside when it crosses the edges an odd number
// of times, and two votes decide. A ray through a vertex counts two crossings
// there; a point on an edge counts as crossed by every ray.
Location LocatePoint(const EraseRegion& region, Point query);

// True when the point lies on an edge A–B: strictly within the edge's box
// widened by the tolerance (AcceptCrossing's Record box), and d·d < tol·tol·L2
// strictly, with d = (xb - xa)·(yp - ya) - (yb - ya)·(xp - xa) and
// L2 = (xb - xa)² + (yb - ya)²: within the tolerance of the edge's line.
bool IsOnEdge(const EraseRegion& region, Point p);

// LocatePoint for the midpoint of the piece from `from` to `to`; a piece of
// length zero probes its own point.
Location LocatePiece(const EraseRegion& region, Point from, Point to);

}  // namespace kageo

#endif  // KAGEO_REGION_KERNEL_H_
