/*
 * Computes an edge's line form once and its box twice, widened by tolerance / 100 and by
 * tolerance.
 */
#include "region/region_edge.h"

namespace kageo {

RegionEdge EdgeBetween(Point from, Point to, double tolerance) {
  return {from, to, FormOf(from, to),
          WidenedBoxOf(from, to, CrossingTolerance(CrossingMode::Count, tolerance)),
          WidenedBoxOf(from, to, CrossingTolerance(CrossingMode::Record, tolerance))};
}

}  // namespace kageo
