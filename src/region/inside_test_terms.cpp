#include "region/inside_test_terms.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kageo {
namespace {

void SetLanes(BoxLanes& lanes, int lane, const WidenedBox& box) {
  lanes.xLo[lane] = box.x.lo;
  lanes.xHi[lane] = box.x.hi;
  lanes.yLo[lane] = box.y.lo;
  lanes.yHi[lane] = box.y.hi;
}

void SetLane(MeetingLanes& lanes, int lane, const MeetingTerms& terms) {
  lanes.interceptFactor[lane] = terms.interceptFactor;
  lanes.offset[lane] = terms.offset;
  lanes.base[lane] = terms.base;
  lanes.slopeFactor[lane] = terms.slopeFactor;
  lanes.parallelSlope[lane] = terms.parallelSlope;
}

void SetLanes(MeetingLanes& againstFlat,
              MeetingLanes& againstSteep,
              int lane,
              const RegionEdge& edge) {
  SetLane(againstFlat, lane, MeetingTermsOf(edge.form, edge.from, false));
  SetLane(againstSteep, lane, MeetingTermsOf(edge.form, edge.from, true));
}

void SetLane(EdgePair& pair, int lane, const RegionEdge& edge) {
  SetLanes(pair.againstFlat, pair.againstSteep, lane, edge);
  pair.fromX[lane] = edge.from.x;
  pair.vertical[lane] = edge.form.vertical ? ~std::int64_t{0} : 0;
  SetLanes(pair.countBox, lane, edge.countBox);
  SetLanes(pair.cutBox, lane, edge.cutBox);
  pair.fromY[lane] = edge.from.y;
  pair.toX[lane] = edge.to.x;
  pair.toY[lane] = edge.to.y;
}

// The padding lane: boxes of NaN bounds, which every comparison fails.
RegionEdge PaddingEdge() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const WidenedBox none{{nan, nan}, {nan, nan}};
  return {{0.0, 0.0}, {0.0, 0.0}, FormOf({0.0, 0.0}, {0.0, 0.0}), none, none};
}

// The bound that v > bound tests as v > edgeBound && v > rayBound: the
// larger, or the edge's NaN.
double LowerBound(double edgeBound, double rayBound) {
  return edgeBound < rayBound ? rayBound : edgeBound;
}

}  // namespace

MeetingTerms MeetingTermsOf(const LineForm& edge, Point from, bool againstSteep) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (edge.vertical)
    return againstSteep ? MeetingTerms{-1.0, from.x, -0.0, -1.0, nan}
                        : MeetingTerms{0, 0, 0, 0, nan};
  if (edge.steep) {
    double n = edge.inverseSlope;
    double h = edge.xIntercept;
    return againstSteep ? MeetingTerms{1.0, -h, n, 1.0, n} : MeetingTerms{n, h, 1.0, n, nan};
  }
  double m = edge.slope;
  double k = edge.intercept;
  return againstSteep ? MeetingTerms{m, k, 1.0, m, nan} : MeetingTerms{1.0, -k, m, 1.0, m};
}

std::vector<EdgePair> EdgePairsOf(std::span<const RegionEdge> edges) {
  std::vector<EdgePair> pairs((edges.size() + 1) / 2, EdgePair{});
  for (std::size_t i = 0; i < pairs.size() * 2; ++i) {
    const RegionEdge& edge = i < edges.size() ? edges[i] : PaddingEdge();
    SetLane(pairs[i / 2], static_cast<int>(i % 2), edge);
  }
  return pairs;
}

InsideTestTerms InsideTestTermsOf(std::span<const RegionEdge> edges,
                                  const std::array<Point, 3>& references,
                                  double countTolerance) {
  InsideTestTerms terms;
  const double t = countTolerance;
  const std::array<Point, 3>& r = references;
  terms.firstRays = {{r[0].x, r[1].x}, {r[0].y, r[1].y}};
  terms.thirdRay = {{r[2].x, r[2].x}, {r[2].y, r[2].y}};
  terms.rightmostX = std::max({r[0].x, r[1].x, r[2].x});
  terms.topmostY = std::max({r[0].y, r[1].y, r[2].y});
  // Rays 0 and 1 from a query point at or below both reference points have
  // boxes whose upper y bound is reference.y + t (Widen takes the query's y
  // as the smaller), and CanShareWith fails for every edge whose box does not
  // start below that; likewise in x. Then neither ray crosses, and their two
  // votes say outside. A NaN reference coordinate is left alone.
  auto noEdgeBelow = [&](auto lowerBound, double rayHi) {
    if (std::isnan(rayHi))
      return false;
    for (const RegionEdge& edge : edges) {
      if (lowerBound(edge.countBox) < rayHi)
        return false;
    }
    return true;
  };
  auto yLo = [](const WidenedBox& box) { return box.y.lo; };
  auto xLo = [](const WidenedBox& box) { return box.x.lo; };
  if (noEdgeBelow(yLo, r[0].y + t) && noEdgeBelow(yLo, r[1].y + t))
    terms.outsideBelowY = r[1].y < r[0].y ? r[1].y : r[0].y;
  if (noEdgeBelow(xLo, r[0].x + t) && noEdgeBelow(xLo, r[1].x + t))
    terms.outsideLeftX = r[1].x < r[0].x ? r[1].x : r[0].x;
  // Every ray's box must reach below and left of every edge's box, strictly
  // as CanShareWith compares; a NaN fails.
  bool quick = std::isfinite(t);
  for (const Point& reference : r) {
    if (std::isnan(reference.x) || std::isnan(reference.y))
      quick = false;
    for (const RegionEdge& edge : edges) {
      if (!(reference.x - t < edge.countBox.x.hi && reference.y - t < edge.countBox.y.hi))
        quick = false;
    }
  }
  terms.quick = quick;
  if (!quick)
    return terms;
  for (const RegionEdge& edge : edges) {
    const WidenedBox& box = edge.countBox;
    auto both = [](double v, double(&lanes)[2]) { lanes[0] = lanes[1] = v; };
    auto lower = [&](LowerBoundLanes& lanes, int lane, Point reference) {
      lanes.x[lane] = LowerBound(box.x.lo, reference.x - t);
      lanes.y[lane] = LowerBound(box.y.lo, reference.y - t);
    };
    QuickEdge& quickEdge = terms.edges.emplace_back();
    const LineForm& form = edge.form;
    both(form.steep ? form.inverseSlope : form.slope, quickEdge.slope);
    both(form.steep ? form.xIntercept : form.intercept, quickEdge.intercept);
    both(edge.from.x, quickEdge.fromX);
    both(box.x.hi, quickEdge.xHi);
    both(box.y.hi, quickEdge.yHi);
    lower(quickEdge.firstRays, 0, r[0]);
    lower(quickEdge.firstRays, 1, r[1]);
    lower(quickEdge.thirdRay, 0, r[2]);
    lower(quickEdge.thirdRay, 1, r[2]);
    std::size_t e = terms.edges.size() - 1;
    (form.vertical ? terms.verticalEdges : form.steep ? terms.steepEdges : terms.flatEdges).Set(e);
  }
  return terms;
}

}  // namespace kageo
