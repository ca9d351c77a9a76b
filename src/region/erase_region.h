// The erase region: the polygon whose inside kageo erases, with the run's
// tolerance and the reference points of the inside test.
#ifndef KAGEO_REGION_ERASE_REGION_H_
#define KAGEO_REGION_ERASE_REGION_H_

#include <bitset>
#include <cstdint>
#include <iosfwd>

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

struct EraseRegion {
  PointTable points;                              // vertices and reference points
  int vertexCount = 0;                            // number of the last picked point read
  double tolerance = kBaseTolerance;              // scaled once by the layer group's scale
  float layerGroupScale[kLayerGroups] = {};       // from the hs record, 0 until read
  CornerLimit cornerLimit = CornerLimit::Nine;    // NinetyNine under -m
  std::bitset<kVertexCapacity + 1> givenCorners;  // corners an hp record named, under -m
};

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

// Writes the region's edges 1→2 … n→1 as line records, then "##\n".
void EchoRegionOutline(const EraseRegion& region, TextSink& output);

// The scale of the layer group, widened to double; 1 when the group is outside
// 0 to 15 or its scale is not a positive finite number, since a scale of 0 or
// less would put the reference points on or inside the region.
double LayerGroupScale(const EraseRegion& region, std::int16_t layerGroup);

}  // namespace kageo

#endif  // KAGEO_REGION_ERASE_REGION_H_
