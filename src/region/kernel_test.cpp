#include "region/kernel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <ostream>
#include <vector>

#include "test_regions.h"

namespace kageo {
namespace {

// A crossing compared bit for bit, so that a zero of the wrong sign (which
// "%e" prints as -0.000000e+00) shows as a difference.
struct Exact {
  double x;
  double y;
  Exact(double px, double py) : x(px), y(py) {}
  friend bool operator==(const Exact& a, const Exact& b) {
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y);
  }
  friend void PrintTo(const Exact& p, std::ostream* os) {
    *os << std::setprecision(17) << "(" << p.x << ", " << p.y << ")";
  }
};

constexpr double kTolerance = 0.00032;
// The inside test widens its boxes by one hundredth of the tolerance.
constexpr double kCountTolerance = kTolerance / 100;
// A value the kernel must not write.
constexpr double kSentinel = 999.0;

CutList FreshList() {
  CutList list;
  for (int i = 0; i <= kCutListSlots; ++i) {
    list.x[i] = kSentinel;
    list.y[i] = kSentinel;
  }
  list.nextSlot = 3;
  return list;
}

std::vector<Exact> Recorded(const CutList& list, int from = 3) {
  std::vector<Exact> points;
  for (int i = from; i < list.nextSlot; ++i) points.emplace_back(list.x[i], list.y[i]);
  return points;
}

using testing::kNotched;
using testing::kSquare;
using testing::SetUpRegion;

TEST(AcceptCrossing, BoxesAreStrictAndWidenedByTheModesTolerance) {
  struct Case {
    const char* name;
    Point a, b, c, d;  // edge a–b, segment c–d
    Point candidate;
    CrossingMode mode;
    bool accepted;
  };
  const Point left{0, 0};
  const Point right{10, 0};
  const Point below{5, -1};
  const Point above{5, 1};
  const CrossingMode count = CrossingMode::Count;
  const CrossingMode record = CrossingMode::Record;
  // clang-format off
  const Case cases[] = {
      {"on both segments", left, right, below, above, {5, 0}, record, true},
      {"on both segments, counting", left, right, below, above, {5, 0}, count, true},
      {"beyond the edge, within tolerance", left, right, below, above, {5, 0.0003}, record, true},
      {"beyond the edge, within tolerance / 100", left, right, below, above, {5, 0.0000031},
       count, true},
      {"within tolerance but not tolerance / 100", left, right, below, above, {5, 0.0003}, count,
       false},
      {"exactly tolerance beyond the edge", left, right, below, above, {5, kTolerance}, record,
       false},
      {"exactly tolerance / 100 beyond the edge", left, right, below, above,
       {5, kCountTolerance}, count, false},
      {"exactly tolerance before the edge's start", {0, 0}, {0, 10}, {-1, 5}, {1, 5},
       {0, -kTolerance}, record, false},
      {"on the edge's line past its end", left, right, {11, -1}, {11, 1}, {11, 0}, record, false},
      {"on the edge but off the segment", left, right, below, above, {3, 0}, record, false},
      {"on the segment but off the edge", left, right, below, above, {5, 0.5}, record, false},
      {"edge given end first, within tolerance past its end", right, left, {10.0003, -1},
       {10.0003, 1}, {10.0003, 0}, record, true},
      {"edge given end first, exactly tolerance before its start", right, left,
       {-kTolerance, -1}, {-kTolerance, 1}, {-kTolerance, 0}, record, false},
      {"a segment of one point: its box is the point widened", left, right, {5, 0}, {5, 0},
       {5.0003, 0}, record, true},
      {"a segment of one point, counting", left, right, {5, 0}, {5, 0}, {5.0003, 0}, count,
       false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CutList list = FreshList();
    AcceptCrossing(c.a, c.b, c.c, c.d, c.candidate.x, c.candidate.y, c.mode, kTolerance, list);
    EXPECT_EQ(c.accepted ? 4 : 3, list.nextSlot);
    bool stored = c.accepted && c.mode == record;
    EXPECT_EQ(stored ? c.candidate.x : kSentinel, list.x[3]);
    EXPECT_EQ(stored ? c.candidate.y : kSentinel, list.y[3]);
  }
}

TEST(IntersectEdge, HandlesEveryPairOfLines) {
  const double justBelowThree = std::nextafter(3.0, 2.0);
  struct Case {
    const char* name;
    Point a, b, c, d;  // edge a–b, segment c–d
    std::vector<Exact> expected;
  };
  // clang-format off
  const Case cases[] = {
      // Segment vertical.
      {"both vertical, same x: the edge's end points", {10, 0}, {10, 10}, {10, -5}, {10, 15},
       {{10, 0}, {10, 10}}},
      {"both vertical, same x, edge end first", {10, 10}, {10, 0}, {10, -5}, {10, 15},
       {{10, 10}, {10, 0}}},
      {"both vertical, same x, one end within the segment", {10, 0}, {10, 10}, {10, 5},
       {10, 15}, {{10, 10}}},
      {"both vertical, same x, segment within the edge", {10, 0}, {10, 10}, {10, 2}, {10, 8}, {}},
      {"both vertical, different x", {10, 0}, {10, 10}, {9.9999, -5}, {9.9999, 15}, {}},
      {"segment vertical, horizontal edge", {0, 0}, {10, 0}, {5, -5}, {5, 5}, {{5, 0}}},
      {"segment vertical, sloped edge", {0, 0}, {10, 5}, {4, -1}, {4, 9}, {{4, 2}}},
      {"segment vertical, crossing beyond the segment", {0, 0}, {10, 0}, {5, 1}, {5, 5}, {}},
      // Edge vertical.
      {"edge vertical, sloped segment", {10, 0}, {10, 10}, {0, 1}, {20, 11}, {{10, 6}}},
      {"edge vertical, crossing beyond the edge", {10, 0}, {10, 10}, {0, 11}, {20, 11}, {}},
      // Coinciding lines: only the edge's end points are candidates.
      {"along a horizontal edge", {0, 0}, {10, 0}, {-5, 0}, {15, 0}, {{0, 0}, {10, 0}}},
      {"along a horizontal edge given end first", {10, 0}, {0, 0}, {-5, 0}, {15, 0},
       {{10, 0}, {0, 0}}},
      {"overlapping half a horizontal edge", {0, 0}, {10, 0}, {-5, 0}, {5, 0}, {{0, 0}}},
      {"along a sloped edge", {0, 0}, {4, 2}, {-2, -1}, {6, 3}, {{0, 0}, {4, 2}}},
      {"within a sloped edge: the segment's ends are no candidates", {0, 0}, {4, 2}, {1, 0.5},
       {3, 1.5}, {}},
      {"coinciding, the segment ending within tolerance of the edge's start", {0, 0}, {10, 0},
       {-5, 0}, {-0.0002, 0}, {{0, 0}}},
      // Parallel lines.
      {"parallel horizontal lines", {0, 0}, {10, 0}, {0, 0.0001}, {10, 0.0001}, {}},
      {"parallel sloped lines", {0, 0}, {4, 2}, {0, 1}, {4, 3}, {}},
      // General position.
      {"crossing diagonals", {0, 0}, {10, 10}, {0, 10}, {10, 0}, {{5, 5}}},
      {"bottom edge and a diagonal: minus zero from the formula", {0, 0}, {10, 0}, {-5, -5},
       {5, 5}, {{-0.0, 0}}},
      // Slopes one bit apart are not equal: the general formula gives one
      // crossing at the common intercept, not the edge's two end points.
      {"slopes differing in the last bit", {0, 0}, {3, 1}, {0, 0}, {justBelowThree, 1},
       {{-0.0, 0}}},
      {"exactly equal slopes from other points", {0, 0}, {3, 1}, {0, 0}, {-3, -1}, {{0, 0}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CutList list = FreshList();
    IntersectEdge(c.a, c.b, c.c, c.d, CrossingMode::Record, kTolerance, list);
    EXPECT_EQ(c.expected, Recorded(list));
  }
}

TEST(IntersectEdge, CountsWithoutStoring) {
  CutList list = FreshList();
  IntersectEdge({0, 0}, {10, 0}, {-5, 0}, {15, 0}, CrossingMode::Count, kTolerance, list);
  EXPECT_EQ(5, list.nextSlot);
  EXPECT_EQ(kSentinel, list.x[3]);
  EXPECT_EQ(kSentinel, list.y[4]);
}

struct CutCase {
  const char* name;
  Point start, end;
  std::vector<Exact> expected;
};

void ExpectCuts(const EraseRegion& region, const std::vector<CutCase>& cases) {
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    CutList list = FreshList();
    list.Set(1, c.start);
    list.Set(2, c.end);
    CutSegmentAtRegion(region, c.start, c.end, list);
    EXPECT_EQ(c.expected, Recorded(list));
    // The caller's own points stay where it put them.
    EXPECT_EQ(Exact(c.start.x, c.start.y), Exact(list.x[1], list.y[1]));
    EXPECT_EQ(Exact(c.end.x, c.end.y), Exact(list.x[2], list.y[2]));
  }
}

TEST(CutSegmentAtRegion, AppendsCrossingsInTheOrderOfTheEdges) {
  EraseRegion square = SetUpRegion(kSquare);
  // clang-format off
  const std::vector<CutCase> cases = {
      {"through", {-5, 5}, {15, 5}, {{10, 5}, {0, 5}}},
      {"through, reversed: same order", {15, 5}, {-5, 5}, {{10, 5}, {0, 5}}},
      {"vertical through", {5, -5}, {5, 15}, {{5, 0}, {5, 10}}},
      {"entering", {-5, 5}, {5, 5}, {{0, 5}}},
      {"inside", {2, 2}, {8, 8}, {}},
      {"outside", {-5, -5}, {-1, 20}, {}},
      // Bottom edge, then the closing edge.
      {"through a vertex: recorded twice", {-5, -5}, {5, 5}, {{-0.0, 0}, {0, 0}}},
      // The bottom edge gives its end points, each vertical edge its vertex.
      {"along the bottom edge", {-5, 0}, {15, 0}, {{0, 0}, {10, 0}, {10, 0}, {0, 0}}},
      {"along the left edge", {0, -5}, {0, 15}, {{0, 0}, {0, 10}, {0, 10}, {0, 0}}},
      {"within the bottom edge", {2, 0}, {8, 0}, {}},
      {"ending just inside the tolerance", {-5, 5}, {-0.0002, 5}, {{0, 5}}},
      {"ending exactly at the tolerance", {-5, 5}, {-0.00032, 5}, {}},
      {"ending just outside the tolerance", {-5, 5}, {-0.0004, 5}, {}},
      {"parallel to the top edge, within the tolerance", {-5, 10.0002}, {15, 10.0002},
       {{10, 10.0002}, {0, 10.0002}}},
      {"parallel to the top edge, at the tolerance", {-5, 10.00032}, {15, 10.00032}, {}},
  };
  // clang-format on
  ExpectCuts(square, cases);
}

TEST(CutSegmentAtRegion, NotchedRegion) {
  EraseRegion notched = SetUpRegion(kNotched);
  // clang-format off
  const std::vector<CutCase> cases = {
      {"across both arms", {-5, 7}, {15, 7}, {{10, 7}, {6, 7}, {4, 7}, {0, 7}}},
      {"up through the notch", {5, -5}, {5, 15}, {{5, 0}, {5, 4}}},
      // Notch bottom coincides: its end points, and each of its neighbours'.
      {"along the notch's bottom", {-5, 4}, {15, 4},
       {{10, 4}, {6, 4}, {6, 4}, {4, 4}, {4, 4}, {0, 4}}},
  };
  // clang-format on
  ExpectCuts(notched, cases);
}

TEST(CutSegmentAtRegion, UsesTheScaledTolerance) {
  EraseRegion scaled = SetUpRegion(kSquare, 10.0f);
  // clang-format off
  const std::vector<CutCase> cases = {
      {"ending within 0.0032", {-5, 5}, {-0.003, 5}, {{0, 5}}},
      {"ending beyond 0.0032", {-5, 5}, {-0.004, 5}, {}},
  };
  // clang-format on
  ExpectCuts(scaled, cases);
}

struct InsideCase {
  const char* name;
  Point query;
  int expected;
};

void ExpectInside(const EraseRegion& region, const std::vector<InsideCase>& cases) {
  for (const InsideCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, IsPointInside(region, c.query));
  }
}

TEST(IsPointInside, Square) {
  // clang-format off
  const std::vector<InsideCase> cases = {
      {"centre: one crossing per ray", {5, 5}, 1},
      {"right of the square: two per ray", {15, 5}, 0},
      {"left of the square: none", {-1, 5}, 0},
      {"above", {5, 12}, 0},
      // Every ray meets an edge at the point itself.
      {"on the left edge, facing the reference points", {0, 5}, 1},
      {"on the bottom edge, facing the reference points", {5, 0}, 1},
      {"on the right edge, far from them", {10, 5}, 0},
      {"on the top edge, far from them", {5, 10}, 0},
      // The ray to (-10, -8) runs through (0, 0) and counts two; the others one.
      {"ray through a vertex, outvoted", {5, 4}, 1},
      {"at the near corner", {0, 0}, 0},
      {"at the far corner", {10, 10}, 1},
      {"at the lower right corner", {10, 0}, 0},
      // Boxes are widened by tolerance / 100 in the inside test.
      {"just outside the left edge, within the widening", {-0.000001, 5}, 1},
      {"outside the left edge, beyond the widening", {-0.00001, 5}, 0},
      {"just below the bottom edge, within the widening", {5, -0.000001}, 1},
      {"below the bottom edge, beyond the widening", {5, -0.00001}, 0},
      {"just inside the right edge, within the widening", {9.999999, 5}, 0},
      {"just inside the top edge, within the widening", {5, 9.999999}, 0},
      {"inside the right edge, beyond the widening", {9.99999, 5}, 1},
      // A point at a reference point's x casts a vertical ray to it.
      {"vertical ray to the first reference point", {-10, 5}, 0},
      {"vertical ray to the second reference point", {-10.5, 30}, 0},
      {"vertical ray to the third reference point", {-11, -100}, 0},
  };
  // clang-format on
  ExpectInside(SetUpRegion(kSquare), cases);
}

TEST(IsPointInside, NotchedRegion) {
  // clang-format off
  const std::vector<InsideCase> cases = {
      {"below the notch", {5, 2}, 1},
      {"in the notch", {5, 7}, 0},
      {"left arm", {2, 7}, 1},
      {"right arm: three crossings per ray", {8, 7}, 1},
      {"above the notch", {5, 12}, 0},
      // The ray to (-10, -8) runs through the notch's corner
      // (4, 4) and counts four; the other two count three.
      {"ray through the notch's corner, outvoted", {7.5, 7}, 1},
      {"on the notch's bottom edge", {5, 4}, 0},
      {"on the notch's left side", {4, 7}, 0},
      {"on the notch's right side", {6, 7}, 1},
      {"at the notch's corner", {4, 4}, 1},
  };
  // clang-format on
  ExpectInside(SetUpRegion(kNotched), cases);
}

TEST(IsPointInside, UsesTheScaledToleranceAndReferencePoints) {
  // clang-format off
  const std::vector<InsideCase> cases = {
      {"centre", {5, 5}, 1},
      {"below the bottom edge, within the widening at scale 10", {5, -0.00001}, 1},
      {"below the bottom edge, beyond it", {5, -0.0001}, 0},
      {"vertical ray to (-100, -80)", {-100, 5}, 0},
  };
  // clang-format on
  ExpectInside(SetUpRegion(kSquare, 10.0f), cases);
}

TEST(IsPieceInside, TestsTheMidpointAndKeepsThePoints) {
  EraseRegion square = SetUpRegion(kSquare);
  CutList list = FreshList();
  list.Set(1, {-4, 5});
  list.Set(2, {4, 5});
  list.Set(3, {16, 5});
  list.Set(4, {16, 5});
  list.Set(5, {5, 5});
  list.nextSlot = 6;
  struct Case {
    const char* name;
    int piece;
    int expected;
  };
  const Case cases[] = {
      {"midpoint (0, 5) on the near edge", 1, 1},
      {"midpoint (10, 5) on the far edge", 2, 0},
      {"a piece of length zero outside", 3, 0},
      {"midpoint (10.5, 5)", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, IsPieceInside(square, list, c.piece));
  }
  EXPECT_EQ((std::vector<Exact>{{-4, 5}, {4, 5}, {16, 5}, {16, 5}, {5, 5}}), Recorded(list, 1));
}

}  // namespace
}  // namespace kageo
