/*
 * Turns hp and hs records into the erase region's corners, count and scales, and judges whether
 * the corners make a region. ReadPickedRecord hands a record to one of three readers, which all
 * write into the caller's RegionCorners. The last count read replaces the earlier ones, so
 * CornersComplete has its final answer only after the last hp record.
 */
#include "records/region_corners.h"

#include <optional>

#include "common/number_reader.h"

namespace kageo {
namespace {

void ReadPickedPoint(std::string_view record, RegionCorners& corners) {
  int number;
  if (!NumberScanner(FromPosition(record, 3)).ReadInt(number))
    return;
  corners.vertexCount = number;
  // The number is the one character before the flag, so it names corner 0
  // to 9; corner 0 is no corner, and nothing reads it.
  if (number < 1 || number > kMaxVertices)
    return;
  Point& corner = corners.Corner(number);
  NumberScanner scanner(FromPosition(record, 5));
  if (scanner.ReadDouble(corner.x))
    scanner.ReadDouble(corner.y);
}

void ReadPickedCount(std::string_view record, RegionCorners& corners) {
  int number;
  if (NumberScanner(FromPosition(record, 3)).ReadInt(number))
    corners.vertexCount = number;
}

void ReadManyCornerRecord(std::string_view record, RegionCorners& corners) {
  std::optional<CornerNumber> number = ReadCornerNumber(record);
  if (!number)
    return;
  // Stored before the range check, so that hp100+ leaves a count of 100, which CornersComplete
  // refuses.
  corners.vertexCount = number->number;
  if (number->number < 1 || number->number > kMaxManyVertices)
    return;
  corners.givenCorners.set(static_cast<std::size_t>(number->number));
  Point& corner = corners.Corner(number->number);
  NumberScanner scanner(FromPosition(record, number->coordinatesAt));
  if (scanner.ReadDouble(corner.x))
    scanner.ReadDouble(corner.y);
}

}  // namespace

void ReadPickedRecord(std::string_view record,
                      RecordKind kind,
                      CornerLimit limit,
                      RegionCorners& corners) {
  // Decided before the kind is looked at, since "hp 7+" is OtherPicked by kind and still names
  // corner 7 here.
  if (limit == CornerLimit::NinetyNine)
    return ReadManyCornerRecord(record, corners);
  if (kind == RecordKind::PickedPoint)
    return ReadPickedPoint(record, corners);
  if (kind == RecordKind::PickedCount)
    return ReadPickedCount(record, corners);
}

void ReadScales(std::string_view record, RegionCorners& corners) {
  NumberScanner scanner(FromPosition(record, 4));
  for (float& scale : corners.layerGroupScale) {
    if (!scanner.ReadFloat(scale))
      break;
  }
}

bool CornersComplete(const RegionCorners& corners, CornerLimit limit) {
  if (corners.vertexCount < kMinVertices || corners.vertexCount > MaxVertices(limit))
    return false;
  // The readers used under Nine mark nothing in givenCorners, so the check below would refuse
  // every region.
  if (limit == CornerLimit::Nine)
    return true;
  // The count is at most 99 here, which keeps the unchecked index inside the bitset's bits 0 to
  // 99.
  for (int corner = 1; corner <= corners.vertexCount; ++corner) {
    if (!corners.givenCorners[static_cast<std::size_t>(corner)])
      return false;
  }
  return true;
}

}  // namespace kageo
