#include "region/kernel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "random_geometry.h"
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
// The crossings the kernel appends after a segment's own two ends.
std::vector<Exact> Recorded(const SegmentCuts& cuts) {
  std::vector<Exact> points;
  for (int i = 2; i < cuts.count; ++i) points.emplace_back(cuts.points[i].x, cuts.points[i].y);
  return points;
}

// Whether AcceptCrossing takes the candidate for the edge a–b of a region
// with tolerance kTolerance and the segment c–d in the mode.
bool Accepts(Point a, Point b, Point c, Point d, Point candidate, CrossingMode mode) {
  RegionEdge edge = EdgeBetween(a, b, kTolerance);
  CrossingLine line = LineThrough(c, d, CrossingTolerance(mode, kTolerance));
  return AcceptCrossing(edge.Box(mode), line.box, candidate);
}

// The candidates of IntersectEdge that AcceptCrossing takes, as the kernel
// combines them.
std::vector<Exact> Accepted(Point a, Point b, Point c, Point d, CrossingMode mode) {
  std::vector<Exact> points;
  RegionEdge edge = EdgeBetween(a, b, kTolerance);
  CrossingLine line = LineThrough(c, d, CrossingTolerance(mode, kTolerance));
  EdgeCandidates candidates = IntersectEdge(edge, line);
  for (int i = 0; i < candidates.count; ++i) {
    Point p = candidates.points[i];
    if (AcceptCrossing(edge.Box(mode), line.box, p))
      points.emplace_back(p.x, p.y);
  }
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
    EXPECT_EQ(c.accepted, Accepts(c.a, c.b, c.c, c.d, c.candidate, c.mode));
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
      // Steep lines (|Δx| < |Δy|) are x = n·y + h: the coordinate along which
      // a line is well conditioned comes from it.
      {"flat edge, segment a hair off vertical: x from the segment", {10, 10}, {0, 10}, {5, 5},
       {5.000000000000001, 20}, {{5.000000000000001, 10}}},
      {"steep edge, flat segment: x from the edge", {0, 0}, {1, 10}, {-5, 5}, {5, 5},
       {{0.5, 5}}},
      {"both steep: y from both, x from the segment", {0, 0}, {1, 10}, {2, 0}, {0, 10},
       {{0.6666666666666667, 6.666666666666666}}},
      {"both steep and coinciding: the edge's end points", {0, 0}, {1, 10}, {-1, -10}, {2, 20},
       {{0, 0}, {1, 10}}},
      {"both steep and parallel", {0, 0}, {1, 10}, {1, 0}, {2, 10}, {}},
      {"segment vertical, steep edge: y = (x - h) / n", {0, 0}, {1, 10}, {0.5, -5}, {0.5, 15},
       {{0.5, 5}}},
      {"edge vertical, steep segment", {10, 0}, {10, 10}, {9, 0}, {11, 20}, {{10, 10}}},
      {"45 degrees is flat", {0, 0}, {10, 10}, {0, 10}, {10, 0}, {{5, 5}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Accepted(c.a, c.b, c.c, c.d, CrossingMode::Record));
  }
}

TEST(IntersectEdge, CoincidingLinesCountBothEndPoints) {
  EXPECT_EQ(2u, Accepted({0, 0}, {10, 0}, {-5, 0}, {15, 0}, CrossingMode::Count).size());
}

TEST(CountRayCrossings, CountsWithTheNarrowerBoxes) {
  EraseRegion square = SetUpRegion(kSquare);
  struct Case {
    const char* name;
    Point from, to;
    int expected;
  };
  const Case cases[] = {
      {"through two edges", {-5, 5}, {15, 5}, 2},
      {"through a vertex: once from each edge", {-5, -5}, {5, 5}, 2},
      {"along the bottom edge: its end points and each neighbour's", {-5, 0}, {15, 0}, 4},
      {"ending within tolerance but beyond tolerance / 100", {-5, 5}, {-0.0002, 5}, 0},
      {"ending within tolerance / 100", {-5, 5}, {-0.000002, 5}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, CountRayCrossings(square, c.from, c.to));
  }
}

struct CutCase {
  const char* name;
  Point start, end;
  std::vector<Exact> expected;
};

