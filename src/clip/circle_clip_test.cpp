#include "clip/circle_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/text_sink.h"
#include "random_geometry.h"
#include "test_regions.h"

namespace kageo {
namespace {

using testing::kSquare;
using testing::SetUpRegion;

EraseRegion MakeSquare() { return SetUpRegion(kSquare); }

// Cuts holding the given angles, in order.
ArcCuts LoadAngles(const std::vector<double>& angles) {
  ArcCuts cuts{};
  for (double a : angles) cuts.Append(a);
  return cuts;
}

std::vector<double> Angles(const ArcCuts& cuts) {
  return std::vector<double>(cuts.angles, cuts.angles + cuts.count);
}

CircleRecord MakeCircle(double cx, double cy, double r) {
  CircleRecord circle;
  circle.centreX = cx;
  circle.centreY = cy;
  circle.radius = r;
  return circle;
}

TEST(OrderCutAnglesTest, SortsAndClosesTheArc) {
  struct Case {
    const char* name;
    ArcBounds arc;
    std::vector<double> in;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"arc 60 to 300 cut at 90 and 270: the smallest angle closes the list",
       {60, 300},
       {60, 300, 90, 270},
       {60, 90, 270, 300, 60}},
      {"arc through 0: start and end sorted with the cuts",
       {300, 60},
       {300, 60, 20, 340},
       {20, 60, 300, 340, 20}},
      {"the full circle gets no closing entry", {0, 360}, {0, 360, 270, 90}, {0, 90, 270, 360}},
      {"0 to 359 is not the full circle", {0, 359}, {0, 359, 90}, {0, 90, 359, 0}},
      {"a tangent's twin angle is kept once", {0, 360}, {0, 360, 270, 270}, {0, 270, 360}},
      {"a whole turn split at its angle keeps it once",
       {45, 45},
       {45, 45, 90, 270},
       {45, 90, 270, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArcCuts cuts = LoadAngles(c.in);
    OrderCutAngles(MakeCircle(10, 5, 3), c.arc, 0.00032, CornerLimit::Nine, cuts);
    EXPECT_EQ(c.want, Angles(cuts));
  }
}

// Equal angles keep their order: only a strictly larger value moves up. At
// radius 0 nothing is merged, so +0 and -0 both stay and show the order.
TEST(OrderCutAnglesTest, EqualAnglesKeepTheirOrder) {
  ArcCuts cuts = LoadAngles({0.0, -0.0, 5.0, 3.0});
  OrderCutAngles(MakeCircle(5, 5, 0), {0, 360}, 0.00032, CornerLimit::Nine, cuts);
  ASSERT_EQ(4, cuts.count);
  EXPECT_FALSE(std::signbit(cuts.angles[0]));
  EXPECT_TRUE(std::signbit(cuts.angles[1]));
  EXPECT_EQ(3.0, cuts.angles[2]);
  EXPECT_EQ(5.0, cuts.angles[3]);
}

// Radius 0: the angular tolerance is 0 instead of a division by zero that
// would merge every angle, the full circle's 0 and 360 included.
TEST(OrderCutAnglesTest, RadiusZeroMergesNothing) {
  ArcCuts cuts = LoadAngles({0, 360, 90, 90, 90.0000001});
  OrderCutAngles(MakeCircle(5, 5, 0), {0, 360}, 0.00032, CornerLimit::Nine, cuts);
  EXPECT_EQ((std::vector<double>{0, 90, 90, 90.0000001, 360}), Angles(cuts));
}

// At radius 5 and tolerance 0.00032 the angular tolerance is about 0.003667
// degrees. Each angle is compared with the kept one, not with its
// neighbour: 100.0044 stays although it is close to the removed 100.0022.
TEST(OrderCutAnglesTest, NearDuplicatesAgainstTheKeptEntry) {
  ArcCuts cuts = LoadAngles({0, 360, 100.0066, 100.0044, 100.0022, 100});
  OrderCutAngles(MakeCircle(13, 14, 5), {0, 360}, 0.00032, CornerLimit::Nine, cuts);
  EXPECT_EQ((std::vector<double>{0, 100, 100.0044, 360}), Angles(cuts));
}

// The squared angular tolerance is (32400 * (t * t)) / ((r * r) * (pi * pi)),
// and an angle is removed only when the square of its distance is below it.
// At radius 2.7 the first distance squares to the tolerance exactly (and
// stays); the next double below it goes. Evaluating the tolerance as
// (180 * t / (pi * r)) squared gives a slightly larger value and removes both.
TEST(OrderCutAnglesTest, AngularToleranceIsStrict) {
  struct Case {
    const char* name;
    double angle;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"distance squared equal to the tolerance: kept",
       0.006790610905254201,
       {0, 0.006790610905254201, 360}},
      {"one double closer: removed", 0.0067906109052542005, {0, 360}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArcCuts cuts = LoadAngles({0, 360, c.angle});
    OrderCutAngles(MakeCircle(5, 5, 2.7), {0, 360}, 0.00032, CornerLimit::Nine, cuts);
    EXPECT_EQ(c.want, Angles(cuts));
  }
}

// The tolerance passed in is the one used: ten times the tolerance merges
// angles ten times as far apart.
TEST(OrderCutAnglesTest, AngularToleranceScalesWithTheTolerance) {
  ArcCuts cuts = LoadAngles({0, 360, 100, 100.02});
  OrderCutAngles(MakeCircle(13, 14, 5), {0, 360}, 0.0032, CornerLimit::Nine, cuts);
  EXPECT_EQ((std::vector<double>{0, 100, 360}), Angles(cuts));
}

// More than 20 entries are cut back to the first 20 before sorting; the
// closing entry then takes the 21st place.
TEST(OrderCutAnglesTest, CapsAtTwentyEntries) {
  ArcCuts cuts{};
  for (int i = 0; i < 20; ++i) cuts.Append(300 - 10 * i);  // 300 down to 110
  cuts.Append(1);                                          // the 21st: dropped by the cap
  OrderCutAngles(MakeCircle(0, 0, 9.5), {1, 359}, 0.00032, CornerLimit::Nine, cuts);
  ASSERT_EQ(21, cuts.count);
  std::vector<double> want;
  for (int i = 19; i >= 0; --i) want.push_back(300 - 10 * i);
  want.push_back(110);
  EXPECT_EQ(want, Angles(cuts));
}

TEST(LocateArcPieceTest, OffArcInsideOrOutside) {
  struct Case {
    const char* name;
    CircleRecord circle;
    ArcBounds arc;
    std::vector<double> angles;
    int k;  // the piece from the k-th angle to the next, counting from 1
    ArcPieceLocation want;
  };
  constexpr ArcPieceLocation kOut = ArcPieceLocation::Outside;
  constexpr ArcPieceLocation kIn = ArcPieceLocation::Inside;
  constexpr ArcPieceLocation kOff = ArcPieceLocation::OffArc;
  const Case cases[] = {
      {"arc 60-300, piece 60-90 outside",
       MakeCircle(10, 5, 3),
       {60, 300},
       {60, 90, 270, 300, 60},
       1,
       kOut},
      {"arc 60-300, piece 90-270 inside",
       MakeCircle(10, 5, 3),
       {60, 300},
       {60, 90, 270, 300, 60},
       2,
       kIn},
      {"arc 60-300, piece 270-300 outside",
       MakeCircle(10, 5, 3),
       {60, 300},
       {60, 90, 270, 300, 60},
       3,
       kOut},
      {"arc 60-300, the closing piece spans the gap",
       MakeCircle(10, 5, 3),
       {60, 300},
       {60, 90, 270, 300, 60},
       4,
       kOff},
      {"arc 300-60, piece 60-300 is the gap",
       MakeCircle(10, 5, 3),
       {300, 60},
       {60, 300, 60},
       1,
       kOff},
      {"arc 300-60, piece 300-60 has its middle at 360",
       MakeCircle(10, 5, 3),
       {300, 60},
       {60, 300, 60},
       2,
       kOut},
      {"piece 350-20 has its middle at 5, not 365",
       MakeCircle(10, 5, 3),
       {300, 60},
       {20, 350, 20},
       2,
       kOut},
      {"a piece with equal angles has its middle half a turn on",
       MakeCircle(5, 13, 3),
       {0, 360},
       {270, 270},
       1,
       kOut},
      {"a piece with equal angles inside", MakeCircle(5, 3, 3), {0, 360}, {270, 270}, 1, kIn},
      {"full circle inside", MakeCircle(5, 5, 2), {0, 360}, {0, 360}, 1, kIn},
      {"arc 100-100 as given: every middle but 100 is on it",
       MakeCircle(20, 5, 3),
       {100, 100},
       {100, 100},
       1,
       kOut},
  };
  EraseRegion square = MakeSquare();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double from = c.angles[static_cast<std::size_t>(c.k - 1)];
    double to = c.angles[static_cast<std::size_t>(c.k)];
    EXPECT_EQ(c.want, LocateArcPiece(c.circle, c.arc, square, from, to));
  }
}

TEST(CollectCircleCutsTest, AnglesOnTheEdgesAndTheArc) {
  struct Case {
    const char* name;
    CircleRecord circle;
    double start, end;
    std::vector<double> want;  // the cut angles appended after start and end
  };
  const Case cases[] = {
      {"right edge, upper root first", MakeCircle(10, 5, 3), 0, 360, {90, 270}},
      {"a tangent point arrives twice", MakeCircle(5, 13, 3), 0, 360, {270, 270}},
      {"through a corner: once from each edge",
       MakeCircle(13, 14, 5),
       0,
       360,
       {233.13010235415598, 233.13010235415598}},
      {"cuts strictly inside the arc: 60-300", MakeCircle(10, 5, 3), 60, 300, {90, 270}},
      {"cuts outside the arc: 100-260", MakeCircle(10, 5, 3), 100, 260, {}},
      {"arc 270-90 through 0: its own ends are not cuts", MakeCircle(10, 5, 3), 270, 90, {}},
      {"arc 45-45: every angle but 45 is on it", MakeCircle(10, 5, 3), 45, 45, {90, 270}},
      {"a candidate at the centre has no angle", MakeCircle(10, 5, 0), 0, 360, {}},
      {"circle clear of every edge", MakeCircle(5, 5, 2), 0, 360, {}},
  };
  EraseRegion square = MakeSquare();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArcCuts cuts = LoadAngles({c.start, c.end});
    CollectCircleCuts(c.circle, {c.start, c.end}, square, cuts);
    std::vector<double> want = {c.start, c.end};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(want, Angles(cuts));
  }
}

// A sloped edge: the triangle's long edge x + y = 10 through the centre of
// the circle (5, 5) radius 1, the root with the larger x first.
// The crossings of a steep line, solved for y in the order of its formula:
// m = (xi - xj) / (yi - yj), b = xi - m·yi, A = 1 + m·m,
// p = (m·b - cy - m·cx) / A, q = (cx·cx + b·b + cy·cy - r·r - 2·b·cx) / A,
// y = -p + √(p·p - q) then -p - √(p·p - q), x = m·y + b. The values were
// worked out apart from kageo; the last two cases tell that order from
// m·b - m·cx - cy, from cx·cx + cy·cy + b·b and from r·r taken off last.
TEST(CrossCircleWithLineTest, SteepLinesAreSolvedForY) {
  struct Case {
    const char* name;
    Point centre;
    double radius;
    Point from;
    Point to;
    int count;
    Point points[2];
  };
  const Case cases[] = {
      // Solved for x, this edge's slope of 2.5e10 leaves no crossing at all.
      {"the square's edge to the corner (10.0000000004, 10)",
       {10, 4},
       2,
       {10, 0},
       {10.0000000004, 10},
       2,
       {{0x1.4000000020fc4p+3, 0x1.8000000000000p+2},
        {0x1.400000000afecp+3, 0x1.0000000000000p+1}}},
      {"the same edge the other way round",
       {10, 4},
       2,
       {10.0000000004, 10},
       {10, 0},
       2,
       {{0x1.4000000020fc4p+3, 0x1.8000000000000p+2},
        {0x1.400000000afecp+3, 0x1.0000000000000p+1}}},
      // Solved for x, both crossings would fall on the centre's height.
      {"slope 1e5 near 1e5",
       {100000, 100005},
       3,
       {100000, 100000},
       {100000.0001, 100010},
       2,
       {{0x1.86a000053e2d6p+16, 0x1.86a7fffffffdep+16},
        {0x1.86a000014f8b6p+16, 0x1.86a1fffffffdep+16}}},
      {"slope -1e5 near 1e5",
       {100001, 100005},
       3,
       {100000.0001, 100000},
       {100000, 100010},
       2,
       {{0x1.86a000016c540p+16, 0x1.86a7d41450dc6p+16},
        {0x1.86a000052165ap+16, 0x1.86a22bea5f9cap+16}}},
      {"slope 3",
       {1.5, 2.25},
       1.75,
       {0.25, -1},
       {1.5, 2.75},
       2,
       {{0x1.e6b0cbc374eedp+0, 0x1.fa0931a52f665p+1},
        {0x1.9904cedf7c888p-1, 0x1.4b0e6c9e7599cp-1}}},
      {"a steep line that misses", {5, 5}, 1, {0, 0}, {1, 10}, 0, {}},
      {"order of the terms, falling",
       {-348.021, 88.706},
       65.389,
       {-314.602, 44.796},
       {-309.803, 104.544},
       2,
       {{-0x1.32fc6900e9683p+8, 0x1.173b7e42e5097p+7},
        {-0x1.3ba34e2453162p+8, 0x1.fe61863ce8f38p+4}}},
      {"order of the terms, rising",
       {595.395, 496.531},
       38.435,
       {595.692, 500.051},
       {598.878, 435.307},
       2,
       {{0x1.28fcd1c7edcc9p+9, 0x1.0b784a3b3d15cp+9},
        {0x1.2ae06298993ebp+9, 0x1.ca2b1c50400a6p+8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineCrossings crossings = CrossCircleWithLine(c.centre, c.radius, c.from, c.to);
    ASSERT_EQ(c.count, crossings.count);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(c.points[i].x),
                std::bit_cast<std::uint64_t>(crossings.points[i].x));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(c.points[i].y),
                std::bit_cast<std::uint64_t>(crossings.points[i].y));
    }
  }
}

// A line exactly as steep as it runs long (45°) and a vertical one keep
// their own formulas.
TEST(CrossCircleWithLineTest, FortyFiveDegreesAndVerticalKeepTheirForms) {
  LineCrossings diagonal = CrossCircleWithLine({0, 0}, 1, {-1, -1}, {1, 1});
  ASSERT_EQ(2, diagonal.count);
  double h = std::sqrt(0.5);
  // Solved for x: x = -p + √(p·p - q) first.
  EXPECT_DOUBLE_EQ(h, diagonal.points[0].x);
  EXPECT_DOUBLE_EQ(-h, diagonal.points[1].x);
  LineCrossings vertical = CrossCircleWithLine({0, 0}, 5, {3, -10}, {3, 10});
  ASSERT_EQ(2, vertical.count);
  EXPECT_EQ(3.0, vertical.points[0].x);
  EXPECT_EQ(4.0, vertical.points[0].y);
  EXPECT_EQ(3.0, vertical.points[1].x);
  EXPECT_EQ(-4.0, vertical.points[1].y);
}

TEST(CollectCircleCutsTest, SlopedEdge) {
  EraseRegion triangle = SetUpRegion({{0, 0}, {10, 0}, {0, 10}});
  ArcCuts cuts = LoadAngles({0, 360});
  CollectCircleCuts(MakeCircle(5, 5, 1), {0, 360}, triangle, cuts);
  EXPECT_EQ((std::vector<double>{0, 360, 315, 135}), Angles(cuts));
}

// The edge box is widened by the tolerance: a circle that misses the corner
// (10, 10) by less than the tolerance still cuts both edges there.
TEST(CollectCircleCutsTest, EdgeBoxWidenedByTheTolerance) {
  EraseRegion square = MakeSquare();
  struct Case {
    const char* name;
    double radius;
    int cuts;
  };
  const Case cases[] = {
      {"1.7e-5 beyond the corner's edges: both cut", 4.99999, 2},
      {"1.7e-3 beyond: neither", 4.999, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArcCuts cuts = LoadAngles({0, 360});
    CollectCircleCuts(MakeCircle(13, 14, c.radius), {0, 360}, square, cuts);
    EXPECT_EQ(2 + c.cuts, cuts.count);
  }
}

TEST(ClipCircleRecordTest, WritesTheOutsideArcs) {
  struct Case {
    const char* name;
    CircleRecord circle;
    std::int16_t latchedZ;
    const char* output;
  };
  CircleRecord ellipse = MakeCircle(5, 5, 2);
  ellipse.startAngle = 10;
  ellipse.endAngle = 20;
  ellipse.ratio = 0.5;
  ellipse.tilt = 30;
  CircleRecord arc = MakeCircle(10, 5, 3);
  arc.startAngle = 60;
  arc.endAngle = 300;
  CircleRecord tilted = MakeCircle(20, 5, 3);
  tilted.tilt = 45;
  CircleRecord tiltedAcross = MakeCircle(10, 5, 3);
  tiltedAcross.tilt = 45;
  // 0 to 360 tilted by 33.3333333 ends at 33.33333329999999, just short of
  // its start: a whole turn as read although the normalised ends differ.
  CircleRecord roundedApart = MakeCircle(20, 5, 3);
  roundedApart.tilt = 33.3333333;
  CircleRecord roundedApartAcross = MakeCircle(10, 5, 3);
  roundedApartAcross.tilt = 33.3333333;
  // 0.1 to 360.1 folds its end to 0.10000000000002274, which would leave a
  // sliver on which no crossing lies, although the left edge cuts the circle
  // at 90 and 270.
  CircleRecord sliverAcross = MakeCircle(0, 5, 3);
  sliverAcross.startAngle = 0.1;
  sliverAcross.endAngle = 360.1;
  // Radius 0: the centre alone decides, also on an edge.
  CircleRecord pointArc = MakeCircle(20, 5, 0);
  pointArc.startAngle = 30;
  pointArc.endAngle = 60;
  const Case cases[] = {
      {"radius 0 inside: nothing", MakeCircle(5, 5, 0), 0, ""},
      {"radius 0 on an edge facing the reference points: nothing", MakeCircle(0, 5, 0), 0, ""},
      {"radius 0 on a far edge: kept whole", MakeCircle(10, 5, 0), 0,
       "ci 1.000000e+01 5.000000e+00 0.000000e+00\n"},
      {"an arc of radius 0 outside: kept whole", pointArc, 0,
       "ci 2.000000e+01 5.000000e+00 0.000000e+00 3.000000e+01 6.000000e+01 1.000000e+00 "
       "0.000000e+00\n"},
      {"full circle outside: centre and radius only", MakeCircle(20, 5, 3), 0,
       "ci 2.000000e+01 5.000000e+00 3.000000e+00\n"},
      {"full circle inside: nothing", MakeCircle(5, 5, 2), 0, ""},
      {"cut by the right edge: the outside parts joined across 0", MakeCircle(10, 5, 3), 0,
       "ci 1.000000e+01 5.000000e+00 3.000000e+00 2.700000e+02 9.000000e+01 1.000000e+00 "
       "0.000000e+00\n"},
      {"an arc keeps only its own outside parts", arc, 0,
       "ci 1.000000e+01 5.000000e+00 3.000000e+00 6.000000e+01 9.000000e+01 1.000000e+00 "
       "0.000000e+00\n"
       "ci 1.000000e+01 5.000000e+00 3.000000e+00 2.700000e+02 3.000000e+02 1.000000e+00 "
       "0.000000e+00\n"},
      {"a z line before every arc", arc, 2,
       "z2\nci 1.000000e+01 5.000000e+00 3.000000e+00 6.000000e+01 9.000000e+01 1.000000e+00 "
       "0.000000e+00\n"
       "z2\nci 1.000000e+01 5.000000e+00 3.000000e+00 2.700000e+02 3.000000e+02 1.000000e+00 "
       "0.000000e+00\n"},
      {"an ellipse inside is written as read", ellipse, 0,
       "ci 5.000000e+00 5.000000e+00 2.000000e+00 1.000000e+01 2.000000e+01 5.000000e-01 "
       "3.000000e+01\n"},
      {"a tilted full circle outside is kept whole, the tilt folded in", tilted, 0,
       "ci 2.000000e+01 5.000000e+00 3.000000e+00\n"},
      // Cut by an edge, the whole turn from 45 to 45 stays an arc: it also
      // splits at 45.
      {"a tilted full circle that an edge cuts splits at its tilt", tiltedAcross, 0,
       "ci 1.000000e+01 5.000000e+00 3.000000e+00 4.500000e+01 9.000000e+01 1.000000e+00 "
       "0.000000e+00\n"
       "ci 1.000000e+01 5.000000e+00 3.000000e+00 2.700000e+02 4.500000e+01 1.000000e+00 "
       "0.000000e+00\n"},
      {"a whole turn as read whose ends a tilt rounds apart is kept whole", roundedApart, 0,
       "ci 2.000000e+01 5.000000e+00 3.000000e+00\n"},
      {"such a turn that an edge cuts is split at its start", roundedApartAcross, 0,
       "ci 1.000000e+01 5.000000e+00 3.000000e+00 3.333333e+01 9.000000e+01 1.000000e+00 "
       "0.000000e+00\n"
       "ci 1.000000e+01 5.000000e+00 3.000000e+00 2.700000e+02 3.333333e+01 1.000000e+00 "
       "0.000000e+00\n"},
      // 0.1 to 360.1 normalises to 0.1 to 0.1000000000000227; as a whole turn
      // it runs from 0.1 round to 0.1, and its outside half stays.
      {"a whole turn whose ends normalise apart is cut as the whole circle", sliverAcross, 0,
       "ci 0.000000e+00 5.000000e+00 3.000000e+00 9.000000e+01 2.700000e+02 1.000000e+00 "
       "0.000000e+00\n"},
  };
  EraseRegion square = MakeSquare();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringSink output;
    StringSink console;
    ArcCuts cuts;
    ArcSelection pieces;
    ClipCircleRecord(c.circle, square, cuts, pieces, {output, console, c.latchedZ});
    EXPECT_EQ(c.output, output.text());
    EXPECT_EQ("", console.text());
  }
}

// A valid region cannot cut a circle into more than 20 arcs, so the arc
// table's overflow message is checked where it is made.
TEST(ClipCircleRecordTest, OverflowReportsTwentyEight) {
  StringSink console;
  ReportDroppedPiece(console, kArcPieceLimit);
  EXPECT_EQ("error oline=28\n", console.text());
  EXPECT_EQ(26, kArcPieceLimit.capacity);
}

// The arcs a clip wrote, as (start, end) read back from the records; a whole
// circle in the three-number form is (0, 360).
std::vector<std::pair<double, double>> ArcsOf(const std::string& text) {
  std::vector<std::pair<double, double>> arcs;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    double values[7] = {};
    int read = std::sscanf(line.c_str(), "ci %lf %lf %lf %lf %lf %lf %lf", &values[0], &values[1],
                           &values[2], &values[3], &values[4], &values[5], &values[6]);
    EXPECT_TRUE(read == 3 || read == 7) << line;
    arcs.push_back(read == 3 ? std::pair{0.0, 360.0} : std::pair{values[3], values[4]});
    start = end + 1;
  }
  return arcs;
}

