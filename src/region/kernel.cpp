#include "region/kernel.h"

#include <ostream>

namespace kageo {

namespace {

// LineThrough's body, where the ray casts can have it inline.
inline CrossingLine Through(Point c, Point d, double tol) {
  CrossingLine line{c, d, c.x == d.x, 0.0, 0.0, WidenedBoxOf(c, d, tol)};
  if (!line.vertical) {
    line.slope = (c.y - d.y) / (c.x - d.x);
    line.intercept = c.y - line.slope * c.x;
  }
  return line;
}

}  // namespace

CrossingLine LineThrough(Point c, Point d, double tol) { return Through(c, d, tol); }

namespace {

// IntersectEdge's body, where the ray casts can have it inline.
inline EdgeCandidates Intersect(const RegionEdge& edge, const CrossingLine& line) {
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

}  // namespace

EdgeCandidates IntersectEdge(const RegionEdge& edge, const CrossingLine& line) {
  return Intersect(edge, line);
}

namespace {

// Calls take(crossing) for every candidate that AcceptCrossing takes with
// the boxes of the mode, edge by edge in the region's order.
template <typename Take>
void ForEachCrossing(const EraseRegion& region, Point c, Point d, CrossingMode mode, Take take) {
  CrossingLine line = Through(c, d, CrossingTolerance(mode, region.tolerance));
  for (const RegionEdge& edge : region.edges) {
    const WidenedBox& edgeBox = edge.Box(mode);
    // AcceptCrossing takes only a point within both boxes: when no point is,
    // the edge yields nothing and its candidates need not be computed.
    if (!edgeBox.CanShareWith(line.box))
      continue;
    EdgeCandidates candidates = Intersect(edge, line);
    for (int i = 0; i < candidates.count; ++i) {
      if (AcceptCrossing(edgeBox, line.box, candidates.points[i]))
        take(candidates.points[i]);
    }
  }
}

}  // namespace

void CutSegmentAtRegion(const EraseRegion& region, Point start, Point end, SegmentCuts& cuts) {
  ForEachCrossing(region, start, end, CrossingMode::Record,
                  [&](Point crossing) { cuts.Append(crossing); });
}

int CountRayCrossings(const EraseRegion& region, Point from, Point to) {
  int crossings = 0;
  ForEachCrossing(region, from, to, CrossingMode::Count, [&](Point) { ++crossings; });
  return crossings;
}

std::ostream& operator<<(std::ostream& os, Location location) {
  return os << (location == Location::Inside ? "Inside" : "Outside");
}

Location LocatePoint(const EraseRegion& region, Point query) {
  // A ray votes inside when it crosses the edges an odd number of times.
  auto votesInside = [&](int ray) {
    return CountRayCrossings(region, query, region.points.At(kReferenceSlots[ray])) % 2 != 0;
  };
  bool first = votesInside(0);
  // Two alike votes decide; only a split needs the third ray.
  bool decided = first == votesInside(1) ? first : votesInside(2);
  return decided ? Location::Inside : Location::Outside;
}

Location LocatePiece(const EraseRegion& region, Point from, Point to) {
  Point middle{(from.x + to.x) / 2.0, (from.y + to.y) / 2.0};
  return LocatePoint(region, middle);
}

}  // namespace kageo
