// The erase region: the polygon whose inside kageo erases, with the run's
// tolerance and the reference points of the inside test. Set-up makes it
// once from the corners the records gave; nothing changes it afterwards.
#ifndef KAGEO_REGION_ERASE_REGION_H_
#define KAGEO_REGION_ERASE_REGION_H_

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/number_writer.h"
#include "common/text_sink.h"
#include "records/region_corners.h"
#include "records/shapes.h"
#include "region/direction_index.h"
#include "region/edge_index.h"
#include "region/inside_test_terms.h"
#include "region/region_edge.h"

namespace kageo {

// The reference points lie this far (times the layer group's scale) below the
// lowest vertex, and left of the leftmost vertex by the three distances of
// kReferenceLeft: outside the region, and apart, so that the three rays from
// one query point run in different directions and one passing through a
// vertex is outvoted.
inline constexpr double kReferenceBelow = 8.0;
inline constexpr double kReferenceLeft[3] = {10.0, 10.5, 11.0};

struct EraseRegion {
  std::vector<Point> vertices;                     // in the order picked, repeats removed
  std::array<Point, 3> references = {};            // every ray of the inside test ends at one
  double tolerance = kBaseTolerance;               // scaled once by the layer group's scale
  CornerLimit cornerLimit = CornerLimit::Nine;     // NinetyNine under -m
  std::vector<RegionEdge> edges;                   // 1→2 … n→1, one per vertex
  std::vector<EdgePair> edgePairs;                 // the edges two by two
  double countTolerance = kBaseTolerance / 100.0;  // tolerance / 100
  InsideTestTerms insideTest;
  EdgeIndex edgeIndex;            // the edges by their boxes, for a region of many edges
  DirectionIndex directionIndex;  // the edges by direction from each reference point, likewise
  // The smallest box that holds every edge's cut box: a point outside it lies
  // in none of them.
  WidenedBox cutReach = {{0.0, 0.0}, {0.0, 0.0}};
};

// The region of these vertices, reference points and tolerance, with its
// edges (and their pairs) in the order of ForEachEdge and the inside test's
// terms made from them. Set-up makes its region so; a region made by hand
// (more than nine corners, reference points of its own) is made so too.
EraseRegion MakeEraseRegion(std::vector<Point> vertices,
                            const std::array<Point, 3>& references,
                            double tolerance,
                            CornerLimit limit = CornerLimit::Nine);

// MakeEraseRegion into a region that already exists (the run's own), so
// that no second region lives on the stack; what it held is replaced.
void BuildEraseRegion(EraseRegion& region,
                      std::vector<Point> vertices,
                      const std::array<Point, 3>& references,
                      double tolerance,
                      CornerLimit limit);

// Calls visit(from, to) for the edges of the vertices in their fixed order:
// 1→2, 2→3 … (n-1)→n, then the closing edge n→1.
template <typename Visit>
void ForEachEdge(std::span<const Point> vertices, Visit visit) {
  if (vertices.empty())
    return;
  for (std::size_t i = 0; i + 1 < vertices.size(); ++i) visit(vertices[i], vertices[i + 1]);
  visit(vertices.back(), vertices.front());
}

template <typename Visit>
void ForEachEdge(const EraseRegion& region, Visit visit) {
  ForEachEdge(std::span<const Point>(region.vertices), visit);
}

struct RegionSetUpOutput {
  bool echoOutline;  // write the outline after the first comment record
  TextSink& output;  // the records
  TextSink& console;
  NumberText numberText = NumberText::E;  // how the outline's numbers are written
};

// Checks the picked corners, removes repeated ones, echoes the outline when
// asked, scales the tolerance and places the reference points. Fails (no
// region), after printing "消去範囲の指定が変です pp= %d\n" on the console,
// when the corners are not complete under the limit (CornersComplete: fewer
// than 3 or more than 9 (99) corners, or under NinetyNine a corner from 1
// to the count not given; all with the count as read), or when fewer than 3
// differ (with that number).
std::optional<EraseRegion> SetUpEraseRegion(const RegionCorners& corners,
                                            CornerLimit limit,
                                            std::int16_t layerGroup,
                                            const RegionSetUpOutput& out);

// SetUpEraseRegion into the run's own region: true when it is set up; on
// failure region is left as it was.
bool SetUpEraseRegionIn(EraseRegion& region,
                        const RegionCorners& corners,
                        CornerLimit limit,
                        std::int16_t layerGroup,
                        const RegionSetUpOutput& out);

// Removes every later repetition of a vertex (exact equality), keeping the
// order of first occurrence.
void RemoveRepeatedVertices(std::vector<Point>& vertices);

// Writes the edges 1→2 … n→1 of the vertices as line records with their
// numbers in the form, then "##\n".
void EchoRegionOutline(std::span<const Point> vertices, TextSink& output, NumberText form);

// The scale of the layer group, widened to double; 1 when the group is outside
// 0 to 15 or its scale is not a positive finite number, since a scale of 0 or
// less would put the reference points on or inside the region.
double LayerGroupScale(const RegionCorners& corners, std::int16_t layerGroup);

}  // namespace kageo

#endif  // KAGEO_REGION_ERASE_REGION_H_
