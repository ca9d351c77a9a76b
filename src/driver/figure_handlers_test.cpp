#include "driver/figure_handlers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/text_sink.h"
#include "test_regions.h"

namespace kageo {
namespace {

using testing::kNotched;
using testing::kSquare;
using testing::SetUpRegion;

// A list holding what earlier figures left, so that a handler reading the
// wrong slot shows.
CutList UsedList() {
  CutList list;
  for (int i = 0; i <= kCutListSlots; ++i) {
    list.x[i] = 5;
    list.y[i] = 5;
  }
  list.nextSlot = 7;
  return list;
}

TEST(HandlePointRecord, ErasesInsideAndRewritesOutside) {
  struct Case {
    const char* name;
    Point point;
    std::int16_t latchedZ;
    const char* expected;
  };
  const Case cases[] = {
      {"inside", {5, 5}, 0, ""},
      {"inside with a z value: no z line either", {5, 5}, 3, ""},
      {"outside", {15, 5}, 0, "pt 1.500000e+01 5.000000e+00\n"},
      {"outside with a z value", {15, 5}, 4, "z4\npt 1.500000e+01 5.000000e+00\n"},
      {"outside with a negative z value", {15, 5}, -2, "pt 1.500000e+01 5.000000e+00\n"},
      {"rewritten in %e", {-1234.5678, 0.000123456789}, 0, "pt -1.234568e+03 1.234568e-04\n"},
      {"on the near edge: inside", {0, 5}, 0, ""},
      {"on the far edge: outside", {10, 5}, 0, "pt 1.000000e+01 5.000000e+00\n"},
      {"ray through a vertex", {5, 4}, 0, ""},
      {"just below the bottom edge, within tolerance / 100", {5, -0.000001}, 0, ""},
      {"below the bottom edge", {5, -0.00001}, 0, "pt 5.000000e+00 -1.000000e-05\n"},
  };
  EraseRegion square = SetUpRegion(kSquare);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringSink output;
    StringSink console;
    CutList list = UsedList();
    list.Set(1, c.point);
    HandlePointRecord(square, list, {output, console, c.latchedZ});
    EXPECT_EQ(c.expected, output.text());
    EXPECT_EQ("", console.text());
  }
}

TEST(HandlePointRecord, NotchedRegion) {
  struct Case {
    const char* name;
    Point point;
    const char* expected;
  };
  const Case cases[] = {
      {"below the notch", {5, 2}, ""},
      {"in the notch", {5, 7}, "pt 5.000000e+00 7.000000e+00\n"},
      {"in an arm", {8, 7}, ""},
      {"ray through the notch's corner", {7.5, 7}, ""},
  };
  EraseRegion notched = SetUpRegion(kNotched);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringSink output;
    StringSink console;
    CutList list = UsedList();
    list.Set(1, c.point);
    HandlePointRecord(notched, list, {output, console, 0});
    EXPECT_EQ(c.expected, output.text());
  }
}

// Keep (1) unless the start, the middle and the end of the baseline all lie
// inside.
TEST(HandleTextRecord, ErasesOnlyWhenAllThreeProbesLieInside) {
  struct Case {
    const char* name;
    const std::vector<Point>* region;
    Point start;
    Point vector;
    int expected;
  };
  const Case cases[] = {
      {"all inside", &kSquare, {2, 2}, {6, 0}, 0},
      {"vertical text inside", &kSquare, {2, 2}, {0, 6}, 0},
      {"start inside, end outside", &kSquare, {5, 5}, {10, 0}, 1},
      {"start outside, end inside", &kSquare, {-3, 5}, {6, 0}, 1},
      {"only the middle inside", &kSquare, {-2, 5}, {14, 0}, 1},
      {"all outside", &kSquare, {12, 12}, {3, 1}, 1},
      {"vector (0, 0), start inside", &kSquare, {5, 5}, {0, 0}, 0},
      {"vector (0, 0), start outside", &kSquare, {15, 5}, {0, 0}, 1},
      {"starting on the near edge", &kSquare, {0, 5}, {5, 0}, 0},
      {"ending on the far edge", &kSquare, {5, 5}, {5, 0}, 1},
      {"reversed vector, all inside", &kSquare, {8, 8}, {-6, -6}, 0},
      {"both ends inside, middle in the notch", &kNotched, {2, 7}, {6, 0}, 1},
      {"below the notch", &kNotched, {1, 1}, {8, 0}, 0},
      {"within one arm", &kNotched, {8, 2}, {0, 6}, 0},
  };
  EraseRegion square = SetUpRegion(kSquare);
  EraseRegion notched = SetUpRegion(kNotched);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CutList list = UsedList();
    list.Set(1, c.start);
    list.Set(5, c.vector);
    const EraseRegion& region = c.region == &kSquare ? square : notched;
    EXPECT_EQ(c.expected, HandleTextRecord(region, list));
  }
}

}  // namespace
}  // namespace kageo