void ExpectCuts(const EraseRegion& region, const std::vector<CutCase>& cases) {
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    SegmentCuts cuts;
    cuts.Append(c.start);
    cuts.Append(c.end);
    CutSegmentAtRegion(region, c.start, c.end, cuts);
    EXPECT_EQ(c.expected, Recorded(cuts));
    // The caller's own points stay where it put them.
    EXPECT_EQ(Exact(c.start.x, c.start.y), Exact(cuts.points[0].x, cuts.points[0].y));
    EXPECT_EQ(Exact(c.end.x, c.end.y), Exact(cuts.points[1].x, cuts.points[1].y));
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

constexpr Location kIn = Location::Inside;
constexpr Location kOut = Location::Outside;

struct InsideCase {
  const char* name;
  Point query;
  Location expected;
};

void ExpectInside(const EraseRegion& region, const std::vector<InsideCase>& cases) {
  for (const InsideCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, LocatePoint(region, c.query));
  }
}

TEST(LocatePoint, Square) {
  // clang-format off
  const std::vector<InsideCase> cases = {
      {"centre: one crossing per ray", {5, 5}, kIn},
      {"right of the square: two per ray", {15, 5}, kOut},
      {"left of the square: none", {-1, 5}, kOut},
      {"above", {5, 12}, kOut},
      // Every ray meets an edge at the point itself.
      {"on the left edge, facing the reference points", {0, 5}, kIn},
      {"on the bottom edge, facing the reference points", {5, 0}, kIn},
      {"on the right edge, far from them", {10, 5}, kOut},
      {"on the top edge, far from them", {5, 10}, kOut},
      // The ray to (-10, -8) runs through (0, 0) and counts two; the others one.
      {"ray through a vertex, outvoted", {5, 4}, kIn},
      {"at the near corner", {0, 0}, kOut},
      {"at the far corner", {10, 10}, kIn},
      {"at the lower right corner", {10, 0}, kOut},
      // Boxes are widened by tolerance / 100 in the inside test.
      {"just outside the left edge, within the widening", {-0.000001, 5}, kIn},
      {"outside the left edge, beyond the widening", {-0.00001, 5}, kOut},
      {"just below the bottom edge, within the widening", {5, -0.000001}, kIn},
      {"below the bottom edge, beyond the widening", {5, -0.00001}, kOut},
      {"just inside the right edge, within the widening", {9.999999, 5}, kOut},
      {"just inside the top edge, within the widening", {5, 9.999999}, kOut},
      {"inside the right edge, beyond the widening", {9.99999, 5}, kIn},
      // A point at a reference point's x casts a vertical ray to it.
      {"vertical ray to the first reference point", {-10, 5}, kOut},
      {"vertical ray to the second reference point", {-10.5, 30}, kOut},
      {"vertical ray to the third reference point", {-11, -100}, kOut},
  };
  // clang-format on
  ExpectInside(SetUpRegion(kSquare), cases);
}

TEST(LocatePoint, NotchedRegion) {
  // clang-format off
  const std::vector<InsideCase> cases = {
      {"below the notch", {5, 2}, kIn},
      {"in the notch", {5, 7}, kOut},
      {"left arm", {2, 7}, kIn},
      {"right arm: three crossings per ray", {8, 7}, kIn},
      {"above the notch", {5, 12}, kOut},
      // The ray to (-10, -8) runs through the notch's corner
      // (4, 4) and counts four; the other two count three.
      {"ray through the notch's corner, outvoted", {7.5, 7}, kIn},
      {"on the notch's bottom edge", {5, 4}, kOut},
      {"on the notch's left side", {4, 7}, kOut},
      {"on the notch's right side", {6, 7}, kIn},
      {"at the notch's corner", {4, 4}, kIn},
  };
  // clang-format on
  ExpectInside(SetUpRegion(kNotched), cases);
}

TEST(LocatePoint, UsesTheScaledToleranceAndReferencePoints) {
  // clang-format off
  const std::vector<InsideCase> cases = {
      {"centre", {5, 5}, kIn},
      {"below the bottom edge, within the widening at scale 10", {5, -0.00001}, kIn},
      {"below the bottom edge, beyond it", {5, -0.0001}, kOut},
      {"vertical ray to (-100, -80)", {-100, 5}, kOut},
  };
  // clang-format on
  ExpectInside(SetUpRegion(kSquare, 10.0f), cases);
}

