#include "driver/dispatch.h"

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "clip/circle_clip.h"
#include "clip/ellipse_clip.h"
#include "clip/figure_output.h"
#include "common/number_reader.h"
#include "common/number_writer.h"
#include "driver/figure_handlers.h"
#include "records/record_grammar.h"

namespace kageo {
namespace {

// "he  範囲エラー\n" (range error)
constexpr std::string_view kRangeErrorRecord = "he  \x94\xcd\x88\xcd\x83\x47\x83\x89\x81\x5b\n";

// Writes the record as read, after its z line when the z value is above 0.
// Figures that cannot be handled (read before the region is known, or with
// missing numbers) come back this way: nothing is fabricated or lost.
void WriteBack(std::string_view record, const FigureOutput& out) { WriteAsRead(record, out); }

// "z%d\n%s": the erase-key pass-through states the z value even when it is 0.
void PassThrough(std::string_view record, const FigureOutput& out) {
  {
    RecordText zLine(out.output, kMaxLayerLineLength + kMaxZLineLength);
    PutLayerLine(zLine, out);
    zLine.Put("z");
    zLine.PutDecimal(out.latchedZ);
    zLine.EndLine();
  }
  out.output.Write(record);
}

Location Opposite(Location side) {
  return side == Location::Inside ? Location::Outside : Location::Inside;
}

bool MatchesEraseKey(const AttributeState& attributes, const EraseKey& key) {
  return key.colour == attributes.Current(Attribute::Lc) &&
         key.lineType == attributes.Current(Attribute::Lt);
}

// The attribute an attribute record sets, and whether it is read in
// hexadecimal ("%x": cn, pn, lg, ly) or decimal ("%d": lt, lc).
struct AttributeRecord {
  Attribute attribute;
  bool hexadecimal;
};

AttributeRecord AttributeRecordOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::TextType:
      return {Attribute::Cn, true};
    case RecordKind::PenNumber:
      return {Attribute::Pn, true};
    case RecordKind::LayerGroup:
      return {Attribute::Lg, true};
    case RecordKind::Layer:
      return {Attribute::Ly, true};
    case RecordKind::LineType:
      return {Attribute::Lt, false};
    default:
      return {Attribute::Lc, false};
  }
}

// Reads the value from position 3; a value that cannot be read leaves the
// current one. The first-value rule runs either way. True when the value
// was read.
bool ReadAttribute(std::string_view record, RecordKind kind, AttributeState& attributes) {
  AttributeRecord target = AttributeRecordOf(kind);
  NumberScanner scanner(FromPosition(record, 3));
  bool read = false;
  if (target.hexadecimal) {
    unsigned int value;
    if ((read = scanner.ReadHex(value))) {
      attributes.Set(target.attribute, static_cast<std::int16_t>(value));
    }
  } else {
    int value;
    if ((read = scanner.ReadInt(value))) {
      attributes.Set(target.attribute, static_cast<std::int16_t>(value));
    }
  }
  bool setFirst = attributes.ApplyFirstValueRule(target.attribute);
  if (target.attribute == Attribute::Cn)
    attributes.NoteTextTypeRecord(record, setFirst);
  return read;
}

// The first two checks of a line or ci record, in this order: a record in
// the erase key's colour and line type passes through, and one read before
// the region is known is written back. True when one of them wrote the record.
bool TryWriteUnclipped(std::string_view record,
                       const RunState& state,
                       const RunOptions& options,
                       const FigureOutput& out) {
  if (MatchesEraseKey(state.attributes, options.eraseKey)) {
    PassThrough(record, out);
    return true;
  }
  if (state.regionPending) {
    WriteBack(record, out);
    return true;
  }
  return false;
}

void HandleLine(std::string_view record,
                RunState& state,
                const RunOptions& options,
                const FigureOutput& out) {
  if (TryWriteUnclipped(record, state, options, out))
    return;
  Segment segment;
  if (!ReadLineNumbers(record, segment))
    return WriteBack(record, out);
  // A line of zero length is dropped; under -p it is located by its point
  // as the clipper locates a line that is one point.
  if (!JoinsKeptPieces(out) && segment.x1 == segment.x2 && segment.y1 == segment.y2)
    return;
  ClipLineRecord(segment, state.region, state.segmentCuts, state.linePieces, state.polyline, out);
}

void HandleCircle(std::string_view record,
                  RunState& state,
                  const RunOptions& options,
                  const FigureOutput& out) {
  if (TryWriteUnclipped(record, state, options, out))
    return;
  CircleRecord circle;
  // Centre and radius are needed; the rest keep their defaults.
  if (!ReadCircleNumbers(record, circle))
    return WriteBack(record, out);
  if (options.ellipses == EllipseRule::Cut && IsCutEllipse(circle))
    return ClipEllipseRecord(circle, state.region, state.arcCuts, state.arcPieces, out);
  ClipCircleRecord(circle, state.region, state.arcCuts, state.arcPieces, out);
}

