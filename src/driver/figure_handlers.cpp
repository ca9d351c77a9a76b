#include "driver/figure_handlers.h"

#include <ostream>

#include "region/kernel.h"

namespace kageo {

void HandlePointRecord(const EraseRegion& region, Point point, const FigureOutput& figure) {
  // A piece of length zero: its midpoint is the point itself.
  const FigureOutput* side =
      OutputAt(LocatePieceProbe(region, point, point, figure.keptSide, figure.boundary), figure);
  if (side == nullptr)
    return;
  const FigureOutput& out = *side;
  // A point is never cut: kept, it is kept whole, its other fields included.
  if (WritesKeptWholeAsRead(out))
    return WriteAsRead(out.asRead, out);
  // The z line and "pt %e %e\n".
  RecordText text(out.output,
                  kMaxLayerLineLength + kMaxZLineLength + 2 + EachELength(2) + kMaxLineEndLength);
  PutLayerLine(text, out);
  PutZLine(text, out.latchedZ);
  text.Put("pt");
  text.PutEachE({point.x, point.y});
  text.EndLine();
}

std::ostream& operator<<(std::ostream& os, Verdict verdict) {
  return os << (verdict == Verdict::Keep ? "Keep" : "Erase");
}

Verdict DecideText(const EraseRegion& region,
                   const TextBaseline& text,
                   Location keptSide,
                   BoundaryRule boundary) {
  Point start = text.start;
  Point end{start.x + text.vector.x, start.y + text.vector.y};
  // Pieces of length zero probe the baseline's start and end; the piece
  // between them probes its middle. Under -k a probe on an edge counts as
  // inside under -o and as outside without it.
  auto inside = [&](Point from, Point to) {
    return LocatePieceProbe(region, from, to, keptSide, boundary) == Location::Inside;
  };
  bool allInside = inside(start, start) && inside(start, end) && inside(end, end);
  if (keptSide == Location::Inside)
    return allInside ? Verdict::Keep : Verdict::Erase;
  return allInside ? Verdict::Erase : Verdict::Keep;
}

}  // namespace kageo
