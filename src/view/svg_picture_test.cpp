#include "view/svg_picture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kageo::view {
namespace {

// Rounds value * 100 as the double multiplication gives it: 2.675 (just below)
// becomes 267.5 and rounds up, 1.005 becomes 100.49999999999999 and rounds down.
TEST(FormatNumberTest, TwoDecimalsWithoutTrailingZeros) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{0.0, "0"},
                        {-0.0, "0"},
                        {12.5, "12.5"},
                        {-3.0, "-3"},
                        {1.005, "1"},
                        {2.675, "2.68"},
                        {0.125, "0.13"},
                        {-0.004, "0"},
                        {123456.789, "123456.79"},
                        {0.07, "0.07"},
                        {1e300, "1000000000000000"},
                        {-INFINITY, "-1000000000000000"},
                        {NAN, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatNumber(c.value), c.text);
  }
}

TEST(NiceLengthTest, LargestOneTwoOrFiveTimesAPowerOfTen) {
  struct Case {
    double limit;
    const char* text;
  };
  const Case cases[] = {{2.5, "2"},     {5.0, "5"},       {9.99, "5"},
                        {10.0, "10"},   {1000.0, "1000"}, {0.3, "0.2"},
                        {0.01, "0.01"}, {0.049, "0.02"},  {12345.0, "10000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    BarLength bar = NiceLength(c.limit);
    EXPECT_EQ(bar.Text(), c.text);
    EXPECT_LE(bar.Value(), c.limit);
  }
}

TEST(EscapeXmlTest, EscapesMarkupAndReplacesControlCharacters) {
  EXPECT_EQ(EscapeXml("a<b>&\"c\"\t"), "a&lt;b&gt;&amp;&quot;c&quot;\t");
  EXPECT_EQ(EscapeXml("x\x01y\x1b"), "x\xef\xbf\xbdy\xef\xbf\xbd");
  EXPECT_EQ(EscapeXml("\xe4\xba\x9c"), "\xe4\xba\x9c");
}

TEST(PointAtTest, EllipseAnglesAreParametricAndTurnedByTheTilt) {
  ConicShape e;
  e.centre = {1.0, 2.0};
  e.radius = 4.0;
  e.ratio = 0.5;
  e.tilt = 90.0;
  Point2 p = PointAt(e, 0.0);  // the end of the major axis, turned up
  EXPECT_NEAR(p.x, 1.0, 1e-12);
  EXPECT_NEAR(p.y, 6.0, 1e-12);
  p = PointAt(e, 90.0);  // the minor axis, turned to the left
  EXPECT_NEAR(p.x, -1.0, 1e-12);
  EXPECT_NEAR(p.y, 2.0, 1e-12);
  e.tilt = 0.0;
  p = PointAt(e, 45.0);  // parametric, not the polar 45 degrees
  EXPECT_NEAR(p.x, 1.0 + 4.0 * std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(p.y, 2.0 + 2.0 * std::sqrt(0.5), 1e-12);
}

TEST(FitFrameTest, HoldsTheFiguresByTheirExtremePoints) {
  Drawing d;
  ConicShape arc;  // from 300 through 0 to 60 degrees: its leftmost points are its ends
  arc.radius = 10.0;
  arc.start = 300.0;
  arc.sweep = 120.0;
  d.conics.push_back(arc);
  std::vector<Panel> panels = {{"file", "", &d, {}, nullptr, ""}};
  Frame f = FitFrame(panels);
  EXPECT_NEAR(f.minX, 5.0, 1e-9);
  EXPECT_NEAR(f.maxX, 10.0, 1e-9);
  EXPECT_NEAR(f.minY, -10.0 * std::sin(std::acos(0.5)), 1e-9);
  EXPECT_NEAR(f.maxY, 10.0 * std::sin(std::acos(0.5)), 1e-9);

  ConicShape ellipse;  // tilted by 45 degrees: half-width sqrt((a^2 + b^2) / 2)
  ellipse.radius = 4.0;
  ellipse.ratio = 0.5;
  ellipse.tilt = 45.0;
  d.conics = {ellipse};
  f = FitFrame(panels);
  EXPECT_NEAR(f.maxX, std::sqrt(10.0), 1e-9);
  EXPECT_NEAR(f.minY, -std::sqrt(10.0), 1e-9);

  // A text's height stands above its baseline.
  d.conics.clear();
  d.texts.push_back({{0.0, 0.0}, {4.0, 0.0}, "ab", 1.0, false, 0});
  f = FitFrame(panels);
  EXPECT_EQ(f.maxY, 4.0);
  EXPECT_EQ(f.minY, 0.0);

  // One point alone gets a unit around it; an empty drawing the unit square.
  d.texts.clear();
  d.points.push_back({{3.0, 3.0}, 0});
  f = FitFrame(panels);
  EXPECT_EQ(f.minX, 2.5);
  EXPECT_EQ(f.maxY, 3.5);
  // So does a drawing too small to scale up (the scale would overflow).
  d.points.push_back({{3.0 + 1e-9, 3.0}, 0});
  f = FitFrame(panels);
  EXPECT_NEAR(f.minX, 2.5, 1e-9);
  EXPECT_NEAR(f.maxX, 3.5, 1e-9);
  d.points.clear();
  f = FitFrame(panels);
  EXPECT_EQ(f.maxX, 1.0);
}

// The value of the attribute name in the n-th (from 0) element of the kind in
// the panel.
double AttributeValue(const std::string& svg,
                      const std::string& panel,
                      const std::string& element,
                      const std::string& name,
                      int n) {
  std::size_t pos = svg.find("<g id=\"" + panel + "\"");
  for (int i = 0; i <= n && pos != std::string::npos; ++i)
    pos = svg.find("<" + element + " ", pos + 1);
  if (pos == std::string::npos)
    return NAN;
  std::size_t at = svg.find(" " + name + "=\"", pos);
  return std::stod(svg.substr(at + name.size() + 3));
}

TEST(RenderSvgTest, PanelsShareOneFrame) {
  Drawing before;
  before.lines.push_back({{0.0, 0.0}, {10.0, 0.0}, 1});
  before.regionCorners = {{2.0, -1.0}, {4.0, -1.0}, {4.0, 1.0}};
  Drawing after;
  after.lines.push_back({{0.0, 0.0}, {2.0, 0.0}, 12});
  std::vector<Panel> panels = {{"before", "before: a", &before, before.regionCorners, nullptr, ""},
                               {"after", "after: <b>", &after, before.regionCorners, nullptr, ""}};
  std::string svg = RenderSvg(panels);
  auto inBefore = [&](const char* element, const char* name) {
    return AttributeValue(svg, "before", element, name, 0);
  };
  auto inAfter = [&](const char* element, const char* name) {
    return AttributeValue(svg, "after", element, name, 0);
  };
  double frame0 = inBefore("rect", "x");
  double frame1 = inAfter("rect", "x");
  EXPECT_GT(frame1, frame0 + inBefore("rect", "width"));
  EXPECT_EQ(inBefore("rect", "width"), inAfter("rect", "width"));
  // The line from the origin starts at the same place in each frame.
  EXPECT_EQ(inBefore("line", "x1") - frame0, inAfter("line", "x1") - frame1);
  EXPECT_EQ(inBefore("line", "y1"), inAfter("line", "y1"));
  // So does the region's first corner, and y runs up: it lies below the line.
  EXPECT_EQ(inBefore("circle", "cx") - frame0, inAfter("circle", "cx") - frame1);
  EXPECT_GT(inBefore("circle", "cy"), inBefore("line", "y1"));
  EXPECT_NE(svg.find("stroke=\"#1f77b4\""), std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#9a9a9a\""), std::string::npos);  // lc12 is grey
  EXPECT_NE(svg.find("after: &lt;b&gt;"), std::string::npos);
  EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
}

// The ghosts are the drawing before, in one pale grey under the figures of
// the after panel: lines, arcs, points and texts alike. They widen the frame
// as figures do, and the key names them once.
TEST(RenderSvgTest, GhostsLieUnderTheFiguresInPaleGrey) {
  Drawing before;
  before.lines.push_back({{0.0, 0.0}, {10.0, 0.0}, 1});
  before.conics.push_back({{20.0, 0.0}, 2.0, 1.0, 0.0, 0.0, 360.0, 3});
  before.points.push_back({{5.0, 5.0}, 2});
  before.texts.push_back({{0.0, -5.0}, {4.0, 0.0}, "ab", 1.0, false, 4});
  Drawing after;
  after.lines.push_back({{0.0, 0.0}, {2.0, 0.0}, 1});
  std::vector<Panel> panels = {{"after", "after", &after, {}, &before, ""}};
  std::string svg = RenderSvg(panels);
  std::size_t ghosts = svg.find("<g class=\"ghosts\"");
  std::size_t figures = svg.find("<g class=\"figures\"");
  ASSERT_NE(ghosts, std::string::npos);
  ASSERT_LT(ghosts, figures) << "the ghosts come first, so the figures lie over them";
  std::string ghostGroup = svg.substr(ghosts, figures - ghosts);
  EXPECT_NE(ghostGroup.find("<line"), std::string::npos);
  EXPECT_NE(ghostGroup.find("<circle cx"), std::string::npos);
  EXPECT_NE(ghostGroup.find("<circle class=\"point\""), std::string::npos);
  EXPECT_NE(ghostGroup.find(">ab</text>"), std::string::npos);
  for (const char* colour : {"#1f77b4", "#2ca02c", "#222222", "#b8860b"})
    EXPECT_EQ(ghostGroup.find(colour), std::string::npos) << colour << " among the ghosts";
  EXPECT_EQ(ghostGroup.find("stroke=\"#d4d4d4\""), ghostGroup.find("stroke="));
  // The kept line keeps its colour, and the frame reaches the ghost circle.
  EXPECT_NE(svg.find("stroke=\"#1f77b4\"", figures), std::string::npos);
  Frame frame = FitFrame(panels);
  EXPECT_EQ(frame.maxX, 22.0);
  EXPECT_EQ(frame.minY, -5.0);
  // 消去した図形 (erased figures), once, in the ghosts' grey.
  const std::string erased =
      "\xe6\xb6\x88\xe5\x8e\xbb\xe3\x81\x97\xe3\x81\x9f\xe5\x9b\xb3\xe5\xbd\xa2";
  std::size_t key = svg.find("<g class=\"key\"");
  ASSERT_NE(key, std::string::npos);
  EXPECT_NE(svg.find(erased, key), std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#d4d4d4\" stroke-width=\"3\"", key), std::string::npos);
  // A panel without ghosts has none, and no key entry for them.
  panels[0].ghosts = nullptr;
  svg = RenderSvg(panels);
  EXPECT_EQ(svg.find("ghosts"), std::string::npos);
  EXPECT_EQ(svg.find(erased), std::string::npos);
}

// The key's words: Japanese by default, English when asked.
TEST(RenderSvgTest, KeyInJapaneseOrEnglish) {
  Drawing d;
  d.lines.push_back({{0.0, 0.0}, {1.0, 0.0}, 1});
  d.lines.push_back({{0.0, 1.0}, {1.0, 1.0}, 12});
  std::vector<Panel> panels = {{"after", "after", &d, {}, &d, ""}};
  struct Case {
    Language language;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      // 線色1, その他, 消去した図形
      {Language::Japanese,
       {"\xe7\xb7\x9a\xe8\x89\xb2\x31", "\xe3\x81\x9d\xe3\x81\xae\xe4\xbb\x96",
        "\xe6\xb6\x88\xe5\x8e\xbb\xe3\x81\x97\xe3\x81\x9f\xe5\x9b\xb3\xe5\xbd\xa2"}},
      {Language::English, {"colour 1", "other", "erased"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels[0]);
    std::string svg = RenderSvg(panels, c.language);
    std::size_t at = svg.find("<g class=\"key\"");
    ASSERT_NE(at, std::string::npos);
    std::vector<std::string> labels;
    std::string_view key(svg);
    key = key.substr(at, key.find("</g>", at) - at);
    for (std::size_t end = key.find("</text>"); end != std::string_view::npos;
         end = key.find("</text>", end + 1)) {
      std::size_t begin = key.rfind('>', end) + 1;
      labels.emplace_back(key.substr(begin, end - begin));
    }
    EXPECT_EQ(labels, c.labels);
  }
}

}  // namespace
}  // namespace kageo::view
