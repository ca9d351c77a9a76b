// The record dispatcher: one call per exchange record.
#ifndef KAGEO_DRIVER_DISPATCH_H_
#define KAGEO_DRIVER_DISPATCH_H_

#include <iosfwd>
#include <string>
#include <string_view>

#include "clip/circle_clip.h"
#include "clip/line_clip.h"
#include "common/text_sink.h"
#include "driver/attributes.h"
#include "driver/options.h"
#include "records/region_corners.h"
#include "region/erase_region.h"
#include "region/kernel.h"

namespace kageo {

// Everything the record loop carries from one record to the next.
struct RunState {
  AttributeState attributes;
  RegionCorners corners;       // what the hp and hs records gave, until the first comment record
  EraseRegion region;          // set up from the corners at the first comment record
  SegmentCuts segmentCuts;     // scratch of the line clipper
  LinePieceTables linePieces;  // scratch of the line clipper, both sides
  ArcCuts arcCuts;             // scratch of the circle and ellipse clippers
  ArcSelection arcPieces;      // scratch of the circle and ellipse clippers, both sides
  PolylineState polyline;
  OutputLayer outputLayer;    // -y: the layer the output is on
  bool regionPending = true;  // on until the first comment record
};

struct RecordStreams {
  TextSink& output;   // the work file
  TextSink& console;  // standard output
};

enum class DispatchResult { Continue, Stop };
std::ostream& operator<<(std::ostream& os, DispatchResult result);

// Handles one record (ending in its line feed): parses it, tracks the
// attributes, hands figures to their handlers and copies, rewrites or drops
// it. Returns Stop only after the erase region failed to set up at the first
// comment record, when the range-error record has been written; the record
// loop then copies every later record as read.
DispatchResult DispatchRecord(std::string_view record,
                              RunState& state,
                              const RunOptions& options,
                              const RecordStreams& streams);

}  // namespace kageo

#endif  // KAGEO_DRIVER_DISPATCH_H_
