// The region's edges and the lines that cross them, with their widened
// boxes: what every crossing test needs of an edge or a line, computed once.
#ifndef KAGEO_REGION_REGION_EDGE_H_
#define KAGEO_REGION_REGION_EDGE_H_

#include <cmath>

#include "records/shapes.h"

namespace kageo {

inline constexpr double kBaseTolerance = 0.00032;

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

// The open interval that IsWithinWidened(v, p, q, tol) tests, with its bounds
// computed once: v passes exactly when lo < v && v < hi.
struct WidenedRange {
  double lo;
  double hi;

  bool Contains(double v) const { return lo < v && v < hi; }

  // False when no value lies in both intervals: a value that both contain
  // lies between lo and other.hi and between other.lo and hi, strictly, so
  // those bounds compare less (and none of them is NaN).
  bool CanShareWith(const WidenedRange& other) const { return lo < other.hi && other.lo < hi; }
};

// Of the two clauses of IsWithinWidened, the one that starts at the smaller
// end holds whenever the other does: rounding is monotonic, so p <= q gives
// p - tol <= q - tol and p + tol <= q + tol wherever neither side is NaN, and
// a NaN bound fails every comparison. That clause alone decides. With p or q
// NaN it has a NaN bound and nothing passes, as under both clauses.
inline WidenedRange Widen(double p, double q, double tol) {
  if (q < p)
    return {q - tol, p + tol};
  return {p - tol, q + tol};
}

struct WidenedBox {
  WidenedRange x;
  WidenedRange y;

  bool Contains(Point p) const { return x.Contains(p.x) && y.Contains(p.y); }

  // False when no point lies in both boxes.
  bool CanShareWith(const WidenedBox& other) const {
    return x.CanShareWith(other.x) && y.CanShareWith(other.y);
  }
};

// The box of the segment from p to q widened by tol, as IsWithinWidened
// tests it in x and in y.
inline WidenedBox WidenedBoxOf(Point p, Point q, double tol) {
  return {Widen(p.x, q.x, tol), Widen(p.y, q.y, tol)};
}

// How a line that is not vertical is written: a flat one as y = m·x + k,
// a steep one (|Δx| < |Δy|, with Δ its first point minus its second, compared
// as doubles) as x = n·y + h, so that the coordinate taken from the formula
// is always the one along which the line is well conditioned.
struct LineForm {
  bool vertical;        // first.x == second.x exactly
  bool steep;           // not vertical, and |Δx| < |Δy|
  double slope;         // flat: m = Δy / Δx; else 0
  double intercept;     // flat: k = first.y - m · first.x; else 0
  double inverseSlope;  // steep: n = Δx / Δy; else 0
  double xIntercept;    // steep: h = first.x - n · first.y; else 0
};

inline LineForm FormOf(Point first, Point second) {
  LineForm form{first.x == second.x, false, 0.0, 0.0, 0.0, 0.0};
  if (form.vertical)
    return form;
  double dx = first.x - second.x;
  double dy = first.y - second.y;
  form.steep = std::fabs(dx) < std::fabs(dy);
  if (form.steep) {
    form.inverseSlope = dx / dy;
    form.xIntercept = first.x - form.inverseSlope * first.y;
  } else {
    form.slope = dy / dx;
    form.intercept = first.y - form.slope * first.x;
  }
  return form;
}

// The line through c and d (the segment being cut, or a ray of the inside
// test) with what every crossing test needs of it.
struct CrossingLine {
  Point c;
  Point d;
  LineForm form;
  WidenedBox box;  // the box of c–d widened by tol
};

inline CrossingLine LineThrough(Point c, Point d, double tol) {
  return {c, d, FormOf(c, d), WidenedBoxOf(c, d, tol)};
}

// A region edge with what every crossing test needs of it, computed once.
struct RegionEdge {
  Point from;
  Point to;
  LineForm form;        // of from–to
  WidenedBox countBox;  // widened by tolerance / 100, for the inside test
  WidenedBox cutBox;    // widened by tolerance, for cutting (lines and circles)

  const WidenedBox& Box(CrossingMode mode) const {
    return mode == CrossingMode::Count ? countBox : cutBox;
  }
};

// The edge from `from` to `to` of a region with this tolerance.
RegionEdge EdgeBetween(Point from, Point to, double tolerance);

}  // namespace kageo

#endif  // KAGEO_REGION_REGION_EDGE_H_
