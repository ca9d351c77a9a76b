#include "driver/dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_sink.h"
#include "driver/attributes.h"
#include "driver/options.h"

namespace kageo {
namespace {

// "he  範囲エラー\n" in code page 932 (iconv -f UTF-8 -t CP932).
constexpr std::string_view kRangeErrorRecord = "he  \x94\xcd\x88\xcd\x83\x47\x83\x89\x81\x5b\n";
// "消去範囲の指定が変です pp= " in code page 932.
constexpr std::string_view kBadRegionMessage =
    "\x8f\xc1\x8b\x8e\x94\xcd\x88\xcd\x82\xcc\x8e\x77\x92\xe8\x82\xaa\x95\xcf\x82\xc5"
    "\x82\xb7 pp= ";

// The closing attribute block when no attribute record was read: the first
// values 20 restated as cn%x pn%x lg%x ly%x lt%d lc%d.
constexpr std::string_view kDefaultClosing = "cn14\npn14\nlg14\nly14\nlt20\nlc20\n";

// The square (0, 0), (10, 0), (10, 10), (0, 10) as the host writes it.
constexpr std::string_view kSquareCorners = "hp1+ 0 0\nhp2+ 10 0\nhp3+ 10 10\nhp4+ 0 10\n";

class DispatchTest : public ::testing::Test {
 protected:
  // Hands each record of records (each ending in "\n") to DispatchRecord and
  // returns what the output received meanwhile.
  std::string Feed(std::string_view records) {
    std::size_t before = output_.text().size();
    RecordStreams streams{output_, console_};
    std::size_t start = 0;
    while (start < records.size()) {
      std::size_t end = records.find('\n', start);
      end = end == std::string_view::npos ? records.size() : end + 1;
      results_.push_back(
          DispatchRecord(records.substr(start, end - start), state_, options_, streams));
      start = end;
    }
    return output_.text().substr(before);
  }

  // Sets up the square region with lc1 and lt1, so that figures do not match
  // the default erase key; forgets what that wrote.
  void SetUpSquare() {
    Feed(std::string(kSquareCorners) + "lc1\nlt1\n#\n");
    ASSERT_EQ(DispatchResult::Continue, results_.back());
    ASSERT_FALSE(state_.regionPending);
    ASSERT_EQ("", console_.text());
    results_.clear();
  }

  std::string Closing() const { return ClosingAttributes(state_.attributes); }
  bool AllContinued() const {
    for (DispatchResult r : results_) {
      if (r != DispatchResult::Continue)
        return false;
    }
    return true;
  }

