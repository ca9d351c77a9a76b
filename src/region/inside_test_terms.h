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
#include "region/edge_index.h"
#include "region/region_edge.h"

namespace kageo {

// The boxes of two edges side by side, one value per edge in each field.
struct BoxLanes {
  alignas(16) double xLo[2];
  alignas(16) double xHi[2];
  alignas(16) double yLo[2];
  alignas(16) double yHi[2];
};

// How an edge's line meets a line of one form, u = s·v + t (a flat line
// y = m·x + k, solved for v = x, or a steep one x = n·y + h, solved for
// v = y): v = (interceptFactor·t + offset) / (base - slopeFactor·s). With
// the terms below that is each formula of IntersectEdge bit for bit, since
// 1·t is t, t + (-c) is t - c, and -0 - (-1·s) is s, signed zeros, NaN and
// infinities included:
// - a flat edge (m1, k1): against flat lines 1, -k1, m1, 1; against steep
//   ones m1, k1, 1, m1;
// - a steep edge (n1, h1): against flat lines n1, h1, 1, n1; against steep
//   ones 1, -h1, n1, 1;
// - a vertical edge at x: against steep lines -1, x, -0, -1, which gives
//   (x - h) / n; against flat lines its own x is taken instead (all terms 0).
// parallelSlope is the edge's slope in the lines' form (m1 against flat
// lines, n1 against steep ones), NaN (which equals nothing) for an edge of
// another form: where it equals the line's, the lines are parallel or
// coincide, and the formula does not apply.
struct MeetingTerms {
  double interceptFactor;
  double offset;
  double base;
  double slopeFactor;
  double parallelSlope;
};

// The terms of the edge's line (of this form, from `from`) against flat or
// steep lines.
MeetingTerms MeetingTermsOf(const LineForm& edge, Point from, bool againstSteep);

// MeetingTerms side by side, one value per lane in each field.
struct MeetingLanes {
  alignas(16) double interceptFactor[2];
  alignas(16) double offset[2];
  alignas(16) double base[2];
  alignas(16) double slopeFactor[2];
  alignas(16) double parallelSlope[2];
};

// Edges 2k and 2k + 1 of the region's order side by side, so that the
// kernel and the circle clipper run the very same operations on both at
// once (one lane per edge). In a region of an odd number of edges the last
// pair's second lane is padding: its boxes are NaN, within which no point
// lies, so it yields nothing.
struct EdgePair {
  MeetingLanes againstFlat;
  MeetingLanes againstSteep;
  alignas(16) double fromX[2];
  alignas(16) std::int64_t vertical[2];  // all bits set for a vertical edge, else 0
  BoxLanes countBox;
  BoxLanes cutBox;
  // The rest of the vertices, which a circle takes into its own frame.
  alignas(16) double fromY[2];
  alignas(16) double toX[2];
  alignas(16) double toY[2];

  const BoxLanes& Box(CrossingMode mode) const {
    return mode == CrossingMode::Count ? countBox : cutBox;
  }
  const MeetingLanes& Against(bool steepLines) const {
    return steepLines ? againstSteep : againstFlat;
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
  alignas(16) double slope[2];      // m of a flat edge, n of a steep one (see LineForm)
  alignas(16) double intercept[2];  // k of a flat edge, h of a steep one
  alignas(16) double fromX[2];
  alignas(16) double xHi[2];  // the count box's upper bounds, never NaN
  alignas(16) double yHi[2];
  LowerBoundLanes firstRays;
  LowerBoundLanes thirdRay;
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
  // The edges by their form, for the quick path to intersect each kind in a
  // loop of its own (a count's parity does not depend on the order).
  EdgeMask flatEdges;
  EdgeMask steepEdges;
  EdgeMask verticalEdges;
};

// The terms of the inside test for these edges, the three reference points
// and the count tolerance (tolerance / 100).
InsideTestTerms InsideTestTermsOf(std::span<const RegionEdge> edges,
                                  const std::array<Point, 3>& references,
                                  double countTolerance);

}  // namespace kageo

#endif  // KAGEO_REGION_INSIDE_TEST_TERMS_H_
