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
// coincide, only under exact equality. Each coordinate of an intersection is
// taken from a line along which it is well conditioned (see LineForm): with
// the edge's line 1 and c–d's line 2, in this order of evaluation,
// - both flat: X = (k2 - k1) / (m1 - m2), Y = m2·X + k2;
// - edge flat, c–d steep: Y = (m1·h2 + k1) / (1 - m1·n2), X = n2·Y + h2;
// - edge steep, c–d flat: X = (n1·k2 + h1) / (1 - n1·m2), Y = m2·X + k2;
// - both steep: Y = (h2 - h1) / (n1 - n2), X = n2·Y + h2;
// - one vertical at X: Y from the other line, k + m·X for a flat one and
//   (X - h) / n for a steep one.
// Equal slopes (m1 == m2 for two flat lines, n1 == n2 for two steep ones)
// are parallel, or coincide when the intercepts are equal too.
struct EdgeCandidates {
  Point points[2];
  int count = 0;
};

// The y at which a line that is not vertical passes x.
inline double YAt(const LineForm& line, double x) {
  return line.steep ? (x - line.xIntercept) / line.inverseSlope : line.slope * x + line.intercept;
}

inline EdgeCandidates IntersectEdge(const RegionEdge& edge, const CrossingLine& line) {
  EdgeCandidates candidates;
  auto add = [&](double x, double y) { candidates.points[candidates.count++] = {x, y}; };
  Point a = edge.from;
  Point b = edge.to;
  const LineForm& e = edge.form;
  const LineForm& l = line.form;
  if (l.vertical) {
    double x = line.c.x;
    if (e.vertical) {
      // Two vertical lines: they coincide only at exactly the same x, and then
      // the edge's own end points are the candidates.
      if (a.x == line.c.x) {
        add(x, a.y);
        add(x, b.y);
      }
      return candidates;
    }
    add(x, YAt(e, x));
    return candidates;
  }
  if (e.vertical) {
    double x = a.x;
    add(x, YAt(l, x));
    return candidates;
  }
  if (e.steep != l.steep) {
    if (l.steep) {
      double y = (e.slope * l.xIntercept + e.intercept) / (1.0 - e.slope * l.inverseSlope);
      add(l.inverseSlope * y + l.xIntercept, y);
    } else {
      double x = (e.inverseSlope * l.intercept + e.xIntercept) / (1.0 - e.inverseSlope * l.slope);
      add(x, l.slope * x + l.intercept);
    }
    return candidates;
  }
  // Both flat or both steep: the same form.
  double slope1 = e.steep ? e.inverseSlope : e.slope;
  double slope2 = l.steep ? l.inverseSlope : l.slope;
  double intercept1 = e.steep ? e.xIntercept : e.intercept;
  double intercept2 = l.steep ? l.xIntercept : l.intercept;
  if (slope1 == slope2) {
    // Equal slopes: coinciding lines give the edge's end points, parallel
    // ones nothing.
    if (intercept1 == intercept2) {
      add(a.x, a.y);
      add(b.x, b.y);
    }
    return candidates;
  }
  // The coordinate the form solves for: x of flat lines, y of steep ones.
  double v = (intercept2 - intercept1) / (slope1 - slope2);
  double u = slope2 * v + intercept2;
  if (l.steep)
    add(u, v);
  else
    add(v, u);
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

// LocatePoint for the midpoint of the piece from `from` to `to`; a piece of
// length zero probes its own point.
Location LocatePiece(const EraseRegion& region, Point from, Point to);

}  // namespace kageo

#endif  // KAGEO_REGION_KERNEL_H_
