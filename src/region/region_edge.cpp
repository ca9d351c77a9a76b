/*
 * Builds an edge's line, its two widened boxes and the products of slope and intercept that circle
 * crossings need, once per edge.
 */
#include "region/region_edge.h"

#include <cmath>

namespace kageo {

RegionEdge EdgeBetween(Point from, Point to, double tolerance) {
  // The edge's own line, with its box for the inside test.
  const CrossingLine line =
      LineThrough(from, to, CrossingTolerance(CrossingMode::Count, tolerance));
  RegionEdge edge{from,
                  to,
                  line.vertical,
                  line.slope,
                  line.intercept,
                  line.box,
                  WidenedBoxOf(from, to, CrossingTolerance(CrossingMode::Record, tolerance)),
                  {}};
  CircleCrossingTerms& circle = edge.circle;
  // A vertical edge has no finite slope, so it fills only the terms in x and returns early.
  if (edge.vertical) {
    double x = from.x;
    circle.minusXSquared = -x * x;
    circle.twiceX = 2.0 * x;
    return edge;
  }
  double m = edge.slope;
  double b = edge.intercept;
  // Steep edges are rewritten as x = m * y + b, keeping |m| below 1: (0, 0) to (1, 4) gives 0.25,
  // not 4.
  circle.solvedForY = std::fabs(from.x - to.x) < std::fabs(from.y - to.y);
  if (circle.solvedForY) {
    m = (from.x - to.x) / (from.y - to.y);
    b = from.x - m * from.y;
  }
  // These may differ from edge.slope and edge.intercept, which keep y in terms of x.
  circle.slope = m;
  circle.intercept = b;
  circle.slopeSquaredPlusOne = 1.0 + m * m;
  circle.slopeTimesIntercept = m * b;
  circle.interceptSquared = b * b;
  circle.twiceIntercept = 2.0 * b;
  return edge;
}

}  // namespace kageo
