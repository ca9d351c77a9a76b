#include "clip/line_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/text_sink.h"
#include "test_regions.h"

namespace kageo {
namespace {

// A point that gtest compares bit for bit (the sign of zero included) and prints.
struct ExactPoint {
  double x;
  double y;
  friend bool operator==(const ExactPoint& a, const ExactPoint& b) {
    return a.x == b.x && a.y == b.y && std::signbit(a.x) == std::signbit(b.x) &&
           std::signbit(a.y) == std::signbit(b.y);
  }
  friend void PrintTo(const ExactPoint& p, std::ostream* os) {
    *os << std::setprecision(17) << "(" << p.x << ", " << p.y << ")";
  }
};

SegmentCuts CutsOf(const std::vector<ExactPoint>& points) {
  SegmentCuts cuts;
  for (const ExactPoint& p : points) cuts.Append({p.x, p.y});
  return cuts;
}

std::vector<ExactPoint> PointsOf(const SegmentCuts& cuts) {
  std::vector<ExactPoint> points;
  for (int i = 0; i < cuts.count; ++i) points.push_back({cuts.points[i].x, cuts.points[i].y});
  return points;
}

// Four numbers, start then end.
struct Piece {
  double startX, startY, endX, endY;
  friend bool operator==(const Piece& a, const Piece& b) {
    return ExactPoint{a.startX, a.startY} == ExactPoint{b.startX, b.startY} &&
           ExactPoint{a.endX, a.endY} == ExactPoint{b.endX, b.endY};
  }
  friend void PrintTo(const Piece& p, std::ostream* os) {
    *os << std::setprecision(17) << "(" << p.startX << ", " << p.startY << ")->(" << p.endX << ", "
        << p.endY << ")";
  }
};

LinePieceTable TableOf(const std::vector<Piece>& pieces) {
  LinePieceTable table;
  for (const Piece& p : pieces) table.pieces[table.count++] = {p.startX, p.startY, p.endX, p.endY};
  return table;
}

std::vector<Piece> PiecesOf(const LinePieceTable& table) {
  std::vector<Piece> pieces;
  for (int p = 0; p < table.count; ++p) {
    const LinePiece& piece = table.pieces[p];
    pieces.push_back({piece.startX, piece.startY, piece.endX, piece.endY});
  }
  return pieces;
}

// The square (0, 0), (10, 0), (10, 10), (0, 10) at scale 1.
EraseRegion Square() { return testing::SetUpRegion(testing::kSquare); }

// --- OrderCutPoints -------------------------------------------------------

TEST(OrderCutPointsTest, RemovesNearDuplicatesThenSorts) {
  struct OrderCase {
    const char* name;
    double tolerance;
    std::vector<ExactPoint> in;
    std::vector<ExactPoint> out;
  };
  const OrderCase kCases[] = {
      // The earlier point wins even though the later one would sort first.
      {"earlier point survives", 0.5, {{1, 1}, {0.9, 1}}, {{1, 1}}},
      // The box is strict: a point exactly tolerance away is a point of its own.
      {"box edge in x is outside", 0.5, {{0, 0}, {0.5, 0}}, {{0, 0}, {0.5, 0}}},
      {"box edge in y is outside", 0.5, {{0, 0}, {0, -0.5}}, {{0, -0.5}, {0, 0}}},
      // Both coordinates have to be near.
      {"near in x only", 0.5, {{0, 0}, {0.1, 0.7}}, {{0, 0}, {0.1, 0.7}}},
      {"near in y only", 0.5, {{0, 0}, {0.7, 0.1}}, {{0, 0}, {0.7, 0.1}}},
      // (0.8, 0) is near the removed (0.4, 0) but outside the survivor's box.
      {"not transitive", 0.5, {{0, 0}, {0.4, 0}, {0.8, 0}}, {{0, 0}, {0.8, 0}}},
      // After a removal the point that moved into the slot is compared next.
      {"a run of neighbours all go", 0.5, {{0, 0}, {0.1, 0}, {0.2, 0}, {0.3, 0}}, {{0, 0}}},
      // A later survivor removes the points near it in turn.
      {"survivor removes its own neighbours",
       0.5,
       {{0, 0}, {0.8, 0}, {1.2, 0}, {0.3, 0.3}},
       {{0, 0}, {0.8, 0}}},
      // The segment's end in slot 2 wins over a crossing just beyond it.
      {"crossing merged into the end",
       kBaseTolerance,
       {{-5, 5}, {-0.0002, 5}, {0, 5}},
       {{-5, 5}, {-0.0002, 5}}},
      {"ascending x, then ascending y",
       0.5,
       {{3, 1}, {1, 2}, {2, 0}, {1, -1}, {-4, 9}},
       {{-4, 9}, {1, -1}, {1, 2}, {2, 0}, {3, 1}}},
      {"vertical: by y",
       kBaseTolerance,
       {{5, 15}, {5, -5}, {5, 0}, {5, 10}},
       {{5, -5}, {5, 0}, {5, 10}, {5, 15}}},
      // -0 and 0 compare equal: the sort keeps them in the order they came in.
      {"equal points keep their order",
       0.0,
       {{0.0, 1}, {-0.0, 1}, {-1, 0}},
       {{-1, 0}, {0.0, 1}, {-0.0, 1}}},
      {"equal points keep their order, other way",
       0.0,
       {{-0.0, 1}, {0.0, 1}, {-1, 0}},
       {{-1, 0}, {-0.0, 1}, {0.0, 1}}},
      {"one point", 0.5, {{3, 3}}, {{3, 3}}},
      // A steep segment (the first two points) by y alone, in the direction
      // in which its x ascends.
      {"steep, x and y ascending together: by y ascending",
       0.0,
       {{0, 0}, {1, 10}, {0.5, 5}, {0.2, 2}},
       {{0, 0}, {0.2, 2}, {0.5, 5}, {1, 10}}},
      {"steep, given end first: the same order",
       0.0,
       {{1, 10}, {0, 0}, {0.5, 5}, {0.2, 2}},
       {{0, 0}, {0.2, 2}, {0.5, 5}, {1, 10}}},
      {"steep, x ascending as y descends: by y descending",
       0.0,
       {{0, 10}, {1, 0}, {0.2, 8}, {0.5, 5}},
       {{0, 10}, {0.2, 8}, {0.5, 5}, {1, 0}}},
      // By x, the two crossings would come against the segment.
      {"steep, crossings whose x round against their y: by y",
       0.0,
       {{0, 0}, {1, 10}, {0.3, 3}, {0.30000000000000004, 2}},
       {{0, 0}, {0.30000000000000004, 2}, {0.3, 3}, {1, 10}}},
      {"steep, equal y keep their order",
       0.0,
       {{0, 0}, {1, 10}, {0.6, 5}, {0.4, 5}},
       {{0, 0}, {0.6, 5}, {0.4, 5}, {1, 10}}},
      {"45 degrees is not steep: by x",
       0.0,
       {{0, 0}, {10, 10}, {6, 5}, {5, 6}},
       {{0, 0}, {5, 6}, {6, 5}, {10, 10}}},
  };
  for (const OrderCase& c : kCases) {
    SCOPED_TRACE(c.name);
    SegmentCuts cuts = CutsOf(c.in);
    const ExactPoint& start = c.in.front();
    const ExactPoint& end = c.in.size() > 1 ? c.in[1] : c.in.front();
    OrderCutPoints(cuts, {start.x, start.y, end.x, end.y}, c.tolerance, CornerLimit::Nine);
    EXPECT_EQ(c.out, PointsOf(cuts));
  }
}

TEST(OrderCutPointsTest, CapsAtTwentyBeforeRemovingNearDuplicates) {
  // Twenty points, of which the second is a near-duplicate of the first, and
  // a 21st that would sort first. The cap comes first, so the 21st is gone
  // even though the removal leaves room for it.
  std::vector<ExactPoint> points;
  for (int i = 0; i < 20; ++i) points.push_back({i == 1 ? 0.1 : static_cast<double>(i), 0});
  points.push_back({-5, 0});
  SegmentCuts cuts = CutsOf(points);
  ASSERT_EQ(21, cuts.count);
  OrderCutPoints(cuts, {0, 0, 19, 0}, 0.5, CornerLimit::Nine);

  std::vector<ExactPoint> expected{{0, 0}};
  for (int i = 2; i < 20; ++i) expected.push_back({static_cast<double>(i), 0});
  EXPECT_EQ(expected, PointsOf(cuts));
}

TEST(OrderCutPointsTest, KeepsTwentyPoints) {
  std::vector<ExactPoint> points;
  for (int i = 19; i >= 0; --i) points.push_back({static_cast<double>(i), 0});
  SegmentCuts cuts = CutsOf(points);
  OrderCutPoints(cuts, {19, 0, 0, 0}, 0.5, CornerLimit::Nine);
  ASSERT_EQ(20, cuts.count);
  EXPECT_EQ((ExactPoint{0, 0}), PointsOf(cuts).front());
  EXPECT_EQ((ExactPoint{19, 0}), PointsOf(cuts).back());
}

// --- DirectionClass -------------------------------------------------------

TEST(DirectionClassTest, QuadrantsAndTheirBoundaries) {
  struct ClassCase {
    const char* name;
    double toX, toY, fromX, fromY;  // the vector runs from (fromX, fromY) to (toX, toY)
    int expected;
  };
  const ClassCase kCases[] = {
      {"zero vector", 3, 4, 3, 4, 0},
      {"zero vector from signed zeros", -0.0, 0.0, 0.0, -0.0, 0},
      {"angle 0", 1, 0, 0, 0, 1},
      {"angle -0 counts as 0", 1, -0.0, 0, 0.0, 1},
      {"first quadrant", 1, 1, 0, 0, 1},
      {"angle pi/2", 0, 1, 0, 0, 2},
      {"second quadrant", -1, 1, 0, 0, 2},
      {"angle pi", -1, 0, 0, 0, 2},
      {"angle -pi from a negative zero y", -1, -0.0, 0, 0.0, 3},
      {"third quadrant", -1, -1, 0, 0, 3},
      {"angle -pi/2", 0, -1, 0, 0, 3},
      {"fourth quadrant", 1, -1, 0, 0, 4},
      {"just below angle 0", 1, -1e-300, 0, 0, 4},
      // From (5, 5) to (0, 0).
      {"argument order", 0, 0, 5, 5, 3},
      {"leftward segment", 0, 5, 20, 5, 2},
  };
  for (const ClassCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, static_cast<int>(DirectionClass({c.fromX, c.fromY}, {c.toX, c.toY})));
  }
}

// The class as its rule reads: atan2's angle against the quarter turns.
int DirectionClassByAtan2(Point from, Point to) {
  double vx = to.x - from.x;
  double vy = to.y - from.y;
  if (vx == 0.0 && vy == 0.0)
    return 0;
  const double pi = std::atan2(0.0, -1.0);
  double theta = std::atan2(vy, vx);
  if (0.0 <= theta && theta < pi / 2.0)
    return 1;
  if (pi / 2.0 <= theta && theta <= pi)
    return 2;
  if (-pi <= theta && theta <= -pi / 2.0)
    return 3;
  return 4;
}

TEST(DirectionClassTest, AgreesWithAtan2OnEveryScaleAndNearTheAxes) {
  std::mt19937_64 random(11);
  const double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {0.0,  -0.0,  4.9e-324, -4.9e-324, 1e-300, 1.0,
                             -1.0, 1e308, -1e308,   inf,       -inf,   std::nan("")};
  // Any magnitude from subnormal to huge, either sign.
  auto anyValue = [&] {
    std::uniform_int_distribution<int> exponent(-1074, 1023);
    double mantissa = std::uniform_real_distribution<double>(1.0, 2.0)(random);
    double v = std::ldexp(mantissa, exponent(random));
    return random() % 2 ? v : -v;
  };
  auto check = [&](Point from, Point to) {
    ASSERT_EQ(DirectionClassByAtan2(from, to), static_cast<int>(DirectionClass(from, to)))
        << std::setprecision(17) << "from (" << from.x << ", " << from.y << ") to (" << to.x << ", "
        << to.y << ")";
  };
  for (int i = 0; i < 200000; ++i) {
    double vx = anyValue();
    double vy = anyValue();
    check({0, 0}, {vx, vy});
    // One component about 2^-20 of the other, on either side of that ratio.
    double near = std::ldexp(vx, -20);
    for (double v : {near, std::nextafter(near, 0.0), std::nextafter(near, inf), -near}) {
      check({0, 0}, {vx, v});
      check({0, 0}, {v, vx});
    }
    // Differences of coordinates, as the clipper forms them.
    std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
    check({coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)});
  }
  for (double x : specials) {
    for (double y : specials) check({0, 0}, {x, y});
  }
}

