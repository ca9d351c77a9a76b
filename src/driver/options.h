// The run's options, read once from the command line.
#ifndef KAGEO_DRIVER_OPTIONS_H_
#define KAGEO_DRIVER_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/number_writer.h"
#include "common/text_sink.h"
#include "records/region_corners.h"
#include "region/location.h"

namespace kageo {

// Line and circle records drawn in this colour and line type pass through
// untouched.
struct EraseKey {
  std::int16_t colour = 0;    // compared with the current lc value
  std::int16_t lineType = 0;  // compared with the current lt value
};

// What becomes of an ellipse or elliptic arc: it passes unchanged, or -l
// cuts it at the region's boundary.
enum class EllipseRule { PassUnchanged, Cut };

// How many records a run takes: at most the record limit, or with -n every
// record of the file.
enum class RecordLimit { Capped, None };

struct RunOptions {
  bool showBanner = true;                             // -u clears it
  bool showProgress = true;                           // -c clears it
  bool echoOutline = false;                           // -b and -b2 set it, -b1 clears it
  EraseKey eraseKey;                                  // -e<colour><line type>
  CornerLimit cornerLimit = CornerLimit::Nine;        // -m: NinetyNine, up to 99 corners
  Location keptSide = Location::Outside;              // -o: Inside, the outside is erased
  EllipseRule ellipses = EllipseRule::PassUnchanged;  // -l: Cut, elliptic arcs too
  RecordLimit recordLimit = RecordLimit::Capped;      // -n: None, every record is handled
  // -p: Shortest; figures kept whole go back as read, built records carry
  // the shortest numbers that read back exactly
  NumberText numberText = NumberText::E;
  BoundaryRule boundary = BoundaryRule::ByRays;  // -k: KeptSide, the boundary is kept
  // -j: run from a batch file for a drafter: the -e value is read as typed
  // into the host's prompt, and the console explains itself (driver/drafter.h)
  bool forDrafter = false;
  std::string eraseKeyText;  // what followed the letter of the last -e
  // -y<h>: what the run would erase is written on layer h (0 to 15) instead
  std::optional<std::int16_t> movedLayer;
  // -j: what followed the letter of the last -y, read as a drafter typed it
  // once the options are scanned; none without -y
  std::optional<std::string> movedLayerText;
};

// What the -e value that a drafter typed reads as: two digits, ASCII or
// full-width, with ASCII and ideographic spaces anywhere skipped ("3 2" is
// 32); nothing but spaces is no key.
enum class DraftersKeyReading { NoKey, Key, Unreadable };
DraftersKeyReading ReadDraftersEraseKey(std::string_view text, EraseKey& key);

// What the -y value that a drafter typed reads as: one hex digit, ASCII or
// full-width (０ to ９, Ａ to Ｆ, ａ to ｆ), with ASCII and ideographic spaces
// anywhere skipped; nothing when it is anything else, nothing at all included.
std::optional<std::int16_t> ReadDraftersLayer(std::string_view text);

// Applies one argument whose first character is "-" or "/". An unknown letter,
// or none, writes "\nIllegal Option.\n" to errors and changes nothing. The
// number of -e may be written in CP932 full-width digits and signs; -y takes
// exactly one hex digit, and anything else after it is an illegal option,
// unless options.forDrafter is set: then the -y value is only kept, for
// ReadDraftersLayer.
void ParseOption(std::string_view argument, RunOptions& options, TextSink& errors);

// The options of the arguments that are options, in their order, with -j
// in force for all of them wherever it stands.
RunOptions ScanOptions(std::span<const std::string_view> arguments, TextSink& errors);

// True when the argument is an option: its first character is "-" or "/".
bool IsOption(std::string_view argument);

// "--help" (or "/?" and "-?", as Windows programs are asked) and "--version"
// are answered before any run and touch no file.
enum class InformationRequest { None, Help, Version };

// The first argument that is exactly "--help", "/?", "-?" or "--version"
// decides. Every other argument, "--HELP", "--helpx" and "/?x" among them, is
// left to ParseOption.
InformationRequest FindInformationRequest(std::span<const std::string_view> arguments);

// Writes the answer in ASCII: usage, options and exit statuses for Help, the
// name and version for Version, nothing for None.
void WriteInformation(InformationRequest request, TextSink& output);

// Writes the answer to a "--help" or "--version" among the arguments; true
// when there was one, and the run then ends with status 0.
bool AnswerInformationRequest(std::span<const std::string_view> arguments, TextSink& output);

}  // namespace kageo

#endif  // KAGEO_DRIVER_OPTIONS_H_
