#include "clip/ellipse_clip.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "common/angles.h"
#include "common/text_sink.h"
#include "random_geometry.h"
#include "test_regions.h"

namespace kageo {
namespace {

using testing::kSquare;
using testing::SetUpRegion;

CircleRecord MakeEllipse(double cx, double cy, double r, double ratio, double tilt) {
  CircleRecord ellipse;
  ellipse.centreX = cx;
  ellipse.centreY = cy;
  ellipse.radius = r;
  ellipse.ratio = ratio;
  ellipse.tilt = tilt;
  return ellipse;
}

CircleRecord WithAngles(CircleRecord ellipse, double start, double end) {
  ellipse.startAngle = start;
  ellipse.endAngle = end;
  return ellipse;
}

std::vector<double> CollectedAngles(const CircleRecord& ellipse,
                                    const ArcBounds& arc,
                                    const EraseRegion& region) {
  ArcCuts cuts;
  CollectEllipseCuts(ellipse, arc, region, cuts);
  return std::vector<double>(cuts.angles, cuts.angles + cuts.count);
}

// A point of the ellipse at parametric angle t goes into the frame as the
// point of the circle of radius r at angle t, and back again.
TEST(EllipseFrameTest, TheEllipseIsTheCircleOfItsRadius) {
  const double pi = Pi();
  for (double ratio : {0.5, 3.0}) {
    for (double tilt : {0.0, 30.0, -135.0}) {
      CircleRecord ellipse = MakeEllipse(4, -2, 2, ratio, tilt);
      EllipseFrame frame = FrameOf(ellipse);
      for (double t : {0.0, 45.0, 200.0}) {
        SCOPED_TRACE(::testing::Message() << ratio << " " << tilt << " " << t);
        double a = std::cos(pi * tilt / 180), b = std::sin(pi * tilt / 180);
        double u = 2 * std::cos(pi * t / 180), w = 2 * ratio * std::sin(pi * t / 180);
        Point p{4 + u * a - w * b, -2 + u * b + w * a};
        Point q = frame.ToFrame(p);
        EXPECT_NEAR(2.0, std::hypot(q.x, q.y), 1e-12);
        EXPECT_NEAR(t, std::fmod(std::atan2(q.y, q.x) * 180 / pi + 360, 360), 1e-9);
        Point back = frame.ToDrawing(q);
        EXPECT_NEAR(p.x, back.x, 1e-12);
        EXPECT_NEAR(p.y, back.y, 1e-12);
      }
    }
  }
}

TEST(CollectEllipseCutsTest, ParametricAnglesOnTheEdgesAndTheArc) {
  EraseRegion square = SetUpRegion(kSquare);
  struct Case {
    const char* name;
    CircleRecord ellipse;
    ArcBounds arc;
    std::vector<double> angles;
  } cases[] = {
      {"across the right edge", MakeEllipse(10, 5, 4, 0.5, 0), {0, 360}, {90, 270}},
      // x = 10 meets the axis across the tilt: w/u = 2·cos 30 / sin 30.
      {"tilted",
       MakeEllipse(10, 5, 4, 0.5, 30),
       {0, 360},
       {std::atan2(2 * std::cos(Pi() / 6), std::sin(Pi() / 6)) * 180 / Pi(),
        std::atan2(2 * std::cos(Pi() / 6), std::sin(Pi() / 6)) * 180 / Pi() + 180}},
      // Its crossing at 0 is the full circle's own start.
      {"the semi-axis across the tilt the longer", MakeEllipse(5, 10, 2, 2.5, 0), {0, 360}, {180}},
      {"only the crossings on the arc", MakeEllipse(10, 5, 4, 0.5, 0), {0, 180}, {90}},
      {"an arc through 0", MakeEllipse(10, 5, 4, 0.5, 0), {300, 100}, {90}},
      {"radius 0 has none", MakeEllipse(10, 5, 0, 0.5, 0), {0, 360}, {}},
      {"wholly inside, none", MakeEllipse(5, 5, 4, 0.5, 0), {0, 360}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> angles = CollectedAngles(c.ellipse, c.arc, square);
    ASSERT_EQ(c.angles.size(), angles.size());
    for (std::size_t i = 0; i < angles.size(); ++i) EXPECT_NEAR(c.angles[i], angles[i], 1e-9);
  }
}

// The edge's box is asked in the drawing, not in the frame. Tilted by 90
// with ratio 2, the ellipse reaches 4 along x from its centre, and distances
// along x are halved in its frame: a crossing with the bottom edge's line
// 0.0004 beyond the corner (10, 0) lies 0.0002 beyond it in the frame, within
// the tolerance there but not in the drawing.
TEST(CollectEllipseCutsTest, EdgeBoxInTheDrawing) {
  EraseRegion square = SetUpRegion(kSquare);
  struct Case {
    double centreX;
    std::size_t cuts;
  } cases[] = {{14.0002, 1}, {14.0004, 0}, {14.0006, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centreX);
    EXPECT_EQ(c.cuts,
              CollectedAngles(MakeEllipse(c.centreX, 0, 2, 2, 90), {0, 360}, square).size());
  }
}

// CrossCircleWithLine about the origin is the circle's own formula in its
// frame, the edge moved by the centre: the angles it gives through each
// edge's box are those of CollectCircleCuts, bit for bit.
TEST(CrossCircleWithLineTest, AgreesWithTheCircleCuts) {
  testing::Coordinates coordinates(1729);
  std::mt19937& random = coordinates.random();
  for (int round = 0; round < 5000; ++round) {
    EraseRegion region = testing::RandomRegion(coordinates);
    for (int probe = 0; probe < 4; ++probe) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " probe " << probe);
      CircleRecord circle = MakeEllipse(coordinates.Next(), coordinates.Next(), 0.0, 1.0, 0.0);
      Point corner = region.vertices[0];
      circle.radius = random() % 2
                          ? std::hypot(corner.x - circle.centreX, corner.y - circle.centreY)
                          : coordinates.Next();
      const ArcBounds arc{0, 360};
      ArcCuts cuts;
      CollectCircleCuts(circle, arc, region, cuts);
      std::vector<std::uint64_t> expected;
      for (int i = 0; i < cuts.count; ++i)
        expected.push_back(std::bit_cast<std::uint64_t>(cuts.angles[i]));
      std::vector<std::uint64_t> crossed;
      for (const RegionEdge& edge : region.edges) {
        auto toFrame = [&](Point p) { return Point{p.x - circle.centreX, p.y - circle.centreY}; };
        LineCrossings crossings =
            CrossCircleWithLine({0.0, 0.0}, circle.radius, toFrame(edge.from), toFrame(edge.to));
        for (int c = 0; c < crossings.count; ++c) {
          Point q = crossings.points[c];
          Point p{circle.centreX + q.x, circle.centreY + q.y};
          if (!edge.cutBox.Contains(p) || (q.x == 0.0 && q.y == 0.0))
            continue;
          double a = (std::atan2(q.y, q.x) * 180.0) / Pi();
          if (a < 0.0)
            a = a + 360.0;
          if (IsOnArc(a, arc.startAngle, arc.endAngle))
            crossed.push_back(std::bit_cast<std::uint64_t>(a));
        }
      }
      ASSERT_EQ(expected, crossed);
    }
  }
}

// The ellipse's cuts as their rule reads, every edge tried: each corner
// taken into the frame by the formulas, the circle's crossings there, each
// candidate back into the drawing for the edge's box.
std::vector<std::uint64_t> RuleEllipseCuts(const CircleRecord& e,
                                           const ArcBounds& arc,
                                           const EraseRegion& region) {
  std::vector<std::uint64_t> angles;
  if (e.radius == 0.0)
    return angles;
  const double pi = std::atan2(0.0, -1.0);
  double cs = std::cos((pi * e.tilt) / 180.0);
  double sn = std::sin((pi * e.tilt) / 180.0);
  double k = e.ratio;
  auto toFrame = [&](Point p) {
    double dx = p.x - e.centreX;
    double dy = p.y - e.centreY;
    return Point{dx * cs + dy * sn, (dy * cs - dx * sn) / k};
  };
  double t = region.tolerance;
  ForEachEdge(region, [&](Point vi, Point vj) {
    LineCrossings crossings = CrossCircleWithLine({0.0, 0.0}, e.radius, toFrame(vi), toFrame(vj));
    for (int c = 0; c < crossings.count; ++c) {
      double u = crossings.points[c].x;
      double w = crossings.points[c].y;
      double x = e.centreX + (u * cs - (k * w) * sn);
      double y = e.centreY + (u * sn + (k * w) * cs);
      if (!IsWithinWidened(x, vi.x, vj.x, t) || !IsWithinWidened(y, vi.y, vj.y, t))
        continue;
      if (u == 0.0 && w == 0.0)
        continue;
      double a = (std::atan2(w, u) * 180.0) / pi;
      if (a < 0.0)
        a = a + 360.0;
      if (IsOnArc(a, arc.startAngle, arc.endAngle))
        angles.push_back(std::bit_cast<std::uint64_t>(a));
    }
  });
  return angles;
}

// CollectEllipseCuts skips edges whose box lies beyond every crossing the
// ellipse can have; it must give the rule's angles bit for bit, also for
// ellipses that reach exactly to a corner and for very flat or very long ones.
TEST(CollectEllipseCutsTest, AgreesBitForBitWithTheRuleOnRandomGeometry) {
  testing::Coordinates coordinates(4242);
  std::mt19937& random = coordinates.random();
  const double ratios[] = {0.5, 2.0, 1e-9, 1e9, 0.999999, 3.0, 0.01};
  const double tilts[] = {0.0, 30.0, 90.0, -135.0, 12.3456789, 1e-7, 180.0};
  for (int round = 0; round < 10000; ++round) {
    EraseRegion region = testing::RandomRegion(coordinates);
    for (int probe = 0; probe < 4; ++probe) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " probe " << probe);
      CircleRecord e =
          MakeEllipse(coordinates.Next(), coordinates.Next(), 0.0,
                      ratios[random() % std::size(ratios)], tilts[random() % std::size(tilts)]);
      // A radius that takes a corner onto the ellipse, or any value drawn.
      Point corner = region.vertices[0];
      if (random() % 2) {
        Point q = FrameOf(e).ToFrame(corner);
        e.radius = std::hypot(q.x, q.y);
      } else {
        e.radius = coordinates.Next();
      }
      const ArcBounds arc{0, 360};
      std::vector<std::uint64_t> collected;
      for (double a : CollectedAngles(e, arc, region))
        collected.push_back(std::bit_cast<std::uint64_t>(a));
      ASSERT_EQ(RuleEllipseCuts(e, arc, region), collected);
    }
  }
}

