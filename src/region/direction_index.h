// The region's edges ordered by the directions in which each reference point
// sees their count boxes, so that a ray of the inside test's quick path
// visits only the edges it can cross instead of every edge its box meets.
// Made once at set-up, for regions of many edges.
#ifndef KAGEO_REGION_DIRECTION_INDEX_H_
#define KAGEO_REGION_DIRECTION_INDEX_H_

#include <array>
#include <span>

#include "records/shapes.h"
#include "region/edge_index.h"
#include "region/region_edge.h"

namespace kageo {

// The edges as one reference point R sees them: every count box lies
// strictly right of and above R, so the slopes (y − R.y) / (x − R.x) of its
// points lie strictly between the slope of its lower right corner and that
// of its upper left one. `least` holds, per edge, a double no larger than
// the first, `most` one no smaller than the second.
struct DirectionOrder {
  BoundOrder least;
  BoundOrder most;
  double nearest = 0;  // positive, and no more than any count box's x.lo − R.x
  Point reference;     // R
};

// What the bound of a ray's reach needs of the region (see RayReach in
// direction_index.cpp for the bound itself).
struct DirectionIndex {
  bool built = false;  // false for a region of few edges, or one the bound does not serve
  std::array<DirectionOrder, 3> references;
  double farX = 0;  // no less than |x| of any count box's x bounds
  double farY = 0;  // no less than |y| of any count box's y bounds
  // No less than the distance in y between the line of slope and intercept
  // of any sloped edge and either end point of the edge.
  double coincidence = 0;

  // Sets `edges` to a set of edges that holds every edge of which the
  // inside test's ray from `query` to reference point r, whose line has
  // this slope and intercept as LineThrough computes them, can accept a
  // crossing. The query point lies strictly right of and above the
  // reference point. False (and `edges` untouched) where the bound is not
  // finite: the caller then visits the edges as without the index.
  bool EdgesNear(int r, Point query, double slope, double intercept, EdgeMask& edges) const;
};

// Regions of more edges than this are indexed by direction.
inline constexpr std::size_t kDirectionIndexedEdges = 10;

// The direction index of the edges for the reference points, built when
// there are more than kDirectionIndexedEdges, all bounds of their count boxes
// are finite and every count box lies strictly right of and above every
// reference point.
DirectionIndex DirectionIndexOf(std::span<const RegionEdge> edges,
                                const std::array<Point, 3>& references);

}  // namespace kageo

#endif  // KAGEO_REGION_DIRECTION_INDEX_H_
