// The region's edges side by side in SSE2 lanes, and the terms of the inside
// test's quick path, made once at set-up.
#ifndef KAGEO_REGION_INSIDE_TEST_TERMS_H_
#define KAGEO_REGION_INSIDE_TEST_TERMS_H_

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "records/shapes.h"
#include "region/region_edge.h"

namespace kageo {

// The boxes of two edges side by side, one value per edge in each field.
struct BoxLanes {
  alignas(16) double xLo[2];
  alignas(16) double xHi[2];
  alignas(16) double yLo[2];
  alignas(16) double yHi[2];
};

// Edges 2k and 2k + 1 of the region's order side by side, so that the
// kernel and the circle clipper run the very same operations on both at
// once (one lane per edge). In a region of an odd number of edges the last
// pair's second lane is padding: its boxes are NaN, within which no point
// lies, so it yields nothing.
struct EdgePair {
  alignas(16) double slope[2];
  alignas(16) double intercept[2];
  alignas(16) double fromX[2];
  alignas(16) std::int64_t vertical[2];  // all bits set for a vertical edge, else 0
  BoxLanes countBox;
  BoxLanes cutBox;
  // The circle's terms (see CircleCrossingTerms).
  alignas(16) std::int64_t solvedForY[2];  // all bits set for a steep edge, else 0
  alignas(16) double circleSlope[2];
  alignas(16) double circleIntercept[2];
  alignas(16) double slopeSquaredPlusOne[2];
  alignas(16) double slopeTimesIntercept[2];
  alignas(16) double interceptSquared[2];
  alignas(16) double twiceIntercept[2];
  alignas(16) double minusXSquared[2];
  alignas(16) double twiceX[2];

  const BoxLanes& Box(CrossingMode mode) const {
    return mode == CrossingMode::Count ? countBox : cutBox;
  }
};

// The edges two by two, in their order.
std::vector<EdgePair> EdgePairsOf(std::span<const RegionEdge> edges);

// The reference points as the inside test's quick path takes them: rays 0
// and 1 in lanes 0 and 1 of the first, ray 2 in both lanes of the second.
// The quick path serves query points strictly right of and above all three
// reference points, and only when every ray's box, which then reaches from
// its reference point minus the tolerance / 100 to the query point plus it,
// reaches left of and below every edge's box (a set-up region's reference
// points lie far below and left of it).
struct ReferenceLanes {
  alignas(16) double x[2];
  alignas(16) double y[2];
};

// The bounds that a crossing of an edge with two rays must lie strictly
// above, one ray per lane: the larger of the edge's and the ray's lower
// bound, or NaN (which nothing lies above) when the edge's is NaN.
struct LowerBoundLanes {
  alignas(16) double x[2];
  alignas(16) double y[2];
};

// An edge as the quick path intersects it with two rays at once: each value
// in both lanes.
struct QuickEdge {
  alignas(16) double slope[2];
  alignas(16) double intercept[2];
  alignas(16) double fromX[2];
  alignas(16) double xHi[2];  // the count box's upper bounds, never NaN
  alignas(16) double yHi[2];
  LowerBoundLanes firstRays;
  LowerBoundLanes thirdRay;
  bool vertical;
};

struct InsideTestTerms {
  // A query point at or below outsideBelowY, or at or left of outsideLeftX,
  // lies outside: the boxes of its rays 0 and 1 then end at the reference
  // points plus the tolerance / 100, and set-up found every edge's box to
  // start at or beyond that, so neither ray crosses an edge. NaN (which no
  // coordinate is at or below) where set-up did not find so.
  double outsideBelowY = std::numeric_limits<double>::quiet_NaN();
  double outsideLeftX = std::numeric_limits<double>::quiet_NaN();
  bool quick = false;     // the quick path may be taken
  double rightmostX = 0;  // the largest x of the reference points
  double topmostY = 0;    // the largest y of the reference points
  ReferenceLanes firstRays = {};
  ReferenceLanes thirdRay = {};
  std::vector<QuickEdge> edges;  // in the order of the region's edges
};

// The terms of the inside test for these edges, the three reference points
// and the count tolerance (tolerance / 100).
InsideTestTerms InsideTestTermsOf(std::span<const RegionEdge> edges,
                                  const std::array<Point, 3>& references,
                                  double countTolerance);

}  // namespace kageo

#endif  // KAGEO_REGION_INSIDE_TEST_TERMS_H_
