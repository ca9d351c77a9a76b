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
std::size_t CountBefore(const std::vector<double>& bounds, Before before) {
  std::size_t count = bounds.size();
  if (count == 0)
    return 0;
  const double* first = bounds.data();
  while (count > 1) {
    std::size_t half = count / 2;
    first = before(first[half]) ? first + half : first;
    count -= half;
  }
  return static_cast<std::size_t>(first - bounds.data()) + (before(*first) ? 1 : 0);
}

}  // namespace

const EdgeMask& BoundOrder::Below(double v) const {
  // The bounds less than v come first, as the bounds ascend; for a NaN v no
  // bound is less, and the count is 0.
  std::size_t count = CountBefore(bounds, [v](double bound) { return bound < v; });
  return count == 0 ? none : atOrBelow[count - 1];
}

const EdgeMask& BoundOrder::Above(double v) const {
  // The bounds greater than v come last; for a NaN v none is greater, and
  // all the bounds come before them.
  std::size_t count = CountBefore(bounds, [v](double bound) { return !(v < bound); });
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
