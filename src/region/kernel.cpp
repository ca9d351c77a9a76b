#include "region/kernel.h"

#include <bit>
#include <cstdint>
#include <ostream>
#include <utility>

#include "region/lanes.h"

namespace kageo {

namespace {

// Calls take(crossing) for every candidate of the edge that AcceptCrossing
// takes with the boxes of the mode.
template <typename Take>
[[gnu::always_inline]] inline void TakeCrossingsOf(const RegionEdge& edge,
                                                   const CrossingLine& line,
                                                   CrossingMode mode,
                                                   Take& take) {
  const WidenedBox& edgeBox = edge.Box(mode);
  // AcceptCrossing takes only a point within both boxes: when no point is,
  // the edge yields nothing and its candidates need not be computed.
  if (!edgeBox.CanShareWith(line.box))
    return;
  EdgeCandidates candidates = IntersectEdge(edge, line);
  for (int i = 0; i < candidates.count; ++i) {
    if (AcceptCrossing(edgeBox, line.box, candidates.points[i]))
      take(candidates.points[i]);
  }
}

// Calls visit(e) for each edge of the set, in the region's order.
template <typename Visit>
inline void ForEachEdgeOf(const EdgeMask& edges, Visit visit) {
  for (int w = 0; w < kEdgeMaskWords; ++w) {
    for (std::uint64_t bits = edges.words[w]; bits != 0; bits &= bits - 1)
      visit(static_cast<std::size_t>(64 * w + std::countr_zero(bits)));
  }
}

// Calls take(crossing) for every candidate that AcceptCrossing takes with
// the boxes of the mode, edge by edge in the region's order.
template <typename Take>
void ForEachCrossingOneByOne(const EraseRegion& region,
                             const CrossingLine& line,
                             CrossingMode mode,
                             Take take) {
  for (const RegionEdge& edge : region.edges) TakeCrossingsOf(edge, line, mode, take);
}

// The edges two at a time (see EdgePair). Each lane runs the operations of
// IntersectEdge and AcceptCrossing for its edge on the same values in the same
// order (see MeetingTerms), and the SSE2 lanes round, compare and treat NaN,
// infinities, signed zeros and subnormals exactly as the scalar operations
// do, so a lane's candidate and verdict are the scalar ones bit for bit.
// Lanes of no candidate differ only in what is discarded: for a vertical edge
// met by a flat line the quotient is computed and replaced by the edge's x,
// and an edge of the line's form and slope (parallel or coinciding, which
// needs the end points) is handed to the scalar path, as is a vertical line.
struct LineLanes {
  bool steep;    // the line is x = s·y + t, else y = s·x + t
  F2 slope;      // s
  F2 intercept;  // t
  F2 xLo;
  F2 xHi;
  F2 yLo;
  F2 yHi;
};

LineLanes LanesOf(const CrossingLine& line) {
  const LineForm& form = line.form;
  double slope = form.steep ? form.inverseSlope : form.slope;
  double intercept = form.steep ? form.xIntercept : form.intercept;
  return {form.steep,           Splat(slope),         Splat(intercept),    Splat(line.box.x.lo),
          Splat(line.box.x.hi), Splat(line.box.y.lo), Splat(line.box.y.hi)};
}

// Lane by lane, the coordinate v of the crossing of lines of the form
// u = slope·v + intercept with the edges' lines (see MeetingTerms).
inline F2 SolvedCoordinate(const MeetingLanes& terms, F2 slope, F2 intercept) {
  return Div(Add(Mul(Load(terms.interceptFactor), intercept), Load(terms.offset)),
             Sub(Load(terms.base), Mul(Load(terms.slopeFactor), slope)));
}

// The candidates of both edges of a pair, and which of them AcceptCrossing
// takes (bit k for lane k); `special` gets the lanes whose edge must go the
// scalar way, of the line's form and slope and sharing a point with the
// line's box.
struct PairVerdict {
  F2 x;
  F2 y;
  int accepted;
  int special;
};

template <bool steepLine>
inline PairVerdict JudgePair(const EdgePair& pair, const BoxLanes& box, const LineLanes& line) {
  PairVerdict verdict{};
  F2 xLo = Load(box.xLo);
  F2 xHi = Load(box.xHi);
  F2 yLo = Load(box.yLo);
  F2 yHi = Load(box.yHi);
  // As WidenedBox::CanShareWith: a lane that fails yields nothing.
  M2 share = And(And(Less(xLo, line.xHi), Less(line.xLo, xHi)),
                 And(Less(yLo, line.yHi), Less(line.yLo, yHi)));
  if (LaneBits(share) == 0)
    return verdict;
  const MeetingLanes& terms = pair.Against(steepLine);
  M2 vertical = LoadMask(pair.vertical);
  M2 sameSlope = Equal(Load(terms.parallelSlope), line.slope);
  F2 v = SolvedCoordinate(terms, line.slope, line.intercept);
  F2 x;
  F2 y;
  if constexpr (steepLine) {
    // A vertical edge's terms give its y; its x is its own.
    y = v;
    x = Select(vertical, Load(pair.fromX), Add(Mul(line.slope, y), line.intercept));
  } else {
    x = Select(vertical, Load(pair.fromX), v);
    y = Add(Mul(line.slope, x), line.intercept);
  }
  M2 withinEdge = And(And(Less(xLo, x), Less(x, xHi)), And(Less(yLo, y), Less(y, yHi)));
  M2 withinLine =
      And(And(Less(line.xLo, x), Less(x, line.xHi)), And(Less(line.yLo, y), Less(y, line.yHi)));
  verdict.x = x;
  verdict.y = y;
  verdict.accepted = LaneBits(AndNot(And(withinEdge, withinLine), sameSlope));
  verdict.special = LaneBits(And(sameSlope, share));
  return verdict;
}

// Calls take(crossing) for the crossings of the line (steep when steepLine)
// with pair k's edges, in their order.
template <bool steepLine, typename Take>
[[gnu::always_inline]] inline void TakeCrossingsOfPair(const EraseRegion& region,
                                                       std::size_t k,
                                                       const CrossingLine& line,
                                                       const LineLanes& lanes,
                                                       CrossingMode mode,
                                                       Take& take) {
  const EdgePair& pair = region.edgePairs[k];
  PairVerdict verdict = JudgePair<steepLine>(pair, pair.Box(mode), lanes);
  if ((verdict.accepted | verdict.special) == 0)
    return;
  for (int lane = 0; lane < 2; ++lane) {
    if (verdict.special & (1 << lane)) {
      const RegionEdge& edge = region.edges[2 * k + static_cast<std::size_t>(lane)];
      EdgeCandidates candidates = IntersectEdge(edge, line);
      for (int i = 0; i < candidates.count; ++i) {
        if (AcceptCrossing(edge.Box(mode), line.box, candidates.points[i]))
          take(candidates.points[i]);
      }
    } else if (verdict.accepted & (1 << lane)) {
      take(Point{Lane(verdict.x, lane), Lane(verdict.y, lane)});
    }
  }
}

// As ForEachCrossing, for a region with an edge index: only the edges whose
// boxes can share a point with the line's are looked at, as the others yield
// nothing. A pair of which neither edge is looked at is one where JudgePair
// would find neither lane sharing.
template <typename Take>
[[gnu::noinline]] void ForEachCrossingByIndex(
    const EraseRegion& region, Point c, Point d, CrossingMode mode, Take take) {
  double tol = mode == CrossingMode::Count ? region.countTolerance : region.tolerance;
  const CrossingLine line = LineThrough(c, d, tol);
  const EdgeMask edges = region.edgeIndex.Boxes(mode).CanShareWith(line.box);
  if (line.form.vertical) {
    ForEachEdgeOf(edges,
                  [&](std::size_t e) { TakeCrossingsOf(region.edges[e], line, mode, take); });
    return;
  }
  const LineLanes lanes = LanesOf(line);
  if (lanes.steep) {
    ForEachPairIn(edges, [&](std::size_t k, int) {
      TakeCrossingsOfPair<true>(region, k, line, lanes, mode, take);
    });
  } else {
    ForEachPairIn(edges, [&](std::size_t k, int) {
      TakeCrossingsOfPair<false>(region, k, line, lanes, mode, take);
    });
  }
}

// As ForEachCrossingOneByOne, in the same order.
template <typename Take>
void ForEachCrossing(const EraseRegion& region, Point c, Point d, CrossingMode mode, Take take) {
  if (region.edgeIndex.built) {
    ForEachCrossingByIndex(region, c, d, mode, take);
    return;
  }
  double tol = mode == CrossingMode::Count ? region.countTolerance : region.tolerance;
  CrossingLine line = LineThrough(c, d, tol);
  if (line.form.vertical) {
    ForEachCrossingOneByOne(region, line, mode, take);
    return;
  }
  const LineLanes lanes = LanesOf(line);
  if (lanes.steep) {
    for (std::size_t k = 0; k < region.edgePairs.size(); ++k)
      TakeCrossingsOfPair<true>(region, k, line, lanes, mode, take);
  } else {
    for (std::size_t k = 0; k < region.edgePairs.size(); ++k)
      TakeCrossingsOfPair<false>(region, k, line, lanes, mode, take);
  }
}

}  // namespace

void CutSegmentAtRegion(const EraseRegion& region, Point start, Point end, SegmentCuts& cuts) {
  ForEachCrossing(region, start, end, CrossingMode::Record,
                  [&](Point crossing) { cuts.Append(crossing); });
}

int CountRayCrossings(const EraseRegion& region, Point from, Point to) {
  int crossings = 0;
  ForEachCrossing(region, from, to, CrossingMode::Count, [&](Point) { ++crossings; });
  return crossings;
}

std::ostream& operator<<(std::ostream& os, Location location) {
  return os << (location == Location::Inside ? "Inside" : "Outside");
}

namespace {

// Which forms (see LineForm) the two rays of a pair of lanes take.
enum class RayForms { Flat, Steep, Mixed };

// Two rays of the inside test from one query point, one per lane, with the
// form that LineThrough gives each: s and t of u = s·v + t.
struct RayLanes {
  F2 slope;      // m of a flat ray, n of a steep one
  F2 intercept;  // k of a flat ray, h of a steep one
  M2 steep;      // all bits set in the lanes of steep rays
  RayForms forms;
};

// The quick path's query points lie right of and above every reference
// point, so Δx and Δy are above 0 (a difference of two doubles that are not
// equal is never 0) and no ray is vertical.
[[gnu::always_inline]] inline RayLanes RaysFrom(Point query, const ReferenceLanes& references) {
  F2 qx = Splat(query.x);
  F2 qy = Splat(query.y);
  F2 dx = Sub(qx, Load(references.x));
  F2 dy = Sub(qy, Load(references.y));
  M2 steep = Less(dx, dy);
  switch (LaneBits(steep)) {
    case 0: {
      F2 slope = Div(dy, dx);
      return {slope, Sub(qy, Mul(slope, qx)), steep, RayForms::Flat};
    }
    case 3: {
      F2 slope = Div(dx, dy);
      return {slope, Sub(qx, Mul(slope, qy)), steep, RayForms::Steep};
    }
    default: {
      F2 slope = Div(Select(steep, dx, dy), Select(steep, dy, dx));
      F2 intercept = Sub(Select(steep, qx, qy), Mul(slope, Select(steep, qy, qx)));
      return {slope, intercept, steep, RayForms::Mixed};
    }
  }
}

// For the lanes whose ray has the edge's form and slope: the parity of that
// ray's crossings with the edge, as ForEachCrossing counts them.
[[gnu::noinline]] int CrossingsOfSameSlope(
    int lanes, const RegionEdge& edge, Point query, const ReferenceLanes& references, double tol) {
  int crossings = 0;
  for (int lane = 0; lane < 2; ++lane) {
    if ((lanes & (1 << lane)) == 0)
      continue;
    CrossingLine line = LineThrough(query, {references.x[lane], references.y[lane]}, tol);
    EdgeCandidates candidates = IntersectEdge(edge, line);
    int accepted = 0;
    for (int i = 0; i < candidates.count; ++i)
      accepted += AcceptCrossing(edge.countBox, line.box, candidates.points[i]) ? 1 : 0;
    crossings |= (accepted % 2) << lane;
  }
  return crossings;
}

// The majority of the three rays' votes (true for inside): two alike votes
// decide, and only a split asks the third ray.
template <typename ThirdVote>
inline Location ThreeRayVote(bool first, bool second, ThirdVote third) {
  bool decided = first == second ? first : third();
  return decided ? Location::Inside : Location::Outside;
}

// The rays of two lanes from one query point, and the query point's upper
// bounds of the rays' boxes.
struct QuickRays {
  const ReferenceLanes& references;
  RayLanes lanes;
  F2 xHi;  // query.x + tolerance / 100
  F2 yHi;  // query.y + tolerance / 100
};

// The forms of edges (see LineForm).
enum class EdgeForm { Flat, Steep, Vertical };

// Each lane's candidate of an edge of this form with its ray, all rays of
// one form, and the lanes whose ray has the edge's form and slope (bit k for
// lane k), as IntersectEdge computes them.
template <EdgeForm edgeForm, bool steepRays>
[[gnu::always_inline]] inline void RayCandidates(
    const QuickEdge& edge, F2 s, F2 t, F2& x, F2& y, int& sameSlope) {
  sameSlope = 0;
  if constexpr (edgeForm == EdgeForm::Vertical) {
    x = Load(edge.fromX);
    y = steepRays ? Div(Sub(x, t), s) : Add(Mul(s, x), t);
    return;
  } else {
    F2 slope = Load(edge.slope);
    F2 intercept = Load(edge.intercept);
    if constexpr ((edgeForm == EdgeForm::Steep) == steepRays) {
      sameSlope = LaneBits(Equal(slope, s));
      F2 v = Div(Sub(t, intercept), Sub(slope, s));
      F2 u = Add(Mul(s, v), t);
      x = steepRays ? u : v;
      y = steepRays ? v : u;
    } else {
      // A flat edge with steep rays (y from the edge), or a steep edge with
      // flat rays (x from the edge).
      F2 v = Div(Add(Mul(slope, t), intercept), Sub(Splat(1.0), Mul(slope, s)));
      F2 u = Add(Mul(s, v), t);
      x = steepRays ? u : v;
      y = steepRays ? v : u;
    }
  }
}

// The parity of the crossings of edge e, of this form, with each lane's ray
// (bit k for lane k), as ForEachCrossing counts them: the candidate that
// IntersectEdge computes for a vertical edge or one of another form or slope,
// taken when AcceptCrossing takes it, with its eight strict comparisons
// folded into six (see LowerBoundLanes; the upper bounds, never NaN, as their
// smaller); an edge of a ray's form and slope goes the scalar way for that
// ray. Rays of two forms get the candidates of both, each lane keeping its
// own. The lanes hold ray 2 when thirdRay, else rays 0 and 1.
template <EdgeForm edgeForm, RayForms forms, bool thirdRay>
[[gnu::always_inline]] inline int CrossingsWithRays(const EraseRegion& region,
                                                    int e,
                                                    Point query,
                                                    const QuickRays& rays) {
  const QuickEdge& edge = region.insideTest.edges[static_cast<std::size_t>(e)];
  const F2 s = rays.lanes.slope;
  const F2 t = rays.lanes.intercept;
  F2 x;
  F2 y;
  int sameSlope;
  if constexpr (forms == RayForms::Mixed) {
    F2 flatX;
    F2 flatY;
    int flatSame;
    RayCandidates<edgeForm, false>(edge, s, t, flatX, flatY, flatSame);
    F2 steepX;
    F2 steepY;
    int steepSame;
    RayCandidates<edgeForm, true>(edge, s, t, steepX, steepY, steepSame);
    const M2 steep = rays.lanes.steep;
    x = Select(steep, steepX, flatX);
    y = Select(steep, steepY, flatY);
    const int steepLanes = LaneBits(steep);
    sameSlope = (flatSame & ~steepLanes) | (steepSame & steepLanes);
  } else {
    RayCandidates<edgeForm, forms == RayForms::Steep>(edge, s, t, x, y, sameSlope);
  }
  const LowerBoundLanes& lower = thirdRay ? edge.thirdRay : edge.firstRays;
  M2 withinX = And(Less(Load(lower.x), x), Less(x, Min(Load(edge.xHi), rays.xHi)));
  M2 withinY = And(Less(Load(lower.y), y), Less(y, Min(Load(edge.yHi), rays.yHi)));
  int crossings = LaneBits(And(withinX, withinY));
  if constexpr (edgeForm == EdgeForm::Vertical) {
    return crossings;
  } else {
    if (sameSlope == 0)
      return crossings;
    return (crossings & ~sameSlope) |
           CrossingsOfSameSlope(sameSlope, region.edges[static_cast<std::size_t>(e)], query,
                                rays.references, region.countTolerance);
  }
}

constexpr int kMaskWords = kEdgeMaskWords;

// Bits 2k and 2k + 1 for the edges of pair k whose count box starts left of
// and below (xHi, yHi).
inline std::uint64_t Meets(const EdgePair& pair, std::size_t k, F2 xHi, F2 yHi) {
  const BoxLanes& box = pair.countBox;
  std::uint64_t meets =
      static_cast<unsigned>(LaneBits(And(Less(Load(box.xLo), xHi), Less(Load(box.yLo), yHi))));
  return meets << (2 * k);
}

// Meets of the first sizeof...(k) pairs, written out pair by pair.
template <std::size_t... k>
std::uint64_t MeetsOfPairs(const EdgePair* pairs, F2 xHi, F2 yHi, std::index_sequence<k...>) {
  return (Meets(pairs[k], k, xHi, yHi) | ...);
}

// The parities of the crossings of the two lanes' rays (bit k for lane k)
// with the edges of the set met (bit e of word e / 64 for edge e) only; the
// lanes hold ray 2 when thirdRay, else rays 0 and 1. The set has `words`
// words, or fixedWords when that is above 0. Each form of edge goes in a loop
// of its own: the order does not change a parity.
template <RayForms forms, bool thirdRay, int fixedWords>
[[gnu::always_inline]] inline int ParitiesOfMetEdges(const EraseRegion& region,
                                                     Point query,
                                                     const QuickRays& rays,
                                                     const std::uint64_t (&met)[kMaskWords],
                                                     int words) {
  const InsideTestTerms& terms = region.insideTest;
  const int n = fixedWords > 0 ? fixedWords : words;
  int odd = 0;
  for (int w = 0; w < n; ++w) {
    for (std::uint64_t bits = met[w] & terms.flatEdges.words[w]; bits != 0; bits &= bits - 1) {
      odd ^= CrossingsWithRays<EdgeForm::Flat, forms, thirdRay>(
          region, 64 * w + std::countr_zero(bits), query, rays);
    }
    for (std::uint64_t bits = met[w] & terms.steepEdges.words[w]; bits != 0; bits &= bits - 1) {
      odd ^= CrossingsWithRays<EdgeForm::Steep, forms, thirdRay>(
          region, 64 * w + std::countr_zero(bits), query, rays);
    }
    for (std::uint64_t bits = met[w] & terms.verticalEdges.words[w]; bits != 0; bits &= bits - 1) {
      odd ^= CrossingsWithRays<EdgeForm::Vertical, forms, thirdRay>(
          region, 64 * w + std::countr_zero(bits), query, rays);
    }
  }
  return odd;
}

// A set of edges as the quick path goes through them: bit e % 64 of word
// e / 64 for edge e, in the first `count` words.
struct MetEdges {
  std::uint64_t words[kMaskWords];
  int count;
};

// The vote of the three rays from the query point, intersected only with
// the edges that edgesOf(rayLanes, firstRay, lanes) gives (of fixedWords
// words when that is above 0): for rays 0 and 1 together (firstRay 0, two
// lanes), then, when they disagree, for ray 2 (firstRay 2, one lane).
template <int fixedWords, typename EdgesOf>
[[gnu::always_inline]] inline Location VoteOfMetEdges(
    const EraseRegion& region, Point query, F2 xHi, F2 yHi, EdgesOf edgesOf) {
  const InsideTestTerms& terms = region.insideTest;
  const QuickRays first{terms.firstRays, RaysFrom(query, terms.firstRays), xHi, yHi};
  const MetEdges& met = edgesOf(first.lanes, 0, 2);
  int odd;
  switch (first.lanes.forms) {
    case RayForms::Flat:
      odd = ParitiesOfMetEdges<RayForms::Flat, false, fixedWords>(region, query, first, met.words,
                                                                  met.count);
      break;
    case RayForms::Steep:
      odd = ParitiesOfMetEdges<RayForms::Steep, false, fixedWords>(region, query, first, met.words,
                                                                   met.count);
      break;
    default:
      odd = ParitiesOfMetEdges<RayForms::Mixed, false, fixedWords>(region, query, first, met.words,
                                                                   met.count);
      break;
  }
  return ThreeRayVote((odd & 1) != 0, (odd & 2) != 0, [&] {
    // Ray 2 in both lanes: both of one form.
    const QuickRays third{terms.thirdRay, RaysFrom(query, terms.thirdRay), xHi, yHi};
    const MetEdges& thirdMet = edgesOf(third.lanes, 2, 1);
    if (third.lanes.forms == RayForms::Flat)
      return (ParitiesOfMetEdges<RayForms::Flat, true, fixedWords>(region, query, third,
                                                                   thirdMet.words, thirdMet.count) &
              1) != 0;
    return (ParitiesOfMetEdges<RayForms::Steep, true, fixedWords>(region, query, third,
                                                                  thirdMet.words, thirdMet.count) &
            1) != 0;
  });
}

// LocatePoint for a query point strictly right of and above every reference
// point of a region whose InsideTestTerms allow the quick path. Every ray's
// box then reaches from its reference point minus the tolerance (left of and
// below every edge's box) to the query point plus it, so CanShareWith holds
// for an edge exactly when its box starts left of and below the query point
// plus the tolerance, for all three rays alike: those edges are found once,
// and only they are intersected. Only the parity of each ray's count
// matters.
[[gnu::noinline]] Location LocateQuickly(const EraseRegion& region, Point query) {
  const double tol = region.countTolerance;
  const F2 xHi = Splat(query.x + tol);
  const F2 yHi = Splat(query.y + tol);
  // Bit e of word e / 64 for edge e; the pairs of one word are gathered in
  // a register, and those of a region of up to nine corners (two to five
  // pairs) without a loop.
  MetEdges met;
  met.count = 1;
  auto metEdges = [&](const RayLanes&, int, int) -> const MetEdges& { return met; };
  const EdgePair* pair = region.edgePairs.data();
  const std::size_t pairs = region.edgePairs.size();
  switch (pairs) {
    case 2:
      met.words[0] = MeetsOfPairs(pair, xHi, yHi, std::make_index_sequence<2>());
      break;
    case 3:
      met.words[0] = MeetsOfPairs(pair, xHi, yHi, std::make_index_sequence<3>());
      break;
    case 4:
      met.words[0] = MeetsOfPairs(pair, xHi, yHi, std::make_index_sequence<4>());
      break;
    case 5:
      met.words[0] = MeetsOfPairs(pair, xHi, yHi, std::make_index_sequence<5>());
      break;
    default:
      met.count = 0;
      for (std::size_t first = 0; first < pairs; first += 32) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < 32 && first + k < pairs; ++k)
          word |= Meets(pair[first + k], k, xHi, yHi);
        met.words[met.count++] = word;
      }
      return VoteOfMetEdges<0>(region, query, xHi, yHi, metEdges);
  }
  return VoteOfMetEdges<1>(region, query, xHi, yHi, metEdges);
}

