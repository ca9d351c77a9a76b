// What a clipper writes into and with.
#ifndef KAGEO_CLIP_FIGURE_OUTPUT_H_
#define KAGEO_CLIP_FIGURE_OUTPUT_H_

#include <cstdint>
#include <string>

#include "common/numbers.h"
#include "common/text_sink.h"

namespace kageo {

struct FigureOutput {
  TextSink& output;       // the records
  TextSink& console;      // overflow messages
  std::int16_t latchedZ;  // the figure's z value; written before each record when above 0
};

// Appends "z%d\n" when the figure's z value is above 0.
inline void AppendZLine(std::string& text, std::int16_t latchedZ) {
  if (latchedZ <= 0)
    return;
  text += 'z';
  AppendDecimal(text, latchedZ);
  text += '\n';
}

}  // namespace kageo

#endif  // KAGEO_CLIP_FIGURE_OUTPUT_H_
