#include "driver/options.h"

#include <string>

#include "common/number_reader.h"
#include "records/record_grammar.h"

namespace kageo {
namespace {

constexpr std::string_view kHelp =
    "Usage: kageo [-u] [-c] [-e<colour><line type>] [-b | -b1 | -b2] [-m] [-o]\n"
    "             [-p] [-k] [-l] [-n] [-y<h>] [-j]\n"
    "       kageo --help | -? | /? | --version\n"
    "\n"
    "An external transformation for JW_CAD. JW_CAD writes the selected figures\n"
    "and the corners of a polygon (3 to 9 corners, in the point records hpN+\n"
    "or hpN-) into jwc_temp.txt in the current folder; kageo erases everything\n"
    "inside the polygon and rewrites jwc_temp.txt for JW_CAD to read back. Lines,\n"
    "polylines, circles and arcs are cut at the polygon's edges; points and\n"
    "texts inside are dropped; ellipses are kept as they are unless -l is given.\n"
    "\n"
    "Options start with - or /, in either case:\n"
    "  -u          no banner\n"
    "  -c          no progress counter\n"
    "  -e<digits>  keep lines and circles of one colour and line type: the last\n"
    "              digit is the line type, the digits before it the colour\n"
    "              (-e23: colour 2, line type 3); full-width digits and\n"
    "              signs, as typed with the IME on, count as their ASCII forms\n"
    "  -b, -b2     write the polygon's outline into the result\n"
    "  -b1         do not write the outline (the default)\n"
    "  -m          up to 99 corners (hpN+ or hpN- with any number N); every\n"
    "              corner from 1 to the last must be given\n"
    "  -o          erase the outside instead: keep only what lies inside the\n"
    "              polygon (-e figures, and ellipses without -l, are kept as\n"
    "              without it)\n"
    "  -p          precise: a figure kept whole goes back exactly as JW_CAD\n"
    "              wrote it, and the numbers of cut pieces and of the outline\n"
    "              are written in full (the shortest text that reads back to\n"
    "              the same value) instead of with 7 digits; kept pieces that\n"
    "              meet are joined, a figure whose pieces are all kept is kept\n"
    "              whole, only a piece whose ends are equal is dropped as of\n"
    "              length zero, and a line of length zero is kept or erased by\n"
    "              where its point lies\n"
    "  -k          the boundary is kept: a probe that lies on an edge (within\n"
    "              the tolerance) counts as on the kept side, with or without\n"
    "              -o; the probes are the middle of each line and polyline\n"
    "              piece, a point, and a text's start, middle and end, so a\n"
    "              frame drawn on the polygon stays whole; circles and arcs\n"
    "              are decided as without it\n"
    "  -l          cut ellipses and elliptic arcs at the edges too (their start\n"
    "              and end are parametric angles, from the axis the tilt turns)\n"
    "  -n          no record limit: every record is handled, however many the\n"
    "              file holds (without -n more than 50000 are refused)\n"
    "  -y<h>       move instead of erase: what would be erased is written on\n"
    "              layer h (one hex digit, 0 to F) of its own layer group\n"
    "  -j          as the batch files run it: -e takes two digits and -y one hex\n"
    "              digit, full-width or not, spaces skipped, and anything else\n"
    "              refuses the run; a one-line banner, the erase key and the\n"
    "              layer shown; every message on standard error with a line in\n"
    "              Japanese after it, and status 2 after a message\n"
    "  --help, -?, /?  show this text and end\n"
    "  --version   show the version and end\n"
    "Any other option prints \"Illegal Option.\" and the run goes on.\n"
    "\n"
    "Exit status:\n"
    "  0    jwc_temp.txt was rewritten (after a wrong number of corners too:\n"
    "       it then holds the error message for JW_CAD)\n"
    "  1    jwc_temp.txt was left as JW_CAD wrote it (more than 50000 records\n"
    "       without -n, another run in the same folder, a file could not be\n"
    "       read or written, memory ran out, or an erase key or a layer -j\n"
    "       cannot read)\n"
    "  2    (-j only) jwc_temp.txt was rewritten, after a message\n"
    "  255  jwc_temp.txt could not be opened, or the folder lets kageo create\n"
    "       no file (read-only, or not listable)\n"
    "Every message on standard error ends with a line feed.\n";

// CP932 full-width characters that the host's prompt passes on as typed when
// the IME is on.
constexpr unsigned char kFullWidthLead = 0x82;      // ０ to ９ are 0x82 0x4F to 0x58
constexpr unsigned char kFullWidthZero = 0x4F;      // ０
constexpr unsigned char kFullWidthNine = 0x58;      // ９
constexpr unsigned char kFullWidthSignLead = 0x81;  // ＋ is 0x81 0x7B, － 0x81 0x7C
constexpr unsigned char kFullWidthPlus = 0x7B;
constexpr unsigned char kFullWidthMinus = 0x7C;
constexpr unsigned char kIdeographicSpace = 0x40;   // 　 is 0x81 0x40
constexpr unsigned char kFullWidthCapitalA = 0x60;  // Ａ to Ｆ are 0x82 0x60 to 0x65
constexpr unsigned char kFullWidthCapitalF = 0x65;
constexpr unsigned char kFullWidthSmallA = 0x81;  // ａ to ｆ are 0x82 0x81 to 0x86
constexpr unsigned char kFullWidthSmallF = 0x86;

// The two bytes of text at pos, when there are two.
bool IsPairAt(std::string_view text,
              std::size_t pos,
              unsigned char lead,
              unsigned char low,
              unsigned char high) {
  // The test is written as pos + 1 because size() - 1 would wrap round to a huge value on empty
  // text. The casts matter where char is signed: 0x82 would be read as a negative number there and
  // never equal the lead byte.
  if (pos + 1 >= text.size() || static_cast<unsigned char>(text[pos]) != lead)
    return false;
  auto trail = static_cast<unsigned char>(text[pos + 1]);
  return trail >= low && trail <= high;
}

// Written out instead of calling std::isspace, which depends on the locale and is undefined for
// the negative values a CP932 byte can have as a char.
bool IsCSpaceByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The start of text as far as a decimal number reaches (white space, one
// sign, digits), with full-width digits and signs in their ASCII forms; any
// other character ends it, as for ASCII text alone.
std::string AsciiNumberPrefix(std::string_view text) {
  // For example, the bytes 0x82 0x51 followed by an ASCII "3" give "23". The result can be empty
  // or a lone sign, which is left to ParseLeadingInt.
  std::string ascii;
  std::size_t pos = 0;
  while (pos < text.size() && IsCSpaceByte(text[pos])) ascii += text[pos++];
  // One sign, only where the number begins.
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    ascii += text[pos++];
  } else if (IsPairAt(text, pos, kFullWidthSignLead, kFullWidthPlus, kFullWidthMinus)) {
    ascii += static_cast<unsigned char>(text[pos + 1]) == kFullWidthPlus ? '+' : '-';
    pos += 2;
  }
  // Each pass either moves pos forward by one or two bytes or returns, so the loop ends. ASCII and
  // full-width digits may be mixed, and a second sign ends the number here.
  for (;;) {
    if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      ascii += text[pos++];
    } else if (IsPairAt(text, pos, kFullWidthLead, kFullWidthZero, kFullWidthNine)) {
      // The full-width digits are consecutive, so the distance from zero is the digit's value:
      // 0x52 - 0x4F = 3 gives '3'.
      ascii +=
          static_cast<char>('0' + (static_cast<unsigned char>(text[pos + 1]) - kFullWidthZero));
      pos += 2;
    } else {
      return ascii;
    }
  }
}

// The digit at pos, ASCII or full-width, and the bytes it takes; 0 bytes
// when there is none.
std::size_t DigitAt(std::string_view text, std::size_t pos, int& digit) {
  if (text[pos] >= '0' && text[pos] <= '9') {
    digit = text[pos] - '0';
    return 1;
  }
  if (!IsPairAt(text, pos, kFullWidthLead, kFullWidthZero, kFullWidthNine))
    return 0;
  digit = static_cast<unsigned char>(text[pos + 1]) - kFullWidthZero;
  return 2;
}

// The hex digit at pos, ASCII or full-width, and the bytes it takes; 0
// bytes when there is none.
std::size_t HexDigitAt(std::string_view text, std::size_t pos, int& digit) {
  if (std::optional<std::int16_t> ascii = ReadLayerDigit(text.substr(pos, 1))) {
    digit = *ascii;
    return 1;
  }
  if (std::size_t taken = DigitAt(text, pos, digit))
    return taken;
  if (IsPairAt(text, pos, kFullWidthLead, kFullWidthCapitalA, kFullWidthCapitalF)) {
    digit = 10 + (static_cast<unsigned char>(text[pos + 1]) - kFullWidthCapitalA);
    return 2;
  }
  if (IsPairAt(text, pos, kFullWidthLead, kFullWidthSmallA, kFullWidthSmallF)) {
    digit = 10 + (static_cast<unsigned char>(text[pos + 1]) - kFullWidthSmallA);
    return 2;
  }
  return 0;
}

// The blank a drafter may type anywhere in an answer, ASCII or ideographic,
// and the bytes it takes; 0 bytes when there is none.
std::size_t BlankAt(std::string_view text, std::size_t pos) {
  if (text[pos] == ' ')
    return 1;
  return IsPairAt(text, pos, kFullWidthSignLead, kIdeographicSpace, kIdeographicSpace) ? 2 : 0;
}

// The digits of a value as a drafter types it, blanks anywhere skipped, each
// read by digitAt: their count, or -1 when a character is no digit or there
// are more than N.
template <std::size_t N>
int ReadTypedDigits(std::string_view text,
                    std::size_t (*digitAt)(std::string_view, std::size_t, int&),
                    int (&digits)[N]) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (std::size_t blank = BlankAt(text, pos)) {
      pos += blank;
      continue;
    }
    int digit = 0;
    std::size_t taken = digitAt(text, pos, digit);
    if (taken == 0 || count == N)
      return -1;
    digits[count++] = digit;
    pos += taken;
  }
  return static_cast<int>(count);
}