// Sets `edges` to those that the rays of the lanes (firstRay and, for two
// lanes, the next) can cross as the direction index finds them; false where
// it is not built or cannot say.
bool EdgesNearRays(const DirectionIndex& directions,
                   Point query,
                   const RayLanes& lanes,
                   int firstRay,
                   int rays,
                   EdgeMask& edges) {
  if (!directions.built)
    return false;
  const int steep = LaneBits(lanes.steep);
  EdgeMask found;
  for (int lane = 0; lane < rays; ++lane) {
    EdgeMask ray;
    if (!directions.EdgesNear(firstRay + lane, query, (steep & (1 << lane)) != 0,
                              Lane(lanes.slope, lane), ray))
      return false;
    found = found | ray;
  }
  edges = found;
  return true;
}

// LocateQuickly for a region with an edge index. The rays visit the edges
// that the direction index says they can cross, or, where it cannot say, the
// edges that Meets finds (their count boxes start left of and below the query
// point plus the tolerance), found by two binary searches.
[[gnu::noinline]] Location LocateQuicklyByIndex(const EraseRegion& region, Point query) {
  const double tol = region.countTolerance;
  const double xHi = query.x + tol;
  const double yHi = query.y + tol;
  auto edgesOf = [&](const RayLanes& lanes, int firstRay, int rays) {
    EdgeMask edges;
    if (!EdgesNearRays(region.directionIndex, query, lanes, firstRay, rays, edges)) {
      const BoxOrder& boxes = region.edgeIndex.countBoxes;
      edges = boxes.xLo.Below(xHi) & boxes.yLo.Below(yHi);
    }
    MetEdges met;
    for (int w = 0; w < kMaskWords; ++w) met.words[w] = edges.words[w];
    met.count = kMaskWords;
    return met;
  };
  return VoteOfMetEdges<kMaskWords>(region, query, Splat(xHi), Splat(yHi), edgesOf);
}

