/*
 * Checks how an arc's angles reach their normal form, which ratios count as a cut ellipse and
 * which pairs of angles are whole turns apart. Each test runs its own table through one function,
 * and the rows share no state. The angles are compared exactly, without a tolerance, so even a
 * rounding in the last digit fails a row.
 */
#include "records/shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kageo {
namespace {

TEST(NormaliseArcTest, FoldsTiltAndTurns) {
  struct Case {
    const char* name;
    double start, end, tilt;
    double wantStart, wantEnd;
  };
  // The tilt is added before anything is folded: 350 to 30 with tilt 20 becomes 370 to 50, then 10
  // to 50. Folding by whole turns starts only at 720, so 719 loses a single turn and gives 359,
  // while -400 leaves -40 and then 320.
  const Case cases[] = {
      {"three numbers: the full circle", 0, 360, 0, 0, 360},
      {"start and end 0 is the full circle", 0, 0, 0, 0, 360},
      {"tilt folded in, then one turn off the start", 350, 30, 20, 10, 50},
      {"an end of exactly 360 stays", 90, 360, 0, 90, 360},
      {"a start of exactly 360 becomes 0", 360, 90, 0, 0, 90},
      {"360 to 360 is the full circle", 360, 360, 0, 0, 360},
      {"an end above 360 loses one turn", 10, 370, 0, 10, 10},
      {"negative tilt: -10 to 30 is 350 to 30", 10, 50, -20, 350, 30},
      {"a tilted full circle is a whole turn at the tilt", 0, 360, 45, 45, 45},
      {"719 loses one turn only", 719, 0, 0, 359, 0},
      {"720 and above folded by whole turns", 800, 1000, 0, 80, 280},
      {"720 to 1080 folds to 0 to 0, the full circle", 720, 1080, 0, 0, 360},
      {"negative angles folded by whole turns", -30, -400, 0, 330, 320},
      {"-360 folds to 0, not -0", -360, 90, 0, 0, 90},
      {"-720 and 0 is the full circle", -720, 0, 0, 0, 360},
      // Angles as read a whole number of turns apart: the end is the start.
      {"0 to 720 tilted by 12.3456789 ends at its start", 0, 720, 12.3456789, 12.3456789,
       12.3456789},
      {"0 to 360 tilted by 33.3333333 ends at its start", 0, 360, 33.3333333, 33.3333333,
       33.3333333},
      {"0.1 to 360.1 ends at its start", 0.1, 360.1, 0, 0.1, 0.1},
      {"a whole turn that normalises to 0 to 360 stays so", 360, 720, 0, 0, 360},
      {"-360 to 0 is the full circle", -360, 0, 0, 0, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArcBounds arc = NormaliseArc(c.start, c.end, c.tilt);
    EXPECT_EQ(c.wantStart, arc.startAngle);
    EXPECT_EQ(c.wantEnd, arc.endAngle);
    // A -0 would be written as "-0.000000e+00".
    EXPECT_FALSE(std::signbit(arc.startAngle));
    // Needed beside the comparisons above, since -0 equals 0 for EXPECT_EQ.
    EXPECT_FALSE(std::signbit(arc.endAngle));
  }
}

TEST(IsCutEllipseTest, FiniteRatiosAboveZeroOtherThanOne) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 1e-300 and 0.9999999999999999 show that the limits at 0 and 1 are exact, with no margin around
  // them.
  struct Case {
    double ratio;
    bool ellipse;
  } cases[] = {
      {0.5, true},  {2.0, true},   {1e-300, true}, {0.9999999999999999, true},
      {1.0, false}, {0.0, false},  {-0.0, false},  {-0.5, false},
      {inf, false}, {-inf, false}, {nan, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    // The values follow the order of CircleRecord's fields; only the ratio, the sixth, changes.
    EXPECT_EQ(c.ellipse, IsCutEllipse(CircleRecord{0, 0, 1, 0, 360, c.ratio, 0}));
  }
}

TEST(IsWholeTurnAsReadTest, FiniteSpansOfWholeTurns) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // inf to inf has the span NaN, which is not finite and so no whole turn; 10 to 730 spans 720,
  // two turns.
  struct Case {
    double start, end;
    bool wholeTurn;
  } cases[] = {
      {0, 360, true},  {0, 0, true},    {-360, 0, true},   {0.1, 360.1, true}, {10, 730, true},
      {0, 359, false}, {0, 180, false}, {inf, inf, false}, {0, inf, false},    {nan, 0, false},
  };
  for (const Case& c : cases) {
    // The rows have no name, so the trace is put together from the angles, as in "10 to 730".
    SCOPED_TRACE(::testing::Message() << c.start << " to " << c.end);
    EXPECT_EQ(c.wholeTurn, IsWholeTurnAsRead(c.start, c.end));
  }
}

}  // namespace
}  // namespace kageo