// The largest case: under -m a circle about the centre of the 99-corner star
// crosses every edge twice. The arc from 1.5 round 0 to 0.5 holds all 198 cut
// angles, so with its own ends and the closing entry it is cut into 200
// pieces, the most a circle can have; none is dropped and no message is
// printed. Outside arcs (the default) and inside ones (-o) follow one another
// round the circle, each starting where one of the other side ends.
TEST(ClipCircleRecordTest, NinetyNineCornerStarCutAtEveryEdgeTwice) {
  EraseRegion star = testing::SetUpRegion(testing::Star99(), 1.0f, CornerLimit::NinetyNine);
  ASSERT_EQ(99u, star.vertices.size());
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "full circle" : "arc from 1.5 to 0.5");
    CircleRecord circle = MakeCircle(0, 0, 500);
    if (!full) {
      circle.startAngle = 1.5;
      circle.endAngle = 0.5;
    }
    ArcCuts cuts;
    ArcSelection pieces;
    ArcBounds arc = NormaliseArc(circle.startAngle, circle.endAngle, 0.0);
    cuts.Append(arc.startAngle);
    cuts.Append(arc.endAngle);
    CollectCircleCuts(circle, arc, star, cuts);
    EXPECT_EQ(2 + 198, cuts.count);
    OrderCutAngles(circle, arc, star.tolerance, CornerLimit::NinetyNine, cuts);
    EXPECT_EQ(full ? 200 : 201, cuts.count);

    StringSink outside;
    StringSink inside;
    StringSink console;
    ClipCircleRecord(circle, star, cuts, pieces, {outside, console, 0});
    ClipCircleRecord(circle, star, cuts, pieces, {inside, console, 0, Location::Inside});
    EXPECT_EQ("", console.text());
    std::vector<std::pair<double, double>> outsideArcs = ArcsOf(outside.text());
    std::vector<std::pair<double, double>> insideArcs = ArcsOf(inside.text());
    EXPECT_GT(outsideArcs.size(), 26u);
    EXPECT_GT(insideArcs.size(), 26u);
    // The full circle's 199 pieces lose one to the join across 0; of the
    // arc's 200 the one across its gap is not part of it.
    EXPECT_EQ(198u + (full ? 0u : 1u), outsideArcs.size() + insideArcs.size());

    std::vector<std::pair<double, double>> arcs = outsideArcs;
    arcs.insert(arcs.end(), insideArcs.begin(), insideArcs.end());
    std::sort(arcs.begin(), arcs.end());
    // Once sorted, each arc starts where the one before it ends, but for the
    // arc's gap from 0.5 to 1.5; the last one runs across 0 and ends where
    // the first starts.
    std::size_t from = 1;
    if (!full) {
      EXPECT_EQ(0.5, arcs[0].second);
      EXPECT_EQ(1.5, arcs[1].first);
      from = 2;
    }
    for (std::size_t i = from; i < arcs.size(); ++i) {
      EXPECT_EQ(arcs[i - 1].second, arcs[i].first) << i;
    }
    EXPECT_EQ(arcs.front().first, arcs.back().second);
  }
}

