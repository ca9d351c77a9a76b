// What a clipper writes into and with.
#ifndef KAGEO_CLIP_FIGURE_OUTPUT_H_
#define KAGEO_CLIP_FIGURE_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/numbers.h"
#include "common/record_text.h"
#include "common/text_sink.h"
#include "region/kernel.h"

namespace kageo {

struct FigureOutput {
  TextSink& output;       // the records
  TextSink& console;      // overflow messages
  std::int16_t latchedZ;  // the figure's z value; written before each record when above 0
  Location keptSide = Location::Outside;  // Inside under -o: the outside is erased
};

// The most "z%d\n" takes.
inline constexpr std::size_t kMaxZLineLength = 1 + kMaxInt16DecimalLength + kMaxLineEndLength;

// Puts "z%d\n" when the figure's z value is above 0.
inline void PutZLine(RecordText& text, std::int16_t latchedZ) {
  if (latchedZ <= 0)
    return;
  text.Put("z");
  text.PutDecimal(latchedZ);
  text.EndLine();
}

// A piece table's capacity, and the number that "error oline=%d\n" reports
// when a further kept piece is dropped; the two differ (17 and 19 for line
// pieces, 26 and 28 for arcs).
struct PieceLimit {
  int capacity;    // kept pieces written for one figure
  int reportedAs;  // the number in "error oline=%d\n"
};

// Prints "error oline=%d\n" with the limit's number: a further kept piece was dropped.
inline void ReportDroppedPiece(TextSink& console, PieceLimit limit) {
  std::string text = "error oline=";
  AppendDecimal(text, limit.reportedAs);
  text += '\n';
  console.Write(text);
}

}  // namespace kageo

#endif  // KAGEO_CLIP_FIGURE_OUTPUT_H_