TEST(LocatePiece, TestsTheMidpoint) {
  EraseRegion square = SetUpRegion(kSquare);
  struct Case {
    const char* name;
    Point from, to;
    Location expected;
  };
  const Case cases[] = {
      {"midpoint (0, 5) on the near edge", {-4, 5}, {4, 5}, kIn},
      {"midpoint (10, 5) on the far edge", {4, 5}, {16, 5}, kOut},
      {"a piece of length zero outside", {16, 5}, {16, 5}, kOut},
      {"a piece of length zero inside", {5, 5}, {5, 5}, kIn},
      {"midpoint (10.5, 5)", {16, 5}, {5, 5}, kOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, LocatePiece(square, c.from, c.to));
  }
}

// The kernel as its rule reads, with nothing computed ahead: for each edge in
// order, the two lines' forms (flat y = m·x + k, steep x = n·y + h when
// |Δx| < |Δy|), the candidates, and the two boxes tested with
// IsWithinWidened. The kernel's own arrangement (edge data made at set-up, a
// line's form once, SSE2 lanes, boxes that cannot meet skipped, the vote
// ended once two rays agree) must give the same bits.
namespace rule {

void Crossings(const EraseRegion& region, Point c, Point d, double tol, std::vector<Exact>& out) {
  auto test = [&](Point a, Point b, double x, double y) {
    if (IsWithinWidened(x, a.x, b.x, tol) && IsWithinWidened(y, a.y, b.y, tol) &&
        IsWithinWidened(x, c.x, d.x, tol) && IsWithinWidened(y, c.y, d.y, tol)) {
      out.emplace_back(x, y);
    }
  };
  auto steep = [](Point p, Point q) { return std::fabs(p.x - q.x) < std::fabs(p.y - q.y); };
  ForEachEdge(region, [&](Point a, Point b) {
    if (c.x == d.x) {
      double x = c.x;
      if (a.x == b.x) {
        if (a.x == c.x) {
          test(a, b, x, a.y);
          test(a, b, x, b.y);
        }
        return;
      }
      if (steep(a, b)) {
        double n1 = (a.x - b.x) / (a.y - b.y);
        double h1 = a.x - n1 * a.y;
        test(a, b, x, (x - h1) / n1);
        return;
      }
      double m1 = (a.y - b.y) / (a.x - b.x);
      double k1 = a.y - m1 * a.x;
      test(a, b, x, m1 * x + k1);
      return;
    }
    bool steep2 = steep(c, d);
    double m2 = 0, k2 = 0, n2 = 0, h2 = 0;
    if (steep2) {
      n2 = (c.x - d.x) / (c.y - d.y);
      h2 = c.x - n2 * c.y;
    } else {
      m2 = (c.y - d.y) / (c.x - d.x);
      k2 = c.y - m2 * c.x;
    }
    if (a.x == b.x) {
      double x = a.x;
      test(a, b, x, steep2 ? (x - h2) / n2 : m2 * x + k2);
      return;
    }
    if (steep(a, b)) {
      double n1 = (a.x - b.x) / (a.y - b.y);
      double h1 = a.x - n1 * a.y;
      if (!steep2) {
        double x = (n1 * k2 + h1) / (1 - n1 * m2);
        test(a, b, x, m2 * x + k2);
        return;
      }
      if (n1 == n2) {
        if (h1 == h2) {
          test(a, b, a.x, a.y);
          test(a, b, b.x, b.y);
        }
        return;
      }
      double y = (h2 - h1) / (n1 - n2);
      test(a, b, n2 * y + h2, y);
      return;
    }
    double m1 = (a.y - b.y) / (a.x - b.x);
    double k1 = a.y - m1 * a.x;
    if (steep2) {
      double y = (m1 * h2 + k1) / (1 - m1 * n2);
      test(a, b, n2 * y + h2, y);
      return;
    }
    if (m1 == m2) {
      if (k1 == k2) {
        test(a, b, a.x, a.y);
        test(a, b, b.x, b.y);
      }
      return;
    }
    double x = (k2 - k1) / (m1 - m2);
    test(a, b, x, m2 * x + k2);
  });
}

Location Locate(const EraseRegion& region, Point query) {
  int votes = 0;
  for (const Point& reference : region.references) {
    std::vector<Exact> crossings;
    Crossings(region, query, reference, region.tolerance / 100.0, crossings);
    if (crossings.size() % 2 != 0)
      ++votes;
  }
  return votes >= 2 ? Location::Inside : Location::Outside;
}

// True when p lies on an edge a–b: within its box widened by the recording
// tolerance, and d·d < tol·tol·L2 with d the cross product of b - a and
// p - a.
bool OnEdge(const EraseRegion& region, Point p) {
  const double tol = region.tolerance;
  bool on = false;
  ForEachEdge(region, [&](Point a, Point b) {
    if (!(IsWithinWidened(p.x, a.x, b.x, tol) && IsWithinWidened(p.y, a.y, b.y, tol)))
      return;
    double d = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    double squaredLength = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    on = on || d * d < tol * tol * squaredLength;
  });
  return on;
}

}  // namespace rule

