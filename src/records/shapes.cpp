#include "records/shapes.h"

#include <cmath>

namespace kageo {
namespace {

// A start or end angle below 0 or at 720 or above, brought into [0, 360).
double FoldWholeTurns(double angle) {
  if (!(angle < 0.0 || angle >= 720.0))
    return angle;
  double folded = std::fmod(angle, 360.0);
  if (folded < 0.0)
    folded += 360.0;
  if (folded == 0.0)
    folded = 0.0;  // no -0
  return folded;
}

// The normal form of an arc whose ends are start and end, read as
// startAsRead and endAsRead: out-of-range angles by whole turns into
// [0, 360), one turn off a start of 360 or more and an end above 360, 0 to 0
// made the full circle. A rounding of the ends (by a tilt added to them) may
// part the ends of a whole turn as read (0 to 360 tilted by 33.3333333 ends
// at 33.33333329999999): it stays a whole turn, from its start round to its
// start.
ArcBounds NormaliseEnds(double startAsRead, double endAsRead, double start, double end) {
  start = FoldWholeTurns(start);
  end = FoldWholeTurns(end);
  if (start >= 360.0)
    start = start - 360.0;
  if (end > 360.0)
    end = end - 360.0;
  if (start == 0.0 && end == 0.0)
    end = 360.0;
  ArcBounds arc{start, end};
  if (IsWholeTurnAsRead(startAsRead, endAsRead) && !arc.IsFullCircle())
    arc.endAngle = arc.startAngle;
  return arc;
}

}  // namespace

bool IsCutEllipse(const CircleRecord& circle) {
  double k = circle.ratio;
  return std::isfinite(k) && k > 0.0 && k != 1.0;
}

bool IsWholeTurnAsRead(double startAngle, double endAngle) {
  double span = endAngle - startAngle;
  return std::isfinite(span) && std::fmod(span, 360.0) == 0.0;
}

ArcBounds NormaliseArc(double startAngle, double endAngle, double tilt) {
  return NormaliseEnds(startAngle, endAngle, startAngle + tilt, endAngle + tilt);
}

ArcBounds NormaliseArcAngles(double startAngle, double endAngle) {
  return NormaliseEnds(startAngle, endAngle, startAngle, endAngle);
}

}  // namespace kageo
