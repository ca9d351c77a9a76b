#include "run_properties.h"

#include <algorithm>
#include <span>
#include <unordered_set>

#include "common/number_reader.h"
#include "common/number_writer.h"
#include "common/text_sink.h"
#include "driver/options.h"
#include "driver/run.h"
#include "files/replacement_file.h"
#include "memory_file_system.h"
#include "records/record_grammar.h"

namespace kageo::fuzzing {
namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr char kCtrlZ = '\x1a';

// Where an option's argument comes from.
enum class Argument {
  None,
  EraseKey,    // byte 1 in decimal
  LayerDigit,  // byte 4: a hexadecimal digit in one of the forms of LayerText
};

// An option the input can set: its bit in the header, its text, the
// argument appended to the text, and whether kageo takes it yet (an option
// it does not take would only be reported as illegal).
struct FuzzedOption {
  std::size_t byte;
  unsigned bit;
  std::string_view text;
  Argument argument;
  bool taken;
};

// In the order the arguments are given.
constexpr FuzzedOption kFuzzedOptions[] = {
    {0, 1, "-u", Argument::None, true},
    {0, 2, "-c", Argument::None, true},
    {0, 4, "-b", Argument::None, true},
    {0, 8, "-b1", Argument::None, true},
    {0, 16, "-b2", Argument::None, true},
    {0, 32, "-m", Argument::None, true},
    {0, 64, "-o", Argument::None, true},
    {0, 128, "-e", Argument::EraseKey, true},
    {3, 1, "-l", Argument::None, true},
    {3, 2, "-p", Argument::None, true},
    {3, 4, "-k", Argument::None, true},         // the boundary belongs to the kept side
    {3, 8, "-n", Argument::None, true},         // no limit of 50000 records
    {3, 16, "-y", Argument::LayerDigit, true},  // erased figures move to a layer
    // As the batch files run it: the -e and -y values read as a drafter types them.
    {3, 32, "-j", Argument::None, true},
};

// The layer of -y: the digit of the low four bits of byte, in the form its
// next three bits choose: as kageo takes it by hand, or as only a drafter's
// answer reads (full-width, with blanks), or as neither reads.
std::string LayerText(unsigned char byte) {
  int digit = byte & 15;
  // ０ to ９ are 0x82 0x4F to 0x58, Ａ to Ｆ 0x82 0x60 to 0x65, ａ to ｆ 0x82 0x81 to 0x86.
  auto fullWidth = [digit](unsigned char firstLetter) {
    int trail = digit < 10 ? 0x4F + digit : firstLetter + digit - 10;
    return std::string{'\x82', static_cast<char>(trail)};
  };
  switch ((byte >> 4) & 7) {
    case 0:
      return std::string(1, "0123456789abcdef"[digit]);
    case 1:
      return std::string(1, "0123456789ABCDEF"[digit]);
    case 2:
      return fullWidth(0x60);
    case 3:
      return fullWidth(0x81);
    case 4:
      // An ideographic space (0x81 0x40) before, a blank after.
      return "\x81\x40" + std::string(1, "0123456789ABCDEF"[digit]) + " ";
    case 5:
      return "";  // an empty answer
    case 6:
      return std::string(2, "0123456789abcdef"[digit]);  // two digits
    default:
      return std::string(1, "ghijklmnopqrstuv"[digit]);  // no hex digit
  }
}

std::string ArgumentText(Argument argument, const unsigned char* header) {
  switch (argument) {
    case Argument::None:
      return "";
    case Argument::EraseKey:
      return std::to_string(static_cast<signed char>(header[1]));
    case Argument::LayerDigit:
      return LayerText(header[4]);
  }
  return "";
}
// "要素数オーバー    MAX=50000" and a line feed: standard error after too many
// records.
constexpr std::string_view kTooManyRecordsMessage =
    "\x97\x76\x91\x66\x90\x94\x83\x49\x81\x5b\x83\x6f\x81\x5b    MAX=50000\n";

// What a folder holds besides the exchange file when the input asks for
// leftovers: the work file and a replacement file of runs that were killed
// (both go), an old two-digit temporary name and a file of someone else's
// (both stay as they are).
struct Leftover {
  std::string name;
  std::string bytes;
  bool stays;
};

std::vector<Leftover> Leftovers() {
  return {
      {kWorkFileName, "hq\r\nlc3\r\n", false},
      {ReplacementPrefix(kExchangeFileName) + "0123abcd", "cn1\r\n", false},
      {"jwc_temp.$07", "lc7\r\n", true},
      {"notes.txt", " 0 0 1 1\r\n", true},
  };
}

// A line for a report: long lines are cut.
std::string Shown(std::string_view line) {
  constexpr std::size_t kShown = 120;
  std::string shown(line.substr(0, kShown));
  if (line.size() > kShown)
    shown += "...";
  return shown;
}

// The records of a file as the reader hands them out, each ending in "\n".
std::vector<std::string> ReadRecords(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(kCtrlZ));
  std::vector<std::string> records;
  std::string record;
  for (char c : bytes) {
    if (c == '\r')
      continue;
    record += c;
    if (c == '\n') {
      records.push_back(record);
      record.clear();
    }
  }
  if (!record.empty())
    records.push_back(record + '\n');
  return records;
}