// The crossings of c–d as the rule records them, and as the kernel does.
std::vector<Exact> RuleCuts(const EraseRegion& region, Point c, Point d) {
  std::vector<Exact> expected;
  rule::Crossings(region, c, d, region.tolerance, expected);
  return expected;
}

std::vector<Exact> KernelCuts(const EraseRegion& region, Point c, Point d) {
  SegmentCuts cuts;
  CutSegmentAtRegion(region, c, d, cuts);
  std::vector<Exact> recorded;
  for (int i = 0; i < cuts.count; ++i) recorded.emplace_back(cuts.points[i].x, cuts.points[i].y);
  return recorded;
}

TEST(Kernel, AgreesBitForBitWithTheRuleOnRandomGeometry) {
  testing::Coordinates coordinates(20261220);
  for (int round = 0; round < 20000; ++round) {
    EraseRegion region = testing::RandomRegion(coordinates);
    for (int probe = 0; probe < 5; ++probe) {
      Point c = coordinates.NextPoint();
      Point d = std::uniform_int_distribution<int>(0, 3)(coordinates.random()) == 0
                    ? c
                    : coordinates.NextPoint();
      SCOPED_TRACE(::testing::Message() << "round " << round << " probe " << probe);

      ASSERT_EQ(RuleCuts(region, c, d), KernelCuts(region, c, d));

      std::vector<Exact> counted;
      rule::Crossings(region, c, d, region.tolerance / 100.0, counted);
      ASSERT_EQ(static_cast<int>(counted.size()), CountRayCrossings(region, c, d));

      ASSERT_EQ(rule::Locate(region, c), LocatePoint(region, c));
      ASSERT_EQ(rule::OnEdge(region, c), IsOnEdge(region, c));
    }
  }
}

// Reference points as set-up places them (below and left of the corners, by
// the scaled distances) or close by, so that the inside test's quick path
// serves most probes, and is refused where a reference point is not below
// and left of every edge's box.
void PlaceReferences(const std::vector<Point>& corners,
                     std::mt19937& random,
                     Point (&references)[3]) {
  double minX = corners[0].x;
  double minY = corners[0].y;
  for (const Point& p : corners) {
    if (p.x < minX)
      minX = p.x;
    if (p.y < minY)
      minY = p.y;
  }
  const double scales[] = {1.0, 1e-6, 1e-300, 0.0, 3.0};
  double s = scales[std::uniform_int_distribution<std::size_t>(0, std::size(scales) - 1)(random)];
  for (int r = 0; r < 3; ++r)
    references[r] = {minX - kReferenceLeft[r] * s, minY - kReferenceBelow * s};
}

// A region for the quick inside test's checks: mostly up to nine corners,
// sometimes up to 99 (every count of edge pairs and the padding lane of an odd
// count), reference points as PlaceReferences puts them, and one of the
// tolerances.
struct RandomRegion {
  std::vector<Point> corners;
  Point references[3];
  EraseRegion region;
};

