// The shapes that exchange records give: points, line segments, circles and
// arcs, text baselines, and an arc's bounds in their normal form.
#ifndef KAGEO_RECORDS_SHAPES_H_
#define KAGEO_RECORDS_SHAPES_H_

namespace kageo {

struct Point {
  double x;
  double y;
};

struct Segment {
  double x1, y1;  // start
  double x2, y2;  // end

  Point Start() const { return {x1, y1}; }
  Point End() const { return {x2, y2}; }
};

// A ci record's values; records of fewer than seven numbers keep the defaults
// for the rest, so three numbers make a full circle.
struct CircleRecord {
  double centreX = 0.0;
  double centreY = 0.0;
  double radius = 0.0;
  double startAngle = 0.0;  // degrees
  double endAngle = 360.0;
  double ratio = 1.0;  // flatness; strictly between 0 and 1 for an ellipse
  double tilt = 0.0;   // degrees
};

// Where a text stands: the start of its baseline and the vector along it to
// the baseline's end.
struct TextBaseline {
  Point start;
  Point vector;
};

// True when -l cuts the record as an ellipse: its ratio is finite, above 0
// and not 1. A ratio above 1 is an ellipse too (its semi-axis across the
// tilt is the longer one); 0, a negative ratio, 1 and NaN are not.
bool IsCutEllipse(const CircleRecord& circle);

// The arc being clipped after normalisation. It is the full circle exactly
// when it runs from 0 to 360.
struct ArcBounds {
  double startAngle;
  double endAngle;

  bool IsFullCircle() const { return startAngle == 0.0 && endAngle == 360.0; }
};

// True when the angles as read lie a whole number of turns apart: their
// difference is finite and fmod(end - start, 360) is 0.
bool IsWholeTurnAsRead(double startAngle, double endAngle);

// Brings start and end into the arc's normal form with the tilt folded in:
// out-of-range angles by whole turns into [0, 360), one turn off a start of
// 360 or more and an end above 360, and 0 to 0 made the full circle. Angles
// as read a whole number of turns apart give an arc whose end is its start
// (unless it is 0 to 360), whatever rounding the tilt brings into the ends.
ArcBounds NormaliseArc(double startAngle, double endAngle, double tilt);

// The same with nothing added: an ellipse's tilt stays as read and turns its
// frame, not its angles.
ArcBounds NormaliseArcAngles(double startAngle, double endAngle);

}  // namespace kageo

#endif  // KAGEO_RECORDS_SHAPES_H_