// The numbers a written figure record holds, where they begin, and how many
// it may hold.
struct FigureForm {
  std::string_view prefix;
  std::size_t position;  // 1-based, as the record grammar counts
  std::vector<int> counts;
};

const FigureForm* FormOf(RecordKind kind) {
  static const FigureForm kLine{"", 2, {4}};
  static const FigureForm kCircle{"ci", 3, {3, 7}};
  static const FigureForm kPoint{"pt", 3, {2}};
  switch (kind) {
    case RecordKind::Line:
      return &kLine;
    case RecordKind::Circle:
      return &kCircle;
    case RecordKind::PointFigure:
      return &kPoint;
    default:
      return nullptr;
  }
}

// True when record is the form's prefix and one of its counts of numbers in
// "%e" form, each reading back to a value that prints as it stands.
bool ReadsBack(std::string_view record, const FigureForm& form, NumberText numberText) {
  NumberScanner scanner(FromPosition(record, form.position));
  double values[7];
  int count = 0;
  while (count < 7 && scanner.ReadDouble(values[count])) ++count;
  if (std::find(form.counts.begin(), form.counts.end(), count) == form.counts.end())
    return false;
  std::string written(form.prefix);
  for (int i = 0; i < count; ++i) AppendEachNumber(written, numberText, {values[i]});
  written += '\n';
  return written == record;
}

constexpr std::size_t kWholeFile = std::size_t{1} << 20;

struct Outcome {
  int status;
  StringSink console;
  StringSink errors;
};

// Puts the exchange file and the leftovers in fs and runs kageo there.
Outcome RunIn(testing::MemoryFileSystem& fs,
              const RunInput& input,
              const std::vector<Leftover>& leftovers) {
  fs.Put(kExchangeFileName, input.exchange);
  for (const Leftover& leftover : leftovers) fs.Put(leftover.name, leftover.bytes);
  std::vector<std::string_view> arguments(input.arguments.begin(), input.arguments.end());
  Outcome outcome{0, {}, {}};
  outcome.status = RunTool(arguments, fs, outcome.console, outcome.errors);
  return outcome;
}

std::string CountOf(std::size_t count, std::string_view what) {
  return std::to_string(count) + " " + std::string(what);
}

}  // namespace

RunInput DecodeRunInput(std::string_view bytes) {
  unsigned char header[kHeaderSize] = {};
  std::size_t headerSize = std::min(bytes.size(), kHeaderSize);
  for (std::size_t i = 0; i < headerSize; ++i) header[i] = static_cast<unsigned char>(bytes[i]);
  RunInput input;
  for (const FuzzedOption& option : kFuzzedOptions) {
    if (!option.taken || (header[option.byte] & option.bit) == 0)
      continue;
    input.arguments.push_back(std::string(option.text) + ArgumentText(option.argument, header));
    if (option.text == "-n")
      input.recordCap = false;
    if (option.text == "-p")
      input.numberText = NumberText::Shortest;
  }
  input.leftovers = (header[2] & 1) != 0;
  if (header[2] & 2) {
    for (unsigned i = 0; i < kRecordLimit; ++i) input.exchange += "\r\n";
  }
  input.readChunk = header[2] >> 2;
  input.exchange += bytes.substr(headerSize);
  return input;
}

unsigned long CountRecords(std::string_view exchange) {
  return static_cast<unsigned long>(ReadRecords(exchange).size());
}

std::string CheckDosLines(std::string_view result) {
  for (std::size_t i = 0; i < result.size(); ++i) {
    char c = result[i];
    if (c == '\r' && (i + 1 == result.size() || result[i + 1] != '\n'))
      return "a carriage return without a line feed at byte " + std::to_string(i) + "\n";
    if (c == '\n' && (i == 0 || result[i - 1] != '\r'))
      return "a line feed without a carriage return at byte " + std::to_string(i) + "\n";
    if (c == kCtrlZ)
      return "a Ctrl-Z at byte " + std::to_string(i) + "\n";
  }
  if (!result.empty() && result.back() != '\n')
    return "the last line has no line end\n";
  return "";
}

std::string CheckFigureLines(std::string_view result, std::string_view input, NumberText form) {
  std::vector<std::string> inputRecords = ReadRecords(input);
  std::unordered_set<std::string_view> copied(inputRecords.begin(), inputRecords.end());
  std::string failures;
  for (const std::string& record : ReadRecords(result)) {
    const FigureForm* figure = FormOf(ClassifyRecord(record));
    if (figure == nullptr || copied.count(record) != 0)
      continue;
    if (!ReadsBack(record, *figure, form))
      failures += "a figure line that does not read back: " + Shown(record);
  }
  return failures;
}