template <std::size_t N>
RandomRegion MakeRandomRegion(testing::Coordinates& coordinates, const double (&tolerances)[N]) {
  std::mt19937& random = coordinates.random();
  coordinates.Reset();
  RandomRegion made;
  int n = std::uniform_int_distribution<int>(0, 9)(random) == 0
              ? std::uniform_int_distribution<int>(3, kMaxManyVertices)(random)
              : std::uniform_int_distribution<int>(3, kMaxVertices)(random);
  for (int i = 0; i < n; ++i) made.corners.push_back(coordinates.NextPoint());
  PlaceReferences(made.corners, random, made.references);
  double tolerance = tolerances[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
  made.region = testing::HandMadeRegion(made.corners, tolerance, made.references);
  return made;
}

// A probe for a region: a random point, a corner, a point on an edge, a
// point from which the ray to a reference point runs parallel to an edge, or
// one straight above a reference point.
Point Probe(testing::Coordinates& coordinates,
            const std::vector<Point>& corners,
            const Point (&references)[3]) {
  std::mt19937& random = coordinates.random();
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const Point& a = corners[pick(corners.size())];
  const Point& b = corners[pick(corners.size())];
  const Point& r = references[pick(3)];
  double k = std::uniform_real_distribution<double>(0.0, 2.0)(random);
  switch (pick(6)) {
    case 0:
      return a;
    case 1:
      return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k};
    case 2:
      return {r.x + (b.x - a.x) * k, r.y + (b.y - a.y) * k};
    case 3:
      return {r.x, r.y + k};
    default:
      return coordinates.NextPoint();
  }
}

TEST(Kernel, QuickInsideTestAndCuttingAgreeBitForBitWithTheRule) {
  testing::Coordinates coordinates(20261221);
  const double tolerances[] = {0.00032, 0.0032, 0.000032, 0.75, 1e-300, 0.0};
  int quick = 0;
  int probes = 0;
  for (int round = 0; round < 20000; ++round) {
    RandomRegion made = MakeRandomRegion(coordinates, tolerances);
    const std::vector<Point>& corners = made.corners;
    const Point(&references)[3] = made.references;
    const EraseRegion& region = made.region;
    for (int probe = 0; probe < 10; ++probe) {
      Point query = Probe(coordinates, corners, references);
      SCOPED_TRACE(::testing::Message() << "round " << round << " probe " << probe);
      const InsideTestTerms& terms = region.insideTest;
      if (terms.quick && query.x > terms.rightmostX && query.y > terms.topmostY)
        ++quick;
      ++probes;
      ASSERT_EQ(rule::Locate(region, query), LocatePoint(region, query));

      // Cutting, over the same pairs of edges.
      Point end = Probe(coordinates, corners, references);
      ASSERT_EQ(RuleCuts(region, query, end), KernelCuts(region, query, end));
    }
  }
  // Most probes take the quick path, and many do not.
  EXPECT_GT(quick, probes / 3);
  EXPECT_LT(quick, probes * 9 / 10);
}

