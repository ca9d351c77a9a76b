/*
 * Checks how exchange records become the shapes of a drawing. Most tests feed records to a
 * DrawingReader one at a time and inspect what Finish returns; the last goes through
 * ReadExchangeFile and an in-memory file system. Colour, layer and region corners carry over from
 * record to record, so the order within a list matters, and each list or case gets a fresh reader.
 * The expected values are those after reading: angles folded, strings decoded, undrawable figures
 * gone.
 */
#include "view/exchange_reader.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "memory_file_system.h"

namespace kageo::view {
namespace {

// Uses the default reader, so ratios are read as without -l and no figure is marked moved. Tests
// that need either option build their own reader.
Drawing Read(std::initializer_list<std::string_view> records) {
  DrawingReader reader;
  for (std::string_view r : records) reader.Read(r);
  return reader.Finish();
}

TEST(DrawingReaderTest, FiguresTakeTheColourInForce) {
  // 65539 is 65536 + 3, so the cast to 16 bits leaves 3.
  Drawing d = Read({" 0 0 1 1\n", "lc3\n", " 1 1 2 2\n", "ci 0 0 1\n", "lcx\n", "pt 1 2\n",
                    "lc65539\n", "ch 0 0 1 0 \"a\n"});
  ASSERT_EQ(d.lines.size(), 2u);
  EXPECT_EQ(d.lines[0].colour, 0);  // before any lc record
  EXPECT_EQ(d.lines[1].colour, 3);
  ASSERT_EQ(d.conics.size(), 1u);
  EXPECT_EQ(d.conics[0].colour, 3);
  ASSERT_EQ(d.points.size(), 1u);
  EXPECT_EQ(d.points[0].colour, 3);  // an lc that cannot be read changes nothing
  ASSERT_EQ(d.texts.size(), 1u);
  EXPECT_EQ(d.texts[0].colour, 3);  // 16 bits, as kageo keeps it
}

// Under -y<h> the figures read while layer h is in force are moved; an ly
// record that cannot be read leaves the layer.
TEST(DrawingReaderTest, FiguresOnTheMovedLayerAreMarked) {
  const std::initializer_list<std::string_view> records = {
      " 0 0 1 1\n",       "lyf\n", " 1 1 2 2\n", "ci 0 0 1\n", "pt 1 2\n",
      "ch 0 0 1 0 \"a\n", "ly\n",  " 2 2 3 3\n", "ly2\n",      " 3 3 4 4\n"};
  // The layer number is hexadecimal: "lyf" sets 15, which equals 0xf. The second pass has no moved
  // layer, so the same records must leave every figure unmarked.
  for (MovedLayer layer : {MovedLayer(0xf), MovedLayer()}) {
    SCOPED_TRACE(layer ? "-yf" : "without -y");
    DrawingReader reader(EllipseReading::AsWithoutL, layer);
    for (std::string_view r : records) reader.Read(r);
    Drawing d = reader.Finish();
    ASSERT_EQ(d.lines.size(), 4u);
    bool y = layer.has_value();
    EXPECT_FALSE(d.lines[0].moved);
    EXPECT_EQ(d.lines[1].moved, y);
    // Read after the bare "ly", which holds no number, so layer f is still in force.
    EXPECT_EQ(d.lines[2].moved, y);
    EXPECT_FALSE(d.lines[3].moved);
    ASSERT_EQ(d.conics.size(), 1u);
    EXPECT_EQ(d.conics[0].moved, y);
    ASSERT_EQ(d.points.size(), 1u);
    EXPECT_EQ(d.points[0].moved, y);
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0].moved, y);
  }
}

TEST(DrawingReaderTest, SkipsWhatKageoDoesNotHandleAsAFigure) {
  Drawing d = Read({
      " 1 2 3\n",             // a line record with three numbers is written back as read
      " 5 5 5 5\n",           // length zero: kageo drops it
      "ci 1 2\n",             // no radius
      "ch 1 2 3\n",           // no baseline vector
      "pt 1\n",               // no y
      "BL 0 0 1 1\n",         // block records, solids, layer names: dropped
      "sl 0 0 1 1\n",         //
      "lgn name\n",           //
      "\n",                   // empty line
      "pl\n",                 // the polyline's start; its segments are line records
      " 0 0 1 0\n",           //
      "#\n",                  //
      " nan 0 1 0\n",         // nothing to place
      " -1e308 0 1e308 0\n",  // farther than any drawing: the picture would overflow
      "ci 0 0 1e16\n",
  });
  // The one line left is the segment after "pl". The last two records do hold readable numbers,
  // but 1e308 and 1e16 exceed the reader's limit of 1e15.
  ASSERT_EQ(d.lines.size(), 1u);
  EXPECT_EQ(d.lines[0].to.x, 1.0);
  EXPECT_TRUE(d.conics.empty());
  EXPECT_TRUE(d.texts.empty());
  EXPECT_TRUE(d.points.empty());
}

