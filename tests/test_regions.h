// Erase regions that tests set up from their corners.
#ifndef KAGEO_TESTS_TEST_REGIONS_H_
#define KAGEO_TESTS_TEST_REGIONS_H_

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "common/text_sink.h"
#include "records/region_corners.h"
#include "region/erase_region.h"

namespace kageo::testing {

// The corners as the picked-point records leave them, before set-up: each
// marked as given, and their number.
inline RegionCorners RegionOfCorners(const std::vector<Point>& corners) {
  RegionCorners picked;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    picked.Corner(static_cast<int>(i) + 1) = corners[i];
    picked.givenCorners.set(i + 1);
  }
  picked.vertexCount = static_cast<int>(corners.size());
  return picked;
}

// The region as set-up leaves it for these corners, with the scale given to
// layer group 0 (the current one).
inline EraseRegion SetUpRegion(const std::vector<Point>& corners,
                               float scale = 1.0f,
                               CornerLimit limit = CornerLimit::Nine) {
  RegionCorners picked = RegionOfCorners(corners);
  picked.layerGroupScale[0] = scale;
  StringSink output;
  StringSink console;
  std::optional<EraseRegion> region = SetUpEraseRegion(picked, limit, 0, {false, output, console});
  EXPECT_TRUE(region.has_value());
  return region ? *region : EraseRegion{};
}

// A region that set-up would not make, with its reference points and
// tolerance given by hand (more than nine corners, reference points that are
// also corners).
inline EraseRegion HandMadeRegion(const std::vector<Point>& vertices,
                                  double tolerance,
                                  const Point (&references)[3]) {
  return MakeEraseRegion(vertices, {references[0], references[1], references[2]}, tolerance);
}

// At scale 1: tolerance 0.00032, reference points (-10, -8), (-10.5, -8), (-11, -8).
inline const std::vector<Point> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// The square with a notch from (4, 4) to (6, 10) cut into its top edge.
inline const std::vector<Point> kNotched = {{0, 0}, {10, 0}, {10, 10}, {6, 10},
                                            {6, 4}, {4, 4},  {4, 10},  {0, 10}};

// The largest region: the star of 99 corners on the circle of radius 1000
// about the origin that joins every 49th of 99 points, starting at the angle
// of 1 degree. Each edge is a chord that passes within 32 of the centre, so a
// line through the first corner that stays within 31 of the diameter there
// crosses every edge (the two that meet at the first corner there), and a
// circle about the centre of radius 500 crosses every edge twice, at 198
// angles from 1.91 to 0.09 round. The star is large so that its crossings lie
// further apart than the tolerance, and turned by a degree so that no edge
// is all but vertical (whose slope would lose the crossings).
inline Point StarPoint(double radius, double degrees) {
  double angle = (degrees + 1.0) * 3.141592653589793 / 180.0;
  return {radius * std::cos(angle), radius * std::sin(angle)};
}
inline std::vector<Point> Star99() {
  std::vector<Point> corners;
  for (int j = 0; j < 99; ++j) corners.push_back(StarPoint(1000.0, 360.0 * ((49 * j) % 99) / 99.0));
  return corners;
}

}  // namespace kageo::testing

#endif  // KAGEO_TESTS_TEST_REGIONS_H_
