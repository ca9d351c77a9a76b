// Points and texts are kept whole or erased whole.
#ifndef KAGEO_DRIVER_FIGURE_HANDLERS_H_
#define KAGEO_DRIVER_FIGURE_HANDLERS_H_

#include <iosfwd>

#include "clip/figure_output.h"
#include "region/erase_region.h"

namespace kageo {

// Erases the point when it lies inside the region; otherwise rewrites it as
// "pt %e %e\n" (its other fields are not kept).
void HandlePointRecord(const EraseRegion& region, Point point, const FigureOutput& out);

// Where a text stands: the start of its baseline and the vector along it to
// the baseline's end.
struct TextBaseline {
  Point start;
  Point vector;
};

enum class Verdict { Keep, Erase };
std::ostream& operator<<(std::ostream& os, Verdict verdict);

// Erase when the start, the middle and the end of the text's baseline all
// lie inside the region, else keep. Writes nothing: the caller copies a kept
// text record as read.
Verdict DecideText(const EraseRegion& region, const TextBaseline& text);

}  // namespace kageo

#endif  // KAGEO_DRIVER_FIGURE_HANDLERS_H_