// --- OrientPieces ---------------------------------------------------------

TEST(OrientPiecesTest, TurnsAndOrdersFromTheSegmentsStart) {
  struct OrientCase {
    const char* name;
    Segment segment;
    std::vector<Piece> in;
    std::vector<Piece> out;
  };
  const OrientCase kCases[] = {
      {"rightward segment unchanged",
       {-5, 5, 15, 5},
       {{-5, 5, 0, 5}, {10, 5, 15, 5}},
       {{-5, 5, 0, 5}, {10, 5, 15, 5}}},
      {"leftward segment: turned and listed from its start",
       {20, 5, 0, 5},
       {{0, 5, 5, 5}, {15, 5, 20, 5}},
       {{20, 5, 15, 5}, {5, 5, 0, 5}}},
      {"downward vertical segment",
       {5, 15, 5, -5},
       {{5, -5, 5, 0}, {5, 10, 5, 15}},
       {{5, 15, 5, 10}, {5, 0, 5, -5}}},
      // Keys 1 and 1: equal keys keep their order, in both arrangements.
      {"equal keys keep their order",
       {0, 0, 10, 10},
       {{1, 0, 3, 2}, {0, 1, 2, 3}},
       {{1, 0, 3, 2}, {0, 1, 2, 3}}},
      {"equal keys keep their order, other way",
       {0, 0, 10, 10},
       {{0, 1, 2, 3}, {1, 0, 3, 2}},
       {{0, 1, 2, 3}, {1, 0, 3, 2}}},
      // The key is the distance of the start after turning: 1 for the first
      // piece (81 before turning), 4 for the second.
      {"key taken after turning",
       {0, 0, 10, 0},
       {{9, 0, 1, 0}, {2, 0, 3, 0}},
       {{1, 0, 9, 0}, {2, 0, 3, 0}}},
      {"no pieces", {0, 0, 10, 0}, {}, {}},
  };
  for (const OrientCase& c : kCases) {
    SCOPED_TRACE(c.name);
    LinePieceTable table = TableOf(c.in);
    OrientPieces(c.segment, table);
    EXPECT_EQ(c.out, PiecesOf(table));
  }
}

