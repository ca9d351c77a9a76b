#include "clip/ellipse_clip.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

#include "clip/frame_crossings.h"
#include "common/angles.h"
#include "region/lanes.h"

namespace kageo {

Point EllipseFrame::ToFrame(Point p) const {
  double dx = p.x - cx;
  double dy = p.y - cy;
  return {dx * cs + dy * sn, (dy * cs - dx * sn) / ratio};
}

Point EllipseFrame::ToDrawing(Point q) const {
  double kw = ratio * q.y;
  return {cx + (q.x * cs - kw * sn), cy + (q.x * sn + kw * cs)};
}

EllipseFrame FrameOf(const CircleRecord& ellipse) {
  double turn = (Pi() * ellipse.tilt) / 180.0;
  return {ellipse.centreX, ellipse.centreY, ellipse.ratio, std::cos(turn), std::sin(turn)};
}

namespace {

// The box in the drawing that holds every crossing the formulas can give for
// the ellipse, with room to spare. Any root they hand on lies within
// r·(1 + 1e-7) of the origin in the frame: the line's slope in the solved
// coordinate is at most 1, so a discriminant that comes out at or above 0
// leaves |b| at most √2·r, and rounding moves a root by at most √ε·r near a
// tangent and by a few ε·r elsewhere. Back in the drawing that is within
// r·(|cs| + k·|sn|) of cx along x (and r·(|sn| + k·|cs|) along y), plus the
// rounding of the sums. Empty (NaN) when a value is not finite: then every
// edge is tried.
struct CrossingReach {
  WidenedRange x{kNaN, kNaN};
  WidenedRange y{kNaN, kNaN};

  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

  // False when no crossing can pass the box of lane `lane`: it lies wholly
  // on one side of the reach. A box with an infinite bound reaches any
  // crossing; one with a NaN bound takes none, and no corner that is not
  // finite gives a crossing that is a number.
  bool MayPass(const BoxLanes& box, int lane) const {
    if (!(x.lo == x.lo))  // no reach worked out
      return true;
    return x.lo < box.xHi[lane] && box.xLo[lane] < x.hi && y.lo < box.yHi[lane] &&
           box.yLo[lane] < y.hi;
  }
};

CrossingReach ReachOf(const CircleRecord& ellipse, const EllipseFrame& frame) {
  double r = std::fabs(ellipse.radius);
  double k = ellipse.ratio;
  CrossingReach reach;
  if (!(std::isfinite(r) && std::isfinite(frame.cx) && std::isfinite(frame.cy) &&
        std::isfinite(frame.cs) && std::isfinite(frame.sn) && r < 1e150 && k < 1e150))
    return reach;
  const double spare = 1.0 + 1e-6;
  double sums = 1e-9 * (std::fabs(frame.cx) + std::fabs(frame.cy) + r * (1.0 + k));
  double alongX = r * (std::fabs(frame.cs) + k * std::fabs(frame.sn)) * spare + sums;
  double alongY = r * (std::fabs(frame.sn) + k * std::fabs(frame.cs)) * spare + sums;
  reach.x = {frame.cx - alongX, frame.cx + alongX};
  reach.y = {frame.cy - alongY, frame.cy + alongY};
  return reach;
}

// The ellipse's frame lane by lane, as EllipseFrame's ToFrame and ToDrawing.
struct EllipseFrameLanes {
  F2 cx;
  F2 cy;
  F2 ratio;
  F2 cs;
  F2 sn;

