// Runs as a batch file makes them (-j): the erase key as a drafter types it,
// the one-line banner, every message explained, and the status that keeps
// the window open.
#include "driver/drafter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_sink.h"
#include "driver/options.h"
#include "driver/run.h"
#include "run_test_fixture.h"

namespace kageo {
namespace {

using testing::kBadRegionMessage;
using testing::kSquareInput;
using testing::kSquareOutput;
using testing::Progress;
using testing::RunTest;
using Files = std::vector<std::string>;

// 多角形（3～9 点）の内側を消去します
constexpr std::string_view kInsideOfNine =
    "\x91\xbd\x8a\x70\x8c\x60\x81\x69"
    "3\x81\x60"
    "9 \x93\x5f\x81\x6a\x82\xcc\x93\xe0\x91\xa4\x82\xf0\x8f\xc1\x8b\x8e\x82\xb5\x82\xdc\x82\xb7";
// 多角形（3～99 点）の外側を消去します
constexpr std::string_view kOutsideOfNinetyNine =
    "\x91\xbd\x8a\x70\x8c\x60\x81\x69"
    "3\x81\x60"
    "99 \x93\x5f\x81\x6a\x82\xcc\x8a\x4f\x91\xa4\x82\xf0\x8f\xc1\x8b\x8e\x82\xb5\x82\xdc\x82\xb7";
// 消去キー: 線色3・線種2
constexpr std::string_view kKeyThreeTwo =
    "\x8f\xc1\x8b\x8e\x83\x4c\x81\x5b: \x90\xfc\x90\x46"
    "3\x81\x45\x90\xfc\x8e\xed"
    "2\n";

// 多角形（3～99 点）の内側を消さずに別のレイヤへ移します
constexpr std::string_view kMovingInsideOfNinetyNine =
    "\x91\xbd\x8a\x70\x8c\x60\x81\x69"
    "3\x81\x60"
    "99 \x93\x5f\x81\x6a\x82\xcc\x93\xe0\x91\xa4\x82\xf0\x8f\xc1\x82\xb3\x82\xb8\x82\xc9"
    "\x95\xca\x82\xcc\x83\x8c\x83\x43\x83\x84\x82\xd6\x88\xda\x82\xb5\x82\xdc\x82\xb7";
// 多角形（3～9 点）の外側を消さずに別のレイヤへ移します
constexpr std::string_view kMovingOutsideOfNine =
    "\x91\xbd\x8a\x70\x8c\x60\x81\x69"
    "3\x81\x60"
    "9 \x93\x5f\x81\x6a\x82\xcc\x8a\x4f\x91\xa4\x82\xf0\x8f\xc1\x82\xb3\x82\xb8\x82\xc9"
    "\x95\xca\x82\xcc\x83\x8c\x83\x43\x83\x84\x82\xd6\x88\xda\x82\xb5\x82\xdc\x82\xb7";
// 移し先のレイヤ: F
constexpr std::string_view kLayerF =
    "\x88\xda\x82\xb5\x90\xe6\x82\xcc\x83\x8c\x83\x43\x83\x84: F\n";

// Builds the expected text from ExplanationOf itself, so tests using it check where an explanation
// goes, not its wording. The line must bring its own line feed: "Illegal Option.\n" gives the
// message line, then the explanation, then the line feed that ends it.
std::string ExplainedLine(std::string_view line) {
  return std::string(line) + std::string(ExplanationOf(line)) + "\n";
}

// ---------------------------------------------------------------------------
// The erase key as typed into the host's prompt.

struct KeyCase {
  const char* name;
  // Holds raw bytes, with full-width characters two bytes long. Some literals are split because a
  // hex escape swallows every hex digit after it: "\x40" followed directly by 2 would be read as
  // one escape.
  std::string_view text;  // what follows the letter e
  DraftersKeyReading reading;
  // Zero in both numbers unless the reading is Key, because the test compares them for failed
  // readings too.
  int colour;
  int lineType;
};

// A key is exactly two digits, of either width, with blanks or ideographic spaces allowed before,
// between and after them. The refused cases mark the limits: one digit, three digits, a sign, a
// tab, or a lead byte whose second byte is missing.
const KeyCase kKeyCases[] = {
    {"two digits", "32", DraftersKeyReading::Key, 3, 2},
    {"a blank between them, as %* hands it on", "3 2", DraftersKeyReading::Key, 3, 2},
    {"leading and trailing blanks", "  23  ", DraftersKeyReading::Key, 2, 3},
    // 　３２
    {"a leading ideographic space and full-width digits", "\x81\x40\x82\x52\x82\x51",
     DraftersKeyReading::Key, 3, 2},
    // ３　2　
    {"mixed forms with ideographic spaces",
     "\x82\x52\x81\x40"
     "2\x81\x40",
     DraftersKeyReading::Key, 3, 2},
    {"zeros are digits", "00", DraftersKeyReading::Key, 0, 0},
    {"nothing: no key", "", DraftersKeyReading::NoKey, 0, 0},
    {"blanks alone: no key", " \x81\x40 ", DraftersKeyReading::NoKey, 0, 0},
    {"one digit", "5", DraftersKeyReading::Unreadable, 0, 0},
    {"three digits", "123", DraftersKeyReading::Unreadable, 0, 0},
    {"a sign", "-23", DraftersKeyReading::Unreadable, 0, 0},
    // ＋２３
    {"a full-width sign", "\x81\x7b\x82\x51\x82\x52", DraftersKeyReading::Unreadable, 0, 0},
    {"a letter after the digits", "23x", DraftersKeyReading::Unreadable, 0, 0},
    {"a tab is no blank", "2\t3", DraftersKeyReading::Unreadable, 0, 0},
    // 線色2
    {"words",
     "\x90\xfc\x90\x46"
     "2",
     DraftersKeyReading::Unreadable, 0, 0},
    {"a lead byte at the end", "2\x82", DraftersKeyReading::Unreadable, 0, 0},
};

TEST(ReadDraftersEraseKeyTest, Table) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    // A fresh key for each case, so that digits read in one case cannot satisfy the next.
    EraseKey key;
    EXPECT_EQ(c.reading, ReadDraftersEraseKey(c.text, key));
    // Checked for failed readings as well: "5" must give 0 and 0, not a colour of 5 left behind by
    // a reading that stopped halfway.
    EXPECT_EQ(c.colour, key.colour);
    EXPECT_EQ(c.lineType, key.lineType);
  }
}

