/*
 * Runs points and text baselines through HandlePointRecord and DecideText and compares the written
 * text or the returned verdict with literal expectations. Regions are built by SetUpRegion from
 * the kSquare and kNotched outlines and shared by the cases of a test, since both functions take
 * them as const. Under the default boundary rule the two kept sides must give opposite results, so
 * one expected value serves both. Under BoundaryRule::KeptSide an edge is kept from either side,
 * so the expectation has to hold for both sides or be given for each.
 */
#include "driver/figure_handlers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/text_sink.h"
#include "test_regions.h"

namespace kageo {
namespace {

using testing::kNotched;
using testing::kSquare;
using testing::SetUpRegion;

TEST(HandlePointRecord, ErasesInsideAndRewritesOutside) {
  struct Case {
    const char* name;
    Point point;
    // Only a positive value yields a z line before a kept point: 4 gives "z4", while 0 and -2 give
    // none.
    std::int16_t latchedZ;
    const char* expected;
  };
  // The edge cases pin a half-open rule: x = 0 belongs to the square and x = 10 does not, so a
  // point on an edge shared by two such squares would fall in one of them.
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
    // Fresh sinks for each case, because the comparison is with the whole text collected so far.
    StringSink output;
    StringSink console;
    HandlePointRecord(square, c.point, {output, console, c.latchedZ});
    EXPECT_EQ(c.expected, output.text());
    // Checked before the second call, which is handed the same console sink.
    EXPECT_EQ("", console.text());
    // Under -o the point is kept exactly when the default erases it.
    StringSink inside;
    HandlePointRecord(square, c.point, {inside, console, c.latchedZ, Location::Inside});
    // Exactly one of the two outputs may be empty. For {5, 5} the first is empty and the second
    // must hold the record; for {15, 5} it is the reverse.
    EXPECT_EQ(output.text().empty(), !inside.text().empty()) << inside.text();
  }
}

TEST(HandlePointRecord, KeepsTheInsideUnderKeepInside) {
  EraseRegion square = SetUpRegion(kSquare);
  StringSink output;
  StringSink console;
  // Both calls write to one sink, so the single expected record also shows that the erased {15, 5}
  // left nothing behind, not even a z line.
  HandlePointRecord(square, {5, 5}, {output, console, 3, Location::Inside});
  HandlePointRecord(square, {15, 5}, {output, console, 3, Location::Inside});
  EXPECT_EQ("z3\npt 5.000000e+00 5.000000e+00\n", output.text());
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
    HandlePointRecord(notched, c.point, {output, console, 0});
    EXPECT_EQ(c.expected, output.text());
  }
}

// Keep unless the start, the middle and the end of the baseline all lie
// inside.
TEST(DecideText, ErasesOnlyWhenAllThreeProbesLieInside) {
  struct Case {
    const char* name;
    // Points at one of the shared outlines; its address later selects the region already built
    // from it.
    const std::vector<Point>* region;
    Point start;
    // An offset from start, not an end point: {8, 8} with {-6, -6} ends at {2, 2}.
    Point vector;
    Verdict expected;
  };
  constexpr Verdict kKeep = Verdict::Keep;
  constexpr Verdict kErase = Verdict::Erase;
  // The middle probe decides the notch case: {2, 7} plus {6, 0} ends at {8, 7}, both inside, but
  // the middle {5, 7} lies in the notch, so the text is kept.
  const Case cases[] = {
      {"all inside", &kSquare, {2, 2}, {6, 0}, kErase},
      {"vertical text inside", &kSquare, {2, 2}, {0, 6}, kErase},
      {"start inside, end outside", &kSquare, {5, 5}, {10, 0}, kKeep},
      {"start outside, end inside", &kSquare, {-3, 5}, {6, 0}, kKeep},
      {"only the middle inside", &kSquare, {-2, 5}, {14, 0}, kKeep},
      {"all outside", &kSquare, {12, 12}, {3, 1}, kKeep},
      {"vector (0, 0), start inside", &kSquare, {5, 5}, {0, 0}, kErase},
      {"vector (0, 0), start outside", &kSquare, {15, 5}, {0, 0}, kKeep},
      {"starting on the near edge", &kSquare, {0, 5}, {5, 0}, kErase},
      {"ending on the far edge", &kSquare, {5, 5}, {5, 0}, kKeep},
      {"reversed vector, all inside", &kSquare, {8, 8}, {-6, -6}, kErase},
      {"both ends inside, middle in the notch", &kNotched, {2, 7}, {6, 0}, kKeep},
      {"below the notch", &kNotched, {1, 1}, {8, 0}, kErase},
      {"within one arm", &kNotched, {8, 2}, {0, 6}, kErase},
  };
  EraseRegion square = SetUpRegion(kSquare);
  EraseRegion notched = SetUpRegion(kNotched);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares addresses, not points: anything but &kSquare gets the notched region, so a further
    // outline needs its own branch here.
    const EraseRegion& region = c.region == &kSquare ? square : notched;
    // The boundary argument is left at ByRays, on which the near and far edge cases depend.
    EXPECT_EQ(c.expected, DecideText(region, {c.start, c.vector}, Location::Outside));
    // Under -o a text is kept exactly when the default erases it.
    EXPECT_EQ(c.expected == kKeep ? kErase : kKeep,
              DecideText(region, {c.start, c.vector}, Location::Inside));
  }
}

