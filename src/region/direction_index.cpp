#include "region/direction_index.h"

#include <cmath>
#include <limits>
#include <vector>

namespace kageo {

// The reach of a ray: how far from its line a crossing it accepts can lie,
// and so which edges it can cross.
//
// Write u = 2^-53 and η = 2^-1075. A sum or difference of doubles that
// rounds to a finite double is the real one times (1 + δ), a product or a
// quotient that does is the real one times (1 + δ) plus ε, with |δ| ≤ u and
// |ε| ≤ η (ε for results among the subnormals).
//
// The quick path casts the ray from the query point P to a reference point
// R with P strictly right of and above R, so Δ = P − R (rounded) has Δx > 0
// and Δy > 0: the ray (LineThrough) is flat, y = m·x + k with Δy ≤ Δx, or
// steep, x = n·y + h. A steep ray is a flat one with x and y exchanged, and
// so are IntersectEdge's formulas for it (a steep edge's n and h are a flat
// edge's m and k there, and a vertical edge's y is taken as x would be from
// a horizontal one); what follows is said of a flat ray and holds of a steep
// one with x and y exchanged, which its order's coordinates are.
//
// So m = fl(Δy / Δx), from 0 to 1, and k = fl(P.y − fl(m·P.x)). For an edge,
// IntersectEdge gives
//  (a) for a vertical edge at X, a steep edge, or a flat one of another
//      slope, with X its x or a quotient: Y = fl(fl(m·X) + k);
//  (a') for a steep ray, in exchanged coordinates, and a vertical edge
//      (there horizontal at Y): X = fl(fl(Y − k) / m);
//  (b) for a flat edge of slope m and intercept k: its two end points;
//  (c) for a flat edge of slope m and another intercept: nothing.
// A candidate that AcceptCrossing takes lies strictly within the edge's
// count box, and every end point of an edge within farX and farY, so
// |X| < farX and |Y| < farY. In (a), |Y − (m·X + k)| ≤ u·|Y| / (1 − u) +
// u·m·|X| + η. In (a'), m·X = (Y − k)(1 + δ1)(1 + δ2) + m·ε2, so
// |Y − (m·X + k)| ≤ 2.0000001·u·(|Y| + |k|) + η. In (b), as the edge's
// line is the ray's: the intercept is a.y − m·a.x rounded, so the end point
// a = from lies within u·|k| / (1 − u) + u·m·|a.x| + η of the line in y,
// and b = to within that plus 3.0000001·u·|a.y − b.y| + η·|a.x − b.x| (the
// rounding of the slope over b − a). Each way
//   |Y − (m·X + k)| ≤ u·(m·farX + 2.0000001·|k| + 7.0000002·farY) + η·(1 + 2·farX).
// The ray's line passes near R: m·R.x + k − R.y is (k − (P.y − m·P.x)) +
// ((P.y − R.y) − m·(P.x − R.x)), the first at most u·|k| / (1 − u) +
// u·m·|P.x| + η, the second, as m·(P.x − R.x) = (P.y − R.y)(1 + δ1)(1 + δ3) /
// (1 + δ2) + ε3·(P.x − R.x), at most 3.0000001·u·|P.y − R.y| +
// η·|P.x − R.x|. So a candidate taken lies within
//   W = u·(m·(farX + |P.x|) + 3.0000002·|k| + 7.0000002·farY
//          + 3.0000001·(|P.y| + |R.y|)) + η·(2 + 2·farX + |P.x| + |R.x|)
// in y of the line through R of slope m, and X − R.x exceeds the box's
// x.lo − R.x ≥ nearest > 0: the slope σ = (Y − R.y) / (X − R.x) at which R
// sees it lies within W / nearest of m, and strictly between the edge's
// `least` and `most`.
//
// EdgesNear bounds W before the ray's line is known, so that the look-up
// need not wait for it: m ≤ 1 and |k| ≤ 1.0000001·(|P.y| + |P.x|), so
//   W ≤ u·(farX + 4.0000005·|P.x| + 6.0000006·|P.y| + 7.0000002·farY
//          + 3.0000001·|R.y|) + η·(2 + 2·farX + |P.x| + |R.x|).
// It computes w = 2u·(farX + 5·|P.x| + 8·|P.y|) + 2^-1069·|P.x| plus R's
// terms 2u·(8·farY + 4·|R.y|) + 2^-1069·(2 + 2·farX + |R.x|) (at set-up),
// more than twice W's terms. All are positive and none goes through more
// than 10 roundings, so w ≥ 2·(1 − 10u)·W > 1.9·W (2^-1069 times a number of
// at least 1 rounds to no less than 63η times it, and η·|P.x| for |P.x|
// below 1 is less than the 2η of W). The reach
//   ρ = fl(fl(w · nearestInverse) + 2^-50 + 2^-1070)
// is then at least 1.8·W / nearest + 7u ≥ 1.8·W / nearest + 7u·m, so that
// hi = fl(m + ρ), which loses at most u·(m + ρ), is at least
// m + W / nearest, and lo = fl(m − ρ) at most m − W / nearest. An edge that
// yields a crossing has least < σ ≤ hi and most > σ ≥ lo, so
// Slab(least) ≤ Slab(hi) and Slab(most) ≥ Slab(lo): the slabs from
// Slab(lo) to Slab(hi) hold it. Where any of this is not finite (huge or
// NaN coordinates, an overflowing slope) the bound says nothing and the
// caller visits every edge met as before.
//
// The edge's `least` and `most` come from quotients of two differences, each
// rounded: the real slope lies within a factor 1 ± 3.0000001u and η of the
// computed one, and Lower and Upper move it by 2^-48 of itself and 2^-1060
// besides, further than that.
namespace {

constexpr double kU = DirectionIndex::kU;

// A double no larger than any real within a factor 1 ± 8u and 8η of q.
double Lower(double q) { return q * (1.0 - 0x1p-48) - 0x1p-1060; }
double Upper(double q) { return q * (1.0 + 0x1p-48) + 0x1p-1060; }

// The slopes that the slabs cover end here: a ray's slope is at most 1, and
// a larger least or most falls in the last slab.
constexpr double kHighestSlabbed = 2.0;

bool IsFinite(const WidenedBox& box) {
  return std::isfinite(box.x.lo) && std::isfinite(box.x.hi) && std::isfinite(box.y.lo) &&
         std::isfinite(box.y.hi);
}

// A point, or a box, in the coordinates of one order: as drawn, or with x
// and y exchanged.
Point InView(Point p, bool exchanged) { return exchanged ? Point{p.y, p.x} : p; }
WidenedBox InView(const WidenedBox& box, bool exchanged) {
  return exchanged ? WidenedBox{box.y, box.x} : box;
}

// The order of the edges as R sees them in the view, or false when a count
// box does not lie strictly right of and above R or a bound is not finite.
// farX and farY bound every box bound and corner in the view.
bool OrderFrom(Point reference,
               std::span<const RegionEdge> edges,
               bool exchanged,
               double farX,
               double farY,
               DirectionOrder& order) {
  const Point r = InView(reference, exchanged);
  if (!std::isfinite(r.x) || !std::isfinite(r.y))
    return false;
  std::vector<double> least;
  std::vector<double> most;
  double nearest = std::numeric_limits<double>::infinity();
  for (const RegionEdge& edge : edges) {
    const WidenedBox box = InView(edge.countBox, exchanged);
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
  order.reference = r;
  order.farX = farX;
  order.nearestInverse = Upper(1.0 / nearest);
  order.referenceTerms = 2.0 * kU * (8.0 * farY + 4.0 * std::fabs(r.y)) +
                         0x1p-1069 * (2.0 + 2.0 * farX + std::fabs(r.x));
  if (!std::isfinite(order.nearestInverse) || !std::isfinite(order.referenceTerms))
    return false;
  double lowest = least[0];
  double highest = most[0];
  for (std::size_t e = 0; e < edges.size(); ++e) {
    lowest = std::fmin(lowest, least[e]);
    highest = std::fmax(highest, most[e]);
  }
  order.lowest = lowest;
  // One slab for all where the width is 0 or its scale not finite.
  const double top = std::fmin(highest, std::fmax(kHighestSlabbed, lowest));
  const double scale = DirectionOrder::kSlabs / (top - lowest);
  order.scale = std::isfinite(scale) ? scale : 0.0;
  order.slabs.assign(DirectionOrder::kSlabs + 2, EdgeMask{});
  for (std::size_t e = 0; e < edges.size(); ++e) {
    for (int slab = order.Slab(least[e]); slab <= order.Slab(most[e]); ++slab)
      order.slabs[static_cast<std::size_t>(slab + 1)].Set(e);
  }
  return true;
}

// True when the edge's line has finite terms.
bool HasFiniteForm(const RegionEdge& edge) {
  const LineForm& form = edge.form;
  return std::isfinite(form.slope) && std::isfinite(form.intercept) &&
         std::isfinite(form.inverseSlope) && std::isfinite(form.xIntercept);
}

}  // namespace

DirectionIndex DirectionIndexOf(std::span<const RegionEdge> edges,
                                const std::array<Point, 3>& references) {
  DirectionIndex index;
  if (edges.size() <= kDirectionIndexedEdges)
    return index;
  double farX = 0;
  double farY = 0;
  auto reachFar = [&](double x, double y) {
    farX = std::fmax(farX, std::fabs(x));
    farY = std::fmax(farY, std::fabs(y));
  };
  for (const RegionEdge& edge : edges) {
    const WidenedBox& box = edge.countBox;
    if (!IsFinite(box) || !HasFiniteForm(edge))
      return index;
    reachFar(box.x.lo, box.y.lo);
    reachFar(box.x.hi, box.y.hi);
    reachFar(edge.from.x, edge.from.y);
  }
  for (std::size_t r = 0; r < references.size(); ++r) {
    if (!OrderFrom(references[r], edges, false, farX, farY, index.flat[r]) ||
        !OrderFrom(references[r], edges, true, farY, farX, index.steep[r]))
      return index;
  }
  index.built = true;
  return index;
}

}  // namespace kageo
