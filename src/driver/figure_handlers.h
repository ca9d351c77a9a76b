// Points and texts are kept whole or erased whole.
#ifndef KAGEO_DRIVER_FIGURE_HANDLERS_H_
#define KAGEO_DRIVER_FIGURE_HANDLERS_H_

#include "clip/figure_output.h"
#include "region/erase_region.h"
#include "region/kernel.h"

namespace kageo {

// Erases the point in CutList point 1 when it lies inside the region;
// otherwise rewrites it as "pt %e %e\n" (its other fields are not kept).
void HandlePointRecord(const EraseRegion& region, CutList& list, const FigureOutput& out);

// For the text whose baseline starts at CutList point 1 and runs along the
// vector in point 5: returns 0 (erase) when the start, the middle and the end
// of the baseline all lie inside the region, else 1 (keep). Writes nothing.
int HandleTextRecord(const EraseRegion& region, CutList& list);

}  // namespace kageo

#endif  // KAGEO_DRIVER_FIGURE_HANDLERS_H_
