// Two doubles side by side in an SSE2 register, for running the same IEEE
// operations on two edges at once. SSE2 (the x86-64 baseline) adds,
// subtracts, multiplies, divides, takes square roots and compares in each
// lane exactly as its scalar operations do: same rounding, and the same NaN,
// infinities, signed zeros and subnormals. So each lane's result is the
// scalar one bit for bit.
#ifndef KAGEO_REGION_LANES_H_
#define KAGEO_REGION_LANES_H_

#if !defined(__SSE2__)
#error "kageo's geometry needs SSE2 (every x86-64 processor has it)"
#endif

#include <emmintrin.h>

#include <cstdint>

namespace kageo {

using F2 = __m128d;
// A lane mask, as a comparison gives it: all bits set where it holds, else 0.
using M2 = __m128d;

inline F2 Load(const double (&lanes)[2]) { return _mm_load_pd(lanes); }
inline M2 LoadMask(const std::int64_t (&lanes)[2]) {
  return _mm_castsi128_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes)));
}
inline F2 Splat(double value) { return _mm_set1_pd(value); }
inline double Lane(F2 v, int lane) {
  return lane == 0 ? _mm_cvtsd_f64(v) : _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}

inline F2 Add(F2 a, F2 b) { return _mm_add_pd(a, b); }
inline F2 Sub(F2 a, F2 b) { return _mm_sub_pd(a, b); }
inline F2 Mul(F2 a, F2 b) { return _mm_mul_pd(a, b); }
inline F2 Div(F2 a, F2 b) { return _mm_div_pd(a, b); }
inline F2 Sqrt(F2 a) { return _mm_sqrt_pd(a); }
// |a| lane by lane: the sign bit cleared, as fabs clears it.
inline F2 Abs(F2 a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
// The smaller of a and b lane by lane, for lanes where neither is NaN.
inline F2 Min(F2 a, F2 b) { return _mm_min_pd(a, b); }

// a < b, a <= b and a == b lane by lane; false wherever a lane is NaN, as
// the scalar comparisons are.
inline M2 Less(F2 a, F2 b) { return _mm_cmplt_pd(a, b); }
inline M2 LessOrEqual(F2 a, F2 b) { return _mm_cmple_pd(a, b); }
inline M2 Equal(F2 a, F2 b) { return _mm_cmpeq_pd(a, b); }

inline M2 And(M2 a, M2 b) { return _mm_and_pd(a, b); }
inline F2 Xor(F2 a, F2 b) { return _mm_xor_pd(a, b); }
// a and not b.
inline M2 AndNot(M2 a, M2 b) { return _mm_andnot_pd(b, a); }

// Lane by lane: a where the mask is set, else b (the bits, untouched).
inline F2 Select(M2 mask, F2 a, F2 b) {
  return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

// Bit k set when lane k of the mask is.
inline int LaneBits(M2 mask) { return _mm_movemask_pd(mask); }

}  // namespace kageo

#endif  // KAGEO_REGION_LANES_H_