// The option's letter in lower case, or '\0' when it has none.
char OptionLetter(std::string_view argument) {
  char letter = argument.size() > 1 ? argument[1] : '\0';
  if (letter >= 'A' && letter <= 'Z')
    letter = static_cast<char>(letter - 'A' + 'a');
  return letter;
}

// "/?" and "-?", the Windows way of asking for help.
bool IsQuestionMark(std::string_view argument) { return argument == "/?" || argument == "-?"; }

}  // namespace

// The empty test has to come first, since reading argument[0] of an empty string_view is
// undefined.
bool IsOption(std::string_view argument) {
  return !argument.empty() && (argument[0] == '-' || argument[0] == '/');
}

DraftersKeyReading ReadDraftersEraseKey(std::string_view text, EraseKey& key) {
  int digits[2];
  int count = ReadTypedDigits(text, DigitAt, digits);
  if (count == 0)
    return DraftersKeyReading::NoKey;
  if (count != 2)
    return DraftersKeyReading::Unreadable;
  key.colour = static_cast<std::int16_t>(digits[0]);
  key.lineType = static_cast<std::int16_t>(digits[1]);
  return DraftersKeyReading::Key;
}

std::optional<std::int16_t> ReadDraftersLayer(std::string_view text) {
  int digit[1];
  if (ReadTypedDigits(text, HexDigitAt, digit) != 1)
    return std::nullopt;
  return static_cast<std::int16_t>(digit[0]);
}

