#include "clip/circle_clip.h"

#include <cmath>
#include <string>

namespace kageo {
namespace {

constexpr int kMaxCutAngles = 20;

double Pi() { return std::atan2(0.0, -1.0); }

// True when angle lies on the arc from start to end: strictly between them,
// or, for an arc through 0° or one whose ends coincide, from 0 (included) up
// to the end or from beyond the start up to 360 (included).
bool IsOnArc(double angle, double start, double end) {
  if (start < end)
    return start < angle && angle < end;
  return (0.0 <= angle && angle < end) || (start < angle && angle <= 360.0);
}

// A start or end angle below 0 or at 720 or above, brought into [0, 360).
double FoldWholeTurns(double angle) {
  if (!(angle < 0.0 || angle >= 720.0))
    return angle;
  double folded = std::fmod(angle, 360.0);
  if (folded < 0.0)
    folded += 360.0;
  if (folded == 0.0)
    folded = 0.0;  // no -0
  return folded;
}

void RecordCutAngle(const CircleRecord& circle,
                    Point vi,
                    Point vj,
                    double x,
                    double y,
                    double tolerance,
                    CutList& list) {
  // Strictly within the edge's box widened by the tolerance.
  if (!IsWithinWidened(x, vi.x, vj.x, tolerance) || !IsWithinWidened(y, vi.y, vj.y, tolerance)) {
    return;
  }
  double dx = x - circle.centreX;
  double dy = y - circle.centreY;
  // The centre has no angle.
  if (dx == 0.0 && dy == 0.0)
    return;
  double a = (std::atan2(dy, dx) * 180.0) / Pi();
  if (a < 0.0)
    a = a + 360.0;
  // Against the arc as given (slots 1 and 2), before the list is sorted.
  if (!IsOnArc(a, list.x[1], list.x[2]))
    return;
  list.x[list.nextSlot] = a;
  ++list.nextSlot;
}

void IntersectCircleWithEdge(
    const CircleRecord& circle, Point vi, Point vj, double tolerance, CutList& list) {
  double cx = circle.centreX;
  double cy = circle.centreY;
  double r = circle.radius;
  if (vi.x == vj.x) {
    double x = vi.x;
    double d = -x * x - cx * cx + r * r + 2.0 * x * cx;
    if (d >= 0.0) {
      double root = std::sqrt(d);
      RecordCutAngle(circle, vi, vj, x, cy + root, tolerance, list);
      RecordCutAngle(circle, vi, vj, x, cy - root, tolerance, list);
    }
    return;
  }
  double m = (vi.y - vj.y) / (vi.x - vj.x);
  double b = vi.y - m * vi.x;
  double a = 1.0 + m * m;
  double p = (m * b - cx - m * cy) / a;
  double q = (cy * cy + b * b + cx * cx - r * r - 2.0 * b * cy) / a;
  if (p * p >= q) {
    // Both roots go on, so a tangent point arrives twice.
    double s = std::sqrt(p * p - q);
    double x1 = -p + s;
    RecordCutAngle(circle, vi, vj, x1, m * x1 + b, tolerance, list);
    double x2 = -p - s;
    RecordCutAngle(circle, vi, vj, x2, m * x2 + b, tolerance, list);
  }
}

std::string FormatCircleRecord(const CircleRecord& circle, double start, double end, double tilt) {
  std::string text = "ci";
  AppendEachE(text, {circle.centreX, circle.centreY, circle.radius});
  // A whole round circle needs only its centre and radius.
  if (!(start == 0.0 && end == 360.0 && circle.ratio == 1.0 && tilt == 0.0)) {
    AppendEachE(text, {start, end, circle.ratio, tilt});
  }
  text += '\n';
  return text;
}

struct ArcPiece {
  double start;
  double end;
};

}  // namespace

ArcBounds NormaliseArc(double startAngle, double endAngle, double tilt) {
  double start = FoldWholeTurns(startAngle + tilt);
  double end = FoldWholeTurns(endAngle + tilt);
  if (start >= 360.0)
    start = start - 360.0;
  if (end > 360.0)
    end = end - 360.0;
  if (start == 0.0 && end == 0.0)
    end = 360.0;
  return {start, end};
}

void CollectCircleCuts(const CircleRecord& circle, const EraseRegion& region, CutList& list) {
  const PointTable& p = region.points;
  int n = region.vertexCount;
  for (int i = 1; i < n; ++i) {
    IntersectCircleWithEdge(circle, p.At(i), p.At(i + 1), region.tolerance, list);
  }
  IntersectCircleWithEdge(circle, p.At(n), p.At(1), region.tolerance, list);
}

void OrderCutAngles(const CircleRecord& circle,
                    const ArcBounds& arc,
                    double tolerance,
                    CutList& list) {
  if (list.nextSlot >= kMaxCutAngles + 1)
    list.nextSlot = kMaxCutAngles + 1;

  // Insertion sort: an entry moves down only past strictly larger values.
  for (int i = 2; i < list.nextSlot; ++i) {
    double angle = list.x[i];
    int j = i - 1;
    while (j >= 1 && angle < list.x[j]) {
      list.x[j + 1] = list.x[j];
      --j;
    }
    list.x[j + 1] = angle;
  }

  // The square of the angle that an arc of length tolerance subtends; 0 for a
  // circle of radius 0, where the formula would divide by zero and merge
  // every angle.
  double r = circle.radius;
  double pi = Pi();
  double squaredAngularTolerance =
      r == 0.0 ? 0.0 : (32400.0 * (tolerance * tolerance)) / ((r * r) * (pi * pi));
  for (int a = 1; a < list.nextSlot - 1; ++a) {
    int d = a + 1;
    while (d < list.nextSlot) {
      double diff = list.x[a] - list.x[d];
      // Compared with the kept entry a, so of a run of close angles the first stays.
      if (diff * diff < squaredAngularTolerance) {
        for (int k = d; k < list.nextSlot - 1; ++k) list.x[k] = list.x[k + 1];
        --list.nextSlot;
      } else {
        ++d;
      }
    }
  }

  if (!(arc.arcStartAngle == 0.0 && arc.arcEndAngle == 360.0)) {
    // The piece from the largest angle to this copy of the smallest runs across 0°.
    list.x[list.nextSlot] = list.x[1];
    ++list.nextSlot;
  }
}

int ArcPieceStatus(const CircleRecord& circle,
                   const ArcBounds& arc,
                   const EraseRegion& region,
                   const CutList& list,
                   int k) {
  double a = list.x[k];
  double b = list.x[k + 1];
  double m;
  if (a < b) {
    m = (a + b) / 2.0;
  } else {
    m = (a + b + 360.0) / 2.0;
    if (m > 360.0)
      m = m - 360.0;
  }
  if (!IsOnArc(m, arc.arcStartAngle, arc.arcEndAngle))
    return 5;
  double pi = Pi();
  Point query{circle.centreX + circle.radius * std::cos((pi * m) / 180.0),
              circle.centreY + circle.radius * std::sin((pi * m) / 180.0)};
  return IsPointInside(region, query);
}

void ClipCircleRecord(const CircleRecord& circle,
                      const EraseRegion& region,
                      CutList& list,
                      const FigureOutput& out) {
  ArcPiece pieces[kArcPieceSlots];
  int pieceCount = 0;
  double tilt = 0.0;

  if (0.0 < circle.ratio && circle.ratio < 1.0) {
    // An ellipse is not clipped: written back once, as read.
    pieces[pieceCount++] = {circle.startAngle, circle.endAngle};
    tilt = circle.tilt;
  } else {
    ArcBounds arc = NormaliseArc(circle.startAngle, circle.endAngle, circle.tilt);
    list.x[1] = arc.arcStartAngle;
    list.x[2] = arc.arcEndAngle;
    list.nextSlot = 3;
    CollectCircleCuts(circle, region, list);

    // An arc whose ends coincide and that no edge cuts is a whole turn: the
    // full circle, so that a tilted circle (0 to 360 tilted by 45 is 45 to
    // 45) is kept or erased whole instead of vanishing.
    bool fullCircle = arc.arcStartAngle == 0.0 && arc.arcEndAngle == 360.0;
    if (!fullCircle && arc.arcStartAngle == arc.arcEndAngle && list.nextSlot == 3) {
      arc = {0.0, 360.0};
      list.x[1] = 0.0;
      list.x[2] = 360.0;
    }

    OrderCutAngles(circle, arc, region.tolerance, list);
    int candidates = list.nextSlot - 2;
    for (int k = 1; k <= candidates; ++k) {
      if (ArcPieceStatus(circle, arc, region, list, k) != 0)
        continue;
      if (list.x[k] == list.x[k + 1])
        continue;
      if (pieceCount == kArcPieceSlots - 1) {
        out.console.Write("error oline=28\n");
        continue;
      }
      pieces[pieceCount++] = {list.x[k], list.x[k + 1]};
    }

    // Outside parts that meet at 0° become one arc in the first position.
    if (pieceCount >= 2 && pieces[0].start == 0.0 && pieces[pieceCount - 1].end == 360.0) {
      pieces[0].start = pieces[pieceCount - 1].start;
      --pieceCount;
    }
  }

  std::string text;
  for (int p = 0; p < pieceCount; ++p) {
    AppendZLine(text, out.latchedZ);
    text += FormatCircleRecord(circle, pieces[p].start, pieces[p].end, tilt);
  }
  out.output.Write(text);
}

}  // namespace kageo