// --- ClipLineRecord -------------------------------------------------------

struct Clipped {
  std::string output;
  std::string console;
  bool polylineOpen;
};

Clipped Clip(const EraseRegion& region,
             const Segment& segment,
             PolylineState polyline,
             std::int16_t latchedZ = 0) {
  StringSink output;
  StringSink console;
  SegmentCuts cuts;
  ClipLineRecord(segment, region, cuts, polyline, {output, console, latchedZ});
  return {output.text(), console.text(), polyline.open};
}

TEST(ClipLineRecordTest, PolylineHeadersAndContinuity) {
  struct PolylineCase {
    const char* name;
    bool polylineMode;
    bool openBefore;
    Segment segment;
    std::int16_t latchedZ;
    const char* output;
    bool openAfter;
  };
  const PolylineCase kCases[] = {
      {"outside opens a polyline and leaves it open",
       true,
       false,
       {12, 2, 18, 6},
       0,
       "#\npl\n 1.200000e+01 2.000000e+00 1.800000e+01 6.000000e+00\n",
       true},
      {"outside continues the open polyline",
       true,
       true,
       {12, 2, 18, 6},
       0,
       " 1.200000e+01 2.000000e+00 1.800000e+01 6.000000e+00\n",
       true},
      {"inside writes nothing and closes it", true, true, {2, 2, 8, 8}, 0, "", false},
      {"entering ends it at the crossing",
       true,
       true,
       {-5, 5, 5, 5},
       0,
       " -5.000000e+00 5.000000e+00 0.000000e+00 5.000000e+00\n",
       false},
      {"passing through starts a new polyline for its second piece",
       true,
       true,
       {-5, 5, 15, 5},
       0,
       " -5.000000e+00 5.000000e+00 0.000000e+00 5.000000e+00\n"
       "#\npl\n 1.000000e+01 5.000000e+00 1.500000e+01 5.000000e+00\n",
       true},
      {"reversed, pieces listed from its start",
       true,
       false,
       {15, 5, -5, 5},
       0,
       "#\npl\n 1.500000e+01 5.000000e+00 1.000000e+01 5.000000e+00\n"
       "#\npl\n 0.000000e+00 5.000000e+00 -5.000000e+00 5.000000e+00\n",
       true},
      // No test of where the first piece begins: it is attached as it is.
      {"starting on the boundary and running inside first",
       true,
       true,
       {0, 5, 15, 5},
       0,
       " 1.000000e+01 5.000000e+00 1.500000e+01 5.000000e+00\n",
       true},
      {"shorter than the tolerance closes it",
       true,
       true,
       {20, 20, 20.0001, 20.0001},
       0,
       "",
       false},
      {"z line after the polyline header",
       true,
       false,
       {-5, 5, 15, 5},
       3,
       "#\npl\nz3\n -5.000000e+00 5.000000e+00 0.000000e+00 5.000000e+00\n"
       "#\npl\nz3\n 1.000000e+01 5.000000e+00 1.500000e+01 5.000000e+00\n",
       true},
      {"negative z writes no z line",
       false,
       false,
       {12, 2, 18, 6},
       -3,
       " 1.200000e+01 2.000000e+00 1.800000e+01 6.000000e+00\n",
       false},
      // Outside a polyline the flag is left as it was.
      {"plain line leaves the flag set", false, true, {2, 2, 8, 8}, 0, "", true},
      {"plain line leaves the flag clear",
       false,
       false,
       {12, 2, 18, 6},
       0,
       " 1.200000e+01 2.000000e+00 1.800000e+01 6.000000e+00\n",
       false},
  };
  EraseRegion square = Square();
  for (const PolylineCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Clipped clipped = Clip(square, c.segment, {c.polylineMode, c.openBefore}, c.latchedZ);
    EXPECT_EQ(c.output, clipped.output);
    EXPECT_EQ("", clipped.console);
    EXPECT_EQ(c.openAfter, clipped.polylineOpen);
  }
}