void ParseOption(std::string_view argument, RunOptions& options, TextSink& errors) {
  switch (OptionLetter(argument)) {
    case 'u':
      options.showBanner = false;
      break;
    case 'c':
      options.showProgress = false;
      break;
    case 'e': {
      // The digits give colour and line type together: -e23 is colour 2,
      // line type 3. Division truncates and the remainder keeps the sign.
      // Full-width digits and signs, typed with the IME on, count as ASCII.
      int key = ParseLeadingInt(AsciiNumberPrefix(argument.substr(2)));
      options.eraseKey.colour = static_cast<std::int16_t>(key / 10);
      options.eraseKey.lineType = static_cast<std::int16_t>(key % 10);
      options.eraseKeyText = argument.substr(2);
      break;
    }
    case 'j':
      options.forDrafter = true;
      break;
    case 'm':
      options.cornerLimit = CornerLimit::NinetyNine;
      break;
    case 'o':
      options.keptSide = Location::Inside;
      break;
    case 'l':
      options.ellipses = EllipseRule::Cut;
      break;
    case 'p':
      options.numberText = NumberText::Shortest;
      break;
    case 'y':
      // A drafter's answer is read as typed once every option is known: an
      // answer that cannot be read refuses the run instead.
      if (options.forDrafter) {
        options.movedLayerText = std::string(argument.substr(2));
      } else if (std::optional<std::int16_t> layer = ReadLayerDigit(argument.substr(2))) {
        options.movedLayer = layer;
      } else {
        errors.Write("\nIllegal Option.\n");
      }
      break;
    case 'k':
      options.boundary = BoundaryRule::KeptSide;
      break;
    case 'n':
      options.recordLimit = RecordLimit::None;
      break;
    case 'b':
      // Only a third character "1" turns the echo off again.
      options.echoOutline = !(argument.size() > 2 && argument[2] == '1');
      break;
    default:
      errors.Write("\nIllegal Option.\n");
      break;
  }
}

RunOptions ScanOptions(std::span<const std::string_view> arguments, TextSink& errors) {
  RunOptions options;
  for (std::string_view argument : arguments) {
    if (IsOption(argument) && OptionLetter(argument) == 'j')
      options.forDrafter = true;
  }
  for (std::string_view argument : arguments) {
    if (IsOption(argument))
      ParseOption(argument, options, errors);
  }
  return options;
}

// Order among the arguments decides: "--version --help" gives Version. Other arguments before the
// match are passed over without being checked.
InformationRequest FindInformationRequest(std::span<const std::string_view> arguments) {
  for (std::string_view argument : arguments) {
    if (argument == "--help" || IsQuestionMark(argument))
      return InformationRequest::Help;
    if (argument == "--version")
      return InformationRequest::Version;
  }
  return InformationRequest::None;
}

void WriteInformation(InformationRequest request, TextSink& output) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new InformationRequest value missing here.
  switch (request) {
    case InformationRequest::None:
      break;
    case InformationRequest::Help:
      output.Write(kHelp);
      break;
    case InformationRequest::Version:
      // The pieces are joined as adjacent string literals, so KAGEO_VERSION must be defined as a
      // quoted string at compile time.
      output.Write("kageo " KAGEO_VERSION "\n");
      break;
  }
}

bool AnswerInformationRequest(std::span<const std::string_view> arguments, TextSink& output) {
  InformationRequest request = FindInformationRequest(arguments);
  WriteInformation(request, output);
  return request != InformationRequest::None;
}

}  // namespace kageo
