// The search for line breaks that the DOS line reader is built on, 16 bytes
// at a time where the processor has SSE2.
#ifndef KAGEO_FILES_LINE_BREAK_SEARCH_H_
#define KAGEO_FILES_LINE_BREAK_SEARCH_H_

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kageo {

// How far a search for line breaks may read past the line feed that marks
// the end of the bytes searched: it looks at 16 bytes at a time.
inline constexpr std::size_t kSearchSlack = 16;

// The first carriage return or line feed from p on. The bytes searched end
// in a line feed, and kSearchSlack bytes may be read after it.
inline char* FindLineBreak(char* p) {
#if defined(__SSE2__)
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  const __m128i carriageReturns = _mm_set1_epi8('\r');
  for (;; p += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int breaks = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, lineFeeds), _mm_cmpeq_epi8(block, carriageReturns)));
    if (breaks != 0)
      return p + __builtin_ctz(static_cast<unsigned>(breaks));
  }
#else
  while (*p != '\n' && *p != '\r') ++p;
  return p;
#endif
}

}  // namespace kageo

#endif  // KAGEO_FILES_LINE_BREAK_SEARCH_H_
