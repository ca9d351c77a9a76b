#include "clip/ellipse_clip.h"

#include <cmath>
#include <cstddef>
#include <span>

#include "clip/angles.h"

namespace kageo {

bool IsCutEllipse(const CircleRecord& circle) {
  double k = circle.ratio;
  return std::isfinite(k) && k > 0.0 && k != 1.0;
}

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

void CollectCutsInFrame(const CircleRecord& ellipse,
                        const EllipseFrame& frame,
                        const ArcBounds& arc,
                        const EraseRegion& region,
                        ArcCuts& cuts) {
  // A radius of 0 is a point, which no edge cuts.
  if (ellipse.radius == 0.0 || region.edges.empty())
    return;
  const double pi = Pi();
  // Each edge starts where the one before it ends: every vertex goes into
  // the frame once.
  Point from = frame.ToFrame(region.edges.front().from);
  const Point first = from;
  for (std::size_t e = 0; e < region.edges.size(); ++e) {
    const RegionEdge& edge = region.edges[e];
    Point to = e + 1 < region.edges.size() ? frame.ToFrame(edge.to) : first;
    // In the frame the ellipse is the circle of radius r about the origin;
    // the edge's box is asked in the drawing.
    LineCrossings crossings = CrossCircleWithLine({0.0, 0.0}, ellipse.radius, from, to);
    from = to;
    for (int c = 0; c < crossings.count; ++c) {
      Point q = crossings.points[c];
      if (!edge.cutBox.Contains(frame.ToDrawing(q)))
        continue;
      // The centre has no angle.
      if (q.x == 0.0 && q.y == 0.0)
        continue;
      double a = (std::atan2(q.y, q.x) * 180.0) / pi;
      if (a < 0.0)
        a = a + 360.0;
      if (!IsOnArc(a, arc.startAngle, arc.endAngle))
        continue;
      cuts.Append(a);
    }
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

  ArcPieces pieces;
  const ArcPieceLocation kept =
      out.keptSide == Location::Inside ? ArcPieceLocation::Inside : ArcPieceLocation::Outside;
  KeepArcPieces(
      cuts, kept, ArcPieceLimit(region.cornerLimit), out.console,
      [&](double from, double to) {
        return LocatePieceInFrame(ellipse, frame, arc, region, from, to);
      },
      pieces);

  // Kept whole: the one piece spans the normalised arc, and the record goes
  // back with its angles as read (under -p as read).
  const bool keptWhole = IsKeptWhole(
      std::span<const ArcPiece>(pieces.pieces, static_cast<std::size_t>(pieces.count)), arc);
  if (keptWhole)
    pieces.pieces[0] = {ellipse.startAngle, ellipse.endAngle};
  WriteArcPieces(ellipse, pieces, ellipse.tilt, keptWhole, out);
}

}  // namespace kageo
