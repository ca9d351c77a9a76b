// Points and texts are kept whole or erased whole.
#ifndef KAGEO_DRIVER_FIGURE_HANDLERS_H_
#define KAGEO_DRIVER_FIGURE_HANDLERS_H_

#include <iosfwd>

#include "clip/figure_output.h"
#include "records/shapes.h"
#include "region/erase_region.h"

namespace kageo {

// Rewrites the point as "pt %e %e\n" (its other fields are not kept) when it
// lies on the kept side of the region's boundary (or under -k on an edge), or
// under -p writes its record as read; otherwise erases it, or under -y writes
// it so through figure.moved.
void HandlePointRecord(const EraseRegion& region, Point point, const FigureOutput& figure);

enum class Verdict { Keep, Erase };
std::ostream& operator<<(std::ostream& os, Verdict verdict);

// When the start, the middle and the end of the text's baseline all lie
// inside the region: erase, or keep when the inside is the kept side (-o).
// Any other text: keep, or erase when the inside is the kept side, so that a
// text across the boundary is dropped under -o. Under -k a probe on an edge
// counts as on the kept side: without -o a text is erased only when no probe
// is on an edge, and with -o it is kept when each probe is inside or on an
// edge. Writes nothing: the caller copies a kept text record as read.
Verdict DecideText(const EraseRegion& region,
                   const TextBaseline& text,
                   Location keptSide,
                   BoundaryRule boundary = BoundaryRule::ByRays);

}  // namespace kageo

#endif  // KAGEO_DRIVER_FIGURE_HANDLERS_H_
