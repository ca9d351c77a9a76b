/*
 * Turns the picked corners into the region that the erasing works with. Set-up checks the corners,
 * drops repeats, echoes the outline if asked, and derives the tolerance and the three reference
 * points from the layer group's scale. BuildEraseRegion then fills the region, making the edges
 * first because the pairs, the inside test's terms, both indexes and the cut reach are all
 * computed from them. Set-up writes to the region only in that last step, so a refused set of
 * corners leaves it as it was.
 */
#include "region/erase_region.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "common/number_writer.h"
#include "common/sequences.h"

namespace kageo {
namespace {

// The text is spelled as code page 932 bytes, so it does not depend on the encoding of the source.
void ReportBadRegion(TextSink& console, int count) {
  // "消去範囲の指定が変です pp= " (the erase range is given wrongly)
  std::string message =
      "\x8f\xc1\x8b\x8e\x94\xcd\x88\xcd\x82\xcc\x8e\x77\x92\xe8\x82\xaa\x95\xcf\x82\xc5\x82\xb7"
      " pp= ";
  AppendDecimal(message, count);
  message += '\n';
  console.Write(message);
}

}  // namespace

void RemoveRepeatedVertices(std::vector<Point>& vertices) {
  // Repeated only under exact equality of both coordinates.
  std::size_t count = RemoveLaterDuplicates(std::span<Point>(vertices), [](Point kept, Point p) {
    return p.x == kept.x && p.y == kept.y;
  });
  vertices.resize(count);
}

void EchoRegionOutline(std::span<const Point> vertices, TextSink& output, NumberText form) {
  // The whole outline is gathered first and goes out in one Write; a triangle gives three edge
  // lines and the closing mark.
  std::string text;
  ForEachEdge(vertices, [&](Point from, Point to) {
    AppendEachNumber(text, form, {from.x, from.y, to.x, to.y});
    text += '\n';
  });
  text += "##\n";
  output.Write(text);
}

namespace {

// The smallest box holding every edge's cut box; a bound that is NaN holds
// nothing and is passed over, and no edges give a box that holds nothing.
WidenedBox CutReachOf(const std::vector<RegionEdge>& edges) {
  const double inf = std::numeric_limits<double>::infinity();
  WidenedBox reach{{inf, -inf}, {inf, -inf}};
  for (const RegionEdge& edge : edges) {
    const WidenedBox& box = edge.cutBox;
    if (box.x.lo < reach.x.lo)
      reach.x.lo = box.x.lo;
    if (box.x.hi > reach.x.hi)
      reach.x.hi = box.x.hi;
    if (box.y.lo < reach.y.lo)
      reach.y.lo = box.y.lo;
    if (box.y.hi > reach.y.hi)
      reach.y.hi = box.y.hi;
  }
  return reach;
}

}  // namespace

void BuildEraseRegion(EraseRegion& region,
                      std::vector<Point> vertices,
                      const std::array<Point, 3>& references,
                      double tolerance,
                      CornerLimit limit) {
  // The vertices must be in place before ForEachEdge(region) walks them, and the tolerance before
  // the edges are widened by it.
  region.vertices = std::move(vertices);
  region.references = references;
  region.tolerance = tolerance;
  region.cornerLimit = limit;
  // The region may hold the edges of an earlier build, and push_back would add to them.
  region.edges.clear();
  ForEachEdge(region, [&](Point from, Point to) {
    region.edges.push_back(EdgeBetween(from, to, region.tolerance));
  });
  // Needed before the inside test's terms, which are made with this tolerance and not with the
  // region's own.
  region.countTolerance = CrossingTolerance(CrossingMode::Count, region.tolerance);
  region.edgePairs = EdgePairsOf(region.edges);
  region.insideTest = InsideTestTermsOf(region.edges, region.references, region.countTolerance);
  region.edgeIndex = EdgeIndexOf(region.edges);
  region.cutReach = CutReachOf(region.edges);
  region.directionIndex = DirectionIndexOf(region.edges, region.references);
}

EraseRegion MakeEraseRegion(std::vector<Point> vertices,
                            const std::array<Point, 3>& references,
                            double tolerance,
                            CornerLimit limit) {
  EraseRegion region;
  BuildEraseRegion(region, std::move(vertices), references, tolerance, limit);
  return region;
}

double LayerGroupScale(const RegionCorners& corners, std::int16_t layerGroup) {
  // The group indexes the array below, so the range is checked before the read.
  if (layerGroup < 0 || layerGroup >= kLayerGroups)
    return 1.0;
  double scale = static_cast<double>(corners.layerGroupScale[layerGroup]);
  // Positive and finite; a NaN fails the first comparison.
  if (!(scale > 0.0) || std::isinf(scale))
    return 1.0;
  return scale;
}

bool SetUpEraseRegionIn(EraseRegion& region,
                        const RegionCorners& corners,
                        CornerLimit limit,
                        std::int16_t layerGroup,
                        const RegionSetUpOutput& out) {
  if (!CornersComplete(corners, limit)) {
    ReportBadRegion(out.console, corners.vertexCount);
    return false;
  }
  // A copy, so that removing repeats leaves the corners as read. CornersComplete has bounded
  // vertexCount by now, which keeps the end iterator within the picked corners.
  std::vector<Point> vertices(corners.picked.begin(), corners.picked.begin() + corners.vertexCount);
  RemoveRepeatedVertices(vertices);
  const int count = static_cast<int>(vertices.size());
  // Corners that passed the first check can still fail here: A B A counts three as read but leaves
  // two.
  if (count < kMinVertices) {
    ReportBadRegion(out.console, count);
    return false;
  }
  if (out.echoOutline)
    EchoRegionOutline(vertices, out.output, out.numberText);

  double s = LayerGroupScale(corners, layerGroup);
  double tolerance = kBaseTolerance * s;

  // The two minima are taken apart and may come from different vertices: (3, 7), (9, 2), (5, 12)
  // give 3 and 2.
  double minX = vertices[0].x;
  double minY = vertices[0].y;
  for (std::size_t i = 1; i < vertices.size(); ++i) {
    if (vertices[i].x < minX)
      minX = vertices[i].x;
    if (vertices[i].y < minY)
      minY = vertices[i].y;
  }
  // All three points share this y and differ in x only. With both minima 0 and a scale of 10, y is
  // 0 - 8 * 10 = -80 and x is -100, -105 and -110.
  double y = minY - kReferenceBelow * s;
  std::array<Point, 3> references;
  for (int r = 0; r < 3; ++r) references[r] = {minX - kReferenceLeft[r] * s, y};
  BuildEraseRegion(region, std::move(vertices), references, tolerance, limit);
  return true;
}

std::optional<EraseRegion> SetUpEraseRegion(const RegionCorners& corners,
                                            CornerLimit limit,
                                            std::int16_t layerGroup,
                                            const RegionSetUpOutput& out) {
  // Made inside the optional and filled there, so no second region has to be moved into it.
  std::optional<EraseRegion> region(std::in_place);
  if (!SetUpEraseRegionIn(*region, corners, limit, layerGroup, out))
    return std::nullopt;
  return region;
}

}  // namespace kageo