// LocatePoint by counting each ray's crossings, for any query point; kept
// apart so that LocatePoint itself stays a few comparisons.
[[gnu::noinline]] Location LocateByCounting(const EraseRegion& region, Point query) {
  // A ray votes inside when it crosses the edges an odd number of times.
  auto votesInside = [&](int ray) {
    return CountRayCrossings(region, query, region.references[ray]) % 2 != 0;
  };
  bool first = votesInside(0);
  bool second = votesInside(1);
  return ThreeRayVote(first, second, [&] { return votesInside(2); });
}

}  // namespace

Location LocatePoint(const EraseRegion& region, Point query) {
  const InsideTestTerms& terms = region.insideTest;
  if (terms.quick && query.x > terms.rightmostX && query.y > terms.topmostY) {
    return region.edgeIndex.built ? LocateQuicklyByIndex(region, query)
                                  : LocateQuickly(region, query);
  }
  if (query.y <= terms.outsideBelowY || query.x <= terms.outsideLeftX)
    return Location::Outside;
  return LocateByCounting(region, query);
}

namespace {

// IsOnEdge for one edge whose widened box holds the point.
inline bool IsNearLineOf(const RegionEdge& edge, Point p, double tol) {
  double ex = edge.to.x - edge.from.x;
  double ey = edge.to.y - edge.from.y;
  double d = ex * (p.y - edge.from.y) - ey * (p.x - edge.from.x);
  double squaredLength = ex * ex + ey * ey;
  return d * d < (tol * tol) * squaredLength;
}

}  // namespace

bool IsOnEdge(const EraseRegion& region, Point p) {
  // Most probes lie beyond every edge's box.
  if (!region.cutReach.Contains(p))
    return false;
  const double tol = region.tolerance;
  if (region.edgeIndex.built) {
    // The point as a box of no width: an edge's box can share a point with
    // it exactly when the box holds the point.
    const WidenedBox at{{p.x, p.x}, {p.y, p.y}};
    const EdgeMask edges = region.edgeIndex.Boxes(CrossingMode::Record).CanShareWith(at);
    bool on = false;
    ForEachEdgeOf(edges, [&](std::size_t e) { on = on || IsNearLineOf(region.edges[e], p, tol); });
    return on;
  }
  for (const RegionEdge& edge : region.edges) {
    if (edge.cutBox.Contains(p) && IsNearLineOf(edge, p, tol))
      return true;
  }
  return false;
}

Location LocatePiece(const EraseRegion& region, Point from, Point to) {
  Point middle{(from.x + to.x) / 2.0, (from.y + to.y) / 2.0};
  return LocatePoint(region, middle);
}

}  // namespace kageo
