#include "region/erase_region.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <span>
#include <string>

#include "common/number_writer.h"
#include "common/sequences.h"

namespace kageo {
namespace {

void ReportBadRegion(TextSink& console, int count) {
  // "消去範囲の指定が変です pp= " (the erase range is given wrongly)
  std::string message =
      "\x8f\xc1\x8b\x8e\x94\xcd\x88\xcd\x82\xcc\x8e\x77\x92\xe8\x82\xaa\x95\xcf\x82\xc5\x82\xb7"
      " pp= ";
  AppendDecimal(message, count);
  message += '\n';
  console.Write(message);
}

// True when a corner from 1 to the count was named by no hp record: it would
// stand at (0, 0), where nobody picked it.
bool HasMissingCorner(const EraseRegion& region) {
  for (int corner = 1; corner <= region.vertexCount; ++corner) {
    if (!region.givenCorners[static_cast<std::size_t>(corner)])
      return true;
  }
  return false;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, SetUpResult result) {
  return os << (result == SetUpResult::Succeeded ? "Succeeded" : "Failed");
}

int RemoveRepeatedVertices(PointTable& points, int count) {
  std::span<Point> vertices(points.slots + 1, static_cast<std::size_t>(count));
  // Repeated only under exact equality of both coordinates.
  return static_cast<int>(RemoveLaterDuplicates(
      vertices, [](Point kept, Point p) { return p.x == kept.x && p.y == kept.y; }));
}

void EchoRegionOutline(const EraseRegion& region, TextSink& output, NumberText form) {
  std::string text;
  ForEachEdge(region, [&](Point from, Point to) {
    AppendEachNumber(text, form, {from.x, from.y, to.x, to.y});
    text += '\n';
  });
  text += "##\n";
  output.Write(text);
}

RegionEdge EdgeBetween(Point from, Point to, double tolerance) {
  RegionEdge edge{from,
                  to,
                  from.x == to.x,
                  0.0,
                  0.0,
                  WidenedBoxOf(from, to, CrossingTolerance(CrossingMode::Count, tolerance)),
                  WidenedBoxOf(from, to, CrossingTolerance(CrossingMode::Record, tolerance)),
                  {}};
  CircleCrossingTerms& circle = edge.circle;
  if (edge.vertical) {
    double x = from.x;
    circle.minusXSquared = -x * x;
    circle.twiceX = 2.0 * x;
    return edge;
  }
  double m = (from.y - to.y) / (from.x - to.x);
  double b = from.y - m * from.x;
  edge.slope = m;
  edge.intercept = b;
  circle.solvedForY = std::fabs(from.x - to.x) < std::fabs(from.y - to.y);
  if (circle.solvedForY) {
    m = (from.x - to.x) / (from.y - to.y);
    b = from.x - m * from.y;
  }
  circle.slope = m;
  circle.intercept = b;
  circle.slopeSquaredPlusOne = 1.0 + m * m;
  circle.slopeTimesIntercept = m * b;
  circle.interceptSquared = b * b;
  circle.twiceIntercept = 2.0 * b;
  return edge;
}

namespace {

void SetLanes(BoxLanes& lanes, int lane, const WidenedBox& box) {
  lanes.xLo[lane] = box.x.lo;
  lanes.xHi[lane] = box.x.hi;
  lanes.yLo[lane] = box.y.lo;
  lanes.yHi[lane] = box.y.hi;
}

void SetLane(EdgePair& pair, int lane, const RegionEdge& edge) {
  pair.slope[lane] = edge.slope;
  pair.intercept[lane] = edge.intercept;
  pair.fromX[lane] = edge.from.x;
  pair.vertical[lane] = edge.vertical ? ~std::int64_t{0} : 0;
  SetLanes(pair.countBox, lane, edge.countBox);
  SetLanes(pair.cutBox, lane, edge.cutBox);
  const CircleCrossingTerms& circle = edge.circle;
  pair.solvedForY[lane] = circle.solvedForY ? ~std::int64_t{0} : 0;
  pair.circleSlope[lane] = circle.slope;
  pair.circleIntercept[lane] = circle.intercept;
  pair.slopeSquaredPlusOne[lane] = circle.slopeSquaredPlusOne;
  pair.slopeTimesIntercept[lane] = circle.slopeTimesIntercept;
  pair.interceptSquared[lane] = circle.interceptSquared;
  pair.twiceIntercept[lane] = circle.twiceIntercept;
  pair.minusXSquared[lane] = circle.minusXSquared;
  pair.twiceX[lane] = circle.twiceX;
}

// The padding lane: boxes of NaN bounds, which every comparison fails.
RegionEdge PaddingEdge() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const WidenedBox none{{nan, nan}, {nan, nan}};
  return {{0.0, 0.0}, {0.0, 0.0}, false, 0.0, 0.0, none, none, {}};
}

// The bound that v > bound tests as v > edgeBound && v > rayBound: the
// larger, or the edge's NaN.
double LowerBound(double edgeBound, double rayBound) {
  return edgeBound < rayBound ? rayBound : edgeBound;
}

InsideTestTerms InsideTestTermsOf(const EraseRegion& region) {
  InsideTestTerms terms;
  const double t = region.countTolerance;
  Point r[3];
  for (int i = 0; i < 3; ++i) r[i] = region.points.At(kReferenceSlots[i]);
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
    for (const RegionEdge& edge : region.edges) {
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
    for (const RegionEdge& edge : region.edges) {
      if (!(reference.x - t < edge.countBox.x.hi && reference.y - t < edge.countBox.y.hi))
        quick = false;
    }
  }
  terms.quick = quick;
  if (!quick)
    return terms;
  for (const RegionEdge& edge : region.edges) {
    const WidenedBox& box = edge.countBox;
    auto both = [](double v, double(&lanes)[2]) { lanes[0] = lanes[1] = v; };
    auto lower = [&](LowerBoundLanes& lanes, int lane, Point reference) {
      lanes.x[lane] = LowerBound(box.x.lo, reference.x - t);
      lanes.y[lane] = LowerBound(box.y.lo, reference.y - t);
    };
    QuickEdge& quickEdge = terms.edges.emplace_back();
    both(edge.slope, quickEdge.slope);
    both(edge.intercept, quickEdge.intercept);
    both(edge.from.x, quickEdge.fromX);
    both(box.x.hi, quickEdge.xHi);
    both(box.y.hi, quickEdge.yHi);
    lower(quickEdge.firstRays, 0, r[0]);
    lower(quickEdge.firstRays, 1, r[1]);
    lower(quickEdge.thirdRay, 0, r[2]);
    lower(quickEdge.thirdRay, 1, r[2]);
    quickEdge.vertical = edge.vertical;
  }
  return terms;
}

}  // namespace

void ComputeEdges(EraseRegion& region) {
  region.edges.clear();
  ForEachEdge(region, [&](Point from, Point to) {
    region.edges.push_back(EdgeBetween(from, to, region.tolerance));
  });
  region.countTolerance = CrossingTolerance(CrossingMode::Count, region.tolerance);
  region.edgePairs.assign((region.edges.size() + 1) / 2, EdgePair{});
  for (std::size_t i = 0; i < region.edgePairs.size() * 2; ++i) {
    const RegionEdge& edge = i < region.edges.size() ? region.edges[i] : PaddingEdge();
    SetLane(region.edgePairs[i / 2], static_cast<int>(i % 2), edge);
  }
  region.insideTest = InsideTestTermsOf(region);
}

double LayerGroupScale(const EraseRegion& region, std::int16_t layerGroup) {
  if (layerGroup < 0 || layerGroup >= kLayerGroups)
    return 1.0;
  double scale = static_cast<double>(region.layerGroupScale[layerGroup]);
  // Positive and finite; a NaN fails the first comparison.
  if (!(scale > 0.0) || std::isinf(scale))
    return 1.0;
  return scale;
}

SetUpResult SetUpEraseRegion(EraseRegion& region,
                             std::int16_t layerGroup,
                             const RegionSetUpOutput& out) {
  if (region.vertexCount < kMinVertices || region.vertexCount > MaxVertices(region.cornerLimit)) {
    ReportBadRegion(out.console, region.vertexCount);
    return SetUpResult::Failed;
  }
  if (region.cornerLimit == CornerLimit::NinetyNine && HasMissingCorner(region)) {
    ReportBadRegion(out.console, region.vertexCount);
    return SetUpResult::Failed;
  }
  region.vertexCount = RemoveRepeatedVertices(region.points, region.vertexCount);
  if (region.vertexCount < kMinVertices) {
    ReportBadRegion(out.console, region.vertexCount);
    return SetUpResult::Failed;
  }
  if (out.echoOutline)
    EchoRegionOutline(region, out.output, out.numberText);

  double s = LayerGroupScale(region, layerGroup);
  region.tolerance = region.tolerance * s;

  PointTable& p = region.points;
  double minX = p.slots[1].x;
  double minY = p.slots[1].y;
  for (int i = 2; i <= region.vertexCount; ++i) {
    if (p.slots[i].x < minX)
      minX = p.slots[i].x;
    if (p.slots[i].y < minY)
      minY = p.slots[i].y;
  }
  double y = minY - kReferenceBelow * s;
  for (int r = 0; r < 3; ++r) p.Set(kReferenceSlots[r], {minX - kReferenceLeft[r] * s, y});
  ComputeEdges(region);
  return SetUpResult::Succeeded;
}

}  // namespace kageo
