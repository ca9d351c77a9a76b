#include "clip/circle_clip.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <span>

#include "common/angles.h"
#include "common/sequences.h"
#include "region/lanes.h"

namespace kageo {
namespace {

// 180², the square of the degrees in half a turn: the squared angular
// tolerance 32400 t² / (r² π²) is the square of 180 t / (π r), the angle in
// degrees that an arc of length t subtends at radius r.
constexpr double kSquaredHalfTurnDegrees = 32400.0;

// The circle's own terms of its crossings with the edges' lines, computed
// once per record.
struct CircleTerms {
  double cx;
  double cy;
  double r;
  double cxSquared;  // cx * cx
  double cySquared;  // cy * cy
  double rSquared;   // r * r
};

CircleTerms TermsOf(const CircleRecord& circle) {
  double cx = circle.centreX;
  double cy = circle.centreY;
  double r = circle.radius;
  return {cx, cy, r, cx * cx, cy * cy, r * r};
}

// Appends the angle of the crossing (x, y), taken by the edge's box, when it
// lies on the arc.
void RecordAngle(
    const CircleTerms& circle, const ArcBounds& arc, double x, double y, ArcCuts& cuts) {
  double dx = x - circle.cx;
  double dy = y - circle.cy;
  // The centre has no angle.
  if (dx == 0.0 && dy == 0.0)
    return;
  double a = (std::atan2(dy, dx) * 180.0) / Pi();
  if (a < 0.0)
    a = a + 360.0;
  if (!IsOnArc(a, arc.startAngle, arc.endAngle))
    return;
  cuts.Append(a);
}

// The most one arc's records take: the z line and "ci" with seven numbers
// and a line end.
constexpr std::size_t MaxArcTextLength(NumberText form) {
  return kMaxZLineLength + 2 + EachNumberLength(7, form) + kMaxLineEndLength;
}

void PutCircleRecord(RecordText& text,
                     const CircleRecord& circle,
                     double start,
                     double end,
                     double tilt,
                     NumberText form) {
  text.Put("ci");
  text.PutEachNumber(form, {circle.centreX, circle.centreY, circle.radius});
  // A whole round circle needs only its centre and radius.
  if (!(start == 0.0 && end == 360.0 && circle.ratio == 1.0 && tilt == 0.0)) {
    text.PutEachNumber(form, {start, end, circle.ratio, tilt});
  }
  text.EndLine();
}

}  // namespace

bool IsKeptWhole(std::span<const ArcPiece> pieces, const ArcBounds& bounds) {
  return pieces.size() == 1 && pieces[0].start == bounds.startAngle &&
         pieces[0].end == bounds.endAngle;
}

std::ostream& operator<<(std::ostream& os, ArcPieceLocation location) {
  switch (location) {
    case ArcPieceLocation::Outside:
      return os << "Outside";
    case ArcPieceLocation::Inside:
      return os << "Inside";
    case ArcPieceLocation::OffArc:
      return os << "OffArc";
  }
  return os;
}

bool IsOnArc(double angle, double start, double end) {
  if (start < end)
    return start < angle && angle < end;
  return (0.0 <= angle && angle < end) || (start < angle && angle <= 360.0);
}

bool IsUncutWholeTurn(const ArcBounds& arc, double startAsRead, double endAsRead) {
  return !arc.IsFullCircle() &&
         (arc.startAngle == arc.endAngle || IsWholeTurnAsRead(startAsRead, endAsRead));
}

LineCrossings CrossCircleWithLine(Point centre, double radius, Point from, Point to) {
  LineCrossings crossings;
  double r = radius;
  if (from.x == to.x) {
    double x = from.x;
    double cx = centre.x;
    double d = -x * x - cx * cx + r * r + 2.0 * x * cx;
    if (d >= 0.0) {
      double root = std::sqrt(d);
      crossings.points[0] = {x, centre.y + root};
      crossings.points[1] = {x, centre.y - root};
      crossings.count = 2;
    }
    return crossings;
  }
  // A steep line is solved for y: its slope in x over y stays small, where
  // the slope in y over x would leave r² only in the last bits of b².
  bool steep = std::fabs(from.x - to.x) < std::fabs(from.y - to.y);
  // The solved coordinate is v, the other u: the line is u = m·v + b.
  auto solved = [steep](Point p) { return steep ? p.y : p.x; };
  auto other = [steep](Point p) { return steep ? p.x : p.y; };
  double m = (other(from) - other(to)) / (solved(from) - solved(to));
  double b = other(from) - m * solved(from);
  double cu = other(centre);
  double cv = solved(centre);
  double a = 1.0 + m * m;
  double p = (m * b - cv - m * cu) / a;
  double q = (cu * cu + b * b + cv * cv - r * r - 2.0 * b * cu) / a;
  if (p * p >= q) {
    double s = std::sqrt(p * p - q);
    double v1 = -p + s;
    double v2 = -p - s;
    double u1 = m * v1 + b;
    double u2 = m * v2 + b;
    crossings.points[0] = steep ? Point{u1, v1} : Point{v1, u1};
    crossings.points[1] = steep ? Point{u2, v2} : Point{v2, u2};
    crossings.count = 2;
  }
  return crossings;
}

// Why every crossing lies in the reach. Let r = |radius| (the formulas take
// r·r only), S = |cx| + |cy| + r <= 1e150 and ε = 2⁻⁵³. A crossing that a box
// can take has finite coordinates; an infinite or NaN term anywhere gives
// only crossings that are not (b·b or x·x overflowing makes q or d +∞ or
// NaN, and then p·p >= q leaves √(p·p - q) NaN).
//
// Sloped and steep lines, u = m·v + b: |m| <= 1 (or NaN, which crosses
// nothing), since the solved coordinate's difference is the larger one; so
// 1 <= a <= 2. Let h = m·cv + b - cu, the line's distance from the centre
// D = |h| / √a, and exactly P = (m·b - cv - m·cu) / a, Q = ((b - cu)² + cv²
// - r²) / a, P² - Q = (r² - D²) / a.
// - If |b| > 4S: |h| >= |b| / 2 and P² - Q <= -b² / 32, while the computed
//   p·p - q is off by at most some 600ε·b²: no crossing.
// - Else every term of p and q is at most 27S², so the computed p·p - q is
//   off from P² - Q by at most η·S² with η = 1e-13 (some 540ε) plus a few
//   subnormal steps (2⁻¹⁰⁷⁴ each). A crossing has p·p - q >= 0, so
//   D² <= r² + 2ηS², and its v = -P + s + e with s = √(p·p - q),
//   a·s² <= r² - D² + 2ηS² and |e| a few ε·S. The point of the line at that
//   v lies √(D² + a·(s + e)²) <= √(r² + 2ηS²) + 2|e| from the centre, so
//   within r + 4.5e-7·S + 1e-14·S of it in each coordinate, and u = m·v + b
//   as computed adds a few ε·S more.
// Vertical lines at x: d = r² - (x - cx)² within 26·4ε·S² when |x| <= 4S (a
// larger |x| gives d < 0); a crossing (x, cy ± √d) lies within
// √(r² + ηS²) of the centre, and cy ± √d as computed a few ε·S more.
// Where squares underflow, the errors are absolute: some 20 steps of 2⁻¹⁰⁷⁴,
// whose root is below 1e-160, and a line with |b| or |x| above 4S but below
// 1e-155 keeps its crossings within 1e-154 of the centre.
// So the crossings lie within r + 1e-6·S + 1e-154 of the centre in each
// coordinate; the reach widens by ten times that and more, which also
// covers the rounding of its own bounds (a few ε·S). Rounding as tried moves
// a crossing off the circle by some 2e-8·S at most.
namespace {

// ReachOf, inlined where every record asks it.
inline CircleReach ReachOfCircle(const CircleRecord& circle) {
  const double inf = std::numeric_limits<double>::infinity();
  double cx = circle.centreX;
  double cy = circle.centreY;
  double r = std::fabs(circle.radius);
  double scale = std::fabs(cx) + std::fabs(cy) + r;
  // NaN fails the comparison too.
  if (!(scale <= 1e150))
    return {-inf, inf, -inf, inf};
  double reach = r + 1e-5 * scale + 1e-150;
  return {cx - reach, cx + reach, cy - reach, cy + reach};
}

}  // namespace

CircleReach ReachOf(const CircleRecord& circle) { return ReachOfCircle(circle); }

namespace {

// The circle's terms in both lanes.
struct CircleLanes {
  F2 cx;
  F2 cy;
  F2 cxSquared;
  F2 cySquared;
  F2 rSquared;
};

// The circle's reach in both lanes.
struct ReachLanes {
  F2 xLo;
  F2 xHi;
  F2 yLo;
  F2 yHi;
};

// False when neither edge's widened box meets the reach: a crossing taken
// lies strictly within the box and within the reach, bounds included, so in
// a lane whose box ends at or before the reach begins (or begins at or after
// it ends, or has a NaN bound) none is taken. The reach is never NaN.
inline bool MayCut(const BoxLanes& box, const ReachLanes& reach) {
  M2 meetsX = And(Less(reach.xLo, Load(box.xHi)), Less(Load(box.xLo), reach.xHi));
  if (LaneBits(meetsX) == 0)
    return false;
  M2 meetsY = And(Less(reach.yLo, Load(box.yHi)), Less(Load(box.yLo), reach.yHi));
  return LaneBits(And(meetsX, meetsY)) != 0;
}

// The circle's crossings with the whole line through each edge, taken when
// strictly within the edge's box widened by the tolerance, as
// CrossCircleWithLine finds them: for a vertical edge at x,
// d = -x·x - cx·cx + r·r + 2·x·cx and when d >= 0 the points (x, cy + √d) and
// (x, cy - √d); for any other, the roots of v² + 2·p·v + q = 0 in the solved
// coordinate v (x, or y for a steep edge) with u the other one, u = m·v + b,
// p = (m·b - cv - m·cu) / (1 + m²) and
// q = (cu·cu + b·b + cv·cv - r·r - 2·b·cu) / (1 + m²), when p·p >= q
// v = -p + √(p·p - q) and then -p - √(p·p - q), both going on so that a
// tangent point arrives twice. The edge's own terms come from set-up; every
// sum runs in the order written. The two edges of a pair go at once, each
// lane the same operations on the same values in the same order (see
// lanes.h); in a pair with a vertical edge both formulas run in every lane
// and the edge's own is kept, and in a pair with a steep edge each lane takes
// its own coordinates as u and v. Roots of a negative number are NaN where no
// crossing is looked for.
template <bool withVertical, bool withSteep>
inline void CollectPairCuts(const EdgePair& pair,
                            const CircleLanes& c,
                            const CircleTerms& terms,
                            const ArcBounds& arc,
                            ArcCuts& cuts) {
  F2 cu = c.cy;
  F2 cv = c.cx;
  F2 cuSquared = c.cySquared;
  F2 cvSquared = c.cxSquared;
  M2 steep;
  if constexpr (withSteep) {
    steep = LoadMask(pair.solvedForY);
    cu = Select(steep, c.cx, c.cy);
    cv = Select(steep, c.cy, c.cx);
    cuSquared = Select(steep, c.cxSquared, c.cySquared);
    cvSquared = Select(steep, c.cySquared, c.cxSquared);
  }
  F2 m = Load(pair.circleSlope);
  F2 b = Load(pair.circleIntercept);
  F2 a = Load(pair.slopeSquaredPlusOne);
  F2 p = Div(Sub(Sub(Load(pair.slopeTimesIntercept), cv), Mul(m, cu)), a);
  F2 q = Div(Sub(Sub(Add(Add(cuSquared, Load(pair.interceptSquared)), cvSquared), c.rSquared),
                 Mul(Load(pair.twiceIntercept), cu)),
             a);
  F2 pp = Mul(p, p);
  M2 crosses = LessOrEqual(q, pp);
  M2 vertical;
  F2 d;
  if constexpr (withVertical) {
    vertical = LoadMask(pair.vertical);
    d = Add(Add(Sub(Load(pair.minusXSquared), c.cxSquared), c.rSquared),
            Mul(Load(pair.twiceX), c.cx));
    crosses = Select(vertical, LessOrEqual(Splat(0.0), d), crosses);
  }
  if (LaneBits(crosses) == 0)
    return;
  F2 s = Sqrt(Sub(pp, q));
  F2 minusP = Xor(p, Splat(-0.0));  // -p: the sign alone changes, as negation does
  F2 v1 = Add(minusP, s);
  F2 v2 = Sub(minusP, s);
  F2 u1 = Add(Mul(m, v1), b);
  F2 u2 = Add(Mul(m, v2), b);
  F2 x1 = v1;
  F2 y1 = u1;
  F2 x2 = v2;
  F2 y2 = u2;
  if constexpr (withSteep) {
    x1 = Select(steep, u1, v1);
    y1 = Select(steep, v1, u1);
    x2 = Select(steep, u2, v2);
    y2 = Select(steep, v2, u2);
  }
  if constexpr (withVertical) {
    F2 fromX = Load(pair.fromX);
    F2 root = Sqrt(d);
    y1 = Select(vertical, Add(c.cy, root), y1);
    y2 = Select(vertical, Sub(c.cy, root), y2);
    x1 = Select(vertical, fromX, x1);
    x2 = Select(vertical, fromX, x2);
  }
  // Within the edge's box widened by the tolerance, strictly.
  const BoxLanes& box = pair.cutBox;
  F2 xLo = Load(box.xLo);
  F2 xHi = Load(box.xHi);
  F2 yLo = Load(box.yLo);
  F2 yHi = Load(box.yHi);
  int first = LaneBits(
      And(crosses, And(And(Less(xLo, x1), Less(x1, xHi)), And(Less(yLo, y1), Less(y1, yHi)))));
  int second = LaneBits(
      And(crosses, And(And(Less(xLo, x2), Less(x2, xHi)), And(Less(yLo, y2), Less(y2, yHi)))));
  if ((first | second) == 0)
    return;
  for (int lane = 0; lane < 2; ++lane) {
    if (first & (1 << lane))
      RecordAngle(terms, arc, Lane(x1, lane), Lane(y1, lane), cuts);
    if (second & (1 << lane))
      RecordAngle(terms, arc, Lane(x2, lane), Lane(y2, lane), cuts);
  }
}

}  // namespace

void CollectCircleCuts(const CircleRecord& circle,
                       const ArcBounds& arc,
                       const EraseRegion& region,
                       ArcCuts& cuts) {
  CircleTerms terms = TermsOf(circle);
  const CircleLanes lanes{Splat(terms.cx), Splat(terms.cy), Splat(terms.cxSquared),
                          Splat(terms.cySquared), Splat(terms.rSquared)};
  const CircleReach reach = ReachOfCircle(circle);
  const ReachLanes reachLanes{Splat(reach.xLo), Splat(reach.xHi), Splat(reach.yLo),
                              Splat(reach.yHi)};
  const EdgePair* pairs = region.edgePairs.data();
  const std::size_t pairCount = region.edgePairs.size();
  for (std::size_t k = 0;; ++k) {
    // A pair whose boxes both lie beyond the circle's reach records nothing.
    while (k < pairCount && !MayCut(pairs[k].cutBox, reachLanes)) ++k;
    if (k == pairCount)
      break;
    const EdgePair& pair = pairs[k];
    bool anyVertical = pair.vertical[0] != 0 || pair.vertical[1] != 0;
    bool anySteep = pair.solvedForY[0] != 0 || pair.solvedForY[1] != 0;
    if (anySteep) {
      if (anyVertical)
        CollectPairCuts<true, true>(pair, lanes, terms, arc, cuts);
      else
        CollectPairCuts<false, true>(pair, lanes, terms, arc, cuts);
    } else if (anyVertical) {
      CollectPairCuts<true, false>(pair, lanes, terms, arc, cuts);
    } else {
      CollectPairCuts<false, false>(pair, lanes, terms, arc, cuts);
    }
  }
}

void OrderCutAngles(const CircleRecord& circle,
                    const ArcBounds& arc,
                    double tolerance,
                    CornerLimit limit,
                    ArcCuts& cuts) {
  OrderCutAnglesAtRadius(circle.radius, arc, tolerance, limit, cuts);
}

void OrderCutAnglesAtRadius(
    double radius, const ArcBounds& arc, double tolerance, CornerLimit limit, ArcCuts& cuts) {
  if (cuts.count > MaxCuts(limit))
    cuts.count = MaxCuts(limit);

  InsertionSort(std::span<double>(cuts.angles, static_cast<std::size_t>(cuts.count)),
                [](double angle, double earlier) { return angle < earlier; });

  // The square of the angle that an arc of length tolerance subtends; 0 for a
  // circle of radius 0, where the formula would divide by zero and merge
  // every angle.
  double r = radius;
  double pi = Pi();
  double squaredAngularTolerance =
      r == 0.0 ? 0.0 : (kSquaredHalfTurnDegrees * (tolerance * tolerance)) / ((r * r) * (pi * pi));
  // A near duplicate differs from a kept angle by strictly less than the
  // angular tolerance, compared on the squares; of a run of close angles the
  // first stays.
  cuts.count = static_cast<int>(
      RemoveLaterDuplicates(std::span<double>(cuts.angles, static_cast<std::size_t>(cuts.count)),
                            [squaredAngularTolerance](double kept, double angle) {
                              double diff = kept - angle;
                              return diff * diff < squaredAngularTolerance;
                            }));

  if (!arc.IsFullCircle()) {
    // The piece from the largest angle to this copy of the smallest runs across 0°.
    cuts.Append(cuts.angles[0]);
  }
}

ArcPieceLocation LocateArcPiece(const CircleRecord& circle,
                                const ArcBounds& arc,
                                const EraseRegion& region,
                                double from,
                                double to) {
  double m = MiddleAngle(from, to);
  if (!IsOnArc(m, arc.startAngle, arc.endAngle))
    return ArcPieceLocation::OffArc;
  double pi = Pi();
  Point query{circle.centreX + circle.radius * std::cos((pi * m) / 180.0),
              circle.centreY + circle.radius * std::sin((pi * m) / 180.0)};
  return LocatePoint(region, query) == Location::Inside ? ArcPieceLocation::Inside
                                                        : ArcPieceLocation::Outside;
}

double MiddleAngle(double from, double to) {
  if (from < to)
    return (from + to) / 2.0;
  double m = (from + to + 360.0) / 2.0;
  if (m > 360.0)
    m = m - 360.0;
  return m;
}

void WriteArcPieces(const CircleRecord& circle,
                    const ArcPieces& pieces,
                    double tilt,
                    bool keptWhole,
                    const FigureOutput& out) {
  if (pieces.count == 0)
    return;
  if (keptWhole && WritesKeptWholeAsRead(out))
    return WriteAsRead(out.asRead, out);
  RecordText text(out.output, kMaxLayerLineLength + static_cast<std::size_t>(pieces.count) *
                                                        MaxArcTextLength(out.numberText));
  PutLayerLine(text, out);
  for (int p = 0; p < pieces.count; ++p) {
    PutZLine(text, out.latchedZ);
    PutCircleRecord(text, circle, pieces.pieces[p].start, pieces.pieces[p].end, tilt,
                    out.numberText);
  }
}

void ClipCircleRecord(const CircleRecord& circle,
                      const EraseRegion& region,
                      ArcCuts& cuts,
                      const FigureOutput& out) {
  ArcSelection selection;
  double tilt = 0.0;

  if (0.0 < circle.ratio && circle.ratio < 1.0) {
    // An ellipse is not clipped: written back once, as read; nothing of it
    // moves.
    selection.kept.pieces[selection.kept.count++] = {circle.startAngle, circle.endAngle};
    tilt = circle.tilt;
    selection.keptWhole = true;
  } else {
    ArcBounds arc = NormaliseArc(circle.startAngle, circle.endAngle, circle.tilt);
    cuts.count = 0;
    cuts.Append(arc.startAngle);
    cuts.Append(arc.endAngle);
    // A circle of radius 0 is its centre: no edge cuts it, and it is kept or
    // erased whole by where the centre lies.
    if (circle.radius != 0.0)
      CollectCircleCuts(circle, arc, region, cuts);

    // A whole turn that no edge cuts is the full circle, so that a tilted
    // circle (0 to 360 tilted by 45 is 45 to 45) is kept or erased whole
    // instead of vanishing; so is an arc whose ends coincide. A whole turn
    // as read whose ends are not numbers lies nowhere on its arc, so nothing
    // cuts it.
    if (cuts.count == 2 && IsUncutWholeTurn(arc, circle.startAngle, circle.endAngle)) {
      arc = {0.0, 360.0};
      cuts.angles[0] = 0.0;
      cuts.angles[1] = 360.0;
    }

    OrderCutAngles(circle, arc, region.tolerance, region.cornerLimit, cuts);
    SelectArcPieces(
        cuts, arc, ArcPieceLimit(region.cornerLimit), out,
        [&](double from, double to) { return LocateArcPiece(circle, arc, region, from, to); },
        selection);
  }

  WriteArcPieces(circle, selection.kept, tilt, selection.keptWhole, out);
  if (out.moved != nullptr)
    WriteArcPieces(circle, selection.moved, tilt, selection.movedWhole, *out.moved);
}

}  // namespace kageo
