#include "region/edge_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kageo {
namespace {

template <typename BoundOf>
BoundOrder OrderBy(std::span<const RegionEdge> edges, BoundOf boundOf) {
  std::vector<std::size_t> order;
  for (std::size_t e = 0; e < edges.size(); ++e) {
    if (!std::isnan(boundOf(edges[e])))
      order.push_back(e);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return boundOf(edges[a]) < boundOf(edges[b]);
  });
  BoundOrder sorted;
  const std::size_t n = order.size();
  sorted.bounds.resize(n);
  sorted.atOrBelow.resize(n);
  sorted.atOrAbove.resize(n);
  EdgeMask running;
  for (std::size_t i = 0; i < n; ++i) {
    sorted.bounds[i] = boundOf(edges[order[i]]);
    running.Set(order[i]);
    sorted.atOrBelow[i] = running;
  }
  running = EdgeMask{};
  for (std::size_t i = n; i-- > 0;) {
    running.Set(order[i]);
    sorted.atOrAbove[i] = running;
  }
  // Buckets only over a finite range of some width; else every value is in
  // bucket 0 and a search goes over all the bounds.
  sorted.bucketStart.assign(BoundOrder::kBuckets + 2, static_cast<std::uint32_t>(n));
  if (n > 0 && std::isfinite(sorted.bounds.front()) && std::isfinite(sorted.bounds.back()) &&
      sorted.bounds.front() < sorted.bounds.back()) {
    double scale =
        static_cast<double>(BoundOrder::kBuckets) / (sorted.bounds.back() - sorted.bounds.front());
    if (std::isfinite(scale) && scale > 0.0) {
      sorted.lowest = sorted.bounds.front();
      sorted.scale = scale;
    }
  }
  std::size_t i = 0;
  for (std::size_t b = 0; b <= BoundOrder::kBuckets; ++b) {
    while (i < n && sorted.Bucket(sorted.bounds[i]) < b) ++i;
    sorted.bucketStart[b] = static_cast<std::uint32_t>(i);
  }
  return sorted;
}

BoxOrder OrderBoxes(std::span<const RegionEdge> edges, CrossingMode mode) {
  BoxOrder order;
  order.xLo = OrderBy(edges, [&](const RegionEdge& e) { return e.Box(mode).x.lo; });
  order.xHi = OrderBy(edges, [&](const RegionEdge& e) { return e.Box(mode).x.hi; });
  order.yLo = OrderBy(edges, [&](const RegionEdge& e) { return e.Box(mode).y.lo; });
  order.yHi = OrderBy(edges, [&](const RegionEdge& e) { return e.Box(mode).y.hi; });
  return order;
}

}  // namespace

namespace {

// The number of bounds, from the first, of which before(bound) holds, for a
// test that holds of a first run of the ascending bounds and of none after:
// a binary search with no branch on the test.
template <typename Before>
std::size_t CountBefore(const std::vector<double>& bounds,
                        std::size_t from,
                        std::size_t to,
                        Before before) {
  std::size_t count = to - from;
  if (count == 0)
    return from;
  const double* first = bounds.data() + from;
  while (count > 1) {
    std::size_t half = count / 2;
    first = before(first[half]) ? first + half : first;
    count -= half;
  }
  return static_cast<std::size_t>(first - bounds.data()) + (before(*first) ? 1 : 0);
}

// CountBefore over the bounds of v's bucket only: a bound of an earlier
// bucket is less than v and one of a later bucket greater, as Bucket never
// gives a larger value an earlier bucket.
template <typename Before>
std::size_t CountBefore(const BoundOrder& order, double v, Before before) {
  std::size_t b = order.Bucket(v);
  return CountBefore(order.bounds, order.bucketStart[b], order.bucketStart[b + 1], before);
}

}  // namespace

const EdgeMask& BoundOrder::Below(double v) const {
  // The bounds less than v come first, as the bounds ascend; for a NaN v no
  // bound is less, and the count is 0.
  std::size_t count = CountBefore(*this, v, [v](double bound) { return bound < v; });
  return count == 0 ? none : atOrBelow[count - 1];
}

const EdgeMask& BoundOrder::Above(double v) const {
  // The bounds greater than v come last; for a NaN v none is greater.
  if (std::isnan(v))
    return none;
  std::size_t count = CountBefore(*this, v, [v](double bound) { return !(v < bound); });
  return count == bounds.size() ? none : atOrAbove[count];
}

EdgeIndex EdgeIndexOf(std::span<const RegionEdge> edges) {
  EdgeIndex index;
  if (edges.size() <= kIndexedEdges)
    return index;
  index.built = true;
  index.countBoxes = OrderBoxes(edges, CrossingMode::Count);
  index.cutBoxes = OrderBoxes(edges, CrossingMode::Record);
  return index;
}

}  // namespace kageo