// Regions of more edges than go unindexed (up to 99 corners, some scaled far
// up or down, of non-finite tolerances too, with reference points placed as
// set-up places them or anywhere): the kernel, visiting only the edges the
// index gives, counts, cuts and locates as the rule does, and as it does when
// it looks at every edge.
TEST(Kernel, EdgeIndexKeepsTheRuleBitForBitOnLargeRegions) {
  testing::Coordinates coordinates(20261224);
  std::mt19937& random = coordinates.random();
  const double inf = std::numeric_limits<double>::infinity();
  const double scales[] = {1.0, 1e-300, 1e300, 1e-6, 1e6};
  const double tolerances[] = {0.00032, 0.0032, 0.75, 1e-300, 0.0, inf, std::nan("")};
  auto pick = [&](auto& values) {
    return values[std::uniform_int_distribution<std::size_t>(0, std::size(values) - 1)(random)];
  };
  int located = 0;
  int crossed = 0;
  int onEdges = 0;
  for (int round = 0; round < 1500; ++round) {
    coordinates.Reset();
    const double scale = pick(scales);
    int n = std::uniform_int_distribution<int>(kIndexedEdges + 1, kMaxManyVertices)(random);
    std::vector<Point> corners;
    for (int i = 0; i < n; ++i) {
      Point p = coordinates.NextPoint();
      corners.push_back({p.x * scale, p.y * scale});
    }
    Point references[3];
    if (std::uniform_int_distribution<int>(0, 3)(random) != 0) {
      PlaceReferences(corners, random, references);
    } else {
      for (Point& r : references) r = coordinates.NextPoint();
    }
    const EraseRegion region = testing::HandMadeRegion(corners, pick(tolerances), references);
    ASSERT_TRUE(region.edgeIndex.built);
    EraseRegion scanned = region;
    scanned.edgeIndex = EdgeIndex{};
    for (int probe = 0; probe < 10; ++probe) {
      Point query = Probe(coordinates, corners, references);
      Point end = Probe(coordinates, corners, references);
      if (std::uniform_int_distribution<int>(0, 5)(random) == 0)
        end.x = query.x;
      SCOPED_TRACE(::testing::Message() << "round " << round << " probe " << probe);
      Location location = LocatePoint(region, query);
      ASSERT_EQ(rule::Locate(region, query), location);
      ASSERT_EQ(LocatePoint(scanned, query), location);
      located += location == Location::Inside ? 1 : 0;
      const bool onEdge = IsOnEdge(region, query);
      ASSERT_EQ(rule::OnEdge(region, query), onEdge);
      ASSERT_EQ(IsOnEdge(scanned, query), onEdge);
      onEdges += onEdge ? 1 : 0;

      std::vector<Exact> cuts = KernelCuts(region, query, end);
      ASSERT_EQ(RuleCuts(region, query, end), cuts);
      ASSERT_EQ(KernelCuts(scanned, query, end), cuts);
      crossed += cuts.empty() ? 0 : 1;

      std::vector<Exact> counted;
      rule::Crossings(region, query, end, region.tolerance / 100.0, counted);
      ASSERT_EQ(static_cast<int>(counted.size()), CountRayCrossings(region, query, end));
      ASSERT_EQ(CountRayCrossings(scanned, query, end), CountRayCrossings(region, query, end));
    }
  }
  // Many probes lie inside and many segments cross edges.
  EXPECT_GT(located, 15000 / 20);
  EXPECT_GT(crossed, 15000 / 5);
  // Probes at corners and along edges lie on them.
  EXPECT_GT(onEdges, 15000 / 20);
}

// A probe on an edge lies within the edge's box widened by the recording
// tolerance, strictly, and within the tolerance of its line, strictly.
TEST(IsOnEdge, Square) {
  const EraseRegion square = SetUpRegion(kSquare);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    Point p;
    bool on;
  } cases[] = {
      {"on the bottom edge", {5, 0}, true},
      {"on the right edge", {10, 5}, true},
      {"on the top edge", {5, 10}, true},
      {"at a corner", {0, 0}, true},
      {"inside, near the bottom edge", {5, 0.0003}, true},
      {"outside, near the top edge", {5, 10.0003}, true},
      // tol·tol·L2 is the bound, and the box is strict too.
      {"the tolerance above the top edge", {5, 10.00032}, false},
      {"beyond the tolerance", {5, 10.00033}, false},
      {"on the bottom edge's line, within the widening past the corner", {10.0003, 0}, true},
      {"on the bottom edge's line, beyond the widening", {10.0004, 0}, false},
      {"off the corner, within the tolerance of both edges", {-0.0003, -0.0003}, true},
      {"off the corner, beyond the widening", {-0.0004, -0.0001}, false},
      {"the centre", {5, 5}, false},
      {"far away", {50, -7}, false},
      {"not a number", {nan, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.on, IsOnEdge(square, c.p));
    EXPECT_EQ(c.on, rule::OnEdge(square, c.p));
  }
  // The tolerance scales with the layer group.
  EXPECT_TRUE(IsOnEdge(SetUpRegion(kSquare, 10.0f), {5, 10.003}));
  EXPECT_FALSE(IsOnEdge(SetUpRegion(kSquare, 10.0f), {5, 10.004}));
}

// Points for steep and near-vertical lines at one scale: x from a few values
// that many points share, moved by a few ulps or by a tiny part of the scale,
// y spread over the scale; now and then a point on a 45° line through an
// earlier one, exactly or an ulp off, where flat turns steep.
class SteepPoints {
 public:
  SteepPoints(std::mt19937& random, double scale, double offset)
      : random_(random), scale_(scale), offset_(offset) {
    for (int i = 0; i < 3; ++i) xs_.push_back(offset + scale * Uniform(-20.0, 20.0));
  }