// Under -k a probe on an edge counts as on the kept side: without -o a text
// is erased only when all three probes lie inside and none on an edge, with
// -o it is kept when each lies inside or on an edge.
TEST(DecideText, BoundaryKept) {
  // Two verdicts per case, because here they need not be opposites: a baseline along an edge is
  // kept both ways. {5, 5} with {10, 0} probes x = 5, 10 and 15; the last is outside, so -o erases
  // it.
  const struct {
    const char* name;
    Point start;
    Point vector;
    Verdict withoutO;
    Verdict withO;
  } cases[] = {
      {"all inside", {2, 2}, {6, 0}, Verdict::Erase, Verdict::Keep},
      {"along the bottom edge", {2, 0}, {6, 0}, Verdict::Keep, Verdict::Keep},
      {"along the top edge", {8, 10}, {-6, 0}, Verdict::Keep, Verdict::Keep},
      {"from inside to the left edge", {5, 5}, {-5, 0}, Verdict::Keep, Verdict::Keep},
      {"from inside to the right edge", {5, 5}, {5, 0}, Verdict::Keep, Verdict::Keep},
      {"from inside across the right edge", {5, 5}, {10, 0}, Verdict::Keep, Verdict::Erase},
      {"all outside", {12, 12}, {3, 1}, Verdict::Keep, Verdict::Erase},
      {"within the tolerance outside the top edge",
       {2, 10.0002},
       {6, 0},
       Verdict::Keep,
       Verdict::Keep},
  };
  EraseRegion square = SetUpRegion(kSquare);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One probe on an edge is enough to keep the text here, as it then counts as outside.
    EXPECT_EQ(c.withoutO,
              DecideText(square, {c.start, c.vector}, Location::Outside, BoundaryRule::KeptSide));
    EXPECT_EQ(c.withO,
              DecideText(square, {c.start, c.vector}, Location::Inside, BoundaryRule::KeptSide));
  }
}

TEST(HandlePointRecord, BoundaryKept) {
  EraseRegion square = SetUpRegion(kSquare);
  for (Location kept : {Location::Outside, Location::Inside}) {
    SCOPED_TRACE(kept);
    StringSink output;
    StringSink console;
    // The fields are given by position, so those before the boundary rule must be spelled out even
    // where they play no part.
    const FigureOutput out{output, console, 0, kept, NumberText::E, {}, BoundaryRule::KeptSide};
    // On the bottom edge (inside by the rays), the right edge (outside by
    // them) and within the tolerance of the top edge: kept either way.
    HandlePointRecord(square, {5, 0}, out);
    HandlePointRecord(square, {10, 5}, out);
    HandlePointRecord(square, {5, 10.0003}, out);
    // The three records are compared as one string, which also fixes their order; the latched z of
    // 0 adds no z lines.
    EXPECT_EQ(
        "pt 5.000000e+00 0.000000e+00\npt 1.000000e+01 5.000000e+00\n"
        "pt 5.000000e+00 1.000030e+01\n",
        output.text());
  }
}

}  // namespace
}  // namespace kageo