// The same with regions of up to 99 corners, whose edges the ellipse finds
// through the edge index past a few dozen.
TEST(CollectEllipseCutsTest, AgreesBitForBitWithTheRuleOnManyCorners) {
  testing::Coordinates coordinates(4243);
  std::mt19937& random = coordinates.random();
  const double ratios[] = {0.5, 2.0, 1e-9, 1e9, 3.0};
  const double tilts[] = {0.0, 30.0, 90.0, 12.3456789, 1e-7};
  for (int round = 0; round < 2000; ++round) {
    coordinates.Reset();
    int n = std::uniform_int_distribution<int>(3, kMaxManyVertices)(random);
    std::vector<Point> corners;
    for (int i = 0; i < n; ++i) corners.push_back(coordinates.NextPoint());
    const Point references[3] = {{-30, -30}, {-31, -30}, {-32, -30}};
    EraseRegion region = testing::HandMadeRegion(corners, 0.00032, references);
    for (int probe = 0; probe < 4; ++probe) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " probe " << probe);
      CircleRecord e =
          MakeEllipse(coordinates.Next(), coordinates.Next(), 0.0,
                      ratios[random() % std::size(ratios)], tilts[random() % std::size(tilts)]);
      Point corner = corners[random() % corners.size()];
      if (random() % 2) {
        Point q = FrameOf(e).ToFrame(corner);
        e.radius = std::hypot(q.x, q.y);
      } else {
        e.radius = coordinates.Next();
      }
      const ArcBounds arc{0, 360};
      std::vector<std::uint64_t> collected;
      for (double angle : CollectedAngles(e, arc, region))
        collected.push_back(std::bit_cast<std::uint64_t>(angle));
      ASSERT_EQ(RuleEllipseCuts(e, arc, region), collected);
    }
  }
}

