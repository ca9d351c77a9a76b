#include "clip/line_clip.h"

#include <cmath>
#include <string>

namespace kageo {
namespace {

constexpr int kMaxCutPoints = 20;

std::string FormatLineRecord(const LinePiece& piece) {
  std::string text;
  AppendEachE(text, {piece.startX, piece.startY, piece.endX, piece.endY});
  text += '\n';
  return text;
}

// True when the two values print alike, so a piece between them would be
// written with the same coordinate at both ends.
bool PrintsAlike(double a, double b) { return FormatE(a) == FormatE(b); }

// True when v lies strictly within t of target.
bool IsNear(double v, double target, double t) { return target - t < v && v < target + t; }

}  // namespace

int DirectionClass(double xa, double ya, double xb, double yb) {
  double vx = xa - xb;
  double vy = ya - yb;
  if (vx == 0.0 && vy == 0.0)
    return 0;
  const double pi = std::atan2(0.0, -1.0);
  double theta = std::atan2(vy, vx);
  if (0.0 <= theta && theta < pi / 2.0)
    return 1;
  if (pi / 2.0 <= theta && theta <= pi)
    return 2;
  if (-pi <= theta && theta <= -pi / 2.0)
    return 3;
  return 4;
}

void OrderCutPoints(CutList& list, double tolerance) {
  if (list.nextSlot > kMaxCutPoints + 1)
    list.nextSlot = kMaxCutPoints + 1;

  double squaredTolerance = tolerance * tolerance;
  for (int i = 1; i < list.nextSlot - 1; ++i) {
    int j = i + 1;
    while (j < list.nextSlot) {
      double dx = list.x[i] - list.x[j];
      double dy = list.y[i] - list.y[j];
      // Both distances strictly within the box of the earlier point.
      if (dx * dx < squaredTolerance && dy * dy < squaredTolerance) {
        for (int k = j; k < list.nextSlot - 1; ++k) list.Set(k, list.At(k + 1));
        --list.nextSlot;
      } else {
        ++j;
      }
    }
  }

  // Insertion sort: a point moves down only past points strictly after it.
  for (int i = 2; i < list.nextSlot; ++i) {
    Point p = list.At(i);
    int j = i - 1;
    while (j >= 1 && (p.x < list.x[j] || (p.x == list.x[j] && p.y < list.y[j]))) {
      list.Set(j + 1, list.At(j));
      --j;
    }
    list.Set(j + 1, p);
  }
}

void OrientPieces(const Segment& segment, LinePieceTable& table) {
  int segmentClass = DirectionClass(segment.x1, segment.y1, segment.x2, segment.y2);
  double key[kMaxLinePieces];
  for (int p = 0; p < table.count; ++p) {
    LinePiece& piece = table.pieces[p];
    if (DirectionClass(piece.startX, piece.startY, piece.endX, piece.endY) != segmentClass) {
      piece = {piece.endX, piece.endY, piece.startX, piece.startY};
    }
    double dx = segment.x1 - piece.startX;
    double dy = segment.y1 - piece.startY;
    key[p] = dx * dx + dy * dy;
  }
  // Stable: a piece moves ahead only of pieces with a strictly larger key.
  for (int i = 1; i < table.count; ++i) {
    LinePiece piece = table.pieces[i];
    double k = key[i];
    int j = i - 1;
    while (j >= 0 && k < key[j]) {
      table.pieces[j + 1] = table.pieces[j];
      key[j + 1] = key[j];
      --j;
    }
    table.pieces[j + 1] = piece;
    key[j + 1] = k;
  }
}

void ClipLineRecord(const Segment& segment,
                    const EraseRegion& region,
                    CutList& list,
                    PolylineState& polyline,
                    const FigureOutput& out) {
  LinePieceTable table;
  list.Set(1, {segment.x1, segment.y1});
  list.Set(2, {segment.x2, segment.y2});
  list.nextSlot = 3;
  CutSegmentAtRegion(region, {segment.x1, segment.y1}, {segment.x2, segment.y2}, list);
  OrderCutPoints(list, region.tolerance);
  int pointCount = list.nextSlot - 1;

  for (int k = 1; k < pointCount; ++k) {
    if (IsPieceInside(region, list, k) == 1)
      continue;
    if (PrintsAlike(list.x[k], list.x[k + 1]) && PrintsAlike(list.y[k], list.y[k + 1]))
      continue;
    if (table.count == kMaxLinePieces) {
      out.console.Write("error oline=19\n");
      continue;
    }
    table.pieces[table.count++] = {list.x[k], list.y[k], list.x[k + 1], list.y[k + 1]};
  }

  OrientPieces(segment, table);

  std::string text;
  for (int p = 0; p < table.count; ++p) {
    if (polyline.polylineMode && (!polyline.polylineOpen || p > 0))
      text += "#\npl\n";
    AppendZLine(text, out.latchedZ);
    text += FormatLineRecord(table.pieces[p]);
  }
  out.output.Write(text);

  if (polyline.polylineMode) {
    if (table.count == 0) {
      polyline.polylineOpen = false;
    } else {
      const LinePiece& last = table.pieces[table.count - 1];
      double t = region.tolerance / 10.0;
      polyline.polylineOpen = IsNear(last.endX, segment.x2, t) && IsNear(last.endY, segment.y2, t);
    }
  }
}

}  // namespace kageo
