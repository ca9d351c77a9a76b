#include "region/erase_region.h"

#include <cmath>
#include <ostream>
#include <span>
#include <string>

#include "common/numbers.h"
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

void EchoRegionOutline(const EraseRegion& region, TextSink& output) {
  std::string text;
  ForEachEdge(region, [&](Point from, Point to) {
    AppendEachE(text, {from.x, from.y, to.x, to.y});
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
  circle.slopeSquaredPlusOne = 1.0 + m * m;
  circle.slopeTimesIntercept = m * b;
  circle.interceptSquared = b * b;
  circle.twiceIntercept = 2.0 * b;
  return edge;
}

void ComputeEdges(EraseRegion& region) {
  region.edges.clear();
  ForEachEdge(region, [&](Point from, Point to) {
    region.edges.push_back(EdgeBetween(from, to, region.tolerance));
  });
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
    EchoRegionOutline(region, out.output);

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
