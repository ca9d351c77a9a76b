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

// -y: the layer the output is on, as the last "ly" line it holds set it. It
// starts where the input's current layer starts, so the two agree until a
// moved record is written.
struct OutputLayer {
  std::int16_t current = 0;
};

struct FigureOutput {
  TextSink& output;       // the records
  TextSink& console;      // overflow messages
  std::int16_t latchedZ;  // the figure's z value; written before each record when above 0
  Location keptSide = Location::Outside;  // Inside under -o: the outside is erased
  NumberText numberText = NumberText::E;  // Shortest under -p
  std::string_view asRead = {};           // the figure's record as read, ending in its line feed
  BoundaryRule boundary = BoundaryRule::ByRays;  // KeptSide under -k
  // -y: the layer these records belong on, and the output's own, which an
  // "ly" line brings there first; null without -y, when no "ly" is written
  std::int16_t layer = 0;
  OutputLayer* outputLayer = nullptr;
  // -y: the output of the side that would be erased, written on its layer
  // by the same writers; null when that side is erased
  const FigureOutput* moved = nullptr;
};

// The output of a figure's part that lies at `where`: the figure's own on
// the kept side, the moved side's under -y, null when the part is erased.
inline const FigureOutput* OutputAt(Location where, const FigureOutput& out) {
  return where == out.keptSide ? &out : out.moved;
}

// Under -p a figure kept whole goes back as the record it was read from,
// not rebuilt from its numbers.
inline bool WritesKeptWholeAsRead(const FigureOutput& out) {
  return out.numberText == NumberText::Shortest;
}

// Under -p kept pieces that meet are joined, a piece is of length zero
// only when its ends are equal doubles, and a figure all of whose pieces are
// kept is kept whole.
inline bool JoinsKeptPieces(const FigureOutput& out) {
  return out.numberText == NumberText::Shortest;
}

// Where a probe point (a line piece's middle, a point, a text's start,
// middle or end) counts as lying: on the kept side when it is on an edge
// under -k, with or without -o, else where the inside test puts it.
inline Location LocateProbe(const EraseRegion& region,
                            Point probe,
                            Location keptSide,
                            BoundaryRule boundary) {
  if (boundary == BoundaryRule::KeptSide && IsOnEdge(region, probe))
    return keptSide;
  return LocatePoint(region, probe);
}

// LocateProbe for the middle of the piece from `from` to `to`, taken as
// LocatePiece takes it (a piece of length zero probes its own point).
inline Location LocatePieceProbe(
    const EraseRegion& region, Point from, Point to, Location keptSide, BoundaryRule boundary) {
  return LocateProbe(region, {(from.x + to.x) / 2.0, (from.y + to.y) / 2.0}, keptSide, boundary);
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

// The most "ly%x\n" takes for a 16-bit layer.
inline constexpr std::size_t kMaxLayerLineLength = 2 + 4 + kMaxLineEndLength;

// True when an "ly" line must come before the output's next record.
inline bool NeedsLayerLine(const FigureOutput& out) {
  return out.outputLayer != nullptr && out.outputLayer->current != out.layer;
}

// Puts "ly%x\n" (the layer's 16-bit pattern) when the output is not on the
// layer of these records, and notes that it now is.
inline void PutLayerLine(RecordText& text, const FigureOutput& out) {
  if (!NeedsLayerLine(out))
    return;
  text.Put("ly");
  text.PutHex(static_cast<std::uint16_t>(out.layer));
  text.EndLine();
  out.outputLayer->current = out.layer;
}

// Writes the "ly" line alone, when one is needed.
inline void WriteLayerLine(const FigureOutput& out) {
  if (!NeedsLayerLine(out))
    return;
  RecordText text(out.output, kMaxLayerLineLength);
  PutLayerLine(text, out);
}

// Writes the figure's record as read, after its z line when the z value is
// above 0 (and under -y the "ly" line before both, when one is needed).
inline void WriteAsRead(std::string_view record, const FigureOutput& out) {
  if (out.latchedZ > 0 || NeedsLayerLine(out)) {
    RecordText zLine(out.output, kMaxLayerLineLength + kMaxZLineLength);
    PutLayerLine(zLine, out);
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