// The crossings of a circle with the region's edges as their rule reads,
// with nothing computed ahead: each edge moved by the centre into the
// circle's frame, every term of the formula there with the centre (0, 0),
// each candidate (u, w) tested on the edge as (cx + u, cy + w) and its angle
// atan2(w, u). CollectCircleCuts, which runs two edges at a time and passes
// over edges beyond the circle's reach, must give the same angles bit for
// bit.
std::vector<std::uint64_t> RuleCircleCuts(const CircleRecord& circle,
                                          const ArcBounds& arc,
                                          const EraseRegion& region) {
  std::vector<std::uint64_t> angles;
  double t = region.tolerance;
  double r = circle.radius;
  // The centre in the frame.
  const double cx = 0.0;
  const double cy = 0.0;
  ForEachEdge(region, [&](Point vi, Point vj) {
    auto record = [&](double u, double w) {
      double x = circle.centreX + u;
      double y = circle.centreY + w;
      if (!IsWithinWidened(x, vi.x, vj.x, t) || !IsWithinWidened(y, vi.y, vj.y, t))
        return;
      if (u == 0.0 && w == 0.0)
        return;
      double a = (std::atan2(w, u) * 180.0) / std::atan2(0.0, -1.0);
      if (a < 0.0)
        a = a + 360.0;
      bool onArc = arc.startAngle < arc.endAngle
                       ? arc.startAngle < a && a < arc.endAngle
                       : (0.0 <= a && a < arc.endAngle) || (arc.startAngle < a && a <= 360.0);
      if (onArc)
        angles.push_back(std::bit_cast<std::uint64_t>(a));
    };
    Point fi{vi.x - circle.centreX, vi.y - circle.centreY};
    Point fj{vj.x - circle.centreX, vj.y - circle.centreY};
    if (fi.x == fj.x) {
      double x = fi.x;
      double d = -x * x - cx * cx + r * r + 2.0 * x * cx;
      if (d >= 0.0) {
        double root = std::sqrt(d);
        record(x, cy + root);
        record(x, cy - root);
      }
      return;
    }
    if (std::fabs(fi.x - fj.x) < std::fabs(fi.y - fj.y)) {
      // Steep: solved for y.
      double m = (fi.x - fj.x) / (fi.y - fj.y);
      double b = fi.x - m * fi.y;
      double a = 1.0 + m * m;
      double p = (m * b - cy - m * cx) / a;
      double q = (cx * cx + b * b + cy * cy - r * r - 2.0 * b * cx) / a;
      if (p * p >= q) {
        double s = std::sqrt(p * p - q);
        double y1 = -p + s;
        record(m * y1 + b, y1);
        double y2 = -p - s;
        record(m * y2 + b, y2);
      }
      return;
    }
    double m = (fi.y - fj.y) / (fi.x - fj.x);
    double b = fi.y - m * fi.x;
    double a = 1.0 + m * m;
    double p = (m * b - cx - m * cy) / a;
    double q = (cy * cy + b * b + cx * cx - r * r - 2.0 * b * cy) / a;
    if (p * p >= q) {
      double s = std::sqrt(p * p - q);
      double x1 = -p + s;
      record(x1, m * x1 + b);
      double x2 = -p - s;
      record(x2, m * x2 + b);
    }
  });
  return angles;
}

