/*
 * Checks the index of edges by direction from the three reference points: which regions get one,
 * and whether the edges it leaves out are truly uncrossed. The second test takes a mask of edges
 * from EdgesNear for each ray and holds it against CrossingsOf, which works out the crossings edge
 * by edge without the index. Totals gathered over the random regions are checked at the end, so
 * that the sweep cannot pass with hardly an edge left out or crossed.
 */
#include "region/direction_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "random_geometry.h"
#include "region/kernel.h"
#include "test_regions.h"

namespace kageo {
namespace {

// The crossings that the ray from query to the reference point takes with
// the edge in Count mode, as the kernel computes them.
int CrossingsOf(const RegionEdge& edge, Point query, Point reference, double countTolerance) {
  CrossingLine ray = LineThrough(query, reference, countTolerance);
  EdgeCandidates candidates = IntersectEdge(edge, ray);
  int accepted = 0;
  for (int i = 0; i < candidates.count; ++i)
    accepted += AcceptCrossing(edge.countBox, ray.box, candidates.points[i]) ? 1 : 0;
  return accepted;
}

TEST(DirectionIndex, IsBuiltOnlyWhereItsBoundHolds) {
  // Where set-up would place the points at scale 1 for a leftmost x and a lowest y of -1000: x is
  // -1000 less 10, 10.5 and 11, and y is -1000 less 8.
  const Point setUp[3] = {{-1010, -1008}, {-1010.5, -1008}, {-1011, -1008}};
  struct Case {
    const char* name;
    std::vector<Point> corners;
    Point references[3];
    double tolerance;
    bool built;
  };
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<Point> star = testing::Star99();
  std::vector<Point> starWithInfinity = star;
  starWithInfinity[5] = {inf, 0};
  std::vector<Point> twelve(star.begin(), star.begin() + 12);
  std::vector<Point> eleven(star.begin(), star.begin() + 11);
  // A count box reaches past its edge by a hundredth of the tolerance, here 0.00032 / 100 =
  // 0.0000032. A reference point at lowestY less that amount is level with the bottom of the
  // lowest count box, and no index is expected then.
  double lowestY = star[0].y;
  for (const Point& p : star) lowestY = std::fmin(lowestY, p.y);
  const Case cases[] = {
      {"99 corners", star, {setUp[0], setUp[1], setUp[2]}, 0.00032, true},
      {"12 corners", twelve, {setUp[0], setUp[1], setUp[2]}, 0.00032, true},
      {"11 corners: not indexed", eleven, {setUp[0], setUp[1], setUp[2]}, 0.00032, false},
      {"a corner at infinity", starWithInfinity, {setUp[0], setUp[1], setUp[2]}, 0.00032, false},
      {"a reference point inside", star, {setUp[0], {0, 0}, setUp[2]}, 0.00032, false},
      {"a reference point level with the lowest box",
       star,
       {setUp[0], setUp[1], {-1011, lowestY - 0.0000032}},
       0.00032,
       false},
      {"boxes widened past the reference points",
       star,
       {setUp[0], setUp[1], setUp[2]},
       2000.0,
       false},
      {"a NaN tolerance", star, {setUp[0], setUp[1], setUp[2]}, std::nan(""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.built,
              testing::HandMadeRegion(c.corners, c.tolerance, c.references).directionIndex.built);
  }
}

// Every edge that EdgesNear leaves out takes no crossing of the ray, flat or
// steep, on regions whose edges run all but along the rays, at scales from
// 1e-300 to 1e300; and it leaves out many edges (the regions' random chords reach
// across many directions).
TEST(DirectionIndex, LeavesOutOnlyEdgesTheRayDoesNotCross) {
  testing::Coordinates coordinates(20261230);
  long left = 0;
  long kept = 0;
  long crossedNear = 0;
  int unknown = 0;
  int steepRays = 0;
  for (int round = 0; round < 2000; ++round) {
    const testing::ManyCornerRegion made = testing::RandomManyCornerRegion(coordinates);
    const EraseRegion& region = made.region;
    if (!region.directionIndex.built)
      continue;
    for (int probe = 0; probe < 10; ++probe) {
      const Point query = testing::RandomRayQuery(coordinates, made);
      for (int r = 0; r < 3; ++r) {
        const Point reference = region.references[r];
        // The quick path's rays only.
        if (!(query.x > reference.x && query.y > reference.y))
          continue;
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << " probe " << probe << " ray " << r);
        CrossingLine ray = LineThrough(query, reference, region.countTolerance);
        const LineForm& form = ray.form;
        steepRays += form.steep ? 1 : 0;
        EdgeMask nearEdges;
        // A flat ray is passed with its slope, a steep one with its inverse slope. When the call
        // returns false the mask is not read, and the ray only adds to unknown.
        if (!region.directionIndex.EdgesNear(
                r, query, form.steep, form.steep ? form.inverseSlope : form.slope, nearEdges)) {
          ++unknown;
          continue;
        }
        for (std::size_t e = 0; e < region.edges.size(); ++e) {
          int crossings = CrossingsOf(region.edges[e], query, reference, region.countTolerance);
          // The layout of EdgeMask::Set: edge 70 is bit 6 of word 1. A kept edge may go uncrossed;
          // a left-out edge must.
          if ((nearEdges.words[e / 64] >> (e % 64) & 1) != 0) {
            ++kept;
            crossedNear += crossings;
            continue;
          }
          ++left;
          ASSERT_EQ(0, crossings) << "edge " << e;
        }
      }
    }
  }
  // An index that kept nearly every edge would pass the loop above, so a fair share must have been
  // left out, and enough kept edges must really be crossed.
  EXPECT_GT(left, kept / 10);
  EXPECT_GT(crossedNear, kept / 20);
  EXPECT_GT(unknown, 0);
  EXPECT_GT(steepRays, 10000);
}

}  // namespace
}  // namespace kageo
