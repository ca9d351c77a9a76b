// The region's edges sorted by the bounds of their widened boxes, so that a
// query finds the edges whose boxes can meet its own by a few binary searches
// instead of a look at every edge. Made once at set-up, for regions of more
// edges than the kernel's unrolled scans serve.
#ifndef KAGEO_REGION_EDGE_INDEX_H_
#define KAGEO_REGION_EDGE_INDEX_H_

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "records/region_corners.h"
#include "region/region_edge.h"

namespace kageo {

inline constexpr int kEdgeMaskWords = (kVertexCapacity + 63) / 64;

// A set of edges: bit e % 64 of word e / 64 for edge e of the region's order,
// so that going through the bits word by word, lowest first, visits the edges
// in that order.
struct EdgeMask {
  std::array<std::uint64_t, kEdgeMaskWords> words = {};

  EdgeMask operator&(const EdgeMask& other) const {
    EdgeMask both;
    for (int w = 0; w < kEdgeMaskWords; ++w) both.words[w] = words[w] & other.words[w];
    return both;
  }
  EdgeMask operator|(const EdgeMask& other) const {
    EdgeMask either;
    for (int w = 0; w < kEdgeMaskWords; ++w) either.words[w] = words[w] | other.words[w];
    return either;
  }
  void Set(std::size_t e) { words[e / 64] |= std::uint64_t{1} << (e % 64); }
};

// Calls visit(k, lanes) for each pair of edges 2k and 2k + 1 of which the
// set holds one or both, in the region's order; bit 0 of lanes is set when
// it holds edge 2k, bit 1 when it holds edge 2k + 1.
template <typename Visit>
inline void ForEachPairIn(const EdgeMask& edges, Visit visit) {
  for (int w = 0; w < kEdgeMaskWords; ++w) {
    for (std::uint64_t bits = edges.words[w]; bits != 0;) {
      int lane0 = std::countr_zero(bits) & ~1;
      int lanes = static_cast<int>((bits >> lane0) & 3);
      bits &= ~(std::uint64_t{3} << lane0);
      visit(static_cast<std::size_t>((64 * w + lane0) / 2), lanes);
    }
  }
}

// The edges by one bound of their boxes. The bounds that are not NaN,
// ascending, each with the set of the edges of this bound or a smaller one
// (`below`) and of this bound or a larger one (`above`). An edge of a NaN
// bound is in no set: every comparison with it fails.
struct BoundOrder {
  // The buckets that Bucket puts values in: the range of the finite bounds
  // cut into kBuckets slabs of equal width, with one for everything below
  // and one past them.
  static constexpr std::size_t kBuckets = 128;

  std::vector<double> bounds;
  double lowest = 0;  // the smallest bound
  double scale = 0;   // kBuckets over the width of the bounds; 0 when not bucketed
  // bucketStart[b]: the number of bounds in the buckets before b.
  std::vector<std::uint32_t> bucketStart;
  std::vector<EdgeMask> atOrBelow;  // atOrBelow[i]: the edges of bounds[0 .. i]
  std::vector<EdgeMask> atOrAbove;  // atOrAbove[i]: the edges of bounds[i ..]
  EdgeMask none;

  // The bucket of v: 0 to kBuckets, never less for a larger v (the
  // rounding of the subtraction and the product is monotonic), 0 for a NaN.
  std::size_t Bucket(double v) const {
    double t = (v - lowest) * scale;
    if (!(t >= 0.0))
      return 0;
    if (t >= static_cast<double>(kBuckets))
      return kBuckets;
    return static_cast<std::size_t>(t);
  }

  // The edges whose bound is strictly less than v (none for a NaN v).
  const EdgeMask& Below(double v) const;
  // The edges whose bound is strictly greater than v (none for a NaN v).
  const EdgeMask& Above(double v) const;
};

// The four bounds of one kind of box (the count boxes or the cut boxes).
struct BoxOrder {
  BoundOrder xLo;
  BoundOrder xHi;
  BoundOrder yLo;
  BoundOrder yHi;

  // The edges whose box can share a point with the box, as
  // WidenedBox::CanShareWith decides for each: a superset no test needs, it
  // is exactly that set.
  EdgeMask CanShareWith(const WidenedBox& box) const {
    return xLo.Below(box.x.hi) & xHi.Above(box.x.lo) & yLo.Below(box.y.hi) & yHi.Above(box.y.lo);
  }
};

struct EdgeIndex {
  bool built = false;  // false for a region of few edges: the kernel scans them all
  BoxOrder countBoxes;
  BoxOrder cutBoxes;

  const BoxOrder& Boxes(CrossingMode mode) const {
    return mode == CrossingMode::Count ? countBoxes : cutBoxes;
  }
};

// Regions of more edges than this are indexed.
inline constexpr std::size_t kIndexedEdges = 10;

// A circle or an ellipse finds the edges its reach meets through the index
// in a region of more edges than this: on the benchmark's circles the
// look-up costs fewer instructions than a look at every pair's boxes from 28
// edges on, and more at 24.
inline constexpr std::size_t kArcIndexedEdges = 26;

// The index of the edges, built when there are more than kIndexedEdges.
EdgeIndex EdgeIndexOf(std::span<const RegionEdge> edges);

}  // namespace kageo

#endif  // KAGEO_REGION_EDGE_INDEX_H_
