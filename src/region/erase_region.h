// The erase region: the polygon whose inside kageo erases, with the run's
// tolerance and the reference points of the inside test.
#ifndef KAGEO_REGION_ERASE_REGION_H_
#define KAGEO_REGION_ERASE_REGION_H_

#include <bitset>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <vector>

#include "common/number_writer.h"
#include "common/text_sink.h"

namespace kageo {

inline constexpr int kMaxVertices = 9;
// Under -m: as many corners as the host hands over picked points.
inline constexpr int kMaxManyVertices = 99;
// The most corners any mode allows; the corner storage, and everything sized
// by corners, is made for this many.
inline constexpr int kVertexCapacity = kMaxManyVertices;
inline constexpr int kMinVertices = 3;
// Slots of the three reference points, after the vertex slots; every ray of
// the inside test ends at one.
inline constexpr int kReferenceSlots[3] = {kVertexCapacity + 1, kVertexCapacity + 2,
                                           kVertexCapacity + 3};
inline constexpr int kPointTableSlots = kVertexCapacity + 4;
inline constexpr int kLayerGroups = 16;
inline constexpr double kBaseTolerance = 0.00032;

// The reference points lie this far (times the layer group's scale) below the
// lowest vertex, and left of the leftmost vertex by the three distances of
// kReferenceLeft: outside the region, and apart, so that the three rays from
// one query point run in different directions and one passing through a
// vertex is outvoted.
inline constexpr double kReferenceBelow = 8.0;
inline constexpr double kReferenceLeft[3] = {10.0, 10.5, 11.0};

struct Point {
  double x;
  double y;
};

// Slots 1 to vertexCount hold the region's vertices in the order picked, the
// kReferenceSlots the reference points; slot 0 and the vertex slots above
// vertexCount hold nothing.
struct PointTable {
  Point slots[kPointTableSlots] = {};

  Point At(int slot) const { return slots[slot]; }
  void Set(int slot, Point p) { slots[slot] = p; }
};

// The most corners a region may have: nine, or 99 under -m.
enum class CornerLimit { Nine, NinetyNine };

constexpr int MaxVertices(CornerLimit limit) {
  return limit == CornerLimit::Nine ? kMaxVertices : kMaxManyVertices;
}

// How an accepted crossing is taken: Count (inside test) widens the boxes by
// tolerance / 100 and only counts; Record (cutting) widens them by tolerance
// and stores the point.
enum class CrossingMode { Count, Record };

// The widening of the crossing boxes in the mode.
inline double CrossingTolerance(CrossingMode mode, double tolerance) {
  return mode == CrossingMode::Count ? tolerance / 100.0 : tolerance;
}

// True when v lies strictly between the smaller of p and q minus tol and the
// larger plus tol; the widened box's edge is outside.
inline bool IsWithinWidened(double v, double p, double q, double tol) {
  return (p - tol < v && v < q + tol) || (q - tol < v && v < p + tol);
}

// The open interval that IsWithinWidened(v, p, q, tol) tests, with its bounds
// computed once: v passes exactly when lo < v && v < hi.
struct WidenedRange {
  double lo;
  double hi;

  bool Contains(double v) const { return lo < v && v < hi; }

  // False when no value lies in both intervals: a value that both contain
  // lies between lo and other.hi and between other.lo and hi, strictly, so
  // those bounds compare less (and none of them is NaN).
  bool CanShareWith(const WidenedRange& other) const { return lo < other.hi && other.lo < hi; }
};

// Of the two clauses of IsWithinWidened, the one that starts at the smaller
// end holds whenever the other does: rounding is monotonic, so p <= q gives
// p - tol <= q - tol and p + tol <= q + tol wherever neither side is NaN, and
// a NaN bound fails every comparison. That clause alone decides. With p or q
// NaN it has a NaN bound and nothing passes, as under both clauses.
inline WidenedRange Widen(double p, double q, double tol) {
  if (q < p)
    return {q - tol, p + tol};
  return {p - tol, q + tol};
}

struct WidenedBox {
  WidenedRange x;
  WidenedRange y;

  bool Contains(Point p) const { return x.Contains(p.x) && y.Contains(p.y); }

