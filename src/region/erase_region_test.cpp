/*
 * Tests the way from picked corners to a finished erase region: which corners are refused and with
 * what message, how repeats are dropped, where the tolerance and reference points come out, what
 * the echo prints, and how the edges are made. Most tests go through RunSetUp, which hands
 * SetUpEraseRegion two string sinks and returns the region, if there is one, with the text of
 * both. Numbers are compared exactly, so a change in the order of the arithmetic in set-up can
 * fail a test even when the result moves only in its last bit.
 */
#include "region/erase_region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "test_regions.h"

namespace kageo {
namespace {

// "消去範囲の指定が変です pp= " in code page 932.
const std::string kBadRegion =
    "\x8f\xc1\x8b\x8e\x94\xcd\x88\xcd\x82\xcc\x8e\x77\x92\xe8\x82\xaa\x95\xcf\x82\xc5\x82\xb7"
    " pp= ";

using testing::kSquare;

// The corners before set-up.
RegionCorners UnsetRegion(const std::vector<Point>& corners) {
  return testing::RegionOfCorners(corners);
}

// A point that gtest can compare and print.
struct PointValue {
  double x;
  double y;
  PointValue(double px, double py) : x(px), y(py) {}
  PointValue(Point p) : x(p.x), y(p.y) {}  // NOLINT: converts on purpose
  friend bool operator==(const PointValue& a, const PointValue& b) {
    // No tolerance: values one bit apart differ, while minus zero and zero are equal.
    return a.x == b.x && a.y == b.y;
  }
  // Seventeen significant digits tell any two different doubles apart, so a failure in the last
  // bit can be seen in the message.
  friend void PrintTo(const PointValue& p, std::ostream* os) {
    *os << std::setprecision(17) << "(" << p.x << ", " << p.y << ")";
  }
};

std::vector<PointValue> VerticesOf(const std::vector<Point>& vertices) {
  return std::vector<PointValue>(vertices.begin(), vertices.end());
}

std::vector<PointValue> VerticesOf(const EraseRegion& region) {
  return VerticesOf(region.vertices);
}

std::vector<PointValue> AsPointValues(const std::vector<Point>& points) {
  return std::vector<PointValue>(points.begin(), points.end());
}

// The three reference slots.
struct References {
  // Wrapped in a struct because a bare array cannot be initialised from another, and the cases
  // below share square1 and square10.
  Point at[3];
};

struct SetUpRun {
  std::optional<EraseRegion> region;  // none when set-up failed
  // What went to the record sink: the echoed outline or nothing.
  std::string output;
  std::string console;
};

SetUpRun RunSetUp(const RegionCorners& corners,
                  std::int16_t layerGroup = 0,
                  bool echoOutline = false,
                  CornerLimit limit = CornerLimit::Nine) {
  StringSink output;
  StringSink console;
  // The number form is left at its default, E, so the echo tests expect exponents with six
  // decimals.
  std::optional<EraseRegion> region =
      SetUpEraseRegion(corners, limit, layerGroup, {echoOutline, output, console});
  // The sinks end with this call, so their text is handed back as strings.
  return {std::move(region), output.text(), console.text()};
}

// Covers the first check in set-up, which looks at the count as read and runs before repeats are
// removed or anything is echoed.
TEST(SetUpEraseRegion, RefusesACountOutsideThreeToNine) {
  struct Case {
    const char* name;
    int count;  // vertexCount as the hp records left it
    const char* shown;
  };
  const Case cases[] = {
      {"no picked point", 0, "0"}, {"one corner", 1, "1"},       {"two corners", 2, "2"},
      {"ten corners", 10, "10"},   {"twelve corners", 12, "12"}, {"a negative count", -1, "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionCorners corners = UnsetRegion(kSquare);
    // The square's corners stay as they are and only the count is changed, so the refusal and the
    // number shown come from the count alone.
    corners.vertexCount = c.count;
    // Asked to echo: a refused region echoes nothing.
    SetUpRun run = RunSetUp(corners, 0, true);
    EXPECT_FALSE(run.region.has_value());
    EXPECT_EQ(kBadRegion + c.shown + "\n", run.console);
    EXPECT_EQ("", run.output);
  }
}

// Under CornerLimit NinetyNine: 3 to 99 corners, every one from 1 to the
// count given; the message shows the count as read.
TEST(SetUpEraseRegion, NinetyNineCornersWithoutAGap) {
  // The points (i, i * i) all differ, so no repeat is removed and the finished region must have as
  // many vertices as the count says.
  std::vector<Point> many;
  for (int i = 0; i < 99; ++i) many.push_back({static_cast<double>(i), static_cast<double>(i * i)});
  struct Case {
    const char* name;
    int count;
    int missing;        // a corner no record gave, 0 for none
    const char* shown;  // nullptr: set up
  };
  const Case cases[] = {
      {"99 corners", 99, 0, nullptr},
      {"ten corners", 10, 0, nullptr},
      {"100 corners", 100, 0, "100"},
      {"two corners", 2, 0, "2"},
      {"a negative count", -1, 0, "-1"},
      {"corner 50 of 99 missing", 99, 50, "99"},
      {"corner 1 missing", 5, 1, "5"},
      {"the last corner missing", 12, 12, "12"},
      {"a missing corner beyond the count", 10, 11, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionCorners corners = testing::RegionOfCorners(many);
    // Set apart from the 99 corners given: a count of 10 uses the first ten, and 100 is over the
    // limit.
    corners.vertexCount = c.count;
    // The bits go by corner number, counted from 1. Clearing bit 11 with a count of 10 does no
    // harm, as only corners 1 to the count must be given; clearing bit 12 with a count of 12 is
    // refused.
    if (c.missing != 0)
      corners.givenCorners.reset(static_cast<std::size_t>(c.missing));
    corners.layerGroupScale[0] = 1.0f;
    SetUpRun run = RunSetUp(corners, 0, true, CornerLimit::NinetyNine);
    // A case with no expected number is one that must succeed, with a silent console.
    if (c.shown == nullptr) {
      ASSERT_TRUE(run.region.has_value());
      EXPECT_EQ("", run.console);
      EXPECT_EQ(static_cast<std::size_t>(c.count), run.region->vertices.size());
    } else {
      EXPECT_FALSE(run.region.has_value());
      EXPECT_EQ(kBadRegion + c.shown + "\n", run.console);
      EXPECT_EQ("", run.output);
    }
  }
}

// These corners pass the check on the count as read, 3 or 5 under a limit of nine, and fail the
// second one. The message then shows the number of different corners: five alternating between two
// points give 2, not 5.
TEST(SetUpEraseRegion, RefusesCornersThatCollapseBelowThree) {
  struct Case {
    const char* name;
    std::vector<Point> corners;
    const char* shown;  // the count after the repeats are gone
  };
  const Case cases[] = {
      {"third repeats the first", {{0, 0}, {10, 0}, {0, 0}}, "2"},
      {"one point picked three times", {{3, 4}, {3, 4}, {3, 4}}, "1"},
      {"two points alternating", {{0, 0}, {10, 0}, {0, 0}, {10, 0}, {0, 0}}, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpRun run = RunSetUp(UnsetRegion(c.corners), 0, true);
    EXPECT_FALSE(run.region.has_value());
    EXPECT_EQ(kBadRegion + c.shown + "\n", run.console);
    // The echo is asked for but comes after the second check, so nothing is written.
    EXPECT_EQ("", run.output);
  }
}

TEST(RemoveRepeatedVertices, KeepsTheFirstOccurrenceOfEachPoint) {
  const Point a{0, 0};
  const Point b{10, 0};
  const Point c{10, 10};
  const Point d{0, 10};
  // The double next above 1, larger by 2 to the power -52: the smallest step that must still keep
  // two corners apart.
  const double nextToOne = std::nextafter(1.0, 2.0);
  struct Case {
    const char* name;
    std::vector<Point> corners;
    std::vector<Point> expected;
  };
  const Case cases[] = {
      {"no repeat", {a, b, c, d}, {a, b, c, d}},
      {"a point visited twice loses its second visit", {a, b, c, a, d}, {a, b, c, d}},
      {"A A A B C", {a, a, a, b, c}, {a, b, c}},
      {"closing point repeating the first",
       {{0, 0}, {4, -1}, {8, 0}, {9, 4}, {8, 8}, {4, 9}, {0, 8}, {-1, 4}, {0, 0}},
       {{0, 0}, {4, -1}, {8, 0}, {9, 4}, {8, 8}, {4, 9}, {0, 8}, {-1, 4}}},
      {"A B A B A", {a, b, a, b, a}, {a, b}},
      {"repeats of two points interleaved", {a, b, b, c, a, c, d}, {a, b, c, d}},
      {"x differing in the last bit", {{1, 5}, {nextToOne, 5}, c}, {{1, 5}, {nextToOne, 5}, c}},
      {"y differing in the last bit", {{5, 1}, {5, nextToOne}, c}, {{5, 1}, {5, nextToOne}, c}},
      {"same x, other y", {{2, 3}, {2, 4}, {5, 5}}, {{2, 3}, {2, 4}, {5, 5}}},
      // Exact equality: minus zero compares equal to zero.
      {"minus zero equals zero", {{0, 0}, {-0.0, 0}, b, c}, {{0, 0}, b, c}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The function works in place, so each run gets its own copy of the constant case.
    std::vector<Point> vertices = k.corners;
    RemoveRepeatedVertices(vertices);
    // PointValue treats both zeros as equal, so the minus zero case checks that one corner was
    // dropped, not which sign was kept.
    EXPECT_EQ(AsPointValues(k.expected), VerticesOf(vertices));
  }
}

TEST(SetUpEraseRegion, SucceedsWithTheVerticesThatRemain) {
  // Five corners as read, three after the repeats: just enough for a region.
  SetUpRun run = RunSetUp(UnsetRegion({{1, 1}, {1, 1}, {1, 1}, {9, 1}, {5, 7}}));
  ASSERT_TRUE(run.region.has_value());
  EXPECT_EQ("", run.console);
  EXPECT_EQ((std::vector<PointValue>{{1, 1}, {9, 1}, {5, 7}}), VerticesOf(*run.region));

  // An outline closed by picking its first point again. Nine corners is the limit as read, and
  // eight remain.
  run = RunSetUp(
      UnsetRegion({{0, 0}, {4, -1}, {8, 0}, {9, 4}, {8, 8}, {4, 9}, {0, 8}, {-1, 4}, {0, 0}}));
  ASSERT_TRUE(run.region.has_value());
  EXPECT_EQ("", run.console);
  EXPECT_EQ(8u, run.region->vertices.size());
}

TEST(SetUpEraseRegion, ScalesToleranceAndPlacesReferencePoints) {
  struct Case {
    const char* name;
    std::vector<Point> corners;
    std::int16_t layerGroup;
    std::vector<std::pair<int, float>> scales;  // layer group, scale
    double tolerance;
    References references;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The leftmost x is 3 and the lowest y is 2, so at scale 1 the first reference point is (3 - 10,
  // 2 - 8) = (-7, -6), and at scale 10 it is (3 - 100, 2 - 80) = (-97, -78).
  const std::vector<Point> offset = {{3, 7}, {9, 2}, {5, 12}};  // minX and minY of two vertices
  // The square's reference points at scale 1 and at scale 10.
  const References square1 = {{{-10, -8}, {-10.5, -8}, {-11, -8}}};
  // Ten times square1, as the square's smallest x and y are both 0 and only the distances grow
  // with the scale.
  const References square10 = {{{-100, -80}, {-105, -80}, {-110, -80}}};
  // clang-format off
  const Case cases[] = {
      {"scale 1", kSquare, 0, {{0, 1.0f}}, 0.00032, square1},
      {"scale 10", kSquare, 0, {{0, 10.0f}}, 0.0032, square10},
      {"scale of the current group", kSquare, 3, {{0, 2.0f}, {3, 10.0f}}, 0.0032, square10},
      {"layer group 15 is a group", kSquare, 15, {{15, 10.0f}}, 0.0032, square10},
      {"minX and minY from different vertices", offset, 0, {{0, 1.0f}}, 0.00032,
       {{{-7, -6}, {-7.5, -6}, {-8, -6}}}},
      {"minX and minY at scale 10", offset, 0, {{0, 10.0f}}, 0.0032,
       {{{-97, -78}, {-102, -78}, {-107, -78}}}},
      // The scale is single precision and widened before use: 0.1f is not 0.1.
      {"single-precision scale widened", kSquare, 0, {{0, 0.1f}}, 3.200000047683716e-05,
       {{{-1.0000000149011612, -0.800000011920929},
         {-1.0500000156462193, -0.800000011920929},
         {-1.1000000163912773, -0.800000011920929}}}},
      // Scales that would put the reference points on or inside the region
      // fall back to 1.
      {"no hs record", kSquare, 0, {}, 0.00032, square1},
      {"scale 0", kSquare, 2, {{0, 10.0f}, {2, 0.0f}}, 0.00032, square1},
      {"negative scale", kSquare, 0, {{0, -10.0f}}, 0.00032, square1},
      {"infinite scale", kSquare, 0, {{0, inf}}, 0.00032, square1},
      {"scale not a number", kSquare, 0, {{0, nan}}, 0.00032, square1},
      {"layer group 16", kSquare, 16, {{0, 10.0f}, {15, 10.0f}}, 0.00032, square1},
      {"layer group -1", kSquare, -1, {{0, 10.0f}, {15, 10.0f}}, 0.00032, square1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionCorners corners = UnsetRegion(c.corners);
    // Only the groups named in the case are written. For groups 16 and -1 the scales of 10 at
    // groups 0 and 15 would show if the number were clamped or wrapped into range.
    for (auto [group, scale] : c.scales) corners.layerGroupScale[group] = scale;
    SetUpRun run = RunSetUp(corners, c.layerGroup);
    ASSERT_TRUE(run.region.has_value());
    const EraseRegion& region = *run.region;
    EXPECT_EQ(c.tolerance, region.tolerance);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(PointValue(c.references.at[i]), PointValue(region.references[i]))
          << "reference point " << i;
    }
    // The vertices are not scaled.
    EXPECT_EQ(AsPointValues(c.corners), VerticesOf(region));
  }
}

TEST(SetUpEraseRegion, EchoesTheOutlineOnlyWhenAsked) {
  // Three corners make three edges, the last running from the third corner back to the first, and
  // the mark follows them.
  SetUpRun run = RunSetUp(UnsetRegion({{0, 0}, {10, 0}, {5, 8.5}}), 0, true);
  EXPECT_TRUE(run.region.has_value());
  EXPECT_EQ(
      " 0.000000e+00 0.000000e+00 1.000000e+01 0.000000e+00\n"
      " 1.000000e+01 0.000000e+00 5.000000e+00 8.500000e+00\n"
      " 5.000000e+00 8.500000e+00 0.000000e+00 0.000000e+00\n"
      "##\n",
      run.output);
  EXPECT_EQ("", run.console);

  // The same corners without the echo: the region is still made, but no record is written.
  run = RunSetUp(UnsetRegion({{0, 0}, {10, 0}, {5, 8.5}}), 0, false);
  EXPECT_TRUE(run.region.has_value());
  EXPECT_EQ("", run.output);
}

TEST(SetUpEraseRegion, EchoShowsTheRegionAfterRepeatsAreRemovedAndUnscaled) {
  // A A B C A: three edges; the scale of 10 changes the tolerance only.
  RegionCorners corners = UnsetRegion({{-1.25e-3, 123456789},
                                       {-1.25e-3, 123456789},
                                       {0.1, 5.5e-7},
                                       {7, -3},
                                       {-1.25e-3, 123456789}});
  // A scale of 10 makes the tolerance 0.0032. If it reached the vertices too, the 7 below would be
  // printed as 7.000000e+01.
  corners.layerGroupScale[0] = 10.0f;
  SetUpRun run = RunSetUp(corners, 0, true);
  EXPECT_TRUE(run.region.has_value());
  EXPECT_EQ(
      " -1.250000e-03 1.234568e+08 1.000000e-01 5.500000e-07\n"
      " 1.000000e-01 5.500000e-07 7.000000e+00 -3.000000e+00\n"
      " 7.000000e+00 -3.000000e+00 -1.250000e-03 1.234568e+08\n"
      "##\n",
      run.output);
}

// Follows four corners through to their edges: a flat one, a vertical one, one walked towards
// smaller x, and the closing one. The boxes are sorted by size, whichever way an edge is walked.
TEST(MakeEraseRegion, MakesOneEdgePerVertexInTheWalkingOrder) {
  EraseRegion region = testing::SetUpRegion({{0, 0}, {10, 0}, {10, 10}, {4, 10}});
  ASSERT_EQ(4u, region.edges.size());
  const RegionEdge& bottom = region.edges[0];
  // From (0, 0) to (10, 0), the line y = 0 * x + 0, neither vertical nor steep.
  EXPECT_FALSE(bottom.form.vertical);
  EXPECT_FALSE(bottom.form.steep);
  EXPECT_EQ(0.0, bottom.form.slope);
  EXPECT_EQ(0.0, bottom.form.intercept);
  // The cut box is widened by the whole tolerance, the count box by a hundredth of it, 0.0000032.
  // Mixing up the two would show here.
  EXPECT_EQ(0.0 - 0.00032, bottom.cutBox.x.lo);
  EXPECT_EQ(10.0 + 0.00032, bottom.cutBox.x.hi);
  EXPECT_EQ(0.0 - 0.00032 / 100.0, bottom.countBox.y.lo);
  EXPECT_TRUE(region.edges[1].form.vertical);
  // The top edge runs from (10, 10) to (4, 10): its box starts at the smaller x.
  EXPECT_EQ(4.0 - 0.00032, region.edges[2].cutBox.x.lo);
  // The closing edge from (4, 10) back to (0, 0) is steep: x = 0.4·y + 0.
  const RegionEdge& closing = region.edges[3];
  // From (4, 10) to (0, 0) y changes by 10 and x by only 4, so the line is held as x in terms of
  // y, with 4 / 10 = 0.4.
  EXPECT_TRUE(closing.form.steep);
  EXPECT_EQ(0.4, closing.form.inverseSlope);
  EXPECT_EQ(0.0, closing.form.xIntercept);
  // The ends keep the walking order, with the larger x first, although the line's form would be
  // the same either way.
  EXPECT_EQ(4.0, closing.from.x);
  EXPECT_EQ(0.0, closing.to.x);
}

}  // namespace
}  // namespace kageo