// A nine-corner region cannot cut a line into more than ten pieces, so the
// piece table's limit is reached only with a made-up region: a zigzag of 16
// corners whose tips stop 0.5 above the line y = 0, closed by three corners
// below it that are also the reference points. With a tolerance of 0.75 each
// zigzag edge cuts the line (its crossing lies within the widened box) although
// no ray of the inside test reaches it, and every ray ends in a corner, where it
// counts two crossings: all 18 pieces test outside.
EraseRegion ZigzagRegion() {
  std::vector<Point> vertices;
  for (int i = 0; i < 16; ++i) vertices.push_back({static_cast<double>(i), i % 2 == 0 ? 0.5 : 1.5});
  const Point references[3] = {{16, -1}, {7, -50}, {-4, -1}};
  for (const Point& r : references) vertices.push_back(r);
  return testing::HandMadeRegion(vertices, 0.75, references);
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(ClipLineRecordTest, EighteenthPieceIsDroppedWithAMessage) {
  EraseRegion region = ZigzagRegion();
  // Cut at -1.333333, -0.5, 1.5, 2.5, ..., 14.5 and 15.6: 18 pieces, all kept.
  Clipped forward = Clip(region, {-8, 0, 20, 0}, {false, false});
  EXPECT_EQ("error oline=19\n", forward.console);
  std::vector<std::string> lines = LinesOf(forward.output);
  ASSERT_EQ(17u, lines.size());
  EXPECT_EQ(" -8.000000e+00 0.000000e+00 -1.333333e+00 0.000000e+00", lines.front());
  EXPECT_EQ(" -1.333333e+00 0.000000e+00 -5.000000e-01 0.000000e+00", lines[1]);
  EXPECT_EQ(" 1.450000e+01 0.000000e+00 1.560000e+01 0.000000e+00", lines.back());
}

TEST(ClipLineRecordTest, PieceLimitCountsInTheOrderOfTheSortedPoints) {
  // Drawn from right to left: the dropped piece is still the one at the right
  // (the last of the sorted points), which is the first along the segment, so
  // the output begins at the crossing 15.6 and ends at the segment's end.
  EraseRegion region = ZigzagRegion();
  Clipped reversed = Clip(region, {20, 0, -8, 0}, {true, false});
  EXPECT_EQ("error oline=19\n", reversed.console);
  std::vector<std::string> lines = LinesOf(reversed.output);
  ASSERT_EQ(17u * 3u, lines.size());
  EXPECT_EQ("#", lines[0]);
  EXPECT_EQ("pl", lines[1]);
  EXPECT_EQ(" 1.560000e+01 0.000000e+00 1.450000e+01 0.000000e+00", lines[2]);
  EXPECT_EQ(" -1.333333e+00 0.000000e+00 -8.000000e+00 0.000000e+00", lines.back());
  EXPECT_TRUE(reversed.polylineOpen);
}

// The largest case: under -m the 99-corner star, which a line through its
// first corner crosses at every edge, cuts it into 99 pieces. None is dropped and no
// message is printed; the outside pieces (the default) and the inside ones
// (-o) together cover the line once, end to end.
TEST(ClipLineRecordTest, NinetyNineCornerStarCrossedAtEveryEdge) {
  EraseRegion star = testing::SetUpRegion(testing::Star99(), 1.0f, CornerLimit::NinetyNine);
  ASSERT_EQ(99u, star.vertices.size());
  // The line from (-2000, 30) to (2000, -10), through (1000, 0), turned with
  // the star.
  Point start = testing::StarPoint(std::hypot(2000.0, 30.0),
                                   std::atan2(30.0, -2000.0) * 180.0 / 3.141592653589793);
  Point end = testing::StarPoint(std::hypot(2000.0, 10.0),
                                 std::atan2(-10.0, 2000.0) * 180.0 / 3.141592653589793);
  Segment segment{start.x, start.y, end.x, end.y};
  SegmentCuts cuts;
  cuts.count = 0;
  CutSegmentAtRegion(star, segment.Start(), segment.End(), cuts);
  EXPECT_EQ(99, cuts.count);

  StringSink outside;
  StringSink inside;
  StringSink console;
  PolylineState plain;
  ClipLineRecord(segment, star, cuts, plain, {outside, console, 0});
  ClipLineRecord(segment, star, cuts, plain, {inside, console, 0, Location::Inside});
  EXPECT_EQ("", console.text());
  std::vector<std::string> outsideLines = LinesOf(outside.text());
  std::vector<std::string> insideLines = LinesOf(inside.text());
  EXPECT_EQ(99u, outsideLines.size() + insideLines.size());
  EXPECT_GT(insideLines.size(), 17u);
  EXPECT_GT(outsideLines.size(), 17u);
  std::string startText;
  AppendEachE(startText, {start.x, start.y});
  std::string endText;
  AppendEachE(endText, {end.x, end.y});
  EXPECT_EQ(startText, outsideLines.front().substr(0, startText.size()));
  EXPECT_EQ(endText, outsideLines.back().substr(outsideLines.back().size() - endText.size()));

  // Every piece starts where another ends, in x, once the two lists merge.
  std::vector<std::pair<double, double>> pieces;
  for (const std::vector<std::string>* lines : {&outsideLines, &insideLines}) {
    for (const std::string& line : *lines) {
      double x1 = 0;
      double y1 = 0;
      double x2 = 0;
      double y2 = 0;
      ASSERT_EQ(4, std::sscanf(line.c_str(), "%lf %lf %lf %lf", &x1, &y1, &x2, &y2)) << line;
      pieces.push_back({x1, x2});
    }
  }
  std::sort(pieces.begin(), pieces.end());
  EXPECT_EQ(std::stod(FormatE(start.x)), pieces.front().first);
  EXPECT_EQ(std::stod(FormatE(end.x)), pieces.back().second);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i - 1].second, pieces[i].first) << i;
  }
}