TEST(LocateEllipsePieceTest, TheEllipsesPointAtTheMiddleAngle) {
  EraseRegion square = SetUpRegion(kSquare);
  CircleRecord across = MakeEllipse(10, 5, 4, 0.5, 0);
  // Tilted by 90, the ellipse's axis runs up and the axis across it left:
  // at parametric angle 345 its point lies right of x = 10, at 90 it is (8, 5).
  CircleRecord upright = MakeEllipse(10, 5, 4, 0.5, 90);
  struct Case {
    const char* name;
    CircleRecord ellipse;
    ArcBounds arc;
    double from, to;
    ArcPieceLocation location;
  } cases[] = {
      {"left half inside", across, {0, 360}, 90, 270, ArcPieceLocation::Inside},
      {"right half outside", across, {0, 360}, 270, 360, ArcPieceLocation::Outside},
      {"off the arc", across, {0, 180}, 180, 0, ArcPieceLocation::OffArc},
      {"turned by the tilt", upright, {0, 360}, 340, 350, ArcPieceLocation::Outside},
      {"turned by the tilt, inside", upright, {0, 360}, 80, 100, ArcPieceLocation::Inside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.location, LocateEllipsePiece(c.ellipse, c.arc, square, c.from, c.to));
  }
}

TEST(ClipEllipseRecordTest, WritesTheKeptPiecesWithRatioAndTiltAsRead) {
  struct Case {
    const char* name;
    CircleRecord ellipse;
    Location keptSide;
    const char* output;
  } cases[] = {
      {"cut by the right edge: the outside parts joined across 0", MakeEllipse(10, 5, 4, 0.5, 0),
       Location::Outside,
       "ci 1.000000e+01 5.000000e+00 4.000000e+00 2.700000e+02 9.000000e+01 5.000000e-01 "
       "0.000000e+00\n"},
      {"under -o the inside part", MakeEllipse(10, 5, 4, 0.5, 0), Location::Inside,
       "ci 1.000000e+01 5.000000e+00 4.000000e+00 9.000000e+01 2.700000e+02 5.000000e-01 "
       "0.000000e+00\n"},
      {"a ratio above 1", MakeEllipse(10, 5, 2, 2, 0), Location::Outside,
       "ci 1.000000e+01 5.000000e+00 2.000000e+00 2.700000e+02 9.000000e+01 2.000000e+00 "
       "0.000000e+00\n"},
      {"wholly inside: erased", MakeEllipse(5, 5, 2, 0.5, 30), Location::Outside, ""},
      {"wholly inside, under -o: as read", WithAngles(MakeEllipse(5, 5, 2, 0.5, 30), -20, 700),
       Location::Inside,
       "ci 5.000000e+00 5.000000e+00 2.000000e+00 -2.000000e+01 7.000000e+02 5.000000e-01 "
       "3.000000e+01\n"},
      {"uncut outside: the angles as read", WithAngles(MakeEllipse(30, 5, 2, 0.5, 0), 10, 370),
       Location::Outside,
       "ci 3.000000e+01 5.000000e+00 2.000000e+00 1.000000e+01 3.700000e+02 5.000000e-01 "
       "0.000000e+00\n"},
      {"an arc through 0 keeps its own outside part",
       WithAngles(MakeEllipse(10, 5, 4, 0.5, 0), 300, 120), Location::Outside,
       "ci 1.000000e+01 5.000000e+00 4.000000e+00 3.000000e+02 9.000000e+01 5.000000e-01 "
       "0.000000e+00\n"},
      // A whole turn that an edge cuts splits at its start.
      {"a whole turn from 30", WithAngles(MakeEllipse(10, 5, 4, 0.5, 0), 30, 390),
       Location::Outside,
       "ci 1.000000e+01 5.000000e+00 4.000000e+00 3.000000e+01 9.000000e+01 5.000000e-01 "
       "0.000000e+00\n"
       "ci 1.000000e+01 5.000000e+00 4.000000e+00 2.700000e+02 3.000000e+01 5.000000e-01 "
       "0.000000e+00\n"},
      {"radius 0 outside: as read", MakeEllipse(10.5, 5, 0, 0.5, 0), Location::Outside,
       "ci 1.050000e+01 5.000000e+00 0.000000e+00 0.000000e+00 3.600000e+02 5.000000e-01 "
       "0.000000e+00\n"},
      {"radius 0 inside: erased", MakeEllipse(9.5, 5, 0, 0.5, 0), Location::Outside, ""},
  };
  EraseRegion square = SetUpRegion(kSquare);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringSink output;
    StringSink console;
    ArcCuts cuts;
    ArcSelection pieces;
    ClipEllipseRecord(c.ellipse, square, cuts, pieces, {output, console, 0, c.keptSide});
    EXPECT_EQ(c.output, output.text());
    EXPECT_EQ("", console.text());
  }
}