  Point Next() {
    const double inf = std::numeric_limits<double>::infinity();
    if (!points_.empty() && Pick(6) == 0) {
      const Point& p = points_[Pick(points_.size())];
      double d = scale_ * Uniform(-20.0, 20.0);
      Point q{p.x + d, Pick(2) == 0 ? p.y + d : p.y - d};
      if (Pick(2) == 0)
        q.x = std::nextafter(q.x, Pick(2) == 0 ? inf : -inf);
      return Keep(q);
    }
    double x = xs_[Pick(xs_.size())];
    switch (Pick(5)) {
      case 0:
        break;
      case 1:
        for (int i = static_cast<int>(Pick(7)) - 3; i != 0; i += i > 0 ? -1 : 1)
          x = std::nextafter(x, i > 0 ? inf : -inf);
        break;
      case 2:
        x += scale_ * 1e-7 * Uniform(-1.0, 1.0);
        break;
      case 3:
        x += scale_ * 1e-15 * Uniform(-4.0, 4.0);
        break;
      default:
        x += scale_ * 1e-3 * Uniform(-1.0, 1.0);
        break;
    }
    return Keep({x, offset_ + scale_ * Uniform(-20.0, 20.0)});
  }

 private:
  double Uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random_);
  }
  std::size_t Pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  Point Keep(Point p) {
    points_.push_back(p);
    return p;
  }

  std::mt19937& random_;
  double scale_;
  double offset_;
  std::vector<double> xs_;
  std::vector<Point> points_;
};

// Regions and segments of steep and near-vertical lines, at unit scale, at
// survey coordinates (about 4.5e7) and from 1e-300 to 1e300, with reference
// points placed as set-up places them, so that the quick path, the pair lanes
// and, past ten edges, the edge index all serve: every way counts, cuts and
// locates as the rule does.
TEST(Kernel, SteepLinesAgreeBitForBitWithTheRuleAtEveryScale) {
  std::mt19937 random(20261231);
  testing::Coordinates coordinates(20261231);
  struct Scale {
    double scale;
    double offset;
  };
  const Scale scales[] = {{1.0, 0.0},   {1.0, 4.5e7}, {0.5, 4.5e7}, {1e-300, 0.0},
                          {1e300, 0.0}, {1e-6, 1.0},  {1e6, -3e8}};
  const double tolerances[] = {0.00032, 0.0032, 0.75, 0.0};
  int steepSegments = 0;
  int crossed = 0;
  for (int round = 0; round < 6000; ++round) {
    const Scale& at = scales[random() % std::size(scales)];
    SteepPoints points(random, at.scale, at.offset);
    int n = random() % 8 == 0 ? std::uniform_int_distribution<int>(3, kMaxManyVertices)(random)
                              : std::uniform_int_distribution<int>(3, kMaxVertices)(random);
    std::vector<Point> corners;
    for (int i = 0; i < n; ++i) corners.push_back(points.Next());
    Point references[3];
    PlaceReferences(corners, random, references);
    double tolerance = tolerances[random() % std::size(tolerances)] * at.scale;
    const EraseRegion region = testing::HandMadeRegion(corners, tolerance, references);
    EraseRegion scanned = region;
    scanned.edgeIndex = EdgeIndex{};
    for (int probe = 0; probe < 10; ++probe) {
      Point query = points.Next();
      Point end = probe % 3 == 0 ? Probe(coordinates, corners, references) : points.Next();
      SCOPED_TRACE(::testing::Message()
                   << std::setprecision(17) << "round " << round << " probe " << probe << " query "
                   << query.x << " " << query.y << " end " << end.x << " " << end.y);
      ASSERT_EQ(rule::Locate(region, query), LocatePoint(region, query));
      ASSERT_EQ(LocatePoint(scanned, query), LocatePoint(region, query));
      std::vector<Exact> cuts = KernelCuts(region, query, end);
      ASSERT_EQ(RuleCuts(region, query, end), cuts);
      ASSERT_EQ(KernelCuts(scanned, query, end), cuts);
      std::vector<Exact> counted;
      rule::Crossings(region, query, end, region.tolerance / 100.0, counted);
      ASSERT_EQ(static_cast<int>(counted.size()), CountRayCrossings(region, query, end));
      steepSegments += std::fabs(query.x - end.x) < std::fabs(query.y - end.y) ? 1 : 0;
      crossed += cuts.size() > 2 ? 1 : 0;
    }
  }
  // Most segments are steep, and many cross edges.
  EXPECT_GT(steepSegments, 60000 / 2);
  EXPECT_GT(crossed, 60000 / 10);
}

