/*
 * Turns command-line arguments into one SVG picture and an exit status. Control runs one way: the
 * arguments are parsed, every input file is read into a drawing, the drawings are wrapped in one
 * or two panels, and the rendered text is written by way of a replacement file. Each step reports
 * failure through a bool and a shared error string, and the first failure ends the run. Because
 * the output is opened last, a bad argument or an unreadable input leaves an existing picture as
 * it was.
 */
#include "view/run_view.h"

#include <memory>
#include <vector>

#include "files/replacement_file.h"
#include "records/record_grammar.h"
#include "view/cp932.h"
#include "view/exchange_reader.h"
#include "view/svg_picture.h"

namespace kageo::view {
namespace {

// RunView cuts this text at its first blank line to get the short form shown after a wrong
// argument, so the synopsis must stay first and hold no blank line itself.
constexpr std::string_view kUsage =
    "Usage: kageo-view [-l] [-y<h>] [--english] BEFORE AFTER -o OUT.svg\n"
    "       kageo-view [-l] [-y<h>] [--english] FILE -o OUT.svg\n"
    "\n"
    "Draws exchange files (jwc_temp.txt) as an SVG picture: BEFORE and AFTER side\n"
    "by side, on the same scale and in the same frame, or one FILE alone.\n"
    "\n"
    "Drawn: lines and polyline segments; circles and arcs, counter-clockwise from\n"
    "start to end, the tilt folded into the angles as kageo folds it; ellipses with\n"
    "their ratio and tilt, where the start and end of an elliptic arc are taken as\n"
    "parametric angles (the point at angle t is the centre plus, turned by the tilt,\n"
    "(radius cos t, radius ratio sin t)); points as dots; texts along their\n"
    "baseline, decoded from CP932. Colours follow the lc records in force (a fixed\n"
    "palette for 1 to 9, grey for any other). The erase region of the hp records is\n"
    "a dashed outline with its corners numbered; an AFTER without hp records (as\n"
    "kageo writes it) shows the region of BEFORE. Records kageo does not handle as\n"
    "figures are skipped. y points up; the bar under each panel is a length in\n"
    "drawing units. The AFTER panel shows BEFORE in pale grey under its own\n"
    "figures, so what kageo erased stays there as a grey ghost. The titles and\n"
    "the key of the colours are in Japanese unless --english is given.\n"
    "\n"
    "  -o FILE     write the picture to FILE\n"
    "  -l          read ellipses as kageo -l does: every finite ratio above 0 other\n"
    "              than 1 makes an ellipse (a ratio of 2 too, otherwise a circle),\n"
    "              for files that kageo -l cut\n"
    "  -y<h>       draw the figures on layer h (one hex digit, as kageo -y<h>\n"
    "              takes it) dashed in the region's colour: what kageo -y moved\n"
    "              there instead of erasing it\n"
    "  --english   titles and key in English\n"
    "  -h, --help  show this text\n"
    "\n"
    "Exit status 0 when the picture was written, 1 otherwise (nothing is written\n"
    "then).\n";

// The defaults are what a run without options uses. files keeps the order of the command line,
// which decides which file is BEFORE and which is AFTER.
struct ViewArguments {
  std::vector<std::string> files;
  std::string output;
  bool help = false;
  EllipseReading ellipses = EllipseReading::AsWithoutL;  // -l
  Language language = Language::Japanese;                // --english
  MovedLayer movedLayer;                                 // -y<h>
};

void Report(TextSink& errors, std::string_view message) {
  std::string line = "kageo-view: ";
  line += message;
  line += '\n';
  errors.Write(line);
}

// Returns false, with a message in error, for arguments that ask for no picture.
bool ParseArguments(std::span<const std::string_view> arguments,
                    ViewArguments& parsed,
                    std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view a = arguments[i];
    // Help ends the parsing at once, before the checks on files and output, so "--help" alone is
    // valid. An error found further left still wins: "-x --help" reports -x.
    if (a == "-h" || a == "--help") {
      parsed.help = true;
      return true;
    }
    if (a == "-o") {
      if (i + 1 == arguments.size()) {
        error = "-o needs a file name";
        return false;
      }
      // The next argument is taken as the name whatever it looks like, and the increment keeps the
      // loop from reading it again as a file or option. A later -o replaces an earlier one.
      parsed.output = arguments[++i];
    } else if (a == "-l") {
      parsed.ellipses = EllipseReading::AsWithL;
    } else if (a == "--english") {
      parsed.language = Language::English;
    } else if (a.starts_with("-y") && ReadLayerDigit(a.substr(2)).has_value()) {
      parsed.movedLayer = ReadLayerDigit(a.substr(2));
    } else if (a.size() > 1 && a[0] == '-') {
      // A -y without exactly one hex digit ends up here too: "-y10" fails the test above and is
      // reported as unknown. A lone "-" is too short for this branch and counts as a file name.
      error = "unknown option " + std::string(a);
      return false;
    } else {
      parsed.files.emplace_back(a);
    }
  }
  // Checked only after the loop, so options may stand before, between or after the files.
  if (parsed.files.empty() || parsed.files.size() > 2) {
    error = "give one exchange file, or two (before and after)";
    return false;
  }
  if (parsed.output.empty()) {
    error = "no picture file given (-o OUT.svg)";
    return false;
  }
  return true;
}

// True when text is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    char32_t value = c;
    char32_t smallest = 0;
    if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      value = c & 0x07;
      smallest = 0x10000;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      value = c & 0x0F;
      smallest = 0x800;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      value = c & 0x1F;
      smallest = 0x80;
    } else if (c >= 0x80) {
      // What remains here is 80 to C1 and F5 to FF: continuation bytes without a lead, leads that
      // could only start overlong forms, and leads beyond U+10FFFF.
      return false;
    }
    // A sequence cut off by the end of the text is refused before the loop below reads its missing
    // bytes.
    if (i + length > text.size())
      return false;
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80)
        return false;
      // Each continuation byte adds six bits: E4 BA 9C gives 4, then 13A, then 4E9C (hex).
      value = (value << 6) | (next & 0x3F);
    }
    // The lead byte alone can't rule these out: E0 80 80 gives 0, below 800; ED A0 80 gives the
    // surrogate D800; F4 90 80 80 gives 110000 (all hex).
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

