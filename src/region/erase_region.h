// The erase region: the polygon whose inside kageo erases, with the run's
// tolerance and the reference points of the inside test.
#ifndef KAGEO_REGION_ERASE_REGION_H_
#define KAGEO_REGION_ERASE_REGION_H_

#include <cstdint>

#include "common/text_sink.h"

namespace kageo {

inline constexpr int kPointTableSlots = 20;
inline constexpr int kMaxVertices = 9;
inline constexpr int kMinVertices = 3;
// Slots of the three reference points; every ray of the inside test ends at one.
inline constexpr int kReferenceSlots[3] = {17, 18, 19};
inline constexpr int kLayerGroups = 16;
inline constexpr double kBaseTolerance = 0.00032;

struct Point {
  double x;
  double y;
};

// Slots 1 to vertexCount hold the region's vertices in the order picked, 17 to
// 19 the reference points; slot 0 and slots 10 to 16 hold nothing.
struct PointTable {
  double x[kPointTableSlots] = {};
  double y[kPointTableSlots] = {};

  Point At(int slot) const { return {x[slot], y[slot]}; }
  void Set(int slot, Point p) {
    x[slot] = p.x;
    y[slot] = p.y;
  }
};

struct EraseRegion {
  PointTable points;                         // vertices and reference points
  int vertexCount = 0;                       // number of the last picked point read
  double tolerance = kBaseTolerance;         // scaled once by the layer group's scale
  float layerGroupScale[kLayerGroups] = {};  // from the hs record, 0 until read
};

struct RegionSetUpOutput {
  bool echoOutline;  // write the outline after the first comment record
  TextSink& output;  // the records
  TextSink& console;
};

// Checks the picked points, removes repeated ones, echoes the outline when
// asked, scales the tolerance and places the reference points. Returns 1 when
// the region is usable and -1 when it is not, after printing
// "消去範囲の指定が変です pp= %d\n" on the console; a failed set-up changes
// neither the tolerance nor the reference points.
int SetUpEraseRegion(EraseRegion& region, std::int16_t layerGroup, const RegionSetUpOutput& out);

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
