// The erase region as the hp and hs records give it: the corners as picked,
// which of them were given, their count as read and the layer groups'
// scales. Set-up (region/erase_region.h) makes the region from them.
#ifndef KAGEO_RECORDS_REGION_CORNERS_H_
#define KAGEO_RECORDS_REGION_CORNERS_H_

#include <array>
#include <bitset>
#include <cstddef>
#include <string_view>

#include "records/record_grammar.h"
#include "records/shapes.h"

namespace kageo {

inline constexpr int kMaxVertices = 9;
// Under -m: as many corners as the host hands over picked points.
inline constexpr int kMaxManyVertices = 99;
// The most corners any mode allows; the corner storage, and everything sized
// by corners, is made for this many.
inline constexpr int kVertexCapacity = kMaxManyVertices;
inline constexpr int kMinVertices = 3;
inline constexpr int kLayerGroups = 16;

// The most corners a region may have: nine, or 99 under -m.
enum class CornerLimit { Nine, NinetyNine };

constexpr int MaxVertices(CornerLimit limit) {
  return limit == CornerLimit::Nine ? kMaxVertices : kMaxManyVertices;
}

struct RegionCorners {
  // Corner k (1 to 99) as its hp record set it, (0, 0) until then.
  std::array<Point, kVertexCapacity> picked = {};
  int vertexCount = 0;                            // number of the last picked point read
  std::bitset<kVertexCapacity + 1> givenCorners;  // corners an hp record named, under -m
  float layerGroupScale[kLayerGroups] = {};       // from the hs record, 0 until read

  Point Corner(int k) const { return picked[static_cast<std::size_t>(k - 1)]; }
  Point& Corner(int k) { return picked[static_cast<std::size_t>(k - 1)]; }
};

// Reads one hp record of the kind into the corners. Without -m (the limit
// Nine) "hpN+ x y" sets the count to N and, for N from 1 to 9, corner N from
// position 5 on, and "hpNN+" sets the count alone, so that a polygon of ten
// or more corners is refused instead of cut down to its first nine. Under -m
// (NinetyNine) every hp record whose number ReadCornerNumber finds sets the
// count, and corner 1 to 99 is stored and marked as given, also when its
// coordinates do not convert.
void ReadPickedRecord(std::string_view record,
                      RecordKind kind,
                      CornerLimit limit,
                      RegionCorners& corners);

// Reads the hs record's scales, "%f" from position 4, one per layer group
// until one does not convert.
void ReadScales(std::string_view record, RegionCorners& corners);

// True when the count lies from 3 to the limit's 9 (99) and, under the limit
// NinetyNine, every corner from 1 to the count was given: a corner no hp
// record named would stand at (0, 0), where nobody picked it.
bool CornersComplete(const RegionCorners& corners, CornerLimit limit);

}  // namespace kageo

#endif  // KAGEO_RECORDS_REGION_CORNERS_H_