// A file name for the title: as given when it is UTF-8, else read as CP932
// (the Windows code page of the host's users).
std::string TitleName(const std::string& name) {
  // UTF-8 is tried first, so a CP932 name whose bytes also form valid UTF-8 is shown as UTF-8.
  // Plain ASCII names pass unchanged.
  if (IsUtf8(name))
    return name;
  std::string text;
  AppendCp932AsUtf8(text, name);
  return text;
}

}  // namespace

bool WriteReplacing(FileSystem& fs,
                    const std::string& target,
                    std::string_view bytes,
                    std::uint64_t seed,
                    std::string& error) {
  // The picture is no DOS text file: its line feeds stay as they are.
  ReplacementFile file(fs, target, seed, LineEnd::Lf);
  if (!file.Open()) {
    error = "cannot write " + target;
    return false;
  }
  file.sink().Write(bytes);
  // The result of the write above isn't looked at; success is decided here, and target is replaced
  // only by this step.
  if (file.Commit() != ReplacementFile::CommitResult::Done) {
    error = "cannot write " + target;
    return false;
  }
  error.clear();
  return true;
}

int RunView(std::span<const std::string_view> arguments,
            FileSystem& fs,
            TextSink& out,
            TextSink& errors) {
  ViewArguments parsed;
  std::string error;
  if (!ParseArguments(arguments, parsed, error)) {
    Report(errors, error);
    // The + 1 keeps the first of the two line feeds, so the synopsis ends with a complete line.
    errors.Write(kUsage.substr(0, kUsage.find("\n\n") + 1));
    return kViewFailed;
  }
  if (parsed.help) {
    out.Write(kUsage);
    return kViewDone;
  }
  // Sized once and never grown afterwards: the panels below keep pointers to these elements, which
  // a reallocation would leave dangling.
  std::vector<Drawing> drawings(parsed.files.size());
  for (std::size_t i = 0; i < parsed.files.size(); ++i) {
    if (!ReadExchangeFile(fs, parsed.files[i], drawings[i], error, parsed.ellipses,
                          parsed.movedLayer)) {
      Report(errors, error);
      return kViewFailed;
    }
  }
  std::vector<Panel> panels;
  if (drawings.size() == 1) {
    panels.push_back({.id = "file",
                      .title = TitleName(parsed.files[0]),
                      .drawing = &drawings[0],
                      .region = drawings[0].regionCorners,
                      .ghosts = nullptr,
                      .source = {}});
  } else {
    // An AFTER with its own hp corners keeps them; only an empty list falls back to those of
    // BEFORE.
    const std::vector<Point2>& afterRegion =
        drawings[1].regionCorners.empty() ? drawings[0].regionCorners : drawings[1].regionCorners;
    const bool english = parsed.language == Language::English;
    // RenderSvg places panels from left to right in the order they are pushed, so BEFORE must come
    // first.
    panels.push_back({.id = "before",
                      // "実行前" (before the run)
                      .title = english ? "before" : "\xe5\xae\x9f\xe8\xa1\x8c\xe5\x89\x8d",
                      .drawing = &drawings[0],
                      .region = drawings[0].regionCorners,
                      .ghosts = nullptr,
                      .source = TitleName(parsed.files[0])});
    // What was erased shows as the drawing before, in grey under the figures kept.
    panels.push_back({.id = "after",
                      // "実行後" (after the run)
                      .title = english ? "after" : "\xe5\xae\x9f\xe8\xa1\x8c\xe5\xbe\x8c",
                      .drawing = &drawings[1],
                      .region = afterRegion,
                      .ghosts = &drawings[0],
                      .source = TitleName(parsed.files[1])});
  }
  // The rendered string is a temporary that lives until this call returns, long enough for the
  // view WriteReplacing takes of it.
  if (!WriteReplacing(fs, parsed.output, RenderSvg(panels, parsed.language), FreshSeed(), error)) {
    Report(errors, error);
    return kViewFailed;
  }
  return kViewDone;
}

}  // namespace kageo::view
