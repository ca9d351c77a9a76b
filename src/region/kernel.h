// The geometric kernel every clipper rests on: crossings of a segment with
// the region's edges, and the inside test by three rays and a majority vote.
#ifndef KAGEO_REGION_KERNEL_H_
#define KAGEO_REGION_KERNEL_H_

#include <iosfwd>

#include "region/erase_region.h"

namespace kageo {

// A segment's two ends and two crossings with each edge of a region of the
// most corners the limit allows.
constexpr int MaxCutPoints(CornerLimit limit) { return 2 + 2 * MaxVertices(limit); }
inline constexpr int kMaxCutPoints = MaxCutPoints(CornerLimit::Nine);  // 20
inline constexpr int kCutPointCapacity = 2 + 2 * kVertexCapacity;

// The points at which a segment is cut: its start and end, then the
// crossings with the region's edges as the kernel appends them.
struct SegmentCuts {
  // Room for one point past the cap of OrderCutPoints, which drops it.
  Point points[kCutPointCapacity + 1];
  int count = 0;

  void Append(Point p) { points[count++] = p; }
};

// How an accepted crossing is taken: Count (inside test) widens the boxes by
// tolerance / 100 and only counts; Record (cutting) widens them by tolerance
// and stores the point.
enum class CrossingMode { Count, Record };

// The widening of the crossing boxes in the mode.
inline double CrossingTolerance(CrossingMode mode, double tolerance) {
  return mode == CrossingMode::Count ? tolerance / 100.0 : tolerance;
}

// True when v lies strictly between the smaller of p and q minus tol and the
// larger plus tol; the widened box's edge is outside.
inline bool IsWithinWidened(double v, double p, double q, double tol) {
  return (p - tol < v && v < q + tol) || (q - tol < v && v < p + tol);
}

// True when the candidate lies within the box of the edge a–b and within the
// box of the segment c–d, both widened by tol (strictly, as IsWithinWidened).
bool AcceptCrossing(Point a, Point b, Point c, Point d, Point candidate, double tol);

// The points where the line through a–b (a region edge) may cross the line
// through c–d, before AcceptCrossing: none for parallel lines, the end points
// a and b of the edge when the lines coincide, else the one intersection.
// Lines are vertical, and coincide, only under exact equality.
struct EdgeCandidates {
  Point points[2];
  int count = 0;
};
EdgeCandidates IntersectEdge(Point a, Point b, Point c, Point d);

// Appends every crossing of the segment from start to end with the region's
// edges, in the order of the edges (closing edge last), unsorted and unmerged:
// a crossing at a vertex arrives once from each edge that meets there.
void CutSegmentAtRegion(const EraseRegion& region, Point start, Point end, SegmentCuts& cuts);

// The number of crossings, in Count mode, of the ray from `from` to `to` with
// the region's edges.
int CountRayCrossings(const EraseRegion& region, Point from, Point to);

enum class Location { Outside, Inside };
std::ostream& operator<<(std::ostream& os, Location location);

// The inside test. Inside when the rays from query to the three reference
// points vote so: each votes inside when it crosses the edges an odd number
// of times, and two votes decide. A ray through a vertex counts two crossings
// there; a point on an edge counts as crossed by every ray.
Location LocatePoint(const EraseRegion& region, Point query);

// LocatePoint for the midpoint of the piece from `from` to `to`; a piece of
// length zero probes its own point.
Location LocatePiece(const EraseRegion& region, Point from, Point to);

}  // namespace kageo

#endif  // KAGEO_REGION_KERNEL_H_