// The angles CollectCircleCuts gives, as bits.
std::vector<std::uint64_t> CollectedCuts(const CircleRecord& circle,
                                         const ArcBounds& arc,
                                         const EraseRegion& region) {
  ArcCuts cuts;
  CollectCircleCuts(circle, arc, region, cuts);
  std::vector<std::uint64_t> collected;
  for (int i = 0; i < cuts.count; ++i)
    collected.push_back(std::bit_cast<std::uint64_t>(cuts.angles[i]));
  return collected;
}

TEST(CollectCircleCutsTest, AgreesBitForBitWithTheRuleOnRandomGeometry) {
  testing::Coordinates coordinates(3141);
  const double arcAngles[] = {0, 360, 30, 300, 90, 270, 180, 359, 1, 45};
  std::mt19937& random = coordinates.random();
  std::uniform_int_distribution<std::size_t> pickAngle(0, std::size(arcAngles) - 1);
  for (int round = 0; round < 20000; ++round) {
    EraseRegion region = testing::RandomRegion(coordinates);
    for (int probe = 0; probe < 5; ++probe) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " probe " << probe);
      CircleRecord circle = MakeCircle(coordinates.Next(), coordinates.Next(), 0.0);
      // Radii that reach the corners, or any value drawn.
      Point corner = region.vertices[0];
      circle.radius = random() % 2
                          ? std::hypot(corner.x - circle.centreX, corner.y - circle.centreY)
                          : coordinates.Next();
      ArcBounds arc = NormaliseArc(arcAngles[pickAngle(random)], arcAngles[pickAngle(random)], 0);
      ASSERT_EQ(RuleCircleCuts(circle, arc, region), CollectedCuts(circle, arc, region));
    }
  }
}

