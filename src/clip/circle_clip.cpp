#include "clip/circle_clip.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <span>

#include "clip/frame_crossings.h"
#include "common/angles.h"
#include "common/sequences.h"
#include "region/lanes.h"

namespace kageo {
namespace {

// 180², the square of the degrees in half a turn: the squared angular
// tolerance 32400 t² / (r² π²) is the square of 180 t / (π r), the angle in
// degrees that an arc of length t subtends at radius r.
constexpr double kSquaredHalfTurnDegrees = 32400.0;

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

// Why every crossing lies in the reach. The crossings are found in the
// circle's frame, with the centre at the origin, and come back as
// (cx + u, cy + w). Let r = |radius| (the formulas take r·r only),
// r <= 1e150 and ε = 2⁻⁵³. A crossing that a box can take has finite
// coordinates; an infinite or NaN term anywhere gives only crossings that
// are not (b·b or u·u overflowing makes q or d +∞ or NaN, and then
// p·p >= q leaves √(p·p - q) NaN).
//
// Sloped and steep lines in the frame, u = m·v + b: |m| <= 1 (or NaN, which
// crosses nothing), since the solved coordinate's difference is the larger
// one; so 1 <= a <= 2. The line's distance from the origin is
// D = |b| / √a, and exactly P = m·b / a, Q = (b² - r²) / a,
// P² - Q = (r² - D²) / a.
// - If |b| > 4r: P² - Q <= -b² / 32, while the computed p·p - q is off by
//   at most some 600ε·b²: no crossing.
// - Else every term of p and q is at most 16r², so the computed p·p - q is
//   off from P² - Q by at most η·r² with η = 1e-13 (some 540ε) plus a few
//   subnormal steps (2⁻¹⁰⁷⁴ each). A crossing has p·p - q >= 0, so
//   D² <= r² + 2ηr², and its v = -P + s + e with s = √(p·p - q),
//   a·s² <= r² - D² + 2ηr² and |e| a few ε·r. The point of the line at that
//   v lies √(D² + a·(s + e)²) <= √(r² + 2ηr²) + 2|e| from the origin, so
//   within r + 4.5e-7·r + 1e-14·r of it in each coordinate, and u = m·v + b
//   as computed adds a few ε·r more.
// Vertical lines at u: d = r² - u² within 4ε·r² when |u| <= 4r (a larger
// |u| gives d < 0); a crossing (u, ±√d) lies within √(r² + ηr²) of the
// origin.
// Where squares underflow, the errors are absolute: some 20 steps of 2⁻¹⁰⁷⁴,
// whose root is below 1e-160, and a line with |b| or |u| above 4r but below
// 1e-155 keeps its crossings within 1e-154 of the origin.
// So |u| and |w| are at most r + 1e-6·r + 1e-154, and cx + u as computed lies
// within that plus ε·(|cx| + 2r) of cx, and likewise in y. The reach widens
// by ten times the relative part and more, and by 1e-15·(|cx| + |cy|), some
// nine times ε·|cx|, which also covers the rounding of its own bounds.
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
  double reach = r + 1e-5 * r + 1e-15 * (std::fabs(cx) + std::fabs(cy)) + 1e-150;
  return {cx - reach, cx + reach, cy - reach, cy + reach};
}

}  // namespace

CircleReach ReachOf(const CircleRecord& circle) { return ReachOfCircle(circle); }

namespace {

// The circle's frame lane by lane: the drawing moved by the centre.
struct CircleFrameLanes {
  F2 cx;
  F2 cy;

  void ToFrame(F2 x, F2 y, F2& u, F2& w) const {
    u = Sub(x, cx);
    w = Sub(y, cy);
  }
  void ToDrawing(F2 u, F2 w, F2& x, F2& y) const {
    x = Add(cx, u);
    y = Add(cy, w);
  }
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

}  // namespace

[[gnu::flatten]] void CollectCircleCuts(const CircleRecord& circle,
                                        const ArcBounds& arc,
                                        const EraseRegion& region,
                                        ArcCuts& cuts) {
  const CircleFrameLanes frame{Splat(circle.centreX), Splat(circle.centreY)};
  const F2 rSquared = Splat(circle.radius * circle.radius);
  const CircleReach reach = ReachOfCircle(circle);
  const ReachLanes reachLanes{Splat(reach.xLo), Splat(reach.xHi), Splat(reach.yLo),
                              Splat(reach.yHi)};
  const EdgePair* pairs = region.edgePairs.data();
  if (region.edgeIndex.built && region.edges.size() > kArcIndexedEdges) {
    // The pairs of which MayCut holds, as the index finds them: the same
    // four strict comparisons, edge by edge.
    const WidenedBox reachBox{{reach.xLo, reach.xHi}, {reach.yLo, reach.yHi}};
    ForEachPairIn(region.edgeIndex.cutBoxes.CanShareWith(reachBox), [&](std::size_t k, int) {
      CollectPairCutsInFrame(pairs[k], 3, frame, rSquared, arc, cuts);
    });
    return;
  }
  const std::size_t pairCount = region.edgePairs.size();
  for (std::size_t k = 0;; ++k) {
    // A pair whose boxes both lie beyond the circle's reach records nothing.
    while (k < pairCount && !MayCut(pairs[k].cutBox, reachLanes)) ++k;
    if (k == pairCount)
      break;
    CollectPairCutsInFrame(pairs[k], 3, frame, rSquared, arc, cuts);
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

bool HasNoPieceOfLength(const ArcCuts& cuts) {
  for (int k = 0; k + 1 < cuts.count; ++k) {
    if (cuts.angles[k] != cuts.angles[k + 1])
      return false;
  }
  return cuts.count > 0;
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
                      ArcSelection& selection,
                      const FigureOutput& out) {
  selection.kept.count = 0;
  selection.moved.count = 0;
  selection.keptWhole = false;
  selection.movedWhole = false;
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
