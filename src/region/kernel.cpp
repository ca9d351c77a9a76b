#include "region/kernel.h"

#include <ostream>

namespace kageo {

bool AcceptCrossing(Point a, Point b, Point c, Point d, Point candidate, double tol) {
  double x = candidate.x;
  double y = candidate.y;
  // Within the box of the edge a–b, and within the box of c–d.
  bool onEdge = IsWithinWidened(x, a.x, b.x, tol) && IsWithinWidened(y, a.y, b.y, tol);
  bool onSegment = IsWithinWidened(x, c.x, d.x, tol) && IsWithinWidened(y, c.y, d.y, tol);
  return onEdge && onSegment;
}

EdgeCandidates IntersectEdge(Point a, Point b, Point c, Point d) {
  EdgeCandidates candidates;
  auto add = [&](double x, double y) { candidates.points[candidates.count++] = {x, y}; };
  if (c.x == d.x) {
    double x = c.x;
    if (a.x == b.x) {
      // Two vertical lines: they coincide only at exactly the same x, and then
      // the edge's own end points are the candidates.
      if (a.x == c.x) {
        add(x, a.y);
        add(x, b.y);
      }
      return candidates;
    }
    double m1 = (a.y - b.y) / (a.x - b.x);
    double k1 = a.y - m1 * a.x;
    add(x, m1 * x + k1);
    return candidates;
  }
  double m2 = (c.y - d.y) / (c.x - d.x);
  double k2 = c.y - m2 * c.x;
  if (a.x == b.x) {
    double x = a.x;
    add(x, m2 * x + k2);
    return candidates;
  }
  double m1 = (a.y - b.y) / (a.x - b.x);
  double k1 = a.y - m1 * a.x;
  if (m1 == m2) {
    // Equal slopes: coinciding lines give the edge's end points, parallel
    // ones nothing.
    if (k1 == k2) {
      add(a.x, a.y);
      add(b.x, b.y);
    }
    return candidates;
  }
  double x = (k2 - k1) / (m1 - m2);
  add(x, m2 * x + k2);
  return candidates;
}

namespace {

// Calls take(crossing) for every candidate that AcceptCrossing takes with
// tol, edge by edge in the region's order.
template <typename Take>
void ForEachCrossing(const EraseRegion& region, Point c, Point d, double tol, Take take) {
  ForEachEdge(region, [&](Point a, Point b) {
    EdgeCandidates candidates = IntersectEdge(a, b, c, d);
    for (int i = 0; i < candidates.count; ++i) {
      if (AcceptCrossing(a, b, c, d, candidates.points[i], tol))
        take(candidates.points[i]);
    }
  });
}

}  // namespace

void CutSegmentAtRegion(const EraseRegion& region, Point start, Point end, SegmentCuts& cuts) {
  double tol = CrossingTolerance(CrossingMode::Record, region.tolerance);
  ForEachCrossing(region, start, end, tol, [&](Point crossing) { cuts.Append(crossing); });
}

int CountRayCrossings(const EraseRegion& region, Point from, Point to) {
  double tol = CrossingTolerance(CrossingMode::Count, region.tolerance);
  int crossings = 0;
  ForEachCrossing(region, from, to, tol, [&](Point) { ++crossings; });
  return crossings;
}

std::ostream& operator<<(std::ostream& os, Location location) {
  return os << (location == Location::Inside ? "Inside" : "Outside");
}

Location LocatePoint(const EraseRegion& region, Point query) {
  int votes = 0;
  for (int slot : kReferenceSlots) {
    if (CountRayCrossings(region, query, region.points.At(slot)) % 2 != 0)
      ++votes;
  }
  return votes >= 2 ? Location::Inside : Location::Outside;
}

Location LocatePiece(const EraseRegion& region, Point from, Point to) {
  Point middle{(from.x + to.x) / 2.0, (from.y + to.y) / 2.0};
  return LocatePoint(region, middle);
}

}  // namespace kageo
