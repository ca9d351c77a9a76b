// The value of π that every angle is computed with.
#ifndef KAGEO_COMMON_ANGLES_H_
#define KAGEO_COMMON_ANGLES_H_

#include <cmath>

namespace kageo {

// π as atan2(0, -1) gives it; every angle of the line and circle clippers uses this value.
inline double Pi() { return std::atan2(0.0, -1.0); }

}  // namespace kageo

#endif  // KAGEO_COMMON_ANGLES_H_
