#include "driver/dispatch.h"

#include <optional>
#include <ostream>
#include <string>

#include "clip/circle_clip.h"
#include "clip/ellipse_clip.h"
#include "clip/figure_output.h"
#include "common/number_reader.h"
#include "common/number_writer.h"
#include "driver/figure_handlers.h"
#include "driver/record_grammar.h"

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
    RecordText zLine(out.output, kMaxZLineLength);
    zLine.Put("z");
    zLine.PutDecimal(out.latchedZ);
    zLine.EndLine();
  }
  out.output.Write(record);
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
// current one. The first-value rule runs either way.
void ReadAttribute(std::string_view record, RecordKind kind, AttributeState& attributes) {
  AttributeRecord target = AttributeRecordOf(kind);
  NumberScanner scanner(FromPosition(record, 3));
  if (target.hexadecimal) {
    unsigned int value;
    if (scanner.ReadHex(value)) {
      attributes.Set(target.attribute, static_cast<std::int16_t>(value));
    }
  } else {
    int value;
    if (scanner.ReadInt(value)) {
      attributes.Set(target.attribute, static_cast<std::int16_t>(value));
    }
  }
  attributes.ApplyFirstValueRule(target.attribute);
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
  // A line of zero length is dropped.
  if (segment.x1 == segment.x2 && segment.y1 == segment.y2)
    return;
  ClipLineRecord(segment, state.region, state.segmentCuts, state.polyline, out);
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
  if (options.cutEllipses && IsCutEllipse(circle))
    return ClipEllipseRecord(circle, state.region, state.arcCuts, out);
  ClipCircleRecord(circle, state.region, state.arcCuts, out);
}

void HandleText(std::string_view record, RunState& state, const FigureOutput& out) {
  if (state.regionPending)
    return WriteBack(record, out);
  TextBaseline text{};
  NumberScanner scanner(FromPosition(record, 3));
  if (!(scanner.ReadDouble(text.start.x) && scanner.ReadDouble(text.start.y) &&
        scanner.ReadDouble(text.vector.x) && scanner.ReadDouble(text.vector.y))) {
    return WriteBack(record, out);
  }
  if (DecideText(state.region, text, out.keptSide) == Verdict::Keep)
    WriteBack(record, out);
}

void HandlePoint(std::string_view record, RunState& state, const FigureOutput& out) {
  if (state.regionPending)
    return WriteBack(record, out);
  Point point{};
  NumberScanner scanner(FromPosition(record, 3));
  if (!(scanner.ReadDouble(point.x) && scanner.ReadDouble(point.y))) {
    return WriteBack(record, out);
  }
  HandlePointRecord(state.region, point, out);
}

void ReadPickedPoint(std::string_view record, EraseRegion& region) {
  int number;
  if (!NumberScanner(FromPosition(record, 3)).ReadInt(number))
    return;
  region.vertexCount = number;
  // The number is the one character before the flag, so it names slot 0 to 9.
  if (number < 0 || number > kMaxVertices)
    return;
  NumberScanner scanner(FromPosition(record, 5));
  if (scanner.ReadDouble(region.points.slots[number].x))
    scanner.ReadDouble(region.points.slots[number].y);
}

void ReadPickedCount(std::string_view record, EraseRegion& region) {
  // A polygon of ten or more corners: the count alone, so that the region
  // check refuses it instead of cutting it down to its first nine corners.
  int number;
  if (NumberScanner(FromPosition(record, 3)).ReadInt(number))
    region.vertexCount = number;
}

// Under -m: corner 1 to 99 is stored and marked as given, also when its
// coordinates do not convert; every number read sets the count, so one
// outside 1 to 99 makes set-up refuse the region.
void ReadManyCornerRecord(std::string_view record, EraseRegion& region) {
  std::optional<CornerNumber> corner = ReadCornerNumber(record);
  if (!corner)
    return;
  region.vertexCount = corner->number;
  if (corner->number < 1 || corner->number > kMaxManyVertices)
    return;
  region.givenCorners.set(static_cast<std::size_t>(corner->number));
  Point& slot = region.points.slots[corner->number];
  NumberScanner scanner(FromPosition(record, corner->coordinatesAt));
  if (scanner.ReadDouble(slot.x))
    scanner.ReadDouble(slot.y);
}

void ReadPickedRecord(std::string_view record,
                      RecordKind kind,
                      const RunOptions& options,
                      EraseRegion& region) {
  if (options.manyCorners)
    return ReadManyCornerRecord(record, region);
  if (kind == RecordKind::PickedPoint)
    return ReadPickedPoint(record, region);
  if (kind == RecordKind::PickedCount)
    return ReadPickedCount(record, region);
}

void ReadScales(std::string_view record, EraseRegion& region) {
  NumberScanner scanner(FromPosition(record, 4));
  for (float& scale : region.layerGroupScale) {
    if (!scanner.ReadFloat(scale))
      break;
  }
}

DispatchResult HandleComment(std::string_view record,
                             RunState& state,
                             const RunOptions& options,
                             const RecordStreams& streams) {
  streams.output.Write(record);
  DispatchResult result = DispatchResult::Continue;
  if (state.regionPending) {
    state.regionPending = false;
    state.region.cornerLimit = options.manyCorners ? CornerLimit::NinetyNine : CornerLimit::Nine;
    RegionSetUpOutput out{options.echoOutline, streams.output, streams.console,
                          options.precise ? NumberText::Shortest : NumberText::E};
    if (SetUpEraseRegion(state.region, state.attributes.Current(Attribute::Lg), out) ==
        SetUpResult::Failed) {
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
  FigureOutput figure{streams.output,
                      streams.console,
                      state.attributes.latchedZ,
                      options.keepInside ? Location::Inside : Location::Outside,
                      options.precise ? NumberText::Shortest : NumberText::E,
                      record};
  AttributeState& attributes = state.attributes;

  switch (kind) {
    case RecordKind::LayerGroup:
    case RecordKind::Layer:
    case RecordKind::LineType:
    case RecordKind::LineColour:
    case RecordKind::TextType:
    case RecordKind::PenNumber:
      ReadAttribute(record, kind, attributes);
      streams.output.Write(record);
      break;
    case RecordKind::CopiedAsRead:
    // Kinds kageo does not handle (blocks, solids, dimensions, ...) lie
    // outside its knowledge, not inside the region: they go back as read.
    case RecordKind::OtherP:
    case RecordKind::OtherFirst:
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
      streams.output.Write("hd\n");
      break;
    case RecordKind::PickedPoint:
    case RecordKind::PickedCount:
    case RecordKind::OtherPicked:
      // Corners read after the region was set up change nothing.
      if (state.regionPending)
        ReadPickedRecord(record, kind, options, state.region);
      break;
    case RecordKind::Scales:
      if (state.regionPending)
        ReadScales(record, state.region);
      break;
    case RecordKind::Dropped:
      // Header records are not echoed: they could change the host's settings.
      break;
  }
  return DispatchResult::Continue;
}

}  // namespace kageo