  void ToFrame(F2 x, F2 y, F2& u, F2& w) const {
    F2 dx = Sub(x, cx);
    F2 dy = Sub(y, cy);
    u = Add(Mul(dx, cs), Mul(dy, sn));
    w = Div(Sub(Mul(dy, cs), Mul(dx, sn)), ratio);
  }
  void ToDrawing(F2 u, F2 w, F2& x, F2& y) const {
    F2 kw = Mul(ratio, w);
    x = Add(cx, Sub(Mul(u, cs), Mul(kw, sn)));
    y = Add(cy, Add(Mul(u, sn), Mul(kw, cs)));
  }
};

[[gnu::flatten]] void CollectCutsInFrame(const CircleRecord& ellipse,
                                         const EllipseFrame& frame,
                                         const ArcBounds& arc,
                                         const EraseRegion& region,
                                         ArcCuts& cuts) {
  // A radius of 0 is a point, which no edge cuts.
  if (ellipse.radius == 0.0)
    return;
  const CrossingReach reach = ReachOf(ellipse, frame);
  const EllipseFrameLanes lanes{Splat(frame.cx), Splat(frame.cy), Splat(frame.ratio),
                                Splat(frame.cs), Splat(frame.sn)};
  const F2 rSquared = Splat(ellipse.radius * ellipse.radius);
  const std::size_t edgeCount = region.edges.size();
  if (region.edgeIndex.built && edgeCount > kArcIndexedEdges && reach.x.lo == reach.x.lo) {
    // The lanes of which MayPass holds, as the index finds them: the same
    // four strict comparisons, edge by edge (none for a padding lane).
    ForEachPairIn(region.edgeIndex.cutBoxes.CanShareWith({reach.x, reach.y}),
                  [&](std::size_t k, int tried) {
                    CollectPairCutsInFrame(region.edgePairs[k], tried, lanes, rSquared, arc, cuts);
                  });
    return;
  }
  for (std::size_t k = 0; 2 * k < edgeCount; ++k) {
    const EdgePair& pair = region.edgePairs[k];
    // An edge whose box lies beyond every crossing the ellipse can have
    // records nothing; it need not be taken into the frame. The padding lane
    // of an odd count is never tried.
    int tried = 0;
    for (int lane = 0; lane < 2 && 2 * k + static_cast<std::size_t>(lane) < edgeCount; ++lane) {
      if (reach.MayPass(pair.cutBox, lane))
        tried |= 1 << lane;
    }
    if (tried != 0)
      CollectPairCutsInFrame(pair, tried, lanes, rSquared, arc, cuts);
  }
}

ArcPieceLocation LocatePieceInFrame(const CircleRecord& ellipse,
                                    const EllipseFrame& frame,
                                    const ArcBounds& arc,
                                    const EraseRegion& region,
                                    double from,
                                    double to) {
  double m = MiddleAngle(from, to);
  if (!IsOnArc(m, arc.startAngle, arc.endAngle))
    return ArcPieceLocation::OffArc;
  double turn = (Pi() * m) / 180.0;
  double u = ellipse.radius * std::cos(turn);
  double w = (ellipse.radius * ellipse.ratio) * std::sin(turn);
  Point query{ellipse.centreX + (u * frame.cs - w * frame.sn),
              ellipse.centreY + (u * frame.sn + w * frame.cs)};
  return LocatePoint(region, query) == Location::Inside ? ArcPieceLocation::Inside
                                                        : ArcPieceLocation::Outside;
}

// Writes one side's pieces. Kept whole, the record goes back with its angles
// as read (under -p as read).
void WriteEllipsePieces(const CircleRecord& ellipse,
                        ArcPieces& pieces,
                        bool keptWhole,
                        const FigureOutput& out) {
  if (keptWhole)
    pieces.pieces[0] = {ellipse.startAngle, ellipse.endAngle};
  WriteArcPieces(ellipse, pieces, ellipse.tilt, keptWhole, out);
}

}  // namespace

void CollectEllipseCuts(const CircleRecord& ellipse,
                        const ArcBounds& arc,
                        const EraseRegion& region,
                        ArcCuts& cuts) {
  CollectCutsInFrame(ellipse, FrameOf(ellipse), arc, region, cuts);
}

ArcPieceLocation LocateEllipsePiece(const CircleRecord& ellipse,
                                    const ArcBounds& arc,
                                    const EraseRegion& region,
                                    double from,
                                    double to) {
  return LocatePieceInFrame(ellipse, FrameOf(ellipse), arc, region, from, to);
}

void ClipEllipseRecord(const CircleRecord& ellipse,
                       const EraseRegion& region,
                       ArcCuts& cuts,
                       ArcSelection& selection,
                       const FigureOutput& out) {
  ArcBounds arc = NormaliseArcAngles(ellipse.startAngle, ellipse.endAngle);
  cuts.count = 0;
  cuts.Append(arc.startAngle);
  cuts.Append(arc.endAngle);
  const EllipseFrame frame = FrameOf(ellipse);
  CollectCutsInFrame(ellipse, frame, arc, region, cuts);

  // A whole turn that no edge cuts is the whole ellipse.
  if (cuts.count == 2 && IsUncutWholeTurn(arc, ellipse.startAngle, ellipse.endAngle)) {
    arc = {0.0, 360.0};
    cuts.angles[0] = 0.0;
    cuts.angles[1] = 360.0;
  }

  // The angular tolerance is taken at the larger semi-axis, where the
  // ellipse runs fastest: there it never merges cuts farther apart than the
  // tolerance, while at the smaller one a very flat ellipse would have all
  // its cuts merged and be erased whole.
  double larger = ellipse.ratio > 1.0 ? ellipse.radius * ellipse.ratio : ellipse.radius;
  OrderCutAnglesAtRadius(larger, arc, region.tolerance, region.cornerLimit, cuts);

  SelectArcPieces(
      cuts, arc, ArcPieceLimit(region.cornerLimit), out,
      [&](double from, double to) {
        return LocatePieceInFrame(ellipse, frame, arc, region, from, to);
      },
      selection);
  WriteEllipsePieces(ellipse, selection.kept, selection.keptWhole, out);
  if (out.moved != nullptr)
    WriteEllipsePieces(ellipse, selection.moved, selection.movedWhole, *out.moved);
}

}  // namespace kageo