// Under -p an elliptic arc whose ends merge within the angular tolerance has
// no piece of length: it goes back as read where its middle lies on the kept
// side, and vanishes on the other.
TEST(ClipEllipseRecordTest, UnderPreciseAnArcWithNoPieceOfLengthKeepsItsPlace) {
  const struct {
    const char* name;
    CircleRecord ellipse;
    Location keptSide;
    const char* output;
  } cases[] = {
      {"outside", WithAngles(MakeEllipse(20, 5, 0.5, 0.5, 30), 90, 89.99), Location::Outside,
       "AS READ\n"},
      {"outside, under -o", WithAngles(MakeEllipse(20, 5, 0.5, 0.5, 30), 90, 89.99),
       Location::Inside, ""},
      {"inside, under -o", WithAngles(MakeEllipse(5, 5, 0.5, 0.5, 30), 90, 89.99), Location::Inside,
       "AS READ\n"},
      {"inside", WithAngles(MakeEllipse(5, 5, 0.5, 0.5, 30), 90, 89.99), Location::Outside, ""},
  };
  EraseRegion square = SetUpRegion(kSquare);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringSink output;
    StringSink console;
    ArcCuts cuts;
    ArcSelection selection;
    ClipEllipseRecord(c.ellipse, square, cuts, selection,
                      {output, console, 0, c.keptSide, NumberText::Shortest, "AS READ\n"});
    EXPECT_EQ(c.output, output.text());
    EXPECT_EQ("", console.text());
  }
}

// An ellipse 0.0001 wide and 5 high across the bottom edge: its cuts at 0
// and 180 lie 0.0001 apart, within the angle the tolerance subtends at the
// smaller semi-axis (183°), but far apart at the larger one. Taken at the
// smaller, the two cuts would merge and the ellipse go whole; at the larger,
// its lower half stays.
TEST(ClipEllipseRecordTest, AngularToleranceAtTheLargerSemiAxis) {
  EraseRegion square = SetUpRegion(kSquare);
  StringSink output;
  StringSink console;
  ArcCuts cuts;
  ArcSelection pieces;
  ClipEllipseRecord(MakeEllipse(5, 0, 0.0001, 50000, 0), square, cuts, pieces,
                    {output, console, 0});
  EXPECT_EQ(
      "ci 5.000000e+00 0.000000e+00 1.000000e-04 1.800000e+02 3.600000e+02 5.000000e+04 "
      "0.000000e+00\n",
      output.text());
}

}  // namespace
}  // namespace kageo
