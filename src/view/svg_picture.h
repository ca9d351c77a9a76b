// Drawing exchange files as an SVG picture.
#ifndef KAGEO_VIEW_SVG_PICTURE_H_
#define KAGEO_VIEW_SVG_PICTURE_H_

#include <string>
#include <string_view>
#include <vector>

#include "view/drawing.h"

namespace kageo::view {

// The words of the picture (titles, the key): Japanese, or English.
enum class Language { Japanese, English };

struct Panel {
  std::string id;                    // the panel group's id: "before", "after", "file"
  std::string title;                 // UTF-8
  const Drawing* drawing = nullptr;  // the figures
  std::vector<Point2> region;        // the erase region outlined in this panel
  // Drawn pale grey under the figures, so that in the after panel the
  // drawing before shows what was erased; none when null.
  const Drawing* ghosts = nullptr;
  std::string source;  // UTF-8, the file drawn, shown small after the title; none when empty
};

// The part of the plane every panel shows, in drawing units.
struct Frame {
  double minX = 0.0;
  double minY = 0.0;
  double maxX = 0.0;
  double maxY = 0.0;
};

// The smallest frame that holds every figure, ghost and region corner of the
// panels: arcs by their extreme points, texts with their height. A frame
// less than a millionth of a unit across is widened to one unit around its
// middle; without any figure it is the unit square at the origin. The
// figures' numbers are taken to lie within 1e15 (as the reader keeps them).
Frame FitFrame(const std::vector<Panel>& panels);

// The point of the conic at the (parametric) angle in degrees.
Point2 PointAt(const ConicShape& conic, double angle);

// The scale bar's length: the largest 1, 2 or 5 times a power of ten that is
// at most limit (a positive length).
struct BarLength {
  int digit;     // 1, 2 or 5
  int exponent;  // the power of ten
  double Value() const;
  std::string Text() const;  // exactly, e.g. "20", "0.5"
};
BarLength NiceLength(double limit);

// value rounded to two decimals, without trailing zeros ("12.5", "-3", "0"),
// the same on every platform; beyond 1e15 it is cut to 1e15, and NaN gives
// "0" (the picture stays readable XML whatever the numbers).
std::string FormatNumber(double value);

// text escaped for XML character data and attribute values; characters that
// XML 1.0 does not allow (the control characters but tab, line feed and
// carriage return) become U+FFFD.
std::string EscapeXml(std::string_view text);

// The panels side by side, on one scale and in one frame, y up, with a scale
// bar and a key of the colours (and of the ghosts) under each, its words in
// the language. A whole SVG document.
std::string RenderSvg(const std::vector<Panel>& panels, Language language = Language::Japanese);

}  // namespace kageo::view

#endif  // KAGEO_VIEW_SVG_PICTURE_H_