std::string CheckWholeRun(std::string_view bytes) {
  RunInput input = DecodeRunInput(bytes);
  std::vector<Leftover> leftovers;
  if (input.leftovers)
    leftovers = Leftovers();
  std::vector<std::string> expectedNames = {kExchangeFileName};
  for (const Leftover& leftover : leftovers) {
    if (leftover.stays)
      expectedNames.push_back(leftover.name);
  }
  testing::MemoryFileSystem fs(input.readChunk == 0 ? kWholeFile : input.readChunk);
  Outcome outcome = RunIn(fs, input, leftovers);
  int status = outcome.status;
  const StringSink& errors = outcome.errors;

  std::string failures;
  unsigned long records = CountRecords(input.exchange);
  bool tooMany = input.recordCap && records > kRecordLimit;
  // Under -j a key or a layer that a drafter could not have meant refuses
  // the run before the lock, so the folder stays as it was, leftovers
  // included.
  bool forDrafter =
      std::find(input.arguments.begin(), input.arguments.end(), "-j") != input.arguments.end();
  bool badKey = false;
  // By hand a -y that is not one hex digit is an illegal option; under -j
  // one that a drafter could not have meant refuses the run, as a key does.
  bool badLayer = false;
  bool illegalLayer = false;
  for (const std::string& argument : input.arguments) {
    std::string_view value = std::string_view(argument).substr(2);
    if (forDrafter && argument[1] == 'e') {
      EraseKey key;
      badKey = ReadDraftersEraseKey(value, key) == DraftersKeyReading::Unreadable;
    }
    if (argument[1] == 'y') {
      badLayer = forDrafter && !ReadDraftersLayer(value).has_value();
      illegalLayer = !forDrafter && !ReadLayerDigit(value).has_value();
    }
  }
  bool refused = badKey || badLayer;
  if (refused) {
    expectedNames = {kExchangeFileName};
    for (const Leftover& leftover : leftovers) expectedNames.push_back(leftover.name);
  }
  int expectedStatus = tooMany || refused ? kStatusFailed : kStatusDone;
  // Under -j a completed run that wrote a message ends with 2.
  if (forDrafter && expectedStatus == kStatusDone && !errors.text().empty())
    expectedStatus = kStatusDoneWithMessage;
  if (status != expectedStatus) {
    failures += "status " + std::to_string(status) + " after " + CountOf(records, "records") +
                ", not " + std::to_string(expectedStatus) + "\n";
  }
  // Every option given is known: nothing is reported but an illegal -y and
  // too many records (and under -j the messages a drafter is shown, each
  // line explained).
  if (forDrafter) {
    std::string_view text = errors.text();
    if (!text.empty() && text.back() != '\n')
      failures += "standard error does not end in a line feed: " + Shown(text) + "\n";
    if (text.find("Illegal Option.") != std::string_view::npos)
      failures += "standard error: " + Shown(text) + "\n";
  } else if (errors.text() != std::string(illegalLayer ? "\nIllegal Option.\n" : "") +
                                  std::string(tooMany ? kTooManyRecordsMessage : "")) {
    failures += "standard error: " + Shown(errors.text()) + "\n";
  }

  const std::string* result = fs.Find(kExchangeFileName);
  if (result == nullptr) {
    failures += "the exchange file is gone\n";
  } else if (status != kStatusDone && status != kStatusDoneWithMessage) {
    if (*result != input.exchange)
      failures += "the exchange file changed on a run that failed\n";
  } else {
    failures += CheckDosLines(*result);
    failures += CheckFigureLines(*result, input.exchange, input.numberText);
    // The result is complete when it ends in the closing attributes.
    std::vector<std::string> lines = ReadRecords(*result);
    static constexpr std::string_view kClosing[] = {"cn", "pn", "lg", "ly", "lt", "lc"};
    bool complete = lines.size() >= std::size(kClosing);
    for (std::size_t i = 0; complete && i < std::size(kClosing); ++i) {
      complete = lines[lines.size() - std::size(kClosing) + i].substr(0, 2) == kClosing[i];
    }
    if (!complete)
      failures += "the exchange file does not end in the closing attributes\n";
  }

  std::sort(expectedNames.begin(), expectedNames.end());
  std::vector<std::string> names = fs.Names();
  if (names != expectedNames) {
    failures += "the folder holds";
    for (const std::string& name : names) failures += " " + name;
    failures += "\n";
  }
  for (const Leftover& leftover : leftovers) {
    const std::string* left = fs.Find(leftover.name);
    if ((leftover.stays || refused) && left != nullptr && *left != leftover.bytes)
      failures += leftover.name + " changed\n";
  }
  if (fs.locked())
    failures += "the folder is still locked\n";
  for (const std::string& fault : fs.faults()) failures += fault + "\n";

  // However the reads split the file, the run is the same.
  if (input.readChunk != 0) {
    testing::MemoryFileSystem whole(kWholeFile);
    Outcome wholeOutcome = RunIn(whole, input, leftovers);
    const std::string* wholeResult = whole.Find(kExchangeFileName);
    if (wholeOutcome.status != status || wholeOutcome.console.text() != outcome.console.text() ||
        wholeResult == nullptr || result == nullptr || *wholeResult != *result) {
      failures +=
          "reads of " + CountOf(input.readChunk, "bytes") + " give another run than whole reads\n";
    }
  }
  return failures;
}

}  // namespace kageo::fuzzing