  // False when no point lies in both boxes.
  bool CanShareWith(const WidenedBox& other) const {
    return x.CanShareWith(other.x) && y.CanShareWith(other.y);
  }
};

// The box of the segment from p to q widened by tol, as IsWithinWidened
// tests it in x and in y.
inline WidenedBox WidenedBoxOf(Point p, Point q, double tol) {
  return {Widen(p.x, q.x, tol), Widen(p.y, q.y, tol)};
}

// What a circle's crossing with the line through an edge needs of the edge
// alone, in the order the formula uses it.
struct CircleCrossingTerms {
  // A sloped edge is y = m·x + b, solved for x; a steep one (not vertical,
  // |from.x - to.x| < |from.y - to.y|) is x = m·y + b, solved for y.
  bool solvedForY;
  double slope;                // m
  double intercept;            // b
  double slopeSquaredPlusOne;  // 1 + m * m
  double slopeTimesIntercept;  // m * b
  double interceptSquared;     // b * b
  double twiceIntercept;       // 2 * b
  // A vertical edge at x:
  double minusXSquared;  // -x * x
  double twiceX;         // 2 * x
};

// A region edge with what every crossing test needs of it, computed once.
struct RegionEdge {
  Point from;
  Point to;
  bool vertical;        // from.x == to.x exactly
  double slope;         // (from.y - to.y) / (from.x - to.x); 0 for a vertical edge
  double intercept;     // from.y - slope * from.x; 0 for a vertical edge
  WidenedBox countBox;  // widened by tolerance / 100, for the inside test
  WidenedBox cutBox;    // widened by tolerance, for cutting (lines and circles)
  CircleCrossingTerms circle;

  const WidenedBox& Box(CrossingMode mode) const {
    return mode == CrossingMode::Count ? countBox : cutBox;
  }
};

// The edge from `from` to `to` of a region with this tolerance.
RegionEdge EdgeBetween(Point from, Point to, double tolerance);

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

struct EraseRegion {
  PointTable points;                              // vertices and reference points
  int vertexCount = 0;                            // number of the last picked point read
  double tolerance = kBaseTolerance;              // scaled once by the layer group's scale
  float layerGroupScale[kLayerGroups] = {};       // from the hs record, 0 until read
  CornerLimit cornerLimit = CornerLimit::Nine;    // NinetyNine under -m
  std::bitset<kVertexCapacity + 1> givenCorners;  // corners an hp record named, under -m
  std::vector<RegionEdge> edges;                  // made by set-up: 1→2 … n→1, one per vertex
  std::vector<EdgePair> edgePairs;                // the edges two by two, made with them
  double countTolerance = kBaseTolerance / 100.0;  // tolerance / 100, made with the edges
  InsideTestTerms insideTest;                      // made with the edges
};

// Makes the region's edges (and their pairs) from vertices 1 to vertexCount
// and the tolerance, in the order of ForEachEdge, and the inside test's terms
// from them and the reference points. Set-up does this last; a region made by hand
// needs it before the kernel or the clippers use it.
void ComputeEdges(EraseRegion& region);

// Calls visit(from, to) for the region's edges in their fixed order: 1→2,
// 2→3 … (n-1)→n, then the closing edge n→1.
template <typename Visit>
void ForEachEdge(const EraseRegion& region, Visit visit) {
  const PointTable& p = region.points;
  int n = region.vertexCount;
  for (int i = 1; i < n; ++i) visit(p.At(i), p.At(i + 1));
  visit(p.At(n), p.At(1));
}

struct RegionSetUpOutput {
  bool echoOutline;  // write the outline after the first comment record
  TextSink& output;  // the records
  TextSink& console;
  NumberText numberText = NumberText::E;  // how the outline's numbers are written
};

enum class SetUpResult { Succeeded, Failed };
std::ostream& operator<<(std::ostream& os, SetUpResult result);

// Checks the picked points, removes repeated ones, echoes the outline when
// asked, scales the tolerance and places the reference points. Fails, after
// printing "消去範囲の指定が変です pp= %d\n" on the console, when fewer than 3
// or more than the limit's 9 (99) corners were picked, under CornerLimit
// NinetyNine also when a corner from 1 to the count was not given (all with
// the count as read), or when fewer than 3 differ (with that number); a
// failed set-up changes neither the tolerance nor the reference points.
SetUpResult SetUpEraseRegion(EraseRegion& region,
                             std::int16_t layerGroup,
                             const RegionSetUpOutput& out);

// Removes every later repetition of a vertex (exact equality) from slots 1 to
// count, keeping the order of first occurrence; returns the new count.
int RemoveRepeatedVertices(PointTable& points, int count);

// Writes the region's edges 1→2 … n→1 as line records with their numbers in
// the form, then "##\n".
void EchoRegionOutline(const EraseRegion& region, TextSink& output, NumberText form);

// The scale of the layer group, widened to double; 1 when the group is outside
// 0 to 15 or its scale is not a positive finite number, since a scale of 0 or
// less would put the reference points on or inside the region.
double LayerGroupScale(const EraseRegion& region, std::int16_t layerGroup);

}  // namespace kageo

#endif  // KAGEO_REGION_ERASE_REGION_H_