TEST(DrawingReaderTest, CirclesAndArcsAreFoldedAsKageoFoldsThem) {
  struct Case {
    const char* name;
    std::string_view record;
    double start;
    double sweep;
    double ratio;
    double tilt;
  };
  // With tilt 20, 350 to 30 becomes 370 to 50, that is 10 to 50 and a sweep of 40. Across 0
  // degrees the difference is negative and gains a turn: 60 - 300 + 360 = 120. A ratio that makes
  // a circle is not copied, so ratio 2 is expected back as 1, with its tilt of 45 moved into the
  // start angle.
  const Case cases[] = {
      {"three numbers: the whole circle", "ci 1 2 3\n", 0, 360, 1, 0},
      {"across 0 degrees", "ci 0 0 5 300 60 1 0\n", 300, 120, 1, 0},
      {"tilt folded into the angles", "ci 0 0 5 350 30 1 20\n", 10, 40, 1, 0},
      {"start 0 and end 0: the whole circle", "ci 0 0 5 0 0 1 0\n", 0, 360, 1, 0},
      {"host arc with tilt 180", "ci 0 0 5 180 270 1 180\n", 0, 90, 1, 0},
      {"ratio 2 is a circle", "ci 0 0 5 0 90 2 45\n", 45, 90, 1, 0},
      {"ratio 0 is a circle", "ci 0 0 5 0 360 0 0\n", 0, 360, 1, 0},
      {"ellipse keeps ratio, tilt and angles", "ci 0 0 5 30 300 0.5 20\n", 30, 270, 0.5, 20},
      {"elliptic arc across 0", "ci 0 0 5 300 60 0.5 0\n", 300, 120, 0.5, 0},
      {"whole ellipse", "ci 0 0 5 0 360 0.25 -30\n", 0, 360, 0.25, -30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d = Read({c.record});
    ASSERT_EQ(d.conics.size(), 1u);
    // Start and sweep can come out of floating-point arithmetic, so they are compared within a few
    // units in the last place. Ratio and tilt are copied or left at their defaults and must match
    // exactly.
    EXPECT_DOUBLE_EQ(d.conics[0].start, c.start);
    EXPECT_DOUBLE_EQ(d.conics[0].sweep, c.sweep);
    EXPECT_EQ(d.conics[0].ratio, c.ratio);
    EXPECT_EQ(d.conics[0].tilt, c.tilt);
  }
}

// Read as kageo -l reads them, the pieces it writes of an ellipse of any
// ratio but 1 are elliptic arcs of parametric angles.
TEST(DrawingReaderTest, UnderLEveryRatioButOneIsAnEllipse) {
  struct Case {
    const char* name;
    std::string_view record;
    double start;
    double sweep;
    double ratio;
    double tilt;
  };
  // The first record also stands in the test above, where it starts at 45 with ratio 1; here tilt
  // and angles stay apart. From 270 to 90 the difference is -180, and one turn more gives a sweep
  // of 180.
  const Case cases[] = {
      {"ratio 2: an elliptic arc, the tilt kept", "ci 0 0 5 0 90 2 45\n", 0, 90, 2, 45},
      {"a piece of ratio 0.5 across 0", "ci 10 5 4 270 90 0.5 0\n", 270, 180, 0.5, 0},
      {"ratio 1 stays a circle", "ci 0 0 5 350 30 1 20\n", 10, 40, 1, 0},
      {"ratio 0 stays a circle", "ci 0 0 5 0 360 0 0\n", 0, 360, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingReader reader(EllipseReading::AsWithL);
    reader.Read(c.record);
    Drawing d = reader.Finish();
    ASSERT_EQ(d.conics.size(), 1u);
    EXPECT_DOUBLE_EQ(d.conics[0].start, c.start);
    EXPECT_DOUBLE_EQ(d.conics[0].sweep, c.sweep);
    EXPECT_EQ(d.conics[0].ratio, c.ratio);
    EXPECT_EQ(d.conics[0].tilt, c.tilt);
  }
}

TEST(DrawingReaderTest, TextsKeepTheirStringDecoded) {
  // The bytes 88 9f are one double-byte character. The first string is thus two halves and a
  // whole, 2 cells. The third has no quote, so its string starts after the four numbers.
  Drawing d = Read(
      {"ch 1 2 4 0 \"a&\x88\x9f\n", "cv 0 0 0 -2 \"\x88\x9f\x88\x9f\r\n", "ch 0 0 1 0 no quote\n"});
  ASSERT_EQ(d.texts.size(), 3u);
  EXPECT_EQ(d.texts[0].text, "a&\xe4\xba\x9c");
  EXPECT_EQ(d.texts[0].cells, 2.0);
  EXPECT_FALSE(d.texts[0].vertical);
  EXPECT_EQ(d.texts[0].vector.x, 4.0);
  EXPECT_TRUE(d.texts[1].vertical);
  EXPECT_EQ(d.texts[2].text, "no quote");
}

TEST(DrawingReaderTest, RegionComesFromTheHpRecordsBeforeTheFirstComment) {
  struct Case {
    const char* name;
    std::initializer_list<std::string_view> records;
    std::size_t corners;
  };
  // The count is taken from the last corner record, not from the highest number: ending on hp2
  // leaves two corners, too few for a region.
  const Case cases[] = {
      {"three corners", {"hp1+ 0 0\n", "hp2+ 4 0\n", "hp3+ 0 3\n", "#\n"}, 3},
      {"rubber-line flag", {"hp1+ 0 0\n", "hp2- 4 0\n", "hp3- 0 3\n", "#\n"}, 3},
      {"two corners are no region", {"hp1+ 0 0\n", "hp2+ 4 0\n", "#\n"}, 0},
      {"the last number counts", {"hp1+ 0 0\n", "hp2+ 4 0\n", "hp3+ 0 3\n", "hp2+ 1 1\n"}, 0},
      {"without the flag no corner", {"hp1+ 0 0\n", "hp2+ 4 0\n", "hp3  0 3\n"}, 0},
      {"after the comment nothing changes",
       {"hp1+ 0 0\n", "hp2+ 4 0\n", "hp3+ 0 3\n", "#\n", "hp4+ 9 9\n"},
       3},
      // Beyond nine corners, as kageo -m reads them, every corner must be there.
      {"ten corners with gaps are refused",
       {"hp1+ 0 0\n", "hp2+ 4 0\n", "hp3+ 0 3\n", "hp10+ 5 5\n", "#\n"},
       0},
      {"ten corners in every spelling",
       {"hp1+ 0 0\n", "hp02+ 4 0\n", "hp 3- 5 3\n", "hp4+ 4 4\n", "hp5+ 3 5\n", "hp6+ 2 6\n",
        "hp7+ 1 5\n", "hp8+ 0 4\n", "hp9+ 0 3\n", "hp10- 0 2\n", "#\n"},
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A reader stops taking corners at the first comment record and does not start again, so the
    // cases cannot share one.
    DrawingReader reader;
    for (std::string_view r : c.records) reader.Read(r);
    Drawing d = reader.Finish();
    EXPECT_EQ(d.regionCorners.size(), c.corners);
  }
  // Corners come out by their number, not in the order of the records. The repeated hp3 at the end
  // makes the last number 3.
  Drawing d = Read({"hp3+ 0 3\n", "hp1+ 0 0\n", "hp2+ 4 0\n", "hp3+ 0 3\n", "#\n"});
  ASSERT_EQ(d.regionCorners.size(), 3u);
  EXPECT_EQ(d.regionCorners[1].x, 4.0);
  EXPECT_EQ(d.regionCorners[2].y, 3.0);
}

TEST(ReadExchangeFileTest, ReadsDosTextAndReportsAMissingFile) {
  testing::MemoryFileSystem fs(7);
  // The blank after \x1a also ends the hex escape, which would otherwise take in the 5. The second
  // line record is cut off by Ctrl-Z without a line end and still counts.
  fs.Put("jwc_temp.txt", "lc2\r\n 0 0 1 1\r\n 1 1 2 2\x1a 5 5 6 6\r\n");
  Drawing d;
  std::string error;
  ASSERT_TRUE(ReadExchangeFile(fs, "jwc_temp.txt", d, error));
  ASSERT_EQ(d.lines.size(), 2u);  // Ctrl-Z ends the file
  EXPECT_EQ(d.lines[1].to.y, 2.0);
  EXPECT_EQ(d.lines[1].colour, 2);
  EXPECT_FALSE(ReadExchangeFile(fs, "missing.txt", d, error));
  EXPECT_EQ(error, "cannot open missing.txt");
}

}  // namespace
}  // namespace kageo::view