// ---------------------------------------------------------------------------
// The layer of -y as typed into the host's prompt.

TEST(ReadDraftersLayerTest, Table) {
  struct Case {
    const char* name;
    std::string_view text;  // what follows the letter y
    int layer;              // -1: it cannot be read
  };
  // The accepted letters end at F in both widths and both cases, so the G entries test the first
  // letter past the range. Unlike a key, a layer is one character: "12" and "1 2" are both
  // refused.
  const Case kCases[] = {
      {"a digit", "7", 7},
      {"a small letter", "a", 10},
      {"a capital letter", "F", 15},
      {"blanks around it", "  F ", 15},
      // ０, ９
      {"full-width zero", "\x82\x4f", 0},
      {"full-width nine", "\x82\x58", 9},
      // Ａ, Ｆ, ａ, ｆ
      {"full-width A", "\x82\x60", 10},
      {"full-width F", "\x82\x65", 15},
      {"full-width small a", "\x82\x81", 10},
      {"full-width small f", "\x82\x86", 15},
      // 　ｆ　
      {"ideographic spaces around a full-width letter", "\x81\x40\x82\x86\x81\x40", 15},
      {"nothing", "", -1},
      {"blanks alone", " \x81\x40 ", -1},
      {"two digits", "12", -1},
      {"two digits apart", "1 2", -1},
      {"no hex digit", "G", -1},
      // Ｇ, the full-width letter after Ｆ
      {"full-width G", "\x82\x66", -1},
      // ｇ
      {"full-width small g", "\x82\x87", -1},
      {"a tab is no blank", "\tF", -1},
      {"a sign", "-1", -1},
      {"a lead byte at the end", "F\x82", -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::optional<std::int16_t> layer = ReadDraftersLayer(c.text);
    // The optional is tested for presence, not for its value, so layer 0 from the full-width zero
    // stays apart from a failed reading. -1 can stand for failure because a hex digit gives 0 to
    // 15.
    EXPECT_EQ(c.layer, layer ? *layer : -1);
  }
}

// ---------------------------------------------------------------------------
// Messages and their explanations.

TEST(ExplanationOfTest, EveryMessageHasOne) {
  // The lines stand here without their line feed, while ExplainedLine passes them with it, so
  // ExplanationOf has to recognise both forms. A new message of the program needs an entry here to
  // be covered.
  const std::string_view messages[] = {
      "Illegal Option.",
      "Cannot open file: jwc_temp.txt",
      "Cannot open file: jwc_temp.txt (changed during the run)",
      "Cannot open file: jwc_temp.txt (too many open files)",
      "Cannot open file: jwc_temp.$$$",
      "Cannot open file: jwc_temp.$0123abcd",
      "Cannot read file: jwc_temp.txt",
      "Cannot write file: jwc_temp.txt (disk full)",
      "Cannot lock file: jwc_temp.txt",
      "Cannot read erase key: \"2x\"",
      "Cannot read layer: \"G\"",
      "Cannot allocate memory",
      // 要素数オーバー    MAX=50000
      "\x97\x76\x91\x66\x90\x94\x83\x49\x81\x5b\x83\x6f\x81\x5b    MAX=50000",
      std::string_view(kBadRegionMessage),
      "error oline=19",
  };
  for (std::string_view message : messages) {
    SCOPED_TRACE(message);
    EXPECT_FALSE(ExplanationOf(message).empty());
  }
  // The same opening words must lead to different advice depending on the file named and on the
  // reason in parentheses, so matching "Cannot open file: " alone is not enough.
  EXPECT_NE(ExplanationOf("Cannot open file: jwc_temp.txt"),
            ExplanationOf("Cannot open file: jwc_temp.$$$"));
  // A file that changed, or a descriptor refused, is not a missing file.
  EXPECT_NE(ExplanationOf("Cannot open file: jwc_temp.txt"),
            ExplanationOf("Cannot open file: jwc_temp.txt (changed during the run)"));
  EXPECT_NE(ExplanationOf("Cannot open file: jwc_temp.txt"),
            ExplanationOf("Cannot open file: jwc_temp.txt (too many open files)"));
  // Messages such as "\nIllegal Option.\n" begin with an empty line. If that line had an
  // explanation, text would appear before the message it belongs to.
  EXPECT_TRUE(ExplanationOf("").empty());
  EXPECT_TRUE(ExplanationOf("  Now, processing......1/1").empty());
}

TEST(DrafterConsoleTest, PassesEveryByteThroughUntilExplained) {
  StringSink console;
  StringSink errors;
  DrafterConsole drafter(console, errors);
  drafter.console().Write(Progress(1, 2));
  drafter.messages().Write("\nIllegal Option.\n");
  // Without Explain() the open progress line gets no line feed, although a message was written
  // after it.
  EXPECT_EQ(Progress(1, 2), console.text());
  EXPECT_EQ("\nIllegal Option.\n", errors.text());
  // Writing is recorded whether or not explaining is on.
  EXPECT_TRUE(drafter.wroteMessage());
}

TEST(DrafterConsoleTest, ExplainsEachMessageOnALineOfItsOwn) {
  StringSink console;
  StringSink errors;
  DrafterConsole drafter(console, errors);
  drafter.Explain();
  EXPECT_FALSE(drafter.wroteMessage());
  // An empty write carries no message, so it must not set the flag that wroteMessage() reports.
  drafter.messages().Write("");
  EXPECT_FALSE(drafter.wroteMessage());
  drafter.console().Write(Progress(1, 2));
  // One write holding two messages, each after an empty line. It has to be taken apart line by
  // line, so that each explanation lands directly below its own message and the empty lines pass
  // unchanged.
  drafter.messages().Write("\nIllegal Option.\n\nIllegal Option.\n");
  drafter.messages().Write("error oline=19\n");
  // The progress line is ended once, before the first message after it.
  EXPECT_EQ(Progress(1, 2) + "\n", console.text());
  EXPECT_EQ(std::string("\n") + ExplainedLine("Illegal Option.\n") + "\n" +
                ExplainedLine("Illegal Option.\n") + ExplainedLine("error oline=19\n"),
            errors.text());
  EXPECT_TRUE(drafter.wroteMessage());
}

// ---------------------------------------------------------------------------
// Whole runs under -j.

TEST_F(RunTest, DraftersBannerNamesTheVersionAndWhatIsErased) {
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-j", "-c"}));
  EXPECT_EQ("kageo " KAGEO_VERSION "  " + std::string(kInsideOfNine) + "\n", console_.text());
  console_.Clear();
  // The run before rewrote the exchange file, so the input is put back before the next one.
  WriteExchange(kSquareInput);
  // Here -m raises the upper limit in the banner from 9 to 99 and -o turns the inside into the
  // outside. With -j last, the banner must still appear, so it cannot depend on the order of the
  // options.
  EXPECT_EQ(0, Run({"-c", "-o", "-m", "-j"}));
  EXPECT_EQ("kageo " KAGEO_VERSION "  " + std::string(kOutsideOfNinetyNine) + "\n",
            console_.text());
  console_.Clear();
  WriteExchange(kSquareInput);
  // -u removes the banner, and -c keeps the progress line away, which leaves the console empty.
  EXPECT_EQ(0, Run({"-j", "-c", "-u"}));
  EXPECT_EQ("", console_.text());
  EXPECT_EQ("", errors_.text());
}

TEST_F(RunTest, DraftersKeyIsShownOnceAndUsed) {
  // The line lies in colour 3 and line type 2: the key keeps it whole.
  WriteExchange(
      "hq\r\nhp1+ 5 0\r\nhp2+ 15 0\r\nhp3+ 15 10\r\nhp4+ 5 10\r\n#\r\nlc3\r\nlt2\r\n"
      " 0 5 20 5\r\n");
  // The key arrives as one argument with a blank inside it, and with a slash for the dash. The
  // square spans 5 to 15 in x, so a line from 0 to 20 would lose its middle part if the key did
  // not match.
  EXPECT_EQ(0, Run({"-u", "-c", "-j", "/e3 2"}));
  // -u hides the banner but not the line that shows the key.
  EXPECT_EQ(kKeyThreeTwo, console_.text());
  EXPECT_EQ(
      "hd\r\n#\r\nlc3\r\nlt2\r\nz0\r\n 0 5 20 5\r\ncn14\r\npn14\r\nlg14\r\nly14\r\nlt2\r\nlc3\r\n",
      Exchange());
  // An empty answer is no key, and shows none.
  console_.Clear();
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-u", "-c", "-j", "/e"}));
  EXPECT_EQ("", console_.text());
  EXPECT_EQ(kSquareOutput, Exchange());
}

TEST_F(RunTest, DraftersKeyThatCannotBeReadTouchesNoFile) {
  WriteExchange(kSquareInput);
  // The earlier -e23 is readable, yet the run stops with status 1: the last key counts, and there
  // is no falling back to the one before it.
  EXPECT_EQ(1, Run({"-u", "-c", "-e23", "-j", "/e2 3 4"}));
  EXPECT_EQ(ExplainedLine("Cannot read erase key: \"2 3 4\"\n"), errors_.text());
  EXPECT_EQ("", console_.text());
  // The exchange file is still the only file in the folder, so a refused run leaves no temporary
  // file behind.
  EXPECT_EQ(Files{kExchangeFileName}, folder_.Files());
  EXPECT_EQ(kSquareInput, Exchange());
}

TEST_F(RunTest, WithoutMinusJTheKeyKeepsItsOldGrammar) {
  WriteExchange(
      "hq\r\nhp1+ 5 0\r\nhp2+ 15 0\r\nhp3+ 15 10\r\nhp4+ 5 10\r\n#\r\nlc12\r\nlt3\r\n"
      " 0 5 20 5\r\n");
  // Without -j, 123 is read as colour 12 and line type 3, which matches the line in the input and
  // keeps it whole. Under -j the same three digits are unreadable, as the table of keys shows.
  EXPECT_EQ(0, Run({"-u", "-c", "/e123"}));
  EXPECT_EQ("", console_.text());
  EXPECT_EQ("", errors_.text());
  EXPECT_EQ(
      "hd\r\n#\r\nlc12\r\nlt3\r\nz0\r\n 0 5 20 "
      "5\r\ncn14\r\npn14\r\nlg14\r\nly14\r\nlt3\r\nlc12\r\n",
      Exchange());
}

TEST_F(RunTest, UnderMinusJAMessageEndsACompletedRunWithStatusTwo) {
  WriteExchange(kSquareInput);
  // The unknown -x does not stop the run: the square is processed as usual, and the message alone
  // turns status 0 into 2.
  EXPECT_EQ(2, Run({"-u", "-c", "-x", "-j"}));
  EXPECT_EQ(std::string("\n") + ExplainedLine("Illegal Option.\n"), errors_.text());
  EXPECT_EQ(kSquareOutput, Exchange());
  // The region's message goes among the others, after the progress line.
  errors_.Clear();
  console_.Clear();
  WriteExchange("hq\r\nhp1+ 0 0\r\nhp2+ 10 0\r\n#\r\n");
  // -c is left out so that a progress line is open when the message comes. The console then gets
  // the line feed that ends it, and the message goes to the errors.
  EXPECT_EQ(2, Run({"-u", "-j"}));
  EXPECT_EQ(Progress(1, 4) + "\n", console_.text());
  EXPECT_EQ(ExplainedLine(std::string(kBadRegionMessage) + "2\n"), errors_.text());
  // Without -j the run is as it always was.
  errors_.Clear();
  console_.Clear();
  WriteExchange("hq\r\nhp1+ 0 0\r\nhp2+ 10 0\r\n#\r\n");
  EXPECT_EQ(0, Run({"-u"}));
  // Here the message follows the progress line on the console with no line feed between them, the
  // errors stay empty, and the status is 0.
  EXPECT_EQ(Progress(1, 4) + std::string(kBadRegionMessage) + "2\n", console_.text());
  EXPECT_EQ("", errors_.text());
}

TEST_F(RunTest, DraftersLayerIsShownOnceAndUsed) {
  WriteExchange(kSquareInput);
  // An ideographic space and a full-width small f give layer 15. The console shows it as a capital
  // F, while the exchange file gets the small letter in "lyf".
  EXPECT_EQ(0, Run({"-c", "-j", "-m", "-p", "/y\x81\x40\x82\x86"}));
  EXPECT_EQ("kageo " KAGEO_VERSION "  " + std::string(kMovingInsideOfNinetyNine) + "\n" +
                std::string(kLayerF),
            console_.text());
  EXPECT_EQ("", errors_.text());
  std::string moved = Exchange();
  // The run by hand with the layer as one digit.
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-u", "-c", "-m", "-p", "-yf"}));
  // Comparing with a run that lacks -j shows that -j changes how the layer is read and shown, not
  // what is written to the file.
  EXPECT_EQ(moved, Exchange());
  EXPECT_NE(moved.find("\r\nlyf\r\n"), std::string::npos);
  // After the key, under -o.
  console_.Clear();
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-c", "-j", "-o", "-e32", "-yF"}));
  EXPECT_EQ("kageo " KAGEO_VERSION "  " + std::string(kMovingOutsideOfNine) + "\n" +
                std::string(kKeyThreeTwo) + std::string(kLayerF),
            console_.text());
}

TEST_F(RunTest, DraftersLayerThatCannotBeReadTouchesNoFile) {
  // Wherever -j stands, every -y is read as a drafter typed it, the last one
  // counting; nothing is an illegal option.
  const std::vector<std::vector<std::string_view>> kRuns = {
      {"-u", "-c", "-j", "/y"},
      {"-u", "-c", "/y", "-j"},
      {"-u", "-c", "-yF", "-j", "/y12"},
  };
  for (const std::vector<std::string_view>& arguments : kRuns) {
    SCOPED_TRACE(arguments.back());
    errors_.Clear();
    WriteExchange(kSquareInput);
    EXPECT_EQ(1, Run(arguments));
    // Takes the quoted text from the last argument: "/y12" gives "12" and "/y" gives an empty
    // text. When -j comes last the text is taken as empty, which fits only because the -y before
    // it has nothing after the letter. A new entry must keep to one of these forms.
    std::string text(arguments.back() == "-j" ? "" : arguments.back().substr(2));
    EXPECT_EQ(ExplainedLine("Cannot read layer: \"" + text + "\"\n"), errors_.text());
    EXPECT_EQ("", console_.text());
    EXPECT_EQ(Files{kExchangeFileName}, folder_.Files());
    EXPECT_EQ(kSquareInput, Exchange());
  }
  // A key and a layer that cannot be read: both are quoted.
  errors_.Clear();
  // The unreadable key does not end the checking: the layer is read too, and both messages appear,
  // the key's first. The exchange file still holds the input from the last pass of the loop.
  EXPECT_EQ(1, Run({"-u", "-c", "-j", "/e2x", "/yG"}));
  EXPECT_EQ(ExplainedLine("Cannot read erase key: \"2x\"\n") +
                ExplainedLine("Cannot read layer: \"G\"\n"),
            errors_.text());
  EXPECT_EQ(kSquareInput, Exchange());
  // The banner says what the batch file would have done.
  errors_.Clear();
  // Without -u the banner comes out even though the run is refused. It speaks of moving to another
  // layer because a -y was given, although no layer could be read from it.
  EXPECT_EQ(1, Run({"-c", "-j", "-m", "/y"}));
  EXPECT_EQ("kageo " KAGEO_VERSION "  " + std::string(kMovingInsideOfNinetyNine) + "\n",
            console_.text());
}

TEST_F(RunTest, WithoutMinusJTheLayerKeepsItsOldGrammar) {
  WriteExchange(kSquareInput);
  // A bare -y is an illegal option here, reported without an explanation, and the run goes on as
  // if it were absent. Under -j the same argument stops the run with status 1.
  EXPECT_EQ(0, Run({"-u", "-c", "/y"}));
  EXPECT_EQ("\nIllegal Option.\n", errors_.text());
  std::string erased = Exchange();
  WriteExchange(kSquareInput);
  EXPECT_EQ(0, Run({"-u", "-c"}));
  EXPECT_EQ(erased, Exchange());
  errors_.Clear();
  WriteExchange(kSquareInput);
  // The full-width F that -j accepts is refused here, and the result again equals that of a run
  // without -y.
  EXPECT_EQ(0, Run({"-u", "-c", "-y\x82\x65"}));
  EXPECT_EQ("\nIllegal Option.\n", errors_.text());
  EXPECT_EQ(erased, Exchange());
}

TEST_F(RunTest, UnderMinusJAFailedRunKeepsItsStatus) {
  // No exchange file was written, so the run fails with 255. The message must not turn that into
  // 2, the status for a run that completed with a message.
  EXPECT_EQ(255, Run({"-u", "-c", "-j"}));
  EXPECT_EQ(ExplainedLine("Cannot open file: jwc_temp.txt\n"), errors_.text());
}

}  // namespace
}  // namespace kageo