// The same with regions of up to 99 corners, whose edges go two by two.
TEST(CollectCircleCutsTest, AgreesBitForBitWithTheRuleOnManyCorners) {
  testing::Coordinates coordinates(2718);
  std::mt19937& random = coordinates.random();
  for (int round = 0; round < 2000; ++round) {
    coordinates.Reset();
    int n = std::uniform_int_distribution<int>(3, kMaxManyVertices)(random);
    std::vector<Point> corners;
    for (int i = 0; i < n; ++i) corners.push_back(coordinates.NextPoint());
    const Point references[3] = {{-30, -30}, {-31, -30}, {-32, -30}};
    EraseRegion region = testing::HandMadeRegion(corners, 0.00032, references);
    for (int probe = 0; probe < 5; ++probe) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " probe " << probe);
      CircleRecord circle = MakeCircle(coordinates.Next(), coordinates.Next(), 0.0);
      Point corner =
          corners[std::uniform_int_distribution<std::size_t>(0, corners.size() - 1)(random)];
      circle.radius = random() % 2
                          ? std::hypot(corner.x - circle.centreX, corner.y - circle.centreY)
                          : coordinates.Next();
      ArcBounds arc = NormaliseArc(0, 360, 0);
      ASSERT_EQ(RuleCircleCuts(circle, arc, region), CollectedCuts(circle, arc, region));
    }
  }
}

// Values of every scale for circles and regions that skip edges by the
// circle's reach: tiny, subnormal, huge and far-off coordinates, signed
// zeros and values that are not finite.
double ScaledValue(testing::Coordinates& coordinates, double scale, double offset) {
  double v = coordinates.Next();
  return std::isfinite(v) && std::fabs(v) < 1e300 ? offset + scale * v : v;
}

// A radius for the circle about centre that puts it at or a few ulps off
// the line through from and to (a tangent where rounding matters most), or
// through from, or any value drawn, negative, 0 and not finite included.
double TestRadius(testing::Coordinates& coordinates, Point centre, Point from, Point to) {
  std::mt19937& random = coordinates.random();
  double r;
  switch (random() % 5) {
    case 0: {
      double dx = to.x - from.x;
      double dy = to.y - from.y;
      r = std::fabs(dx * (centre.y - from.y) - dy * (centre.x - from.x)) / std::hypot(dx, dy);
      break;
    }
    case 1:
      r = std::hypot(from.x - centre.x, from.y - centre.y);
      break;
    default:
      return coordinates.Next();
  }
  for (int step = static_cast<int>(random() % 7) - 3; step != 0; step += step > 0 ? -1 : 1)
    r = std::nextafter(r, step > 0 ? HUGE_VAL : -HUGE_VAL);
  return random() % 4 == 0 ? -r : r;
}

