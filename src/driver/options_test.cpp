#include "driver/options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_sink.h"

namespace kageo {

// googletest calls this to print a request when a comparison fails. It finds the function by
// argument-dependent lookup, so it has to stand in the enum's own namespace; inside the unnamed
// namespace below it would not be found, and a failure would show a raw value instead of a name.
void PrintTo(InformationRequest request, std::ostream* os) {
  switch (request) {
    case InformationRequest::None:
      *os << "None";
      return;
    case InformationRequest::Help:
      *os << "Help";
      return;
    case InformationRequest::Version:
      *os << "Version";
      return;
  }
}

namespace {

// The text expected for one rejected argument; the table test repeats it once per rejection.
constexpr std::string_view kIllegalOption = "\nIllegal Option.\n";

// The values are those expected after the last argument has been parsed, not after each one, so a
// case with several arguments also shows how they override or add to one another.
struct OptionCase {
  const char* name;
  std::vector<std::string_view> arguments;  // handed to ParseOption in order
  bool showBanner;
  bool showProgress;
  // True after -b unless the third character is 1, so -b12 gives false and -b21 gives true. Unlike
  // the modes in ModeCase, a later -b1 turns it off again.
  bool echoOutline;
  // The number after -e is split by ten: colour is the quotient and lineType the remainder. So 123
  // gives 12 and 3, and -23 gives -2 and -3, because C++ division truncates toward zero. A bare -e
  // counts as 0 and sets both to 0.
  int colour;
  int lineType;
  // An illegal argument leaves the other fields as they were and does not stop the arguments after
  // it, so this counts rejections over the whole list.
  int illegalMessages;  // how many "\nIllegal Option.\n" are written
};

// Defaults: banner on, progress on, outline echo off, erase key 0 / 0.
const OptionCase kOptionCases[] = {
    {"no option: all defaults", {}, true, true, false, 0, 0, 0},
    {"-u hides the banner", {"-u"}, false, true, false, 0, 0, 0},
    {"-U: the letter is folded to lower case", {"-U"}, false, true, false, 0, 0, 0},
    {"/U: a slash works as a dash", {"/U"}, false, true, false, 0, 0, 0},
    {"/u", {"/u"}, false, true, false, 0, 0, 0},
    {"-uxyz: characters after the letter are ignored", {"-uxyz"}, false, true, false, 0, 0, 0},
    {"-c hides the progress line", {"-c"}, true, false, false, 0, 0, 0},
    {"/C", {"/C"}, true, false, false, 0, 0, 0},
    {"-c5: characters after the letter are ignored", {"-c5"}, true, false, false, 0, 0, 0},
    {"-e23: colour 2, line type 3", {"-e23"}, true, true, false, 2, 3, 0},
    {"-E23", {"-E23"}, true, true, false, 2, 3, 0},
    {"/e23: how the host passes a value", {"/e23"}, true, true, false, 2, 3, 0},
    {"-e7: colour 0, line type 7", {"-e7"}, true, true, false, 0, 7, 0},
    {"-e123: colour 12, line type 3", {"-e123"}, true, true, false, 12, 3, 0},
    {"-e alone: colour 0, line type 0", {"-e"}, true, true, false, 0, 0, 0},
    {"-e-5: toward zero, remainder keeps the sign", {"-e-5"}, true, true, false, 0, -5, 0},
    {"-e-23: colour -2, line type -3", {"-e-23"}, true, true, false, -2, -3, 0},
    {"-e+7: one plus sign allowed", {"-e+7"}, true, true, false, 0, 7, 0},
    {"-e 23: leading white space skipped", {"-e 23"}, true, true, false, 2, 3, 0},
    {"-e23x: the number stops at the first non-digit", {"-e23x"}, true, true, false, 2, 3, 0},
    {"-ex: no digits gives 0", {"-ex"}, true, true, false, 0, 0, 0},
    {"-e655363: a 16-bit colour, 65536 wraps to 0", {"-e655363"}, true, true, false, 0, 3, 0},
    // Full-width digits and signs in CP932, as typed with the IME on in the
    // host's prompt, count as ASCII; any other character ends the number.
    {"/e２３: full-width digits", {"/e\x82\x51\x82\x52"}, true, true, false, 2, 3, 0},
    {"-e０: full-width zero", {"-e\x82\x4f"}, true, true, false, 0, 0, 0},
    {"-e９８: full-width nine and eight", {"-e\x82\x58\x82\x57"}, true, true, false, 9, 8, 0},
    {"-e1２3: mixed forms",
     {"-e1\x82\x51"
      "3"},
     true,
     true,
     false,
     12,
     3,
     0},
    {"-e２3: full-width, then ASCII",
     {"-e\x82\x51"
      "3"},
     true,
     true,
     false,
     2,
     3,
     0},
    {"-e－２３: full-width minus", {"-e\x81\x7c\x82\x51\x82\x52"}, true, true, false, -2, -3, 0},
    {"-e＋７: full-width plus", {"-e\x81\x7b\x82\x56"}, true, true, false, 0, 7, 0},
    {"-e－23: full-width minus, ASCII digits",
     {"-e\x81\x7c"
      "23"},
     true,
     true,
     false,
     -2,
     -3,
     0},
    {"-e-２３: ASCII minus, full-width digits",
     {"-e-\x82\x51\x82\x52"},
     true,
     true,
     false,
     -2,
     -3,
     0},
    {"-e 　２３: leading ASCII white space only",
     {"-e \x82\x51\x82\x52"},
     true,
     true,
     false,
     2,
     3,
     0},
    {"-e　２３: a full-width space ends the number",
     {"-e\x81\x40\x82\x51\x82\x52"},
     true,
     true,
     false,
     0,
     0,
     0},
    {"-e２－３: a sign only where the number begins",
     {"-e\x82\x51\x81\x7c\x82\x52"},
     true,
     true,
     false,
     0,
     2,
     0},
    {"-e－－２: one sign only", {"-e\x81\x7c\x81\x7c\x82\x51"}, true, true, false, 0, 0, 0},
    {"-e－+2: one sign of either form", {"-e\x81\x7c+2"}, true, true, false, 0, 0, 0},
    {"-e２ａ３: a full-width letter ends it",
     {"-e\x82\x51\x82\x81\x82\x52"},
     true,
     true,
     false,
     0,
     2,
     0},
    {"-e２x: an ASCII letter ends it", {"-e\x82\x51x3"}, true, true, false, 0, 2, 0},
    {"-e２\\x82: a lone lead byte ends it", {"-e\x82\x51\x82"}, true, true, false, 0, 2, 0},
    {"-e２\\x82\\x59: the byte after ９ is no digit",
     {"-e\x82\x51\x82\x59"},
     true,
     true,
     false,
     0,
     2,
     0},
    {"-e２\\x82\\x4e: the byte before ０ is no digit",
     {"-e\x82\x51\x82\x4e"},
     true,
     true,
     false,
     0,
     2,
     0},
    {"-e\\x83\\x51: another lead byte is no digit", {"-e\x83\x51"}, true, true, false, 0, 0, 0},
    {"-e＝: the byte after the signs is none",
     {"-e\x81\x7d"
      "5"},
     true,
     true,
     false,
     0,
     0,
     0},
    {"-e６５５３６３: wraps as in ASCII",
     {"-e\x82\x55\x82\x54\x82\x54\x82\x52\x82\x55\x82\x52"},
     true,
     true,
     false,
     0,
     3,
     0},
    {"-b turns the outline echo on", {"-b"}, true, true, true, 0, 0, 0},
    {"-B", {"-B"}, true, true, true, 0, 0, 0},
    {"-b1 leaves it off", {"-b1"}, true, true, false, 0, 0, 0},
    {"-b2 turns it on", {"-b2"}, true, true, true, 0, 0, 0},
    {"-b3: any other third character turns it on", {"-b3"}, true, true, true, 0, 0, 0},
    {"-b12: only the third character counts", {"-b12"}, true, true, false, 0, 0, 0},
    {"-b21", {"-b21"}, true, true, true, 0, 0, 0},
    {"-b2 then -b1: off", {"-b2", "-b1"}, true, true, false, 0, 0, 0},
    {"-b1 then -b: on", {"-b1", "-b"}, true, true, true, 0, 0, 0},
    {"-e23 then -e45: the later option wins", {"-e23", "-e45"}, true, true, false, 4, 5, 0},
    {"-e23 then -e: the bare -e resets the key", {"-e23", "-e"}, true, true, false, 0, 0, 0},
    {"-x is illegal and changes nothing", {"-x"}, true, true, false, 0, 0, 1},
    {"- alone is illegal", {"-"}, true, true, false, 0, 0, 1},
    {"/ alone is illegal", {"/"}, true, true, false, 0, 0, 1},
    {"-1 is illegal", {"-1"}, true, true, false, 0, 0, 1},
    {"-- is illegal", {"--"}, true, true, false, 0, 0, 1},
    {"an illegal option keeps what came before and the scan goes on",
     {"-u", "-e23", "-b", "-x", "-c"},
     false,
     false,
     true,
     2,
     3,
     1},
    {"each illegal option writes its message", {"-x", "/y", "-"}, true, true, false, 0, 0, 3},
    {"all options together", {"/U", "-C", "-e45", "/B2"}, false, false, true, 4, 5, 0},
};

// A new field in RunOptions that ParseOption can set needs a column in OptionCase and a check
// here, or a table of its own as the modes have.
TEST(ParseOptionTest, Table) {
  for (const OptionCase& c : kOptionCases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    StringSink errors;
    // The arguments share one options object, which is what lets a case test order: -e23 and then
    // -e45 must end as 4 and 5.
    for (std::string_view argument : c.arguments) ParseOption(argument, options, errors);

    EXPECT_EQ(c.showBanner, options.showBanner);
    EXPECT_EQ(c.showProgress, options.showProgress);
    EXPECT_EQ(c.echoOutline, options.echoOutline);
    EXPECT_EQ(c.colour, options.eraseKey.colour);
    EXPECT_EQ(c.lineType, options.eraseKey.lineType);
    // Comparing the whole text checks the number of messages and also that nothing else was
    // written. With illegalMessages 3 the sink must hold exactly three copies, with 0 it must be
    // empty.
    std::string expectedErrors;
    for (int i = 0; i < c.illegalMessages; ++i) expectedErrors += kIllegalOption;
    EXPECT_EQ(expectedErrors, errors.text());
  }
}

// -y takes exactly one hex digit, in either case; anything else after the
// letter is an illegal option that changes nothing.
TEST(ParseOptionTest, MovedLayer) {
  struct Case {
    const char* name;
    std::vector<std::string_view> arguments;
    int layer;  // -1: no -y
    int illegalMessages;
  };
  const Case cases[] = {
      {"no option: nothing moves", {}, -1, 0},
      {"-y0", {"-y0"}, 0, 0},
      {"-y9", {"-y9"}, 9, 0},
      {"-ya", {"-ya"}, 10, 0},
      {"/YF: letter and digit in either case", {"/YF"}, 15, 0},
      {"-yf", {"-yf"}, 15, 0},
      {"-y alone is illegal", {"-y"}, -1, 1},
      {"-yg is no hex digit", {"-yg"}, -1, 1},
      {"-y10: two digits are illegal", {"-y10"}, -1, 1},
      {"-y1x: nothing may follow the digit", {"-y1x"}, -1, 1},
      {"-y 1: nor come before it", {"-y 1"}, -1, 1},
      {"-y１: a full-width digit is illegal", {"-y\x82\x50"}, -1, 1},
      {"an illegal -y keeps an earlier one", {"-y3", "-y"}, 3, 1},
      {"the later -y wins", {"-y3", "-yc"}, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    StringSink errors;
    for (std::string_view argument : c.arguments) ParseOption(argument, options, errors);
    EXPECT_EQ(c.layer, options.movedLayer ? *options.movedLayer : -1);
    std::string expectedErrors;
    for (int i = 0; i < c.illegalMessages; ++i) expectedErrors += kIllegalOption;
    EXPECT_EQ(expectedErrors, errors.text());
  }
}

// The flags stand for one enum value each; the test turns the parsed options into the same yes or
// no before comparing. No case expects an error message, so there is no column for it.
struct ModeCase {
  const char* name;
  std::vector<std::string_view> arguments;
  // True stands for CornerLimit::NinetyNine.
  bool manyCorners;
  // True stands for Location::Inside as the kept side, so the outside is what gets erased.
  bool keepInside;
  // True stands for EllipseRule::Cut.
  bool cutEllipses;
};

// -m, -o and -l are off unless given; once given, no later option turns them off.
const ModeCase kModeCases[] = {
    {"no option: nine corners, the inside erased", {}, false, false, false},
    {"-m: up to 99 corners", {"-m"}, true, false, false},
    {"-M and /m", {"-M"}, true, false, false},
    {"/m", {"/m"}, true, false, false},
    {"-m99x: characters after the letter are ignored", {"-m99x"}, true, false, false},
    {"-o: the outside erased", {"-o"}, false, true, false},
    {"/O", {"/O"}, false, true, false},
    {"-o1: characters after the letter are ignored", {"-o1"}, false, true, false},
    {"-m -o combine", {"-m", "-o"}, true, true, false},
    {"-o -m in the other order", {"/o", "/M"}, true, true, false},
    {"other options leave them alone", {"-m", "-u", "-e23", "-b1", "-c", "-o"}, true, true, false},
    {"-l: ellipses cut", {"-l"}, false, false, true},
    {"/L", {"/L"}, false, false, true},
    {"-lx: characters after the letter are ignored", {"-lx"}, false, false, true},
    {"-l with -m and -o", {"-o", "-l", "-M"}, true, true, true},
    {"-l with -b and -e", {"-b", "-l", "-e23"}, false, false, true},
};

// -p and -k are off unless given, in either case after - or /, whatever
// follows the letter; neither turns the other on.
TEST(ParseOptionTest, PreciseAndBoundaryKept) {
  const struct {
    std::vector<std::string_view> arguments;
    bool precise;
    bool boundaryKept;
  } cases[] = {
      {{}, false, false},
      {{"-p"}, true, false},
      {{"-P"}, true, false},
      {{"/p"}, true, false},
      {{"/P"}, true, false},
      {{"-precise"}, true, false},
      {{"-p", "-m", "-o", "-b", "-e23"}, true, false},
      {{"-u", "-c", "-m", "-o"}, false, false},
      {{"-k"}, false, true},
      {{"-K"}, false, true},
      {{"/k"}, false, true},
      {{"/K"}, false, true},
      {{"-keep"}, false, true},
      {{"-k", "-p"}, true, true},
      {{"/P", "/K", "-o", "-l", "-m"}, true, true},
  };
  for (const auto& c : cases) {
    RunOptions options;
    StringSink errors;
    for (std::string_view argument : c.arguments) ParseOption(argument, options, errors);
    SCOPED_TRACE(c.arguments.empty() ? std::string_view("none") : c.arguments[0]);
    EXPECT_EQ(c.precise, options.numberText == NumberText::Shortest);
    EXPECT_EQ(c.boundaryKept, options.boundary == BoundaryRule::KeptSide);
    EXPECT_EQ("", errors.text());
  }
}

// -n lifts the record limit, in either case after - or /, whatever follows
// it; nothing else turns it on.
TEST(ParseOptionTest, NoRecordLimit) {
  const struct {
    std::vector<std::string_view> arguments;
    bool unlimited;
  } cases[] = {
      {{}, false},
      {{"-n"}, true},
      {{"/N"}, true},
      {{"-n50000"}, true},
      {{"-n", "-p", "-m", "-o", "-l", "-e23"}, true},
      {{"-u", "-c", "-m", "-o", "-p", "-l", "-b"}, false},
  };
  for (const auto& c : cases) {
    RunOptions options;
    StringSink errors;
    for (std::string_view argument : c.arguments) ParseOption(argument, options, errors);
    SCOPED_TRACE(c.arguments.empty() ? std::string_view("none") : c.arguments[0]);
    EXPECT_EQ(c.unlimited, options.recordLimit == RecordLimit::None);
    EXPECT_EQ("", errors.text());
  }
}

// Runs the mode table first, then sets all three modes on one fresh object to show that the fields
// belonging to other options keep their defaults.
TEST(ParseOptionTest, ManyCornersKeepInsideAndEllipses) {
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    StringSink errors;
    for (std::string_view argument : c.arguments) ParseOption(argument, options, errors);
    EXPECT_EQ(c.manyCorners, options.cornerLimit == CornerLimit::NinetyNine);
    EXPECT_EQ(c.keepInside, options.keptSide == Location::Inside);
    EXPECT_EQ(c.cutEllipses, options.ellipses == EllipseRule::Cut);
    EXPECT_EQ("", errors.text());
  }
  // The modes change nothing else.
  RunOptions options;
  StringSink errors;
  // The three modes are applied together, so the checks below cover their combined effect and not
  // one mode at a time.
  ParseOption("-m", options, errors);
  ParseOption("-o", options, errors);
  ParseOption("-l", options, errors);
  EXPECT_TRUE(options.showBanner);
  EXPECT_TRUE(options.showProgress);
  EXPECT_FALSE(options.echoOutline);
  EXPECT_EQ(0, options.eraseKey.colour);
  EXPECT_EQ(0, options.eraseKey.lineType);
}

// The text is spelled out here instead of taken from kIllegalOption, so a changed constant alone
// cannot make this test follow it.
TEST(ParseOptionTest, IllegalOptionMessageIsExact) {
  RunOptions options;
  StringSink errors;
  ParseOption("-q", options, errors);
  EXPECT_EQ("\nIllegal Option.\n", errors.text());
}

// One sink collects the output of all the arguments, so a message from a single one of them fails
// the check at the end.
TEST(ParseOptionTest, LegalOptionsWriteNothing) {
  RunOptions options;
  StringSink errors;
  for (std::string_view argument :
       {"-u", "-c", "-e23", "-e", "-b", "-b1", "-b2", "/U", "-m", "-o", "/M", "/O", "-l", "/L"}) {
    ParseOption(argument, options, errors);
  }
  EXPECT_EQ("", errors.text());
}

struct IsOptionCase {
  std::string_view argument;
  bool isOption;
};

TEST(IsOptionTest, FirstCharacterIsDashOrSlash) {
  // The first character alone decides. A bare dash or slash is therefore an option here, although
  // ParseOption then rejects it, while a leading blank or a backslash makes the argument no
  // option. The empty argument has no first character and must give false.
  const IsOptionCase kCases[] = {
      {"-u", true},   {"/u", true},   {"-", true},   {"/", true},
      {"-x", true},   {"", false},    {"u", false},  {" -u", false},
      {"x-u", false}, {"\\u", false}, {"+u", false}, {"jwc_temp.txt", false},
  };
  for (const IsOptionCase& c : kCases) {
    // The quotes make the empty argument and the leading blank visible in a failure message.
    SCOPED_TRACE(std::string("argument \"") + std::string(c.argument) + "\"");
    EXPECT_EQ(c.isOption, IsOption(c.argument));
  }
}

struct InformationCase {
  const char* name;
  std::vector<std::string_view> arguments;
  InformationRequest request;
};

// A request must match a whole argument exactly, with no folding of letter case, unlike the
// one-letter options. The scan passes over other arguments, and the first request found decides:
// --version before --help gives Version.
TEST(FindInformationRequestTest, OnlyTheExactRequests) {
  const InformationCase kCases[] = {
      {"no arguments", {}, InformationRequest::None},
      {"--help", {"--help"}, InformationRequest::Help},
      {"--version", {"--version"}, InformationRequest::Version},
      {"after other options", {"-u", "-e23", "--help"}, InformationRequest::Help},
      {"the first of the two decides", {"--version", "--help"}, InformationRequest::Version},
      {"the host's options alone", {"-u", "-c", "/e23", "-b"}, InformationRequest::None},
      {"letter case is not folded", {"--HELP", "--Version"}, InformationRequest::None},
      {"a longer word", {"--helpx", "--versions"}, InformationRequest::None},
      {"one dash", {"-help", "-version"}, InformationRequest::None},
      {"a slash", {"/help"}, InformationRequest::None},
      {"/?, the Windows way", {"/?"}, InformationRequest::Help},
      {"-?", {"-?"}, InformationRequest::Help},
      {"/? after the host's options", {"-u", "/e23", "/?"}, InformationRequest::Help},
      {"/? before --version", {"/?", "--version"}, InformationRequest::Help},
      {"--version before -?", {"--version", "-?"}, InformationRequest::Version},
      {"a question mark with more", {"/?x", "-??", "/ ?", "?"}, InformationRequest::None},
      {"a value attached", {"--help=all"}, InformationRequest::None},
      {"two dashes alone", {"--"}, InformationRequest::None},
      {"not an option", {"help", "version"}, InformationRequest::None},
  };
  for (const InformationCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.request, FindInformationRequest(c.arguments));
  }
}

// The expected line is built from KAGEO_VERSION, so a new version number needs no change here.
TEST(WriteInformationTest, VersionIsTheProjectVersion) {
  StringSink output;
  WriteInformation(InformationRequest::Version, output);
  EXPECT_EQ(std::string("kageo ") + KAGEO_VERSION + "\n", output.text());
}

TEST(WriteInformationTest, HelpIsPlainAsciiInShortLines) {
  StringSink output;
  WriteInformation(InformationRequest::Help, output);
  const std::string& text = output.text();
  EXPECT_EQ(0u, text.find("Usage: kageo "));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ('\n', text.back());
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      EXPECT_LE(i - lineStart, 79u) << "line at byte " << lineStart;
      lineStart = i + 1;
    } else {
      EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << "byte " << i << " is " << static_cast<int>(c);
    }
  }
  for (std::string_view option :
       {"-u", "-c", "-e", "-b1", "-b2", "-k", "-p", "--help", "-?", "/?", "--version", "255"}) {
    EXPECT_NE(std::string::npos, text.find(option)) << option;
  }
}

