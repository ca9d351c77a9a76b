#include "region/edge_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "random_geometry.h"

namespace kageo {
namespace {

// The set of edges whose box of the mode can share a point with the box, as
// a look at every edge finds it.
EdgeMask SharingByScan(const std::vector<RegionEdge>& edges,
                       CrossingMode mode,
                       const WidenedBox& box) {
  EdgeMask sharing;
  for (std::size_t e = 0; e < edges.size(); ++e) {
    if (edges[e].Box(mode).CanShareWith(box))
      sharing.Set(e);
  }
  return sharing;
}

// The set of edges whose box of the mode starts strictly left of and below
// (x, y), as the quick inside test meets them.
EdgeMask StartingBelowByScan(const std::vector<RegionEdge>& edges, double x, double y) {
  EdgeMask starting;
  for (std::size_t e = 0; e < edges.size(); ++e) {
    if (edges[e].countBox.x.lo < x && edges[e].countBox.y.lo < y)
      starting.Set(e);
  }
  return starting;
}

TEST(EdgeIndex, IsBuiltOnlyForRegionsOfManyEdges) {
  std::vector<RegionEdge> edges;
  for (std::size_t i = 0; i < kIndexedEdges; ++i)
    edges.push_back(EdgeBetween({double(i), 0.0}, {double(i), 1.0}, kBaseTolerance));
  EXPECT_FALSE(EdgeIndexOf(edges).built);
  edges.push_back(EdgeBetween({0.0, 0.0}, {1.0, 1.0}, kBaseTolerance));
  EXPECT_TRUE(EdgeIndexOf(edges).built);
}

// Edges of random corners (huge, tiny, non-finite and shared coordinates,
// some regions scaled far up or down) against random boxes, some of NaN or
// infinite bounds, some of a region's own bounds: the index finds exactly the
// edges that a look at every edge finds.
TEST(EdgeIndex, FindsExactlyTheEdgesAScanFinds) {
  testing::Coordinates coordinates(20261223);
  std::mt19937& random = coordinates.random();
  const double scales[] = {1.0, 1e-300, 1e300, 1e-6, 1e6};
  const double tolerances[] = {
      0.00032, 0.75, 1e-300, 0.0, std::numeric_limits<double>::infinity(), std::nan("")};
  auto pick = [&](auto& values) {
    return values[std::uniform_int_distribution<std::size_t>(0, std::size(values) - 1)(random)];
  };
  for (int round = 0; round < 3000; ++round) {
    coordinates.Reset();
    const double scale = pick(scales);
    const double tolerance = pick(tolerances);
    int n = std::uniform_int_distribution<int>(kIndexedEdges + 1, kVertexCapacity)(random);
    std::vector<Point> corners;
    for (int i = 0; i < n; ++i) {
      Point p = coordinates.NextPoint();
      corners.push_back({p.x * scale, p.y * scale});
    }
    std::vector<RegionEdge> edges;
    for (int i = 0; i < n; ++i)
      edges.push_back(EdgeBetween(corners[i], corners[(i + 1) % n], tolerance));
    const EdgeIndex index = EdgeIndexOf(edges);
    ASSERT_TRUE(index.built);
    // A bound of the boxes' own, a step beside one, or a new value.
    auto bound = [&] {
      const RegionEdge& edge = edges[std::uniform_int_distribution<int>(0, n - 1)(random)];
      const double own[] = {edge.cutBox.x.lo, edge.cutBox.x.hi, edge.countBox.y.lo,
                            edge.countBox.y.hi};
      double v = pick(own);
      switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0:
          return v;
        case 1:
          return std::nextafter(v, std::numeric_limits<double>::infinity());
        case 2:
          return std::nextafter(v, -std::numeric_limits<double>::infinity());
        default:
          return coordinates.Next() * scale;
      }
    };
    for (int probe = 0; probe < 20; ++probe) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " probe " << probe);
      Point c{bound(), bound()};
      Point d{bound(), bound()};
      double tol = std::uniform_int_distribution<int>(0, 1)(random) ? tolerance / 100.0 : tolerance;
      const WidenedBox box = WidenedBoxOf(c, d, tol);
      for (CrossingMode mode : {CrossingMode::Count, CrossingMode::Record}) {
        ASSERT_EQ(SharingByScan(edges, mode, box).words, index.Boxes(mode).CanShareWith(box).words);
      }
      const BoxOrder& boxes = index.countBoxes;
      ASSERT_EQ(StartingBelowByScan(edges, c.x, c.y).words,
                (boxes.xLo.Below(c.x) & boxes.yLo.Below(c.y)).words);
    }
  }
}

}  // namespace
}  // namespace kageo
