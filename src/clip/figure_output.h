// What a clipper writes into and with.
#ifndef KAGEO_CLIP_FIGURE_OUTPUT_H_
#define KAGEO_CLIP_FIGURE_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/number_writer.h"
#include "common/record_text.h"
#include "common/text_sink.h"
#include "region/kernel.h"

namespace kageo {

struct FigureOutput {
  TextSink& output;       // the records
  TextSink& console;      // overflow messages
  std::int16_t latchedZ;  // the figure's z value; written before each record when above 0
  Location keptSide = Location::Outside;  // Inside under -o: the outside is erased
  NumberText numberText = NumberText::E;  // Shortest under -p
  std::string_view asRead = {};           // the figure's record as read, ending in its line feed
};

// Under -p a figure kept whole goes back as the record it was read from,
// not rebuilt from its numbers.
inline bool WritesKeptWholeAsRead(const FigureOutput& out) {
  return out.numberText == NumberText::Shortest;
}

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

// Writes the figure's record as read, after its z line when the z value is
// above 0.
inline void WriteAsRead(std::string_view record, const FigureOutput& out) {
  if (out.latchedZ > 0) {
    RecordText zLine(out.output, kMaxZLineLength);
    PutZLine(zLine, out.latchedZ);
  }
  out.output.Write(record);  // not copied: a record may be very long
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