// Under -p the one piece that is the segment itself, its ends in the
// record's order, is the segment kept whole; doubles compare as in C.
TEST(IsKeptWholeTest, OnePieceThatIsTheSegment) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Segment segment{0.0, 5.0, 20.0, 5.0};
  auto table = [](std::initializer_list<LinePiece> pieces) {
    LinePieceTable t;
    for (const LinePiece& piece : pieces) t.pieces[t.count++] = piece;
    return t;
  };
  EXPECT_TRUE(IsKeptWhole(segment, table({{0.0, 5.0, 20.0, 5.0}})));
  // -0 equals 0.
  EXPECT_TRUE(IsKeptWhole(segment, table({{-0.0, 5.0, 20.0, 5.0}})));
  EXPECT_FALSE(IsKeptWhole(segment, table({})));
  EXPECT_FALSE(IsKeptWhole(segment, table({{0.0, 5.0, 5.0, 5.0}, {5.0, 5.0, 20.0, 5.0}})));
  EXPECT_FALSE(IsKeptWhole(segment, table({{0.0, 5.0, 15.0, 5.0}})));
  // Turned around.
  EXPECT_FALSE(IsKeptWhole(segment, table({{20.0, 5.0, 0.0, 5.0}})));
  // A NaN is never equal, not even to itself.
  const Segment notANumber{nan, 5.0, 20.0, 5.0};
  EXPECT_FALSE(IsKeptWhole(notANumber, table({{nan, 5.0, 20.0, 5.0}})));
}

}  // namespace
}  // namespace kageo
