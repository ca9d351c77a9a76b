#include "region/region_edge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

namespace kageo {
namespace {

// Widen's one interval is the rule's two clauses on every combination of
// ends, value and tolerance from these, infinities, NaN and signed zeros
// included.
TEST(Widen, PassesExactlyWhatIsWithinWidenedPasses) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // clang-format off
  const double values[] = {-inf, -1e308, -10.0, -1.0, -0.00032, -4.9e-324, -0.0, 0.0, 4.9e-324,
                           0.00032, 0.0003, 1.0, std::nextafter(1.0, 2.0), 10.0, 1e308, inf, nan};
  // clang-format on
  const double tolerances[] = {0.0, -0.0, 0.00032, 0.0000032, 1.0, 1e308, inf, -inf, nan, -1.0};
  for (double tol : tolerances) {
    for (double p : values) {
      for (double q : values) {
        WidenedRange range = Widen(p, q, tol);
        for (double v : values) {
          ASSERT_EQ(IsWithinWidened(v, p, q, tol), range.Contains(v))
              << std::setprecision(17) << "tol " << tol << " p " << p << " q " << q << " v " << v;
        }
      }
    }
  }
}

// An edge's form and inside-test box are those of the line through its
// ends, as the rays and the segments being cut have them.
TEST(EdgeBetween, IsTheLineThroughItsEnds) {
  const Point ends[][2] = {{{0, 0}, {10, 3}},
                           {{4, 10}, {0, 0}},
                           {{5, -1}, {5, 7}},
                           {{-3, 2}, {8, 2}},
                           {{1, 1}, {2, -2}}};
  for (const auto& e : ends) {
    RegionEdge edge = EdgeBetween(e[0], e[1], 0.00032);
    CrossingLine line = LineThrough(e[0], e[1], 0.00032 / 100.0);
    EXPECT_EQ(line.form.vertical, edge.form.vertical);
    EXPECT_EQ(line.form.steep, edge.form.steep);
    EXPECT_EQ(line.form.slope, edge.form.slope);
    EXPECT_EQ(line.form.intercept, edge.form.intercept);
    EXPECT_EQ(line.form.inverseSlope, edge.form.inverseSlope);
    EXPECT_EQ(line.form.xIntercept, edge.form.xIntercept);
    EXPECT_EQ(line.box.x.lo, edge.countBox.x.lo);
    EXPECT_EQ(line.box.y.hi, edge.countBox.y.hi);
    EXPECT_EQ(WidenedBoxOf(e[0], e[1], 0.00032).x.lo, edge.cutBox.x.lo);
  }
}

}  // namespace
}  // namespace kageo
