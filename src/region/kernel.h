// The geometric kernel every clipper rests on: crossings of a segment with
// the region's edges, and the inside test by three rays and a majority vote.
#ifndef KAGEO_REGION_KERNEL_H_
#define KAGEO_REGION_KERNEL_H_

#include "region/erase_region.h"

namespace kageo {

inline constexpr int kCutListSlots = 21;

// The points of the figure being clipped, in slots 1 to nextSlot - 1 (slot 0
// is not used). A line puts its end points in slots 1 and 2 and the kernel
// appends the crossings; the circle clipper keeps angles in x.
struct CutList {
  double x[kCutListSlots + 1];  // slots 0 to 21
  double y[kCutListSlots + 1];
  int nextSlot = 1;  // next free slot

  Point At(int slot) const { return {x[slot], y[slot]}; }
  void Set(int slot, Point p) {
    x[slot] = p.x;
    y[slot] = p.y;
  }
};

// How an accepted crossing is taken: Count (inside test) widens the boxes by
// tolerance / 100 and only counts; Record (cutting) widens them by tolerance
// and stores the point.
enum class CrossingMode { Count, Record };

// True when v lies strictly between the smaller of p and q minus tol and the
// larger plus tol; the widened box's edge is outside.
inline bool IsWithinWidened(double v, double p, double q, double tol) {
  return (p - tol < v && v < q + tol) || (q - tol < v && v < p + tol);
}

// Takes the candidate (x, y) when it lies within the widened boxes of segment
// a–b and of segment c–d: in Record mode it is stored at nextSlot, and in both
// modes nextSlot advances.
void AcceptCrossing(Point a,
                    Point b,
                    Point c,
                    Point d,
                    double x,
                    double y,
                    CrossingMode mode,
                    double tolerance,
                    CutList& list);

// Hands the crossing of the line through a–b (a region edge) with the line
// through c–d to AcceptCrossing: none for parallel lines, the end points a and
// b of the edge when the lines coincide, else the one intersection. Lines are
// vertical, and coincide, only under exact equality.
void IntersectEdge(
    Point a, Point b, Point c, Point d, CrossingMode mode, double tolerance, CutList& list);

// Appends every crossing of the segment from start to end with the region's
// edges, in the order of the edges (closing edge last), unsorted and unmerged:
// a crossing at a vertex arrives once from each edge that meets there.
void CutSegmentAtRegion(const EraseRegion& region, Point start, Point end, CutList& list);

// Returns 1 when query lies inside the region, else 0: the rays from query to
// the three reference points vote, each inside when it crosses the edges an
// odd number of times, and two votes decide. A ray through a vertex counts two
// crossings there; a point on an edge counts as crossed by every ray.
int IsPointInside(const EraseRegion& region, Point query);

// IsPointInside for the midpoint of CutList points k and k + 1.
int IsPieceInside(const EraseRegion& region, const CutList& list, int k);

}  // namespace kageo

#endif  // KAGEO_REGION_KERNEL_H_