// Every crossing with finite coordinates that the formulas give lies within
// the circle's reach, whatever the line: far off, through the centre, at a
// tangent, vertical, steep or sloped, at every scale.
TEST(CircleReachTest, HoldsEveryCrossingTheFormulasGive) {
  testing::Coordinates coordinates(1618);
  std::mt19937& random = coordinates.random();
  const double scales[] = {1.0, 1e-300, 1e-160, 1e-9, 1e6, 1e12, 1e100, 1e149};
  const double offsets[] = {0.0, 0.0, 1e8, -3e15, 1.0};
  int crossings = 0;
  for (int round = 0; round < 200000; ++round) {
    if (round % 64 == 0)
      coordinates.Reset();
    double scale = scales[random() % std::size(scales)];
    double offset = offsets[random() % std::size(offsets)] * (random() % 2 ? scale : 1.0);
    Point centre{ScaledValue(coordinates, scale, offset), ScaledValue(coordinates, scale, offset)};
    Point from{ScaledValue(coordinates, scale, offset), ScaledValue(coordinates, scale, offset)};
    Point to{ScaledValue(coordinates, scale, offset), ScaledValue(coordinates, scale, offset)};
    if (random() % 4 == 0)
      to.x = from.x;  // vertical
    double radius = TestRadius(coordinates, centre, from, to);
    CircleRecord circle = MakeCircle(centre.x, centre.y, radius);
    CircleReach reach = ReachOf(circle);
    ASSERT_FALSE(std::isnan(reach.xLo) || std::isnan(reach.xHi) || std::isnan(reach.yLo) ||
                 std::isnan(reach.yHi));
    // In the circle's frame, and back.
    LineCrossings found =
        CrossCircleWithLine({0.0, 0.0}, radius, {from.x - centre.x, from.y - centre.y},
                            {to.x - centre.x, to.y - centre.y});
    for (int c = 0; c < found.count; ++c) {
      Point q{centre.x + found.points[c].x, centre.y + found.points[c].y};
      if (!std::isfinite(q.x) || !std::isfinite(q.y))
        continue;
      ++crossings;
      SCOPED_TRACE(::testing::Message()
                   << std::hexfloat << "round " << round << " centre " << centre.x << " "
                   << centre.y << " radius " << radius << " from " << from.x << " " << from.y
                   << " to " << to.x << " " << to.y << " crossing " << q.x << " " << q.y);
      ASSERT_TRUE(reach.xLo <= q.x && q.x <= reach.xHi);
      ASSERT_TRUE(reach.yLo <= q.y && q.y <= reach.yHi);
    }
  }
  // The lines met their circles often enough for the test to mean something.
  EXPECT_GT(crossings, 100000);
}

// A finite circle reaches no farther than its box and a little; one that is
// not finite, or too large to bound, reaches everywhere.
TEST(CircleReachTest, TheCirclesBoxOrEverywhere) {
  const double inf = HUGE_VAL;
  CircleReach reach = ReachOf(MakeCircle(3, -4, -2));
  EXPECT_LT(reach.xLo, 1.0);
  EXPECT_GT(reach.xLo, 1.0 - 1e-3);
  EXPECT_GT(reach.xHi, 5.0);
  EXPECT_LT(reach.xHi, 5.0 + 1e-3);
  EXPECT_LT(reach.yLo, -6.0);
  EXPECT_GT(reach.yHi, -2.0);
  reach = ReachOf(MakeCircle(7, 7, 0));
  EXPECT_LT(reach.xLo, 7.0);
  EXPECT_GT(reach.xHi, 7.0);
  for (const CircleRecord& circle :
       {MakeCircle(std::nan(""), 0, 1), MakeCircle(0, inf, 1), MakeCircle(0, 0, -inf),
        MakeCircle(0, 0, std::nan("")), MakeCircle(1e151, 0, 1), MakeCircle(0, 0, 2e150)}) {
    reach = ReachOf(circle);
    EXPECT_EQ(-inf, reach.xLo);
    EXPECT_EQ(inf, reach.xHi);
    EXPECT_EQ(-inf, reach.yLo);
    EXPECT_EQ(inf, reach.yHi);
  }
}

// CollectCircleCuts passes over the edges beyond the circle's reach; it must
// give the rule's angles bit for bit at every scale, for regions of up to 99
// corners, for circles at a tangent to an edge, through a corner, of
// negative radius, radius 0, and with values that are not finite.
TEST(CollectCircleCutsTest, AgreesBitForBitWithTheRuleAtEveryScale) {
  testing::Coordinates coordinates(577);
  std::mt19937& random = coordinates.random();
  const double scales[] = {1.0, 1e-300, 1e-160, 1e-9, 1e6, 1e12, 1e100, 1e149, 1e200};
  const double offsets[] = {0.0, 0.0, 1e8, -3e15, 1.0};
  const double tolerances[] = {0.00032, 0.75, 1e-300, 0.0, 3.2e-10};
  const double arcAngles[] = {0, 360, 30, 300, 90, 270, 180, 359, 1, 45};
  for (int round = 0; round < 6000; ++round) {
    coordinates.Reset();
    double scale = scales[random() % std::size(scales)];
    double offset = offsets[random() % std::size(offsets)] * (random() % 2 ? scale : 1.0);
    int n = random() % 3 == 0 ? std::uniform_int_distribution<int>(3, kMaxManyVertices)(random)
                              : std::uniform_int_distribution<int>(3, kMaxVertices)(random);
    std::vector<Point> corners;
    for (int i = 0; i < n; ++i)
      corners.push_back(
          {ScaledValue(coordinates, scale, offset), ScaledValue(coordinates, scale, offset)});
    double tolerance = tolerances[random() % std::size(tolerances)] * scale;
    const Point references[3] = {{-30, -30}, {-31, -30}, {-32, -30}};
    EraseRegion region = testing::HandMadeRegion(corners, tolerance, references);
    for (int probe = 0; probe < 6; ++probe) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " probe " << probe);
      Point centre{ScaledValue(coordinates, scale, offset),
                   ScaledValue(coordinates, scale, offset)};
      std::size_t e = std::uniform_int_distribution<std::size_t>(0, corners.size() - 1)(random);
      double radius =
          TestRadius(coordinates, centre, corners[e], corners[(e + 1) % corners.size()]);
      CircleRecord circle = MakeCircle(centre.x, centre.y, radius);
      ArcBounds arc = NormaliseArc(arcAngles[random() % std::size(arcAngles)],
                                   arcAngles[random() % std::size(arcAngles)], 0);
      ASSERT_EQ(RuleCircleCuts(circle, arc, region), CollectedCuts(circle, arc, region));
    }
  }
}

// SelectArcPieces under -p, the kept side given: the selection of both
// sides, the other side's only when `moves` (-y).
template <typename Locate>
ArcSelection SelectJoinedSides(const ArcCuts& cuts,
                               ArcPieceLocation kept,
                               PieceLimit limit,
                               TextSink& console,
                               Locate locate,
                               bool moves) {
  StringSink output;
  const Location side = kept == ArcPieceLocation::Inside ? Location::Inside : Location::Outside;
  FigureOutput out{output, console, 0, side, NumberText::Shortest};
  FigureOutput moved = out;
  if (moves)
    out.moved = &moved;
  ArcSelection selection;
  SelectArcPieces(cuts, ArcBounds{0.0, 360.0}, limit, out, locate, selection);
  return selection;
}

