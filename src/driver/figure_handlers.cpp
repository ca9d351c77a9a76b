#include "driver/figure_handlers.h"

#include <string>

namespace kageo {

void HandlePointRecord(const EraseRegion& region, CutList& list, const FigureOutput& out) {
  // Piece 1 of length zero: its midpoint is the point itself.
  list.Set(2, list.At(1));
  if (IsPieceInside(region, list, 1) == 1)
    return;
  std::string text;
  AppendZLine(text, out.latchedZ);
  text += "pt";
  AppendEachE(text, {list.x[1], list.y[1]});
  text += '\n';
  out.output.Write(text);
}

int HandleTextRecord(const EraseRegion& region, CutList& list) {
  list.Set(2, list.At(1));
  list.Set(3, {list.x[1] + list.x[5], list.y[1] + list.y[5]});
  list.Set(4, list.At(3));
  // Pieces 1 and 3 have length zero and probe the baseline's start and end;
  // piece 2 probes its middle.
  int inside = IsPieceInside(region, list, 1) + IsPieceInside(region, list, 2) +
               IsPieceInside(region, list, 3);
  return inside == 3 ? 0 : 1;
}

}  // namespace kageo
