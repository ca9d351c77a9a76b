// Cutting ellipses and elliptic arcs at the region's boundary (-l).
#ifndef KAGEO_CLIP_ELLIPSE_CLIP_H_
#define KAGEO_CLIP_ELLIPSE_CLIP_H_

#include "clip/circle_clip.h"
#include "clip/figure_output.h"
#include "region/erase_region.h"

namespace kageo {

// An ellipse's own frame, in which it is the circle of radius r about the
// origin: its points are c + R(tilt)·(r·cos t, k·r·sin t) for the
// parametric angle t, measured from the axis the tilt turns.
struct EllipseFrame {
  double cx;
  double cy;
  double ratio;  // k
  double cs;     // cos(π·tilt/180)
  double sn;     // sin(π·tilt/180)

  // (u, w) with u = dx·cs + dy·sn and w = (dy·cs − dx·sn)/k.
  Point ToFrame(Point p) const;
  // (cx + (u·cs − (k·w)·sn), cy + (u·sn + (k·w)·cs)).
  Point ToDrawing(Point q) const;
};

EllipseFrame FrameOf(const CircleRecord& ellipse);

// Appends the parametric angle of every crossing of the ellipse with the
// region's edges that lies on its edge (within the tolerance, in the
// drawing) and on the arc. An ellipse of radius 0 has none.
void CollectEllipseCuts(const CircleRecord& ellipse,
                        const ArcBounds& arc,
                        const EraseRegion& region,
                        ArcCuts& cuts);

// Where the piece of the ellipse from parametric angle `from` to `to` lies:
// OffArc when its middle angle is off the arc, else where the ellipse's point
// at the middle angle lies.
ArcPieceLocation LocateEllipsePiece(const CircleRecord& ellipse,
                                    const ArcBounds& arc,
                                    const EraseRegion& region,
                                    double from,
                                    double to);

// Writes the parts of the ellipse or elliptic arc on the kept side of the
// region's boundary (outside, or inside under -o), joined across 0°, as ci
// records in the seven-number form with the radius, ratio and tilt as read.
// An ellipse that no edge cuts and that lies on the kept side is written
// with its values as read. Pieces beyond the limit are reported as for
// circles. cuts and selection are scratch space, as for circles.
void ClipEllipseRecord(const CircleRecord& ellipse,
                       const EraseRegion& region,
                       ArcCuts& cuts,
                       ArcSelection& selection,
                       const FigureOutput& out);

}  // namespace kageo

#endif  // KAGEO_CLIP_ELLIPSE_CLIP_H_