// The kept side's pieces of SelectJoinedSides, and whether the figure is
// kept whole.
template <typename Locate>
bool SelectJoined(const ArcCuts& cuts,
                  ArcPieceLocation kept,
                  PieceLimit limit,
                  TextSink& console,
                  Locate locate,
                  ArcPieces& pieces) {
  ArcSelection selection = SelectJoinedSides(cuts, kept, limit, console, locate, false);
  pieces = selection.kept;
  return selection.keptWhole;
}

// Under -p: kept pieces that meet are joined as they are taken, the last to
// the first where it ends at the first's start (or at 360 where the first
// starts at 0), and the figure is kept whole when every piece on the arc is
// kept and none dropped.
TEST(KeepJoinedArcPiecesTest, JoinsWhatMeetsAndTellsKeptWhole) {
  constexpr auto kOut = ArcPieceLocation::Outside;
  constexpr auto kIn = ArcPieceLocation::Inside;
  constexpr auto kOff = ArcPieceLocation::OffArc;
  const struct {
    const char* name;
    std::vector<double> cuts;
    std::vector<ArcPieceLocation> locations;  // of each piece whose ends differ
    std::vector<std::pair<double, double>> pieces;
    bool keptWhole;
  } cases[] = {
      {"a full circle touching an edge from outside",
       {0, 270, 360},
       {kOut, kOut},
       {{0, 360}},
       true},
      {"a full circle cut twice", {0, 90, 270, 360}, {kOut, kIn, kOut}, {{270, 90}}, false},
      {"a whole turn split at its start", {30, 90, 270, 30}, {kOut, kIn, kOut}, {{270, 90}}, false},
      {"an arc through 0 touched at a cut",
       {10, 60, 300, 10},
       {kOut, kOff, kOut},
       {{300, 60}},
       true},
      {"across a piece of length zero",
       {0, 90, 90, 180, 360},
       {kOut, kOut, kIn},
       {{0, 180}},
       false},
      {"pieces that do not meet",
       {0, 90, 180, 270, 360},
       {kOut, kIn, kOut, kIn},
       {{0, 90}, {180, 270}},
       false},
      {"nothing kept", {0, 360}, {kIn}, {}, false},
      {"no piece of length: the whole turn from 60 inside", {60, 60}, {kIn}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArcCuts cuts = LoadAngles(c.cuts);
    std::size_t asked = 0;
    auto locate = [&](double, double) {
      EXPECT_LT(asked, c.locations.size());
      return asked < c.locations.size() ? c.locations[asked++] : kIn;
    };
    StringSink console;
    ArcPieces pieces;
    bool keptWhole = SelectJoined(cuts, kOut, kArcPieceLimit, console, locate, pieces);
    std::vector<std::pair<double, double>> got;
    for (int p = 0; p < pieces.count; ++p)
      got.emplace_back(pieces.pieces[p].start, pieces.pieces[p].end);
    EXPECT_EQ(c.pieces, got);
    EXPECT_EQ(c.keptWhole, keptWhole);
    EXPECT_EQ(c.locations.size(), asked);
    EXPECT_EQ("", console.text());
  }
}

TEST(KeepJoinedArcPiecesTest, CapCountsJoinedPiecesAndDropsWholeness) {
  const PieceLimit one = {1, 3};
  auto locations = [](std::vector<ArcPieceLocation> where) {
    return [where, k = std::size_t{0}](double, double) mutable { return where[k++]; };
  };
  constexpr auto kOut = ArcPieceLocation::Outside;
  constexpr auto kIn = ArcPieceLocation::Inside;
  {
    // Three pieces joined into one fit a table of one.
    StringSink console;
    ArcPieces pieces;
    ArcCuts cuts = LoadAngles({10, 20, 30, 40, 10});
    EXPECT_FALSE(
        SelectJoined(cuts, kOut, one, console, locations({kOut, kOut, kOut, kIn}), pieces));
    ASSERT_EQ(1, pieces.count);
    EXPECT_EQ(10.0, pieces.pieces[0].start);
    EXPECT_EQ(40.0, pieces.pieces[0].end);
    EXPECT_EQ("", console.text());
  }
  {
    // A second piece that does not meet the first is dropped, and the arc is
    // not kept whole although every piece lies outside.
    StringSink console;
    ArcPieces pieces;
    ArcCuts cuts = LoadAngles({10, 20, 30, 40, 10});
    EXPECT_FALSE(SelectJoined(
        cuts, kOut, one, console,
        locations({kOut, ArcPieceLocation::OffArc, kOut, ArcPieceLocation::OffArc}), pieces));
    EXPECT_EQ(1, pieces.count);
    EXPECT_EQ("error oline=3\n", console.text());
  }
}

// Under -y the pieces on the other side are taken by the same rules into
// the moved side's table, and the kept side's stay as they are.
TEST(KeepJoinedArcPiecesTest, MovedSideTakesTheOtherPiecesByTheSameRules) {
  constexpr auto kOut = ArcPieceLocation::Outside;
  constexpr auto kIn = ArcPieceLocation::Inside;
  constexpr auto kOff = ArcPieceLocation::OffArc;
  struct Case {
    const char* name;
    std::vector<double> cuts;
    std::vector<ArcPieceLocation> locations;
    std::vector<std::pair<double, double>> kept;
    std::vector<std::pair<double, double>> moved;
    bool keptWhole;
    bool movedWhole;
  };
  const Case cases[] = {
      {"a full circle cut twice",
       {0, 90, 270, 360},
       {kOut, kIn, kOut},
       {{270, 90}},
       {{90, 270}},
       false,
       false},
      {"wholly on the moved side", {0, 90, 360}, {kIn, kIn}, {}, {{0, 360}}, false, true},
      {"an arc through 0 with its gap",
       {10, 60, 300, 10},
       {kIn, kOff, kIn},
       {},
       {{300, 60}},
       false,
       true},
      {"the moved pieces join across a piece of length zero",
       {0, 90, 90, 180, 270, 360},
       {kIn, kIn, kOut, kIn},
       {{180, 270}},
       {{270, 180}},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool moves : {false, true}) {
      SCOPED_TRACE(moves ? "-y" : "without -y");
      ArcCuts cuts = LoadAngles(c.cuts);
      std::size_t asked = 0;
      auto locate = [&](double, double) { return c.locations[asked++]; };
      StringSink console;
      ArcSelection s = SelectJoinedSides(cuts, kOut, kArcPieceLimit, console, locate, moves);
      auto list = [](const ArcPieces& pieces) {
        std::vector<std::pair<double, double>> got;
        for (int p = 0; p < pieces.count; ++p)
          got.emplace_back(pieces.pieces[p].start, pieces.pieces[p].end);
        return got;
      };
      EXPECT_EQ(c.kept, list(s.kept));
      EXPECT_EQ(c.keptWhole, s.keptWhole);
      const std::vector<std::pair<double, double>> none;
      EXPECT_EQ(moves ? c.moved : none, list(s.moved));
      EXPECT_EQ(moves && c.movedWhole, s.movedWhole);
      // Each piece is located once, for both sides.
      EXPECT_EQ(c.locations.size(), asked);
    }
  }
}

// Under -p, cuts that merged into one angle leave no piece of length: the
// figure is located by the whole turn from that angle round to itself, or by
// the arc itself where that turn's middle lies off the arc.
TEST(SelectArcPiecesTest, NoPieceOfLengthLocatedByTheWholeTurnOrTheArc) {
  constexpr auto kOut = ArcPieceLocation::Outside;
  constexpr auto kIn = ArcPieceLocation::Inside;
  constexpr auto kOff = ArcPieceLocation::OffArc;
  const struct {
    const char* name;
    std::vector<double> cuts;
    ArcBounds arc;
    std::vector<ArcPieceLocation> locations;  // of each piece asked, in turn
    std::vector<std::pair<double, double>> asked;
    bool kept;
  } cases[] = {
      {"a near whole turn on the kept side",
       {89.99, 89.99},
       {90, 89.99},
       {kOut},
       {{89.99, 89.99}},
       true},
      {"a near whole turn on the other side",
       {89.99, 89.99},
       {90, 89.99},
       {kIn},
       {{89.99, 89.99}},
       false},
      {"a full circle merged into 0", {0}, {0, 360}, {kOut}, {{0, 0}}, true},
      {"an arc shorter than the tolerance: its own middle",
       {90, 90},
       {90, 90.001},
       {kOff, kOut},
       {{90, 90}, {90, 90.001}},
       true},
      {"an arc shorter than the tolerance on the other side",
       {90, 90},
       {90, 90.001},
       {kOff, kIn},
       {{90, 90}, {90, 90.001}},
       false},
      {"off the arc both ways", {90, 90}, {90, 90}, {kOff, kOff}, {{90, 90}, {90, 90}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArcCuts cuts = LoadAngles(c.cuts);
    EXPECT_TRUE(HasNoPieceOfLength(cuts));
    std::vector<std::pair<double, double>> asked;
    auto locate = [&](double from, double to) {
      asked.emplace_back(from, to);
      return asked.size() <= c.locations.size() ? c.locations[asked.size() - 1] : kIn;
    };
    StringSink output;
    StringSink console;
    FigureOutput out{output, console, 0, Location::Outside, NumberText::Shortest};
    ArcSelection selection;
    SelectArcPieces(cuts, c.arc, kArcPieceLimit, out, locate, selection);
    const ArcPieces& pieces = selection.kept;
    EXPECT_EQ(c.kept, selection.keptWhole);
    EXPECT_EQ(c.asked, asked);
    ASSERT_EQ(c.kept ? 1 : 0, pieces.count);
    if (c.kept) {
      EXPECT_EQ(c.arc.startAngle, pieces.pieces[0].start);
      EXPECT_EQ(c.arc.endAngle, pieces.pieces[0].end);
    }
  }
  EXPECT_FALSE(HasNoPieceOfLength(LoadAngles({0, 360})));
  EXPECT_FALSE(HasNoPieceOfLength(LoadAngles({90, 90, 180, 90})));
}

// Arcs whose cuts merge, on the square (0, 0) to (10, 10): under -p they go
// back as read on the kept side and vanish on the other; without -p such an
// arc writes nothing wherever it lies, as it always has.
TEST(ClipCircleRecordTest, UnderPreciseAnArcWithNoPieceOfLengthKeepsItsPlace) {
  auto arcOf = [](double cx, double start, double end) {
    CircleRecord circle = MakeCircle(cx, 5, 0.5);
    circle.startAngle = start;
    circle.endAngle = end;
    return circle;
  };
  const struct {
    const char* name;
    CircleRecord circle;
    Location keptSide;
    NumberText form;
    const char* output;
  } cases[] = {
      {"a near whole turn outside", arcOf(20, 90, 89.99), Location::Outside, NumberText::Shortest,
       "AS READ\n"},
      {"a near whole turn outside, under -o", arcOf(20, 90, 89.99), Location::Inside,
       NumberText::Shortest, ""},
      {"a near whole turn inside, under -o", arcOf(5, 90, 89.99), Location::Inside,
       NumberText::Shortest, "AS READ\n"},
      {"a near whole turn inside", arcOf(5, 90, 89.99), Location::Outside, NumberText::Shortest,
       ""},
      {"a circle smaller than the tolerance on the right edge: its middle at 180 inside",
       MakeCircle(10, 5, 0.00001), Location::Outside, NumberText::Shortest, ""},
      {"the same under -o", MakeCircle(10, 5, 0.00001), Location::Inside, NumberText::Shortest,
       "AS READ\n"},
      {"an arc shorter than the tolerance outside", arcOf(20, 90, 90.001), Location::Outside,
       NumberText::Shortest, "AS READ\n"},
      {"an arc shorter than the tolerance inside, under -o", arcOf(5, 90, 90.001), Location::Inside,
       NumberText::Shortest, "AS READ\n"},
      {"a full circle smaller than the tolerance outside", MakeCircle(20, 5, 0.00001),
       Location::Outside, NumberText::Shortest, "AS READ\n"},
      {"without -p: nothing", arcOf(20, 90, 89.99), Location::Outside, NumberText::E, ""},
  };
  EraseRegion square = MakeSquare();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringSink output;
    StringSink console;
    ArcCuts cuts;
    ArcSelection selection;
    ClipCircleRecord(c.circle, square, cuts, selection,
                     {output, console, 0, c.keptSide, c.form, "AS READ\n"});
    EXPECT_EQ(c.output, output.text());
    EXPECT_EQ("", console.text());
  }
}

TEST(IsKeptWholeTest, OnePieceThatSpansTheBounds) {
  const double nan = std::nan("");
  const ArcPiece whole[] = {{300.0, 60.0}};
  EXPECT_TRUE(IsKeptWhole(whole, {300.0, 60.0}));
  EXPECT_FALSE(IsKeptWhole(whole, {300.0, 90.0}));
  const ArcPiece joined[] = {{270.0, 270.0}};
  EXPECT_FALSE(IsKeptWhole(joined, {0.0, 360.0}));
  const ArcPiece two[] = {{0.0, 90.0}, {270.0, 360.0}};
  EXPECT_FALSE(IsKeptWhole(two, {0.0, 360.0}));
  EXPECT_FALSE(IsKeptWhole(std::span<const ArcPiece>(), {0.0, 360.0}));
  const ArcPiece notANumber[] = {{nan, 60.0}};
  EXPECT_FALSE(IsKeptWhole(notANumber, {nan, 60.0}));
}

}  // namespace
}  // namespace kageo