void HandleText(std::string_view record, RunState& state, const FigureOutput& out) {
  if (state.regionPending)
    return WriteBack(record, out);
  TextBaseline text{};
  if (!ReadTextNumbers(record, text))
    return WriteBack(record, out);
  if (DecideText(state.region, text, out.keptSide, out.boundary) == Verdict::Keep)
    WriteBack(record, out);
  else if (out.moved != nullptr)
    WriteBack(record, *out.moved);
}

void HandlePoint(std::string_view record, RunState& state, const FigureOutput& out) {
  if (state.regionPending)
    return WriteBack(record, out);
  Point point{};
  if (!ReadPointNumbers(record, point))
    return WriteBack(record, out);
  HandlePointRecord(state.region, point, out);
}

DispatchResult HandleComment(std::string_view record,
                             RunState& state,
                             const RunOptions& options,
                             const RecordStreams& streams) {
  streams.output.Write(record);
  DispatchResult result = DispatchResult::Continue;
  if (state.regionPending) {
    state.regionPending = false;
    RegionSetUpOutput out{options.echoOutline, streams.output, streams.console, options.numberText};
    if (!SetUpEraseRegionIn(state.region, state.corners, options.cornerLimit,
                            state.attributes.Current(Attribute::Lg), out)) {
      streams.output.Write(kRangeErrorRecord);
      result = DispatchResult::Stop;
    }
  }
  state.polyline.active = false;
  state.polyline.open = false;
  return result;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, DispatchResult result) {
  return os << (result == DispatchResult::Continue ? "Continue" : "Stop");
}

DispatchResult DispatchRecord(std::string_view record,
                              RunState& state,
                              const RunOptions& options,
                              const RecordStreams& streams) {
  RecordKind kind = ClassifyRecord(record);
  if (LatchesZ(kind))
    state.attributes.LatchZ();
  AttributeState& attributes = state.attributes;
  FigureOutput figure{streams.output,     streams.console, attributes.latchedZ, options.keptSide,
                      options.numberText, record,          options.boundary};
  // -y: every record but a moved one goes on the input's current layer, and
  // a moved one on the layer of -y, from the other side's output.
  std::optional<FigureOutput> moved;
  if (options.movedLayer) {
    figure.layer = attributes.Current(Attribute::Ly);
    figure.outputLayer = &state.outputLayer;
    moved.emplace(figure);
    moved->keptSide = Opposite(options.keptSide);
    moved->layer = *options.movedLayer;
    figure.moved = &*moved;
  }

  switch (kind) {
    case RecordKind::Layer:
      // The record itself brings the output onto the layer it gives; one
      // whose value cannot be read leaves both where they were.
      if (ReadAttribute(record, kind, attributes))
        state.outputLayer.current = attributes.Current(Attribute::Ly);
      streams.output.Write(record);
      break;
    case RecordKind::LayerGroup:
    case RecordKind::LineType:
    case RecordKind::LineColour:
    case RecordKind::TextType:
    case RecordKind::PenNumber:
      ReadAttribute(record, kind, attributes);
      WriteLayerLine(figure);
      streams.output.Write(record);
      break;
    case RecordKind::CopiedAsRead:
    // Kinds kageo does not handle (blocks, solids, dimensions, ...) lie
    // outside its knowledge, not inside the region: they go back as read.
    case RecordKind::OtherP:
    case RecordKind::OtherFirst:
      WriteLayerLine(figure);
      streams.output.Write(record);
      break;
    case RecordKind::Circle:
      HandleCircle(record, state, options, figure);
      break;
    case RecordKind::Text:
      HandleText(record, state, figure);
      break;
    case RecordKind::PointFigure:
      HandlePoint(record, state, figure);
      break;
    case RecordKind::PolylineStart:
      state.polyline.active = true;
      break;
    case RecordKind::Line:
      HandleLine(record, state, options, figure);
      break;
    case RecordKind::ZValue: {
      int value;
      if (NumberScanner(FromPosition(record, 2)).ReadInt(value)) {
        attributes.pendingZ = static_cast<std::int16_t>(value);
      }
      break;
    }
    case RecordKind::Comment:
      return HandleComment(record, state, options, streams);
    case RecordKind::UntransformedMark:
      WriteLayerLine(figure);
      streams.output.Write("hd\n");
      break;
    case RecordKind::PickedPoint:
    case RecordKind::PickedCount:
    case RecordKind::OtherPicked:
      // Corners read after the region was set up change nothing.
      if (state.regionPending)
        ReadPickedRecord(record, kind, options.cornerLimit, state.corners);
      break;
    case RecordKind::Scales:
      if (state.regionPending)
        ReadScales(record, state.corners);
      break;
    case RecordKind::Dropped:
      // Header records are not echoed: they could change the host's settings.
      break;
  }
  return DispatchResult::Continue;
}

}  // namespace kageo
