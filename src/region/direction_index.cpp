#include "region/direction_index.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace kageo {

// The reach of a ray: how far from its line a crossing it accepts can lie.
//
// Write u = 2^-53 and η = 2^-1075. A sum or difference of doubles that
// rounds to a finite double is the real one times (1 + δ), a product or a
// quotient that does is the real one times (1 + δ) plus ε, with |δ| ≤ u and
// |ε| ≤ η (ε for results among the subnormals).
//
// The quick path casts the ray from the query point P to a reference point
// R with P strictly right of and above R. Its line (LineThrough) is not
// vertical: m = fl(fl(P.y − R.y) / fl(P.x − R.x)), which is not negative,
// and k = fl(P.y − fl(m·P.x)). For an edge, IntersectEdge gives
//  (a) for a vertical edge at X, or a sloped one of another slope with X
//      the quotient of the intercepts' difference by the slopes':
//      Y = fl(fl(m·X) + k), the candidate (X, Y);
//  (b) for a sloped edge of slope m and intercept k: its two end points;
//  (c) for a sloped edge of slope m and another intercept: nothing.
// A candidate that AcceptCrossing takes lies strictly within the edge's
// count box (tolerance / 100 about the edge), so |X| < farX and |Y| < farY.
// In (a), |Y − (m·X + k)| ≤ u·|Y| / (1 − u) + u·m·|X| + η. In (b), the end
// point lies within `coincidence` of the edge's line in y (see
// CoincidenceOf), which is the ray's line. The ray's line passes near R:
// m·R.x + k − R.y is (k − (P.y − m·P.x)) + ((P.y − R.y) − m·(P.x − R.x)),
// the first at most u·|k| / (1 − u) + u·m·|P.x| + η, the second, as
// m·(P.x − R.x) = (P.y − R.y)(1 + δ1)(1 + δ3) / (1 + δ2) + ε3·(P.x − R.x),
// at most 3.0000001·u·|P.y − R.y| + η·|P.x − R.x|. So a candidate taken
// lies within
//   W = u·(m·(farX + |P.x|) + 1.0000001·(farY + |k|)
//          + 3.0000001·(|P.y| + |R.y|)) + coincidence + η·(2 + |P.x| + |R.x|)
// in y of the line through R of slope m, and X − R.x exceeds the box's
// x.lo − R.x ≥ nearest > 0: the slope (Y − R.y) / (X − R.x) at which R sees
// it lies within W / nearest of m, and strictly between the edge's `least`
// and `most`. An edge whose least is at or above m + W / nearest, or whose
// most is at or below m − W / nearest, therefore yields nothing.
//
// EdgesNear computes w, twice W's terms with each factor rounded up; its
// 14 operations lose at most a factor 1 − 14u, and 2^-1070 times a number of
// at least 2 rounds to no less than 31η times it, so w > W. The reach
// w / nearest + 2^-1070 then exceeds W / nearest, and one step past the
// rounded m + reach (m − reach) lies beyond the real sum. Where any of this
// is not finite (huge or NaN coordinates, an overflowing slope) the bound
// says nothing and the caller visits every edge as before.
//
// The edge's `least` and `most` come from quotients of two differences, each
// rounded: the real slope lies within a factor 1 ± 3.0000001u and η of the
// computed one, and Lower and Upper move it by 2^-48 of itself and 2^-1060
// besides, further than that.
namespace {

constexpr double kU = 0x1p-53;
constexpr double kTiny = 0x1p-1070;

// A double no larger than any real within a factor 1 ± 8u and 8η of q.
double Lower(double q) { return q * (1.0 - 0x1p-48) - 0x1p-1060; }
double Upper(double q) { return q * (1.0 + 0x1p-48) + 0x1p-1060; }

// The next double up (down) from a finite v.
double NextUp(double v) {
  if (v == 0.0)
    return std::numeric_limits<double>::denorm_min();
  std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  return std::bit_cast<double>(v > 0.0 ? bits + 1 : bits - 1);
}
double NextDown(double v) { return -NextUp(-v); }

// No less than the distance in y of either end of a sloped edge from its
// line y = slope·x + intercept (0 for a vertical edge, whose line no ray of
// the quick path shares): with a = from, b = to, the slope and intercept
// computed as LineThrough computes them,
//   |a.y − (slope·a.x + intercept)| ≤ u·|intercept| / (1 − u) + u·|slope·a.x| + η,
//   |b.y − (slope·b.x + intercept)| ≤ that + 3.0000001·u·|a.y − b.y| + η·|a.x − b.x|;
// twice that, with each factor rounded up, as in EdgesNear.
double CoincidenceOf(const RegionEdge& edge) {
  if (edge.vertical)
    return 0.0;
  const Point a = edge.from;
  const Point b = edge.to;
  return 2.0 * (kU * (std::fabs(edge.intercept) + std::fabs(edge.slope) * std::fabs(a.x) +
                      4.0 * (std::fabs(a.y) + std::fabs(b.y))) +
                kTiny * (2.0 + std::fabs(a.x) + std::fabs(b.x)));
}

bool IsFinite(const WidenedBox& box) {
  return std::isfinite(box.x.lo) && std::isfinite(box.x.hi) && std::isfinite(box.y.lo) &&
         std::isfinite(box.y.hi);
}

// The order of the edges as R sees them, or false when a count box does not
// lie strictly right of and above R or a bound is not finite.
bool OrderFrom(Point r, std::span<const RegionEdge> edges, DirectionOrder& order) {
  if (!std::isfinite(r.x) || !std::isfinite(r.y))
    return false;
  std::vector<double> least;
  std::vector<double> most;
  double nearest = std::numeric_limits<double>::infinity();
  for (const RegionEdge& edge : edges) {
    const WidenedBox& box = edge.countBox;
    if (!(box.x.lo > r.x && box.y.lo > r.y))
      return false;
    // Its lower right corner and its upper left one.
    least.push_back(Lower((box.y.lo - r.y) / (box.x.hi - r.x)));
    most.push_back(Upper((box.y.hi - r.y) / (box.x.lo - r.x)));
    if (!std::isfinite(least.back()) || !std::isfinite(most.back()))
      return false;
    // x.lo − R.x rounded, made smaller by more than its rounding (which
    // there is none of among the subnormals).
    double gap = (box.x.lo - r.x) * (1.0 - 0x1p-48);
    if (gap < nearest)
      nearest = gap;
  }
  if (!(nearest > 0.0))
    return false;
  order.least = OrderOfBounds(least);
  order.most = OrderOfBounds(most);
  order.nearest = nearest;
  order.reference = r;
  return true;
}

}  // namespace

