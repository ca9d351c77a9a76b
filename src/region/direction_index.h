// The region's edges ordered by the directions in which each reference point
// sees their count boxes, so that a ray of the inside test's quick path
// visits only the edges it can cross instead of every edge its box meets.
// Made once at set-up, for regions of many edges.
#ifndef KAGEO_REGION_DIRECTION_INDEX_H_
#define KAGEO_REGION_DIRECTION_INDEX_H_

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "records/shapes.h"
#include "region/edge_index.h"
#include "region/region_edge.h"

namespace kageo {

// The edges as one reference point R sees them, for the rays of one form: a
// flat ray's order is in the drawing's coordinates, a steep ray's in
// coordinates with x and y exchanged, so that the ray is flat in both
// (slope 0 to 1). Every count box lies strictly right of and above R, so
// the slopes (y − R.y) / (x − R.x) of its points lie strictly between the
// slope of its lower right corner and that of its upper left one; per edge,
// `least` is a double no larger than the first and `most` one no smaller
// than the second. The slopes from the smallest least on are cut into
// kSlabs slabs of equal width (Slab), and each slab holds the edges whose
// least and most lie in or about it.
struct DirectionOrder {
  static constexpr int kSlabs = 256;

  double lowest = 0;  // the smallest least
  double scale = 0;   // kSlabs over the width the slabs cover
  // slabs[s + 1]: the edges whose Slab(least) ≤ s ≤ Slab(most), for s from
  // -1 (below every least: none) to kSlabs.
  std::vector<EdgeMask> slabs;
  Point reference;            // R, in the order's coordinates
  double farX = 0;            // no less than |x| of any box bound or corner, likewise
  double nearestInverse = 0;  // no less than 1 / (x.lo − R.x) of any count box, likewise
  double referenceTerms = 0;  // the terms of the ray's reach that R alone gives

  // The slab of a slope: -1 to kSlabs, never less for a larger v (the
  // rounding of the difference and the product is monotonic), -1 for NaN.
  int Slab(double v) const {
    double t = (v - lowest) * scale;
    if (!(t >= 0.0))
      return -1;
    if (t >= static_cast<double>(kSlabs))
      return kSlabs;
    return static_cast<int>(t);
  }
};

// The direction orders of the three reference points, for flat and steep
// rays. The bound on a ray's reach is written down at the top of
// direction_index.cpp.
struct DirectionIndex {
  bool built = false;  // false for a region of few edges, or one the bound does not serve
  std::array<DirectionOrder, 3> flat;
  std::array<DirectionOrder, 3> steep;

  // Sets `edges` to a set that holds every edge of which the inside test's
  // ray from `query` to reference point r can accept a crossing, the ray's
  // line in the form that LineThrough gives it (slope m of a flat one, n of
  // a steep one). The query point lies strictly
  // right of and above the reference point. False (and `edges` untouched)
  // where the bound is not finite or reaches over many slabs: the caller
  // then visits the edges as without the index.
  bool EdgesNear(int r, Point query, bool steepRay, double slope, EdgeMask& edges) const {
    const DirectionOrder& order = (steepRay ? steep : flat)[static_cast<std::size_t>(r)];
    const Point p = steepRay ? Point{query.y, query.x} : query;
    const double ax = std::fabs(p.x);
    const double w = 2.0 * kU * (order.farX + 5.0 * ax + 8.0 * std::fabs(p.y)) + 0x1p-1069 * ax +
                     order.referenceTerms;
    const double reach = w * order.nearestInverse + 0x1p-50 + 0x1p-1070;
    const double hi = slope + reach;
    const double lo = slope - reach;
    // A NaN or infinite bound fails.
    if (!std::isfinite(hi - lo))
      return false;
    const int first = order.Slab(lo);
    const int last = order.Slab(hi);
    if (last - first > kMostSlabs)
      return false;
    EdgeMask found = order.slabs[static_cast<std::size_t>(first + 1)];
    for (int slab = first + 1; slab <= last; ++slab)
      found = found | order.slabs[static_cast<std::size_t>(slab + 1)];
    edges = found;
    return true;
  }

  static constexpr double kU = 0x1p-53;
  // A ray whose reach covers more slabs than this visits the edges met.
  static constexpr int kMostSlabs = 8;
};

// Regions of more edges than this are indexed by direction: on the
// benchmark's regions a ray of an index looks up its edges in fewer
// instructions than the edge index finds those its box meets from 12 edges
// on, and in more at 11.
inline constexpr std::size_t kDirectionIndexedEdges = 11;

// The direction index of the edges for the reference points, built when
// there are more than kDirectionIndexedEdges, all bounds of their count boxes
// and their lines' terms are finite, and every count box lies strictly right
// of and above every reference point.
DirectionIndex DirectionIndexOf(std::span<const RegionEdge> edges,
                                const std::array<Point, 3>& references);

}  // namespace kageo

#endif  // KAGEO_REGION_DIRECTION_INDEX_H_