  RunState state_;
  RunOptions options_;
  StringSink output_;
  StringSink console_;
  std::vector<DispatchResult> results_;
};

// ---------------------------------------------------------------------------
// Attribute tracking and the closing attribute block.

TEST_F(DispatchTest, DefaultClosingBlockWithoutAttributeRecords) {
  EXPECT_EQ(kDefaultClosing, Closing());
  Feed("hq\n#\n");
  EXPECT_EQ(kDefaultClosing, Closing());
}

TEST_F(DispatchTest, AttributeRecordsAreCopiedUnchanged) {
  std::string records = "lg1f\nly3\nlt1\nlc2\ncn1\npn2\nlx anything\nl\nlg\nlc junk\n";
  EXPECT_EQ(records, Feed(records));
  EXPECT_TRUE(AllContinued());
}

TEST_F(DispatchTest, CurrentValuesAreTheLastRead) {
  Feed("lg1f\nly3\nlt1\nlc2\ncn1\npn2\nlg3\nly4\nlt5\nlc6\ncna\npn7\n");
  const AttributeState& a = state_.attributes;
  EXPECT_EQ(0x3, a.Current(Attribute::Lg));
  EXPECT_EQ(0x4, a.Current(Attribute::Ly));
  EXPECT_EQ(5, a.Current(Attribute::Lt));
  EXPECT_EQ(6, a.Current(Attribute::Lc));
  EXPECT_EQ(0xa, a.Current(Attribute::Cn));
  EXPECT_EQ(0x7, a.Current(Attribute::Pn));
}

struct ClosingCase {
  const char* name;
  std::string_view records;
  std::string_view closing;
};

// The first value of each attribute, restated at the end: cn, pn, lg and ly
// are read and restated in hexadecimal, lt and lc in decimal; all are 16 bits.
const ClosingCase kClosingCases[] = {
    {"first values win over later ones",
     "cn5\npn2\nlg1f\nly3\nlt1\nlc4\ncn6\npn3\nlg3\nly4\nlt2\nlc5\n",
     "cn5\npn2\nlg1f\nly3\nlt1\nlc4\n"},
    {"lg1f then lg3 gives lg1f", "lg1f\nlg3\n", "cn14\npn14\nlg1f\nly14\nlt20\nlc20\n"},
    {"cn10 is restated as cn10 (hexadecimal in and out)", "cn10\n",
     "cn10\npn14\nlg14\nly14\nlt20\nlc20\n"},
    {"cna is restated as cna", "cna\n", "cna\npn14\nlg14\nly14\nlt20\nlc20\n"},
    {"pn1f is restated as pn1f", "pn1f\n", "cn14\npn1f\nlg14\nly14\nlt20\nlc20\n"},
    {"lt and lc are decimal: lt10 and lc15", "lt10\nlc15\n",
     "cn14\npn14\nlg14\nly14\nlt10\nlc15\n"},
    {"a first value of 20 looks unseen: lt20 then lt5 gives lt5", "lt20\nlt5\n",
     "cn14\npn14\nlg14\nly14\nlt5\nlc20\n"},
    {"lc20, lc20, lc7 gives lc7", "lc20\nlc20\nlc7\n", "cn14\npn14\nlg14\nly14\nlt20\nlc7\n"},
    {"lg14 is 20: lg14 then lg3 gives lg3", "lg14\nlg3\n", "cn14\npn14\nlg3\nly14\nlt20\nlc20\n"},
    {"cn14 then cn2 gives cn2", "cn14\ncn2\n", "cn2\npn14\nlg14\nly14\nlt20\nlc20\n"},
    {"lc70000 wraps to 16 bits: 4464", "lc70000\n", "cn14\npn14\nlg14\nly14\nlt20\nlc4464\n"},
    {"lc-1 stays -1 in decimal", "lc-1\n", "cn14\npn14\nlg14\nly14\nlt20\nlc-1\n"},
    {"lt-32769 wraps to 32767", "lt-32769\n", "cn14\npn14\nlg14\nly14\nlt32767\nlc20\n"},
    {"lg-1 is restated as lgffff", "lg-1\n", "cn14\npn14\nlgffff\nly14\nlt20\nlc20\n"},
    {"lgffff stays lgffff", "lgffff\n", "cn14\npn14\nlgffff\nly14\nlt20\nlc20\n"},
    {"ly10000 wraps to 0", "ly10000\n", "cn14\npn14\nlg14\nly0\nlt20\nlc20\n"},
    {"cn12345 keeps its low 16 bits", "cn12345\n", "cn2345\npn14\nlg14\nly14\nlt20\nlc20\n"},
    {"a blank before the value is skipped", "lg 1f\nlt 3\n", "cn14\npn14\nlg1f\nly14\nlt3\nlc20\n"},
    {"lg0x1f: %x takes the 0x prefix", "lg0x1f\n", "cn14\npn14\nlg1f\nly14\nlt20\nlc20\n"},
    {"an unparsable first value takes the current value 0", "lg\nltx\n",
     "cn14\npn14\nlg0\nly14\nlt0\nlc20\n"},
    {"an unparsable record keeps the current value", "lc20\nlcx\n",
     "cn14\npn14\nlg14\nly14\nlt20\nlc20\n"},
    {"other records leave the attributes alone", "hq\nlx5\nz3\npt 1 2\n#\n",
     "cn14\npn14\nlg14\nly14\nlt20\nlc20\n"},
    // The host's text records: a sized text type that set the first cn value
    // stands in place of the cn line, the first font record follows it.
    {"the header's cn3 and font come back as read", "cn3\ncn\"$<Gothic>\nlc1\ncn\"$<Mincho>/\n",
     "cn3\ncn\"$<Gothic>\npn14\nlg14\nly14\nlt20\nlc1\n"},
    {"a first font record takes the current cn value 0", "cn\"$<Gothic>\ncn5\n",
     "cn0\ncn\"$<Gothic>\npn14\nlg14\nly14\nlt20\nlc20\n"},
    {"a sized text type that set the first value is restated as read",
     "cn0 3.5 3.5 0.5 2\ncn\"$<Gothic>\ncn2\n",
     "cn0 3.5 3.5 0.5 2\ncn\"$<Gothic>\npn14\nlg14\nly14\nlt20\nlc20\n"},
    {"a sized text type after the first value is not", "cn2\ncn0 3.5 3.5 0.5 2\n",
     "cn2\npn14\nlg14\nly14\nlt20\nlc20\n"},
    {"cn14 looks unseen: the sized text type after it sets the first value", "cn14\ncn0 1 2 0 1\n",
     "cn0 1 2 0 1\npn14\nlg14\nly14\nlt20\nlc20\n"},
    {"a later cn14 leaves the sized text type's first value", "cn0 1 2 0 1\ncn14\ncn3\n",
     "cn0 1 2 0 1\npn14\nlg14\nly14\nlt20\nlc20\n"},
    {"cn0 and a blank alone is no sized text type", "cn0 \n",
     "cn0\npn14\nlg14\nly14\nlt20\nlc20\n"},
    {"cn00 and more text is none either", "cn00 1 2 0 1\n", "cn0\npn14\nlg14\nly14\nlt20\nlc20\n"},
};

TEST(ClosingAttributesTest, Table) {
  for (const ClosingCase& c : kClosingCases) {
    SCOPED_TRACE(c.name);
    RunState state;
    RunOptions options;
    StringSink output;
    StringSink console;
    RecordStreams streams{output, console};
    std::string_view records = c.records;
    std::size_t start = 0;
    while (start < records.size()) {
      std::size_t end = records.find('\n', start) + 1;
      DispatchRecord(records.substr(start, end - start), state, options, streams);
      start = end;
    }
    EXPECT_EQ(c.closing, ClosingAttributes(state.attributes));
  }
}

TEST_F(DispatchTest, AnUnparsableValueKeepsTheCurrentValue) {
  Feed("lc5\nlcx\nlt7\nlt\n");
  EXPECT_EQ(5, state_.attributes.Current(Attribute::Lc));
  EXPECT_EQ(7, state_.attributes.Current(Attribute::Lt));
}

// ---------------------------------------------------------------------------
// The z value.

TEST_F(DispatchTest, ZRecordIsNotCopied) {
  EXPECT_EQ("", Feed("z3\n"));
  EXPECT_EQ(3, state_.attributes.pendingZ);
  EXPECT_EQ(0, state_.attributes.latchedZ);
}

TEST_F(DispatchTest, ErasePassThroughWritesZ0WithoutZRecord) {
  // The current lc and lt are 0, as is the default erase key.
  EXPECT_EQ("z0\n 0 5 20 5\n", Feed(" 0 5 20 5\n"));
  EXPECT_EQ("z0\nci 1 2 3\n", Feed("ci 1 2 3\n"));
}

TEST_F(DispatchTest, ZValueGoesToTheNextFigureOnly) {
  EXPECT_EQ("z3\n 0 5 20 5\nz0\n 1 5 20 5\n", Feed("z3\n 0 5 20 5\n 1 5 20 5\n"));
  EXPECT_EQ(0, state_.attributes.pendingZ);
}

TEST_F(DispatchTest, TheLastZRecordWins) {
  EXPECT_EQ("z7\n 0 5 20 5\n", Feed("z5\nz7\n 0 5 20 5\n"));
}

TEST_F(DispatchTest, AZRecordWithoutNumberKeepsThePendingValue) {
  EXPECT_EQ("z5\n 0 5 20 5\n", Feed("z5\nz\n 0 5 20 5\n"));
}

TEST_F(DispatchTest, ZValueWrapsTo16Bits) {
  EXPECT_EQ("z4464\n 0 5 20 5\n", Feed("z70000\n 0 5 20 5\n"));
}

TEST_F(DispatchTest, PnTakesTheLatch) {
  // z, then pn, then a line: the line is handled with latchedZ 0.
  EXPECT_EQ("pn1\nz0\n 0 5 20 5\n", Feed("z5\npn1\n 0 5 20 5\n"));
}

TEST_F(DispatchTest, EveryCPOrBlankRecordTakesTheLatch) {
  struct LatchCase {
    const char* name;
    std::string_view between;
    std::string_view written;
  };
  const LatchCase kCases[] = {
      {"cn", "cn1\n", "cn1\n"},
      {"pn", "pn1\n", "pn1\n"},
      {"pl", "pl\n", ""},
      {"a p record of another kind (copied)", "px\n", "px\n"},
      {"a text record (written back before the region)", "ch 1 2 3 0 \"a\n",
       "z5\nch 1 2 3 0 \"a\n"},
      {"a pt record (written back before the region)", "pt 1 2\n", "z5\npt 1 2\n"},
  };
  for (const LatchCase& c : kCases) {
    SCOPED_TRACE(c.name);
    state_ = RunState{};
    output_.Clear();
    EXPECT_EQ(std::string(c.written) + "z0\n 0 5 20 5\n",
              Feed("z5\n" + std::string(c.between) + " 0 5 20 5\n"));
  }
}

TEST_F(DispatchTest, OtherRecordsLeaveTheZValuePending) {
  const std::string_view kBetween[] = {"lg1\n",  "ly1\n",      "lx\n", "hq\n", "hk 0\n",
                                       "hs 1\n", "hp1+ 1 1\n", "\n",   "xyz\n"};
  for (std::string_view between : kBetween) {
    SCOPED_TRACE("record " + std::string(between));
    state_ = RunState{};
    Feed("z5\n" + std::string(between));
    EXPECT_EQ(5, state_.attributes.pendingZ);
    output_.Clear();
    EXPECT_EQ("z5\n 0 5 20 5\n", Feed(" 0 5 20 5\n"));
  }
}

TEST_F(DispatchTest, CommentRecordLeavesTheZValuePending) {
  Feed(kSquareCorners);
  Feed("lc1\nlt1\nz4\n#\n");
  EXPECT_EQ(4, state_.attributes.pendingZ);
  output_.Clear();
  // A line crossing the left edge: its outside piece carries the z value.
  EXPECT_EQ("z4\n -5.000000e+00 5.000000e+00 0.000000e+00 5.000000e+00\n", Feed(" -5 5 5 5\n"));
}

TEST_F(DispatchTest, ZLineBeforeEveryPieceOfACutLine) {
  SetUpSquare();
  EXPECT_EQ(
      "z3\n -5.000000e+00 5.000000e+00 0.000000e+00 5.000000e+00\n"
      "z3\n 1.000000e+01 5.000000e+00 1.500000e+01 5.000000e+00\n",
      Feed("z3\n -5 5 15 5\n"));
}

TEST_F(DispatchTest, NegativeZIsWrittenOnlyByThePassThrough) {
  EXPECT_EQ("pt 1 2\n", Feed("z-2\npt 1 2\n"));
  EXPECT_EQ("z-2\n 0 5 20 5\n", Feed("z-2\n 0 5 20 5\n"));
}

// ---------------------------------------------------------------------------
// The erase key.

TEST_F(DispatchTest, EraseKeyComparesColourWithLcAndLineTypeWithLt) {
  options_.eraseKey = {2, 3};  // -e23
  SetUpSquare();
  // lc1 lt1: no match, the line inside the square is erased.
  EXPECT_EQ("", Feed(" 2 5 8 5\n"));
  // lc3 lt2: colour and line type swapped, still no match.
  EXPECT_EQ("lc3\nlt2\n", Feed("lc3\nlt2\n 2 5 8 5\n"));
  // lc2 lt3: the line and the circle pass through untouched, inside or not.
  EXPECT_EQ("lc2\nlt3\nz0\n 2 5 8 5\nz0\nci 5 5 1\n", Feed("lc2\nlt3\n 2 5 8 5\nci 5 5 1\n"));
  EXPECT_EQ("z6\n 2  5  8  5 tail\n", Feed("z6\n 2  5  8  5 tail\n"));
}

TEST_F(DispatchTest, EraseKeyIsForLineAndCircleRecordsOnly) {
  SetUpSquare();
  Feed("lc0\nlt0\n");  // matches the default key 0 / 0
  output_.Clear();
  EXPECT_EQ("z0\n 2 5 8 5\n", Feed(" 2 5 8 5\n"));
  EXPECT_EQ("z0\nci 5 5 1 0 90 1 0\n", Feed("ci 5 5 1 0 90 1 0\n"));
  // A point and a text inside the region are erased all the same.
  EXPECT_EQ("", Feed("pt 5 5\n"));
  EXPECT_EQ("", Feed("ch 4 5 1 0 \"abc\n"));
}

TEST_F(DispatchTest, EraseKeyPassesAZeroLengthLine) {
  EXPECT_EQ("z0\n 3 3 3 3\n", Feed(" 3 3 3 3\n"));
}

// ---------------------------------------------------------------------------
// Header records.

TEST_F(DispatchTest, HqIsWrittenAsHd) {
  EXPECT_EQ("hd\n", Feed("hq\n"));
  EXPECT_EQ("hd\n", Feed("hq with text\n"));
}

TEST_F(DispatchTest, PickedPointsAreStored) {
  EXPECT_EQ("", Feed("hp5+ 10 20\n"));
  EXPECT_EQ(5, state_.corners.vertexCount);
  EXPECT_EQ(10.0, state_.corners.Corner(5).x);
  EXPECT_EQ(20.0, state_.corners.Corner(5).y);

  // The rubber-line form hpN- is a corner too.
  EXPECT_EQ("", Feed("hp2-  15.5 -3\n"));
  EXPECT_EQ(2, state_.corners.vertexCount);
  EXPECT_EQ(15.5, state_.corners.Corner(2).x);
  EXPECT_EQ(-3.0, state_.corners.Corner(2).y);
  // The count is the number of the last hp record read, whatever the order.
  EXPECT_EQ(10.0, state_.corners.Corner(5).x);
}

TEST_F(DispatchTest, PickedPointWithBlankFlagIsDropped) {
  EXPECT_EQ("", Feed("hp1+ 1 2\nhp2   15 0\nhp3 7 8\n"));
  EXPECT_EQ(1, state_.corners.vertexCount);
  EXPECT_EQ(0.0, state_.corners.Corner(2).x);
  EXPECT_EQ(0.0, state_.corners.Corner(3).x);
}

TEST_F(DispatchTest, TenOrMoreCornersAreCountedAndRefused) {
  Feed(
      "hp1+ 0 0\nhp2+ 10 0\nhp3+ 10 10\nhp4+ 0 10\nhp5+ -1 5\nhp6+ -2 5\nhp7+ -3 5\n"
      "hp8+ -4 5\nhp9+ -5 5\n");
  EXPECT_EQ(9, state_.corners.vertexCount);
  EXPECT_EQ("", Feed("hp10+ -6 5\n"));
  EXPECT_EQ(10, state_.corners.vertexCount);
  // Slot 1 is not overwritten with the tenth corner.
  EXPECT_EQ(0.0, state_.corners.Corner(1).x);
  EXPECT_EQ(0.0, state_.corners.Corner(1).y);
  EXPECT_EQ("#\n" + std::string(kRangeErrorRecord), Feed("#\n"));
  EXPECT_EQ(DispatchResult::Stop, results_.back());
  EXPECT_EQ(std::string(kBadRegionMessage) + "10\n", console_.text());
}

TEST_F(DispatchTest, TwoDigitCountInRubberLineForm) {
  EXPECT_EQ("", Feed("hp12- 1 2\n"));
  EXPECT_EQ(12, state_.corners.vertexCount);
}

TEST_F(DispatchTest, ScalesAreStored) {
  EXPECT_EQ("", Feed("hs 100 200 0.5 1 1 1 1 1 1 1 1 1 1 1 1 50\n"));
  EXPECT_EQ(100.0f, state_.corners.layerGroupScale[0]);
  EXPECT_EQ(200.0f, state_.corners.layerGroupScale[1]);
  EXPECT_EQ(0.5f, state_.corners.layerGroupScale[2]);
  EXPECT_EQ(50.0f, state_.corners.layerGroupScale[15]);
}

TEST_F(DispatchTest, ShortScalesRecordSetsWhatItGives) {
  EXPECT_EQ("", Feed("hs 0.1 30\n"));
  EXPECT_EQ(0.1f, state_.corners.layerGroupScale[0]);
  EXPECT_EQ(30.0f, state_.corners.layerGroupScale[1]);
  EXPECT_EQ(0.0f, state_.corners.layerGroupScale[2]);
}

TEST_F(DispatchTest, HeaderRecordsAfterTheRegionSetUpAreIgnored) {
  Feed("hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n");
  SetUpSquare();
  EXPECT_EQ(4, state_.corners.vertexCount);
  EXPECT_EQ("", Feed("hp5+ 20 30\nhp2+ 40 50\nhp12+ 1 1\nhs 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7\n"));
  EXPECT_EQ(4, state_.corners.vertexCount);
  EXPECT_EQ(0.0, state_.corners.Corner(5).x);
  EXPECT_EQ(10.0, state_.corners.Corner(2).x);
  EXPECT_EQ(0.0, state_.corners.Corner(2).y);
  EXPECT_EQ(1.0f, state_.corners.layerGroupScale[0]);
  EXPECT_EQ(16.0f, state_.corners.layerGroupScale[15]);
  // The region still cuts as the square.
  EXPECT_EQ(" -5.000000e+00 5.000000e+00 0.000000e+00 5.000000e+00\n", Feed(" -5 5 5 5\n"));
}

// ---------------------------------------------------------------------------
// Figures.

TEST_F(DispatchTest, FiguresBeforeTheFirstCommentAreWrittenBackAsRead) {
  Feed(kSquareCorners);
  Feed("lc1\nlt1\n");
  output_.Clear();
  std::string figures =
      " 2 5 8 5\n"
      "ci 5 5 1\n"
      "ci 5 5 1 0 90 1 0 tail\n"
      "pt 5 5 extra\n"
      "ch 4 5 1 0 \"abc\n"
      " 3 3 3 3\n";
  EXPECT_EQ(figures, Feed(figures));
  EXPECT_EQ("z2\n 2 5 8 5\nz3\npt 5 5\nz4\nch 1 2 3 4 \"x\n",
            Feed("z2\n 2 5 8 5\nz3\npt 5 5\nz4\nch 1 2 3 4 \"x\n"));
  EXPECT_TRUE(AllContinued());
  EXPECT_EQ("", console_.text());
}

TEST_F(DispatchTest, FiguresWithMissingNumbersAreWrittenBackAsRead) {
  SetUpSquare();
  struct MissingCase {
    const char* name;
    std::string_view record;
  };
  const MissingCase kCases[] = {
      {"line record with three numbers", " 2 5 8\n"},
      {"line record with none", " \n"},
      {"line record with text", " a b c d\n"},
      {"line record with a bad fourth number", " 2 5 8 x\n"},
      {"ci with two numbers", "ci 5 5\n"},
      {"ci with none", "ci\n"},
      {"pt with one number", "pt 5\n"},
      {"pt with none", "pt\n"},
      {"text with three numbers", "ch 4 5 1 \"abc\n"},
      {"text with none", "cv\n"},
  };
  for (const MissingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.record, Feed(c.record));
    EXPECT_EQ("z9\n" + std::string(c.record), Feed("z9\n" + std::string(c.record)));
  }
}

TEST_F(DispatchTest, ZeroLengthLineIsDropped) {
  SetUpSquare();
  EXPECT_EQ("", Feed(" 3 3 3 3\n"));
  EXPECT_EQ("", Feed("z4\n 20 20 20 20\n"));
}

TEST_F(DispatchTest, ZeroLengthLineLeavesAnOpenPolylineOpen) {
  SetUpSquare();
  // The zero-length segment never reaches the clipper, so the segment after
  // it continues the same output polyline.
  EXPECT_EQ(
      "#\npl\n 2.000000e+01 0.000000e+00 2.000000e+01 5.000000e+00\n"
      " 2.000000e+01 5.000000e+00 3.000000e+01 5.000000e+00\n",
      Feed("pl\n 20 0 20 5\n 20 5 20 5\n 20 5 30 5\n"));
}

TEST_F(DispatchTest, LineReachesTheClipper) {
  // One line through the square (5, 0), (15, 0), (15, 10), (5, 10).
  Feed("hp1+ 5 0\nhp2+ 15 0\nhp3+ 15 10\nhp4+ 5 10\nlc1\nlt1\n#\n");
  output_.Clear();
  EXPECT_EQ(
      " 0.000000e+00 5.000000e+00 5.000000e+00 5.000000e+00\n"
      " 1.500000e+01 5.000000e+00 2.000000e+01 5.000000e+00\n",
      Feed(" 0 5 20 5\n"));
}

TEST_F(DispatchTest, FiguresAfterTheRegionReachTheirHandlers) {
  SetUpSquare();
  EXPECT_EQ("", Feed(" 2 5 8 5\n"));          // line inside
  EXPECT_EQ("", Feed("ci 5 5 1\n"));          // circle inside
  EXPECT_EQ("", Feed("pt 5 5\n"));            // point inside
  EXPECT_EQ("", Feed("ch 4 5 1 0 \"abc\n"));  // text inside
  EXPECT_EQ(" 2.000000e+00 1.500000e+01 8.000000e+00 1.500000e+01\n", Feed(" 2 15 8 15\n"));
  EXPECT_EQ("pt 2.000000e+01 2.000000e+01\n", Feed("pt 20 20 extra\n"));
  EXPECT_EQ("z3\nch 20 20 1 0 \"abc\n", Feed("z3\nch 20 20 1 0 \"abc\n"));
  EXPECT_EQ("ci 2.000000e+01 5.000000e+00 3.000000e+00\n", Feed("ci 20 5 3\n"));
}

TEST_F(DispatchTest, DroppedKinds) {
  const std::string_view kDropped[] = {
      "pl\n",      "z3\n",       "hk 0\n",      "hn 0 0 1 1\n", "hcw 1 2\n", "hd\n",
      "he text\n", "hp1+ 0 0\n", "hp2   1 1\n", "hs 1\n",       "\n",
  };
  for (std::string_view record : kDropped) {
    SCOPED_TRACE("record " + std::string(record));
    EXPECT_EQ("", Feed(record));
  }
  EXPECT_TRUE(AllContinued());
}

// Records of kinds kageo does not handle go back as read, without a z line,
// before and after the region; a p record still takes the z value.
TEST_F(DispatchTest, UnknownKindsAreCopiedAsRead) {
  const std::string_view kUnknown[] = {
      "px\n",      "p\n",    "pk 1 2\n", "\tabc\n",          "xyz\n",
      "1 2 3 4\n", "BL 1\n", "Z3\n",     "sl 0 0 1 0 1 1\n",
  };
  for (bool afterRegion : {false, true}) {
    state_ = RunState{};
    output_.Clear();
    if (afterRegion)
      SetUpSquare();
    for (std::string_view record : kUnknown) {
      SCOPED_TRACE("record " + std::string(record));
      EXPECT_EQ(std::string(record), Feed("z4\n" + std::string(record)));
    }
    // A p record takes the z value; a record of another first character
    // leaves it for the next figure.
    std::string point = afterRegion ? "pt 3.000000e+01 3.000000e+01\n" : "pt 30 30\n";
    EXPECT_EQ("px\n" + point, Feed("z4\npx\npt 30 30\n"));
    EXPECT_EQ("xyz\nz4\n" + point, Feed("z4\nxyz\npt 30 30\n"));
  }
  EXPECT_TRUE(AllContinued());
}

// ---------------------------------------------------------------------------
// Comment records and the region.

TEST_F(DispatchTest, FirstCommentSetsUpTheRegion) {
  Feed(kSquareCorners);
  EXPECT_TRUE(state_.regionPending);
  EXPECT_EQ("#\n", Feed("#\n"));
  EXPECT_EQ(DispatchResult::Continue, results_.back());
  EXPECT_FALSE(state_.regionPending);
  EXPECT_EQ("", console_.text());
}

TEST_F(DispatchTest, OutlineFollowsTheFirstCommentOnly) {
  options_.echoOutline = true;
  Feed(kSquareCorners);
  EXPECT_EQ(
      "# first\n"
      " 0.000000e+00 0.000000e+00 1.000000e+01 0.000000e+00\n"
      " 1.000000e+01 0.000000e+00 1.000000e+01 1.000000e+01\n"
      " 1.000000e+01 1.000000e+01 0.000000e+00 1.000000e+01\n"
      " 0.000000e+00 1.000000e+01 0.000000e+00 0.000000e+00\n"
      "##\n",
      Feed("# first\n"));
  // The second comment record is copied and sets nothing up again.
  EXPECT_EQ("# second\n", Feed("# second\n"));
  EXPECT_TRUE(AllContinued());
}

TEST_F(DispatchTest, RegionErrorWritesTheRangeErrorRecordAndStops) {
  // Three corners of which two are equal leave two.
  Feed("hp1+ 0 0\nhp2+ 10 0\nhp3+ 10 0\nlc1\n");
  EXPECT_EQ("#\n" + std::string(kRangeErrorRecord), Feed("#\n"));
  EXPECT_EQ(DispatchResult::Stop, results_.back());
  EXPECT_EQ(std::string(kBadRegionMessage) + "2\n", console_.text());
  EXPECT_FALSE(state_.regionPending);
}

TEST_F(DispatchTest, NoCornersIsARegionError) {
  EXPECT_EQ("# x\n" + std::string(kRangeErrorRecord), Feed("# x\n"));
  EXPECT_EQ(DispatchResult::Stop, results_.back());
  EXPECT_EQ(std::string(kBadRegionMessage) + "0\n", console_.text());
}

TEST_F(DispatchTest, EveryCommentClearsThePolylineFlags) {
  SetUpSquare();
  EXPECT_EQ("", Feed("pl\n"));
  EXPECT_TRUE(state_.polyline.active);
  state_.polyline.open = true;
  EXPECT_EQ("#\n", Feed("#\n"));
  EXPECT_FALSE(state_.polyline.active);
  EXPECT_FALSE(state_.polyline.open);
  // And the first one too.
  state_ = RunState{};
  Feed(kSquareCorners);
  Feed("pl\n");
  state_.polyline.open = true;
  Feed("#\n");
  EXPECT_FALSE(state_.polyline.active);
  EXPECT_FALSE(state_.polyline.open);
}

TEST_F(DispatchTest, PolylineSegmentsOpenABlock) {
  SetUpSquare();
  EXPECT_EQ(
      "#\npl\n 2.000000e+01 0.000000e+00 2.000000e+01 5.000000e+00\n"
      " 2.000000e+01 5.000000e+00 3.000000e+01 5.000000e+00\n#\n",
      Feed("pl\n 20 0 20 5\n 20 5 30 5\n#\n"));
}

// ---------------------------------------------------------------------------
// Up to 99 corners (-m) and keeping only the inside (-o).

TEST_F(DispatchTest, ManyCornersReadTheNumberBeforeTheFlag) {
  options_.cornerLimit = CornerLimit::NinetyNine;
  struct Step {
    const char* record;
    int count;    // vertexCount afterwards
    int slot;     // the slot to look at, 0 for none
    Point point;  // what it holds afterwards
  };
  const Step steps[] = {
      {"hp7+  1 2\n", 7, 7, {1, 2}},
      {"hp07+ 3 4\n", 7, 7, {3, 4}},
      {"hp 7+ 5 6\n", 7, 7, {5, 6}},
      {"hp12-  7 8\n", 12, 12, {7, 8}},
      {"hp99+ 9 10\n", 99, 99, {9, 10}},
      {"hp0+ 11 12\n", 0, 0, {0, 0}},      // counted, nothing stored
      {"hp100+ 11 12\n", 100, 0, {0, 0}},  // counted, nothing stored
      {"hp-4+ 11 12\n", -4, 0, {0, 0}},    // counted, nothing stored
      {"hp7 + 13 14\n", -4, 7, {5, 6}},    // no flag right after the number: dropped
      {"hp5+ x y\n", 5, 5, {0, 0}},        // counted and given, coordinates not converted
      {"hp3+ 15\n", 3, 3, {15, 0}},        // x converted, y not
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.record);
    EXPECT_EQ("", Feed(step.record));
    EXPECT_EQ(step.count, state_.corners.vertexCount);
    if (step.slot != 0) {
      EXPECT_EQ(step.point.x, state_.corners.Corner(step.slot).x);
      EXPECT_EQ(step.point.y, state_.corners.Corner(step.slot).y);
    }
  }
  for (int corner : {3, 5, 7, 12, 99}) {
    EXPECT_TRUE(state_.corners.givenCorners[static_cast<std::size_t>(corner)]) << corner;
  }
  for (int corner : {0, 1, 4}) {
    EXPECT_FALSE(state_.corners.givenCorners[static_cast<std::size_t>(corner)]) << corner;
  }
}

