// What kageo-view draws of one exchange file, in drawing units (y up).
#ifndef KAGEO_VIEW_DRAWING_H_
#define KAGEO_VIEW_DRAWING_H_

#include <string>
#include <vector>

namespace kageo::view {

struct Point2 {
  double x = 0.0;
  double y = 0.0;
};

// A line record or a polyline segment.
struct LineShape {
  Point2 from;
  Point2 to;
  int colour = 0;      // the lc value in force
  bool moved = false;  // on the layer of -y: what kageo -y moved instead of erasing
};

// A circle, circular arc, ellipse or elliptic arc. A circle or arc has ratio
// 1 and tilt 0, its tilt folded into the angles as kageo folds it; an
// ellipse keeps its ratio and tilt, and its angles are parametric: the point
// at angle t is centre + rotate(tilt) (radius cos t, radius ratio sin t).
struct ConicShape {
  Point2 centre;
  double radius = 0.0;   // the semi-axis along the tilt direction
  double ratio = 1.0;    // the other semi-axis over radius
  double tilt = 0.0;     // degrees, counter-clockwise
  double start = 0.0;    // degrees, counter-clockwise
  double sweep = 360.0;  // degrees from start, counter-clockwise, in (0, 360]
  int colour = 0;
  bool moved = false;

  bool IsWhole() const { return sweep == 360.0; }
};

struct PointShape {
  Point2 at;
  int colour = 0;
  bool moved = false;
};

// A text along its baseline vector; vertical texts (cv) stack their
// characters upright along it.
struct TextShape {
  Point2 start;
  Point2 vector;     // the baseline of the whole string
  std::string text;  // UTF-8
  double cells = 0;  // the string's width in full-width character cells
  bool vertical = false;
  int colour = 0;
  bool moved = false;
};

struct Drawing {
  std::vector<LineShape> lines;
  std::vector<ConicShape> conics;
  std::vector<PointShape> points;
  std::vector<TextShape> texts;
  // The erase region's corners in picked order, as kageo would take them;
  // empty when there are not three to nine.
  std::vector<Point2> regionCorners;
};

}  // namespace kageo::view

#endif  // KAGEO_VIEW_DRAWING_H_