TEST(WriteInformationTest, NoneWritesNothing) {
  StringSink output;
  WriteInformation(InformationRequest::None, output);
  EXPECT_EQ("", output.text());
}

// The result tells the caller whether a request was answered: true comes with the text written,
// false with nothing written. --helpx is no request, so the second list gives false.
TEST(AnswerInformationRequestTest, AnswersOnlyARequest) {
  const std::vector<std::string_view> kHelp = {"-u", "--help"};
  const std::vector<std::string_view> kRun = {"-u", "--helpx"};
  StringSink output;
  EXPECT_TRUE(AnswerInformationRequest(kHelp, output));
  EXPECT_EQ(0u, output.text().find("Usage: kageo "));
  // Without this the help text of the first call would still be in the sink, and the last check
  // could not show that the second call writes nothing.
  output.Clear();
  EXPECT_FALSE(AnswerInformationRequest(kRun, output));
  EXPECT_EQ("", output.text());
}

// ParseOption does not know the information requests, so a caller has to look for them before
// parsing; otherwise --help only produces the error message.
TEST(ParseOptionTest, LongOptionsOtherThanTheTwoAreIllegal) {
  for (std::string_view argument : {"--help", "--version", "--helpx", "--HELP", "/?"}) {
    SCOPED_TRACE(argument);
    RunOptions options;
    StringSink errors;
    ParseOption(argument, options, errors);
    EXPECT_EQ(kIllegalOption, errors.text());
  }
}

}  // namespace
}  // namespace kageo
