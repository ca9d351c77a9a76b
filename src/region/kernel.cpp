#include "region/kernel.h"

namespace kageo {

void AcceptCrossing(Point a,
                    Point b,
                    Point c,
                    Point d,
                    double x,
                    double y,
                    CrossingMode mode,
                    double tolerance,
                    CutList& list) {
  double tol = mode == CrossingMode::Count ? tolerance / 100.0 : tolerance;
  // Within the box of the edge a–b, and within the box of c–d.
  bool onEdge = IsWithinWidened(x, a.x, b.x, tol) && IsWithinWidened(y, a.y, b.y, tol);
  bool onSegment = IsWithinWidened(x, c.x, d.x, tol) && IsWithinWidened(y, c.y, d.y, tol);
  if (!onEdge || !onSegment)
    return;
  if (mode == CrossingMode::Record) {
    list.x[list.nextSlot] = x;
    list.y[list.nextSlot] = y;
  }
  ++list.nextSlot;
}

void IntersectEdge(
    Point a, Point b, Point c, Point d, CrossingMode mode, double tolerance, CutList& list) {
  auto test = [&](double x, double y) { AcceptCrossing(a, b, c, d, x, y, mode, tolerance, list); };
  if (c.x == d.x) {
    double x = c.x;
    if (a.x == b.x) {
      // Two vertical lines: they coincide only at exactly the same x, and then
      // the edge's own end points are the candidates.
      if (a.x == c.x) {
        test(x, a.y);
        test(x, b.y);
      }
      return;
    }
    double m1 = (a.y - b.y) / (a.x - b.x);
    double k1 = a.y - m1 * a.x;
    test(x, m1 * x + k1);
    return;
  }
  double m2 = (c.y - d.y) / (c.x - d.x);
  double k2 = c.y - m2 * c.x;
  if (a.x == b.x) {
    double x = a.x;
    test(x, m2 * x + k2);
    return;
  }
  double m1 = (a.y - b.y) / (a.x - b.x);
  double k1 = a.y - m1 * a.x;
  if (m1 == m2) {
    // Equal slopes: coinciding lines give the edge's end points, parallel
    // ones nothing.
    if (k1 == k2) {
      test(a.x, a.y);
      test(b.x, b.y);
    }
    return;
  }
  double x = (k2 - k1) / (m1 - m2);
  test(x, m2 * x + k2);
}

namespace {

// Runs IntersectEdge over the edges 1→2 … (n-1)→n, then the closing edge n→1.
void IntersectAllEdges(
    const EraseRegion& region, Point c, Point d, CrossingMode mode, CutList& list) {
  const PointTable& p = region.points;
  int n = region.vertexCount;
  for (int i = 1; i < n; ++i) {
    IntersectEdge(p.At(i), p.At(i + 1), c, d, mode, region.tolerance, list);
  }
  IntersectEdge(p.At(n), p.At(1), c, d, mode, region.tolerance, list);
}

}  // namespace

void CutSegmentAtRegion(const EraseRegion& region, Point start, Point end, CutList& list) {
  IntersectAllEdges(region, start, end, CrossingMode::Record, list);
}

int IsPointInside(const EraseRegion& region, Point query) {
  int votes = 0;
  for (int slot : kReferenceSlots) {
    // Count mode stores nothing, so the counter is all a ray needs.
    CutList rays;
    rays.nextSlot = 3;
    IntersectAllEdges(region, query, region.points.At(slot), CrossingMode::Count, rays);
    int crossings = rays.nextSlot - 3;
    if (crossings % 2 != 0)
      ++votes;
  }
  return votes >= 2 ? 1 : 0;
}

int IsPieceInside(const EraseRegion& region, const CutList& list, int k) {
  Point middle{(list.x[k] + list.x[k + 1]) / 2.0, (list.y[k] + list.y[k + 1]) / 2.0};
  return IsPointInside(region, middle);
}

}  // namespace kageo
