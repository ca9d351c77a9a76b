// The region's edges and the lines that cross them, with their widened
// boxes: what every crossing test needs of an edge or a line, computed once.
#ifndef KAGEO_REGION_REGION_EDGE_H_
#define KAGEO_REGION_REGION_EDGE_H_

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

// The line through c and d (a region edge, the segment being cut, or a ray
// of the inside test) with what every crossing test needs of it.
struct CrossingLine {
  Point c;
  Point d;
  bool vertical;     // c.x == d.x exactly
  double slope;      // (c.y - d.y) / (c.x - d.x); 0 for a vertical line
  double intercept;  // c.y - slope * c.x; 0 for a vertical line
  WidenedBox box;    // the box of c–d widened by tol
};

inline CrossingLine LineThrough(Point c, Point d, double tol) {
  CrossingLine line{c, d, c.x == d.x, 0.0, 0.0, WidenedBoxOf(c, d, tol)};
  if (!line.vertical) {
    line.slope = (c.y - d.y) / (c.x - d.x);
    line.intercept = c.y - line.slope * c.x;
  }
  return line;
}

// What a circle's crossing with the line through an edge needs of the edge
// alone, in the order the formula uses it.
struct CircleCrossingTerms {
  // A sloped edge is y = m·x + b, solved for x; a steep one (not vertical,
  // |from.x - to.x| < |from.y - to.y|) is x = m·y + b, solved for y.
  bool solvedForY;
  double slope;                // m
  double intercept;            // b
  double slopeSquaredPlusOne;  // 1 + m * m
  double slopeTimesIntercept;  // m * b
  double interceptSquared;     // b * b
  double twiceIntercept;       // 2 * b
  // A vertical edge at x:
  double minusXSquared;  // -x * x
  double twiceX;         // 2 * x
};

// A region edge with what every crossing test needs of it, computed once.
struct RegionEdge {
  Point from;
  Point to;
  bool vertical;        // from.x == to.x exactly
  double slope;         // (from.y - to.y) / (from.x - to.x); 0 for a vertical edge
  double intercept;     // from.y - slope * from.x; 0 for a vertical edge
  WidenedBox countBox;  // widened by tolerance / 100, for the inside test
  WidenedBox cutBox;    // widened by tolerance, for cutting (lines and circles)
  CircleCrossingTerms circle;

  const WidenedBox& Box(CrossingMode mode) const {
    return mode == CrossingMode::Count ? countBox : cutBox;
  }
};

// The edge from `from` to `to` of a region with this tolerance.
RegionEdge EdgeBetween(Point from, Point to, double tolerance);

}  // namespace kageo

#endif  // KAGEO_REGION_REGION_EDGE_H_