bool DirectionIndex::EdgesNear(
    int r, Point query, double slope, double intercept, EdgeMask& edges) const {
  const DirectionOrder& order = references[static_cast<std::size_t>(r)];
  const Point reference = order.reference;
  const double w =
      2.0 * (kU * (slope * (farX + std::fabs(query.x)) + farY + std::fabs(intercept) +
                   4.0 * (std::fabs(query.y) + std::fabs(reference.y))) +
             coincidence + kTiny * (2.0 + std::fabs(query.x) + std::fabs(reference.x)));
  const double reach = w / order.nearest + kTiny;
  const double hi = slope + reach;
  const double lo = slope - reach;
  // A NaN fails too.
  if (!(std::isfinite(hi) && std::isfinite(lo)))
    return false;
  const double above = NextUp(hi);
  const double below = NextDown(lo);
  if (!(std::isfinite(above) && std::isfinite(below)))
    return false;
  edges = order.least.Below(above) & order.most.Above(below);
  return true;
}

DirectionIndex DirectionIndexOf(std::span<const RegionEdge> edges,
                                const std::array<Point, 3>& references) {
  DirectionIndex index;
  if (edges.size() <= kDirectionIndexedEdges)
    return index;
  for (const RegionEdge& edge : edges) {
    const WidenedBox& box = edge.countBox;
    if (!IsFinite(box))
      return index;
    index.farX = std::fmax(index.farX, std::fmax(std::fabs(box.x.lo), std::fabs(box.x.hi)));
    index.farY = std::fmax(index.farY, std::fmax(std::fabs(box.y.lo), std::fabs(box.y.hi)));
    const double coincidence = CoincidenceOf(edge);
    if (!std::isfinite(coincidence))
      return index;
    index.coincidence = std::fmax(index.coincidence, coincidence);
  }
  for (std::size_t r = 0; r < references.size(); ++r) {
    if (!OrderFrom(references[r], edges, index.references[r]))
      return index;
  }
  index.built = true;
  return index;
}

}  // namespace kageo
