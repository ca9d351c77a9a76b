/*
 * Checks how hp and hs records build up the corners and scales, and which counts and gaps let a
 * region pass as complete. The hp tests send their records through ClassifyRecord and
 * ReadPickedRecord together, while the completeness test sets the count and the marks by hand.
 * Each case starts from a fresh RegionCorners with everything at 0.
 */
#include "records/region_corners.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

namespace kageo {
namespace {

// The records go into one RegionCorners in the order listed, so a later one replaces the count of
// an earlier one.
RegionCorners Read(std::initializer_list<std::string_view> records, CornerLimit limit) {
  RegionCorners corners;
  for (std::string_view record : records)
    ReadPickedRecord(record, ClassifyRecord(record), limit, corners);
  return corners;
}

// Without -m only "hpN+" and "hpNN+" count, their number read from position
// 3; under -m the number right before the flag, in any hp record.
TEST(ReadPickedRecordTest, TheTwoReadingsOfOneRecord) {
  struct Case {
    const char* record;
    int nineCount;  // vertexCount afterwards without -m
    int manyCount;  // and under -m
  };
  // A count of 0 has two causes: hp0+ is read as zero, while "hp 7+", hp100+ and hp-4+ without -m
  // are OtherPicked and leave the count untouched.
  const Case cases[] = {
      {"hp3+ 1 2\n", 3, 3}, {"hp12- 1 2\n", 12, 12},  {"hp 7+ 1 2\n", 0, 7}, {"hp07+ 1 2\n", 7, 7},
      {"hp0+ 1 2\n", 0, 0}, {"hp100+ 1 2\n", 0, 100}, {"hp3 + 1 2\n", 0, 0}, {"hp-4+ 1 2\n", 0, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(c.nineCount, Read({c.record}, CornerLimit::Nine).vertexCount);
    EXPECT_EQ(c.manyCount, Read({c.record}, CornerLimit::NinetyNine).vertexCount);
  }
}

TEST(ReadPickedRecordTest, CornersAndWhichWereGiven) {
  // The count goes 2, 12, 3: the last record decides, not the highest number.
  RegionCorners nine = Read({"hp2+ 15.5 -3\n", "hp12+ 8 8\n", "hp3+ 7\n"}, CornerLimit::Nine);
  EXPECT_EQ(3, nine.vertexCount);
  EXPECT_EQ(15.5, nine.Corner(2).x);
  EXPECT_EQ(-3.0, nine.Corner(2).y);
  EXPECT_EQ(7.0, nine.Corner(3).x);  // y does not convert and stays 0
  EXPECT_EQ(0.0, nine.Corner(3).y);
  EXPECT_EQ(0.0, nine.Corner(12).x);  // a count alone stores no corner
  EXPECT_TRUE(nine.givenCorners.none());

  // The count falls from 12 to 5 while corner 12 stays stored and marked.
  RegionCorners many = Read({"hp12+ 8 9\n", "hp 5- x y\n"}, CornerLimit::NinetyNine);
  EXPECT_EQ(5, many.vertexCount);
  EXPECT_EQ(8.0, many.Corner(12).x);
  EXPECT_EQ(9.0, many.Corner(12).y);
  EXPECT_TRUE(many.givenCorners[12]);
  EXPECT_TRUE(many.givenCorners[5]);  // given, though its coordinates do not convert
  EXPECT_EQ(2u, many.givenCorners.count());
}

TEST(ReadScalesTest, OneScaleALayerGroupUntilOneDoesNotConvert) {
  RegionCorners corners;
  // The 4 would convert, but reading ends at the x, so the third and fourth scales both stay 0.
  ReadScales("hs 0.1 30 x 4\n", corners);
  EXPECT_EQ(0.1f, corners.layerGroupScale[0]);
  EXPECT_EQ(30.0f, corners.layerGroupScale[1]);
  EXPECT_EQ(0.0f, corners.layerGroupScale[2]);
  EXPECT_EQ(0.0f, corners.layerGroupScale[3]);
}

TEST(CornersCompleteTest, CountWithinTheLimitAndUnderNinetyNineNoGap) {
  struct Case {
    const char* name;
    int count;
    int given;  // corners 1 to given were given
    bool nine;
    bool ninetyNine;
  };
  // The row of 100 marks only 99 corners because the bitset ends at bit 99, and set(100) would
  // throw. The rows of four show that Nine does not look at the marks.
  const Case cases[] = {
      {"two", 2, 2, false, false},
      {"three", 3, 3, true, true},
      {"nine", 9, 9, true, true},
      {"ten", 10, 10, false, true},
      {"99", 99, 99, false, true},
      {"100", 100, 99, false, false},
      {"negative", -1, 0, false, false},
      {"four, one not given", 4, 3, true, false},
      {"four, none given", 4, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionCorners corners;
    corners.vertexCount = c.count;
    for (int k = 1; k <= c.given; ++k) corners.givenCorners.set(static_cast<std::size_t>(k));
    EXPECT_EQ(c.nine, CornersComplete(corners, CornerLimit::Nine));
    EXPECT_EQ(c.ninetyNine, CornersComplete(corners, CornerLimit::NinetyNine));
  }
}

}  // namespace
}  // namespace kageo
