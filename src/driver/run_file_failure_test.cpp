// Nothing lost when something fails: a file system that makes one chosen
// operation fail, on the real disk otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text_sink.h"
#include "driver/run.h"
#include "faulty_file_system.h"
#include "files/disk_file_system.h"
#include "files/file_system.h"
#include "files/replacement_file.h"
#include "run_test_fixture.h"
#include "test_folder.h"

namespace kageo {
namespace {

using testing::CopiedRecords;
using testing::Fault;
using testing::FaultyFileSystem;
using testing::FirstDifference;
using testing::kEveryCall;
using testing::kReplacement;
using testing::kSquareInput;
using testing::kSquareOutput;
using testing::kTooManyRecordsMessage;
using testing::Operation;
using testing::ReadFileBytes;
using testing::RunTest;
using testing::TestFolder;
using testing::WriteFileBytes;
using Files = std::vector<std::string>;

// Pairs one injected fault with the outcome it must give. The test below runs each row on its own,
// so a row must hold without help from the rows before it.
struct FailureCase {
  const char* name;
  // Holds the operation to fail, the file it must concern and which matching call fails.
  // {CreateNew, kWorkFileName, 2} lets the first pass create its work file and fails the creation
  // for the record loop. The lock rows leave the name empty because they concern the folder.
  Fault fault;
  const char* errors;  // standard error, without its line feed
  // Depends on when the fault strikes as well as on what fails: a work file that cannot be created
  // gives 255 on the first call and 1 on the second, with the same message.
  int status;
};

// Each failure leaves the exchange file byte for byte as the host wrote it and
// no file of kageo's behind.
const FailureCase kFailureCases[] = {
    {"another run holds the folder", {Operation::Lock, "", 1}, "Cannot lock file: jwc_temp.txt", 1},
    {"the folder refuses the lock",
     {Operation::FolderLock, "", 1},
     "Cannot open file: jwc_temp.$$$",
     255},
    {"exchange file cannot be opened in the first pass",
     {Operation::OpenForReading, kExchangeFileName, 1},
     "Cannot open file: jwc_temp.txt",
     255},
    {"work file cannot be created in the first pass",
     {Operation::CreateNew, kWorkFileName, 1},
     "Cannot open file: jwc_temp.$$$",
     255},
    {"writing the first pass's copy fails",
     {Operation::Write, kWorkFileName, 1},
     "Cannot write file: jwc_temp.$$$ (disk full)",
     1},
    {"closing the first pass's copy fails",
     {Operation::Close, kWorkFileName, 1},
     "Cannot write file: jwc_temp.$$$ (I/O error)",
     1},
    {"the work file cannot be created for the record loop",
     {Operation::CreateNew, kWorkFileName, 2},
     "Cannot open file: jwc_temp.$$$",
     1},
    {"writing the record loop's output fails",
     {Operation::Write, kWorkFileName, 2},
     "Cannot write file: jwc_temp.$$$ (disk full)",
     1},
    {"reading the exchange file fails in the first pass",
     {Operation::Read, kExchangeFileName, 1},
     "Cannot read file: jwc_temp.txt",
     1},
    {"reading the exchange file fails in the record loop",
     {Operation::Read, kExchangeFileName, 2},
     "Cannot read file: jwc_temp.txt",
     1},
    {"reading the work file fails in the post-pass",
     {Operation::Read, kWorkFileName, 2},
     "Cannot read file: jwc_temp.$$$",
     1},
    {"the work file cannot be read back for the post-pass",
     {Operation::ReadBack, kWorkFileName, 2},
     "Cannot open file: jwc_temp.$$$",
     1},
    {"no replacement file can be created",
     {Operation::CreateNew, kReplacement, kEveryCall},
     "Cannot open file: <replacement>",
     1},
    {"writing the replacement file fails",
     {Operation::Write, kReplacement, 1},
     "Cannot write file: <replacement> (disk full)",
     1},
    {"putting the replacement file on the disk fails",
     {Operation::Sync, kReplacement, 1},
     "Cannot write file: <replacement> (I/O error)",
     1},
    {"closing the replacement file fails",
     {Operation::Close, kReplacement, 1},
     "Cannot write file: <replacement> (I/O error)",
     1},
    {"renaming the replacement over the exchange file fails",
     {Operation::Replace, kReplacement, 1},
     "Cannot write file: jwc_temp.txt",
     1},
    {"memory runs out in the first pass",
     {Operation::RunOutOfMemory, kExchangeFileName, 1},
     "Cannot allocate memory",
     1},
    {"memory runs out in the record loop",
     {Operation::RunOutOfMemory, kExchangeFileName, 2},
     "Cannot allocate memory",
     1},
    {"memory runs out in the post-pass",
     {Operation::RunOutOfMemory, kWorkFileName, 2},
     "Cannot allocate memory",
     1},
};

// The message, where "<replacement>" stands for the name of a replacement
// file, which is random.
bool IsMessage(const std::string& expected, const std::string& actual) {
  // Doubles as the length of the fixed text before the name: 19 in "Cannot write file:
  // <replacement> (disk full)".
  std::size_t at = expected.find(kReplacement);
  if (at == std::string::npos)
    return expected == actual;
  // What follows the placeholder, here the 12 characters of " (disk full)"; it is empty when the
  // message ends with the name. The view points into expected, which outlives it.
  std::string_view rest = std::string_view(expected).substr(at + std::strlen(kReplacement));
  // The length test has to come first. With a shorter actual the unsigned subtractions here and in
  // the return below would wrap around, and the fixed texts before and after the name could
  // overlap.
  if (actual.size() < at + rest.size() || actual.compare(0, at, expected, 0, at) != 0 ||
      actual.compare(actual.size() - rest.size(), rest.size(), rest) != 0) {
    return false;
  }
  // Only the part between the two fixed texts is left, and it must be a replacement name made for
  // the exchange file; another file's name in that place is no match.
  return IsReplacementName(actual.substr(at, actual.size() - at - rest.size()), kExchangeFileName);
}

TEST_F(RunTest, NothingLostWhenSomethingFails) {
  // A small input, buffered until the close, and one whose output is written
  // on the way.
  const std::string kInputs[] = {std::string(kSquareInput),
                                 std::string(kSquareInput) + CopiedRecords(20000)};
  // The two sizes make a write fail at different moments, at the close or in mid-run, and each row
  // expects the same message and status for both.
  for (const std::string& input : kInputs) {
    for (const FailureCase& c : kFailureCases) {
      SCOPED_TRACE(std::string(c.name) + ", input of " + std::to_string(input.size()) + " bytes");
      // A new folder for each row keeps a file left by one failure out of the listing checked for
      // the next.
      TestFolder folder;
      WriteFileBytes(folder.PathOf(kExchangeFileName), input);
      DiskFileSystem disk(folder.path());
      FaultyFileSystem fs(disk, c.fault);
      StringSink console;
      StringSink errors;
      // With -u and -c there is neither banner nor progress line, which is why the console must be
      // empty further down. The temporary vector lives until the end of the full expression, so
      // the span made from it stays valid during the call.
      EXPECT_EQ(c.status, RunTool(std::vector<std::string_view>{"-u", "-c"}, fs, console, errors));
      // Ties the outcome to the fault: a row whose call number the run never reaches would
      // otherwise be judged on an undisturbed run.
      EXPECT_TRUE(fs.hit()) << "the fault was not reached";
      const std::string& text = errors.text();
      // The emptiness test guards back(), which is undefined on an empty string, and the size() -
      // 1 that follows.
      EXPECT_TRUE(!text.empty() && text.back() == '\n' &&
                  IsMessage(c.errors, text.substr(0, text.size() - 1)))
          << text;
      std::string exchange;
      // EXPECT rather than ASSERT, as a failed ASSERT would return from the test and skip the
      // remaining rows.
      EXPECT_TRUE(ReadFileBytes(folder.PathOf(kExchangeFileName), exchange));
      // Compared inside EXPECT_TRUE so that a failure prints the first difference instead of both
      // texts, which are long for the second input.
      EXPECT_TRUE(exchange == input)
          << "the exchange file changed: " << FirstDifference(input, exchange);
      EXPECT_EQ(Files{"jwc_temp.txt"}, folder.Files()) << "files left behind";
      EXPECT_EQ("", console.text());
    }
  }
}

// Both passes read the one file opened first, never the name again.
TEST_F(RunTest, ExchangeFileIsOpenedOnce) {
  WriteExchange(kSquareInput);
  // Operation::None fails nothing; the wrapper serves only for its log.
  FaultyFileSystem fs(disk_, {Operation::None, "", 1});
  EXPECT_EQ(0, Run({"-u", "-c"}, fs));
  EXPECT_EQ(1, std::count(fs.log().begin(), fs.log().end(), "read jwc_temp.txt"));
  // Shows that the second pass did get its records, though the log has a single entry for the
  // file.
  EXPECT_EQ(kSquareOutput, Exchange());
}

TEST_F(RunTest, WorkFileThatCannotBeDeletedStaysWithoutMessage) {
  WriteExchange(kSquareInput);
  // The third removal: the first two clear the name before each creation.
  FaultyFileSystem fs(disk_, {Operation::Remove, kWorkFileName, 3});
  // A work file that stays behind costs neither the status nor the result. The next run clears the
  // name before it creates its own.
  EXPECT_EQ(0, Run({"-u", "-c"}, fs));
  EXPECT_TRUE(fs.hit());
  EXPECT_EQ("", errors_.text());
  EXPECT_EQ(kSquareOutput, Exchange());
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((Files{"jwc_temp.$$$", "jwc_temp.txt"}), folder_.Files());
}

// More than 50000 records: the message alone, and no work file written
// again to hold an he record that nothing reads.
TEST_F(RunTest, FiftyThousandAndOneRecordsWriteNoSecondWorkFile) {
  std::string input;
  // One record above kRecordLimit, the smallest count that is refused without -n.
  for (int i = 0; i < 50001; ++i) input += "x\r\n";
  WriteExchange(input);
  FaultyFileSystem fs(disk_, {Operation::None, "", 1});
  EXPECT_EQ(1, Run({"-u", "-c"}, fs));
  EXPECT_EQ(kTooManyRecordsMessage, errors_.text());
  // The one creation is the first pass's; a second would belong to the record loop, which must not
  // start.
  EXPECT_EQ(1, std::count(fs.log().begin(), fs.log().end(), "create jwc_temp.$$$"));
  EXPECT_EQ(input, Exchange());
  // The first pass's copy has to go as well, although the run ends early.
  EXPECT_EQ(Files{"jwc_temp.txt"}, folder_.Files());
}

}  // namespace
}  // namespace kageo