// A polygon of n corners numbered from 1, on the circle of radius 10.
std::string CornerRecords(int n, int skipped = 0) {
  std::string records;
  for (int i = 1; i <= n; ++i) {
    if (i == skipped)
      continue;
    double angle = 2.0 * 3.141592653589793 * i / n;
    records += "hp" + std::to_string(i) + "+ " + std::to_string(10.0 * std::cos(angle)) + " " +
               std::to_string(10.0 * std::sin(angle)) + "\n";
  }
  return records;
}

TEST(ManyCornersSetUp, RefusesWithTheCountAsRead) {
  struct Case {
    const char* name;
    std::string records;  // before the first comment record
    bool manyCorners;
    const char* shown;  // the number in the message; nullptr: set up
  };
  const Case cases[] = {
      {"twelve corners", CornerRecords(12), true, nullptr},
      {"99 corners", CornerRecords(99), true, nullptr},
      {"twelve corners without -m", CornerRecords(12), false, "12"},
      {"a gap: corner 3 of 4 missing", CornerRecords(4, 3), true, "4"},
      {"a gap at corner 1", CornerRecords(5, 1), true, "5"},
      {"two corners", CornerRecords(2), true, "2"},
      {"no corner", "", true, "0"},
      {"100 corners: the count as read", CornerRecords(99) + "hp100+ 0 0\n", true, "100"},
      {"hp0+ last", CornerRecords(5) + "hp0+ 1 1\n", true, "0"},
      {"a negative number last", CornerRecords(5) + "hp-7+ 1 1\n", true, "-7"},
      {"a corner beyond the count does not fill a gap", CornerRecords(5, 2) + "hp4+ 1 1\n", true,
       "4"},
      {"given without coordinates, corner 2 stands at (0, 0)", "hp1+ 10 10\nhp2+ x\nhp3+ 10 0\n",
       true, nullptr},
      {"repeats leave two: the count after their removal",
       "hp1+ 0 0\nhp2+ 5 5\nhp3+ 0 0\nhp4+ 5 5\n", true, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunState state;
    RunOptions options;
    options.cornerLimit = c.manyCorners ? CornerLimit::NinetyNine : CornerLimit::Nine;
    StringSink output;
    StringSink console;
    RecordStreams streams{output, console};
    std::string records = c.records + "#\n";
    DispatchResult last = DispatchResult::Continue;
    for (std::size_t start = 0; start < records.size();) {
      std::size_t end = records.find('\n', start) + 1;
      last = DispatchRecord(std::string_view(records).substr(start, end - start), state, options,
                            streams);
      start = end;
    }
    if (c.shown == nullptr) {
      EXPECT_EQ(DispatchResult::Continue, last);
      EXPECT_EQ("", console.text());
      EXPECT_EQ("#\n", output.text());
    } else {
      EXPECT_EQ(DispatchResult::Stop, last);
      EXPECT_EQ(std::string(kBadRegionMessage) + c.shown + "\n", console.text());
      EXPECT_EQ("#\n" + std::string(kRangeErrorRecord), output.text());
    }
  }
}

TEST_F(DispatchTest, KeepInsideWritesWhatTheDefaultErases) {
  options_.keptSide = Location::Inside;
  SetUpSquare();
  EXPECT_EQ(" 0.000000e+00 5.000000e+00 1.000000e+01 5.000000e+00\n", Feed(" -5 5 15 5\n"));
  EXPECT_EQ("pt 5.000000e+00 5.000000e+00\n", Feed("pt 5 5\n"));
  EXPECT_EQ("", Feed("pt 15 5\n"));
  EXPECT_EQ("ch 2 2 6 0 \"inside\n", Feed("ch 2 2 6 0 \"inside\n"));
  // Across the boundary: the default keeps it, so -o drops it.
  EXPECT_EQ("", Feed("ch 5 5 10 0 \"across\n"));
  EXPECT_EQ("ci 5.000000e+00 5.000000e+00 2.000000e+00\n", Feed("ci 5 5 2\n"));
  EXPECT_EQ("", Feed("ci 20 5 2\n"));
  // Ellipses and erase-key figures as without -o.
  EXPECT_EQ(
      "ci 2.000000e+01 5.000000e+00 2.000000e+00 0.000000e+00 3.600000e+02 5.000000e-01 "
      "0.000000e+00\n",
      Feed("ci 20 5 2 0 360 0.5 0\n"));
  EXPECT_EQ("lc0\nlt0\n", Feed("lc0\nlt0\n"));
  EXPECT_EQ("z0\n 20 5 30 5\n", Feed(" 20 5 30 5\n"));
}

// Under -l a ratio that is finite, above 0 and not 1 makes an ellipse, which
// is cut; the other ratios leave the record a circle, as without -l.
TEST_F(DispatchTest, CutEllipsesTakesOnlyEllipsesToTheirClipper) {
  options_.ellipses = EllipseRule::Cut;
  SetUpSquare();
  const std::string halfOfTwo =
      "ci 1.000000e+01 5.000000e+00 2.000000e+00 2.700000e+02 9.000000e+01 ";
  // A whole turn from -30 splits at 330 where it is cut: the tilt is not
  // added to its angles and goes with every piece.
  EXPECT_EQ(
      "ci 1.000000e+01 5.000000e+00 2.000000e+00 2.538979e+02 3.300000e+02 5.000000e-01 "
      "3.000000e+01\n"
      "ci 1.000000e+01 5.000000e+00 2.000000e+00 3.300000e+02 7.389789e+01 5.000000e-01 "
      "3.000000e+01\n",
      Feed("ci 10 5 2 -30 330 0.5 30\n"));
  EXPECT_EQ(halfOfTwo + "2.000000e+00 0.000000e+00\n", Feed("ci 10 5 2 0 360 2 0\n"));
  // A circle's tilt is folded in as without -l.
  EXPECT_EQ(halfOfTwo + "1.000000e+00 0.000000e+00\n", Feed("ci 10 5 2 -30 330 1 30\n"));
  EXPECT_EQ(halfOfTwo + "-1.000000e+00 0.000000e+00\n", Feed("ci 10 5 2 0 360 -1 0\n"));
  EXPECT_EQ(halfOfTwo + "inf 0.000000e+00\n", Feed("ci 10 5 2 0 360 inf 0\n"));
  EXPECT_EQ("", Feed("ci 5 5 2 0 360 0.5 0\n"));
  // Erase-key figures pass through.
  EXPECT_EQ("lc0\nlt0\n", Feed("lc0\nlt0\n"));
  EXPECT_EQ("z0\nci 5 5 2 0 360 0.5 0\n", Feed("ci 5 5 2 0 360 0.5 0\n"));
}

// ---------------------------------------------------------------------------
// -y: the side that would be erased is written on its layer.

// Every kind of figure writes its erased side as its kept side is written,
// after "ly" lines that put the moved records on layer f and every other
// record back on the input's layer.
TEST_F(DispatchTest, MovedLayerWritesTheErasedSideOnItsLayer) {
  options_.movedLayer = 0xf;
  Feed("ly2\n");
  SetUpSquare();
  const std::string left = " -5.000000e+00 5.000000e+00 0.000000e+00 5.000000e+00\n";
  const std::string middle = " 0.000000e+00 5.000000e+00 1.000000e+01 5.000000e+00\n";
  const std::string right = " 1.000000e+01 5.000000e+00 1.500000e+01 5.000000e+00\n";
  // A line's pieces in their order along it, each on its side's layer, each
  // after its z line.
  EXPECT_EQ("z3\n" + left + "lyf\nz3\n" + middle + "ly2\nz3\n" + right, Feed("z3\n -5 5 15 5\n"));
  // Circles: the kept arcs, then the moved ones.
  EXPECT_EQ(
      "ci 1.000000e+01 5.000000e+00 3.000000e+00 2.700000e+02 9.000000e+01 1.000000e+00 "
      "0.000000e+00\n"
      "lyf\n"
      "ci 1.000000e+01 5.000000e+00 3.000000e+00 9.000000e+01 2.700000e+02 1.000000e+00 "
      "0.000000e+00\n",
      Feed("ci 10 5 3\n"));
  // Moved records in a row need one "ly" line; the point is rewritten as a
  // kept point is.
  EXPECT_EQ("pt 5.000000e+00 5.000000e+00\nch 2 2 6 0 \"inside\n",
            Feed("pt 5 5 7\nch 2 2 6 0 \"inside\n"));
  EXPECT_EQ("ly2\npt 2.000000e+01 5.000000e+00\n", Feed("pt 20 5\n"));
  // Never moved: an ellipse without -l, erase-key figures, kinds kageo does
  // not handle.
  EXPECT_EQ(
      "ci 5.000000e+00 5.000000e+00 2.000000e+00 0.000000e+00 3.600000e+02 5.000000e-01 "
      "0.000000e+00\n",
      Feed("ci 5 5 2 0 360 0.5 0\n"));
  EXPECT_EQ("lc0\nlt0\nz0\n 2 5 8 5\nBL 5 5\n", Feed("lc0\nlt0\n 2 5 8 5\nBL 5 5\n"));
  EXPECT_EQ("cn14\npn14\nlg14\nly2\nlt1\nlc1\n", Closing());
}

// The output follows the input's layer: an "ly" record puts both on its
// layer, every other record (attribute records, records copied as read)
// comes after an "ly" line that puts the output back on the input's layer,
// and comment records, which carry no layer, need none.
TEST_F(DispatchTest, MovedLayerKeepsTheInputsLayers) {
  options_.movedLayer = 0x7;
  SetUpSquare();
  EXPECT_EQ("ly7\npt 5.000000e+00 5.000000e+00\n", Feed("pt 5 5\n"));
  EXPECT_EQ("ly0\nlc3\n", Feed("lc3\n"));
  Feed("pt 5 5\n");
  EXPECT_EQ("ly4\npt 2.000000e+01 5.000000e+00\n", Feed("ly4\npt 20 5\n"));
  Feed("pt 5 5\n");
  EXPECT_EQ("#\n##\nly4\nBL 1\n", Feed("#\n##\nBL 1\n"));
  // The input's own layer may be the moved layer: no line is needed then.
  EXPECT_EQ("ly7\npt 2.000000e+01 5.000000e+00\npt 5.000000e+00 5.000000e+00\n",
            Feed("ly7\npt 20 5\npt 5 5\n"));
  // The closing block is as without -y: the first layer read.
  EXPECT_EQ("cn14\npn14\nlg14\nly4\nlt1\nlc1\n", Closing());
}

// A polyline's moved pieces form polylines of their own, and its kept pieces
// theirs; each continues across segments while it stays on its side.
TEST_F(DispatchTest, MovedLayerSplitsPolylinesBySide) {
  options_.movedLayer = 0xa;
  SetUpSquare();
  EXPECT_EQ(
      "#\npl\n -5.000000e+00 2.000000e+00 0.000000e+00 2.000000e+00\n"
      "#\nlya\npl\n 0.000000e+00 2.000000e+00 5.000000e+00 2.000000e+00\n"
      " 5.000000e+00 2.000000e+00 1.000000e+01 2.000000e+00\n"
      "#\nly0\npl\n 1.000000e+01 2.000000e+00 1.500000e+01 2.000000e+00\n"
      " 1.500000e+01 2.000000e+00 1.500000e+01 2.000000e+01\n"
      "#\n",
      Feed("pl\n -5 2 5 2\n 5 2 15 2\n 15 2 15 20\n#\n"));
  // A polyline wholly inside moves whole, as one polyline.
  EXPECT_EQ(
      "#\nlya\npl\n 2.000000e+00 2.000000e+00 8.000000e+00 2.000000e+00\n"
      " 8.000000e+00 2.000000e+00 8.000000e+00 8.000000e+00\n#\n",
      Feed("pl\n 2 2 8 2\n 8 2 8 8\n#\n"));
}

// With -o the outside moves; under -p a figure wholly on the erased side
// goes as read, and the numbers of moved pieces are the shortest texts.
TEST_F(DispatchTest, MovedLayerWithKeepInsideAndPrecise) {
  options_.movedLayer = 0x1;
  options_.keptSide = Location::Inside;
  options_.numberText = NumberText::Shortest;
  SetUpSquare();
  EXPECT_EQ("ly1\n -5 5 0 5\nly0\n 0 5 10 5\nly1\n 10 5 15 5\n", Feed(" -5 5 15 5\n"));
  EXPECT_EQ("z2\n 20.5 1 30 1\n", Feed("z2\n 20.5 1 30 1\n"));
  EXPECT_EQ("pt 20 5 7\n", Feed("pt 20 5 7\n"));
  EXPECT_EQ("ci 20 5 2\n", Feed("ci 20 5 2\n"));
  EXPECT_EQ("ch 5 5 10 0 \"across\n", Feed("ch 5 5 10 0 \"across\n"));
  EXPECT_EQ("ly0\nch 2 2 6 0 \"inside\n", Feed("ch 2 2 6 0 \"inside\n"));
}

// Under -l an ellipse's pieces on the erased side are moved as circles' are.
TEST_F(DispatchTest, MovedLayerCutsEllipsesUnderCutEllipses) {
  options_.movedLayer = 0xb;
  options_.ellipses = EllipseRule::Cut;
  SetUpSquare();
  EXPECT_EQ(
      "ci 1.000000e+01 5.000000e+00 2.000000e+00 2.700000e+02 9.000000e+01 5.000000e-01 "
      "0.000000e+00\n"
      "lyb\n"
      "ci 1.000000e+01 5.000000e+00 2.000000e+00 9.000000e+01 2.700000e+02 5.000000e-01 "
      "0.000000e+00\n",
      Feed("ci 10 5 2 0 360 0.5 0\n"));
  EXPECT_EQ(
      "ci 5.000000e+00 5.000000e+00 2.000000e+00 0.000000e+00 3.600000e+02 5.000000e-01 "
      "0.000000e+00\n",
      Feed("ci 5 5 2 0 360 0.5 0\n"));
}

// Figures before the region are written back as read, and after a region
// error everything is: nothing is moved before the region is known.
TEST_F(DispatchTest, MovedLayerMovesNothingBeforeTheRegion) {
  options_.movedLayer = 0x5;
  EXPECT_EQ("lc1\n 2 5 8 5\npt 5 5\n", Feed("lc1\n 2 5 8 5\npt 5 5\n"));
  EXPECT_EQ("#\n" + std::string(kRangeErrorRecord), Feed("#\n"));
}

}  // namespace
}  // namespace kageo