// A point near one of the bounds beyond which the inside test answers
// outside at once: a reference point's x or y, a few steps either way, with
// the other coordinate anything (non-finite too).
Point NearOutsideBound(testing::Coordinates& coordinates, const Point (&references)[3]) {
  std::mt19937& random = coordinates.random();
  const Point& r = references[std::uniform_int_distribution<int>(0, 2)(random)];
  const double inf = std::numeric_limits<double>::infinity();
  const double others[] = {-inf, inf, std::nan(""), coordinates.Next()};
  double other =
      others[std::uniform_int_distribution<std::size_t>(0, std::size(others) - 1)(random)];
  bool alongY = std::uniform_int_distribution<int>(0, 1)(random) == 0;
  double v = alongY ? r.y : r.x;
  for (int i = std::uniform_int_distribution<int>(-2, 2)(random); i != 0; i += i > 0 ? -1 : 1)
    v = std::nextafter(v, i > 0 ? inf : -inf);
  return alongY ? Point{other, v} : Point{v, other};
}

TEST(Kernel, OutsideAtOnceBeyondTheReferencePointsAgreesBitForBitWithTheRule) {
  testing::Coordinates coordinates(20261222);
  std::mt19937& random = coordinates.random();
  const double inf = std::numeric_limits<double>::infinity();
  // 300 widens the boxes by 3, still short of the reference points at scale
  // 1; 800 by 8, past them.
  const double tolerances[] = {0.00032, 0.75, 300.0, 800.0, 1e-300, 0.0, inf, std::nan("")};
  int atOnce = 0;
  int probes = 0;
  for (int round = 0; round < 20000; ++round) {
    RandomRegion made = MakeRandomRegion(coordinates, tolerances);
    const std::vector<Point>& corners = made.corners;
    const Point(&references)[3] = made.references;
    const EraseRegion& region = made.region;
    const InsideTestTerms& terms = region.insideTest;
    for (int probe = 0; probe < 10; ++probe) {
      Point query = std::uniform_int_distribution<int>(0, 2)(random) == 0
                        ? Probe(coordinates, corners, references)
                        : NearOutsideBound(coordinates, references);
      SCOPED_TRACE(::testing::Message() << "round " << round << " probe " << probe);
      if (query.y <= terms.outsideBelowY || query.x <= terms.outsideLeftX)
        ++atOnce;
      ++probes;
      ASSERT_EQ(rule::Locate(region, query), LocatePoint(region, query));
    }
  }
  // Many probes are answered at once, and many near the bounds are not.
  EXPECT_GT(atOnce, probes / 5);
  EXPECT_LT(atOnce, probes * 4 / 5);
}

// Regions of many corners indexed by direction, at scales from 1e-300 to
// 1e300, with edges all but parallel to the rays and degenerate ones: the
// inside test, visiting only the edges the direction index leaves it,
// locates as the rule does and as it does without the index.
TEST(Kernel, DirectionIndexKeepsTheRuleBitForBitOnLargeRegions) {
  testing::Coordinates coordinates(20261231);
  int built = 0;
  int inside = 0;
  int probes = 0;
  for (int round = 0; round < 2000; ++round) {
    const testing::ManyCornerRegion made = testing::RandomManyCornerRegion(coordinates);
    const EraseRegion& region = made.region;
    built += region.directionIndex.built ? 1 : 0;
    EraseRegion unindexed = region;
    unindexed.directionIndex = DirectionIndex{};
    for (int probe = 0; probe < 8; ++probe) {
      Point query = testing::RandomRayQuery(coordinates, made);
      SCOPED_TRACE(::testing::Message() << "round " << round << " probe " << probe);
      Location location = LocatePoint(region, query);
      ASSERT_EQ(rule::Locate(region, query), location);
      ASSERT_EQ(LocatePoint(unindexed, query), location);
      inside += location == Location::Inside ? 1 : 0;
      ++probes;
    }
  }
  // Most regions are indexed, and many probes lie inside.
  EXPECT_GT(built, 2000 * 2 / 3);
  EXPECT_GT(inside, probes / 10);
}

}  // namespace
}  // namespace kageo
