#include "region/erase_region.h"

#include <cmath>
#include <string>

#include "common/numbers.h"

namespace kageo {
namespace {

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

int RemoveRepeatedVertices(PointTable& points, int count) {
  for (int i = 1; i < count; ++i) {
    int j = i + 1;
    while (j <= count) {
      if (points.x[j] == points.x[i] && points.y[j] == points.y[i]) {
        for (int k = j; k < count; ++k) points.Set(k, points.At(k + 1));
        --count;
        // The vertex that moved into slot j is compared with vertex i next.
      } else {
        ++j;
      }
    }
  }
  return count;
}

void EchoRegionOutline(const EraseRegion& region, TextSink& output) {
  const PointTable& p = region.points;
  int n = region.vertexCount;
  std::string text;
  for (int i = 1; i <= n; ++i) {
    int next = i < n ? i + 1 : 1;
    AppendEachE(text, {p.x[i], p.y[i], p.x[next], p.y[next]});
    text += '\n';
  }
  text += "##\n";
  output.Write(text);
}

double LayerGroupScale(const EraseRegion& region, std::int16_t layerGroup) {
  if (layerGroup < 0 || layerGroup >= kLayerGroups)
    return 1.0;
  double scale = region.layerGroupScale[layerGroup];
  // Positive and finite; a NaN fails the first comparison.
  if (!(scale > 0.0) || std::isinf(scale))
    return 1.0;
  return scale;
}

int SetUpEraseRegion(EraseRegion& region, std::int16_t layerGroup, const RegionSetUpOutput& out) {
  if (region.vertexCount < kMinVertices || region.vertexCount > kMaxVertices) {
    ReportBadRegion(out.console, region.vertexCount);
    return -1;
  }
  region.vertexCount = RemoveRepeatedVertices(region.points, region.vertexCount);
  if (region.vertexCount < kMinVertices) {
    ReportBadRegion(out.console, region.vertexCount);
    return -1;
  }
  if (out.echoOutline)
    EchoRegionOutline(region, out.output);

  double s = LayerGroupScale(region, layerGroup);
  region.tolerance = region.tolerance * s;

  PointTable& p = region.points;
  double minX = p.x[1];
  double minY = p.y[1];
  for (int i = 2; i <= region.vertexCount; ++i) {
    if (p.x[i] < minX)
      minX = p.x[i];
    if (p.y[i] < minY)
      minY = p.y[i];
  }
  double y = minY - 8.0 * s;
  p.Set(kReferenceSlots[0], {minX - 10.0 * s, y});
  p.Set(kReferenceSlots[1], {minX - 10.5 * s, y});
  p.Set(kReferenceSlots[2], {minX - 11.0 * s, y});
  return 1;
}

}  // namespace kageo
