// Where the inside test finds a point: outside or inside the erase region.
#ifndef KAGEO_REGION_LOCATION_H_
#define KAGEO_REGION_LOCATION_H_

#include <iosfwd>

namespace kageo {

enum class Location { Outside, Inside };
std::ostream& operator<<(std::ostream& os, Location location);

// Where a probe point on an edge belongs: where the three rays put it, or
// (-k) to the kept side, with or without -o.
enum class BoundaryRule { ByRays, KeptSide };

}  // namespace kageo

#endif  // KAGEO_REGION_LOCATION_H_
