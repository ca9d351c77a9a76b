// The real kageo binary in situations only a process shows: a console that
// went away, closed standard descriptors, peak memory on a very long line,
// memory that runs out, a file-size limit and a work file swapped by another
// process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_folder.h"

namespace kageo::testing {
namespace {

struct Outcome {
  int status = -1;         // the exit status, or -1 when a signal ended it
  int signal = 0;          // the signal that ended it
  long peakKilobytes = 0;  // the largest resident size
};

enum class StandardOutput { File, ClosedPipe, Closed };

// The child's exit status when the binary could not even be started.
constexpr int kExecFailed = 121;

// How the child is started, beyond its standard output.
struct Start {
  bool closeInput = false;   // standard input closed rather than inherited
  bool closeErrors = false;  // standard error closed rather than the file "stderr"
  rlim_t addressSpace = RLIM_INFINITY;
  rlim_t fileSize = RLIM_INFINITY;
};

// Starts kageo in folder with the arguments; standard error goes to the file
// "stderr" beside it, which the caller removes. Returns the child's id, or
// -1; the caller waits for it.
pid_t StartKageo(const TestFolder& folder,
                 std::vector<std::string> arguments,
                 StandardOutput output,
                 const Start& start,
                 int pipeEnds[2]) {
  if (output == StandardOutput::ClosedPipe && pipe(pipeEnds) != 0)
    return -1;
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.path().c_str()) != 0)
      _exit(120);
    if (start.closeErrors) {
      close(2);
    } else {
      dup2(open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    }
    if (output == StandardOutput::ClosedPipe) {
      close(pipeEnds[0]);  // nobody reads: a write raises SIGPIPE
      dup2(pipeEnds[1], 1);
    } else if (output == StandardOutput::Closed) {
      close(1);
    } else {
      dup2(open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    }
    if (start.closeInput)
      close(0);
    if (start.addressSpace != RLIM_INFINITY) {
      rlimit limit{start.addressSpace, start.addressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (start.fileSize != RLIM_INFINITY) {
      rlimit limit{start.fileSize, start.fileSize};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(KAGEO_BINARY)};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(KAGEO_BINARY, argv.data());
    _exit(kExecFailed);
  }
  return child;
}

Outcome OutcomeOf(int status, const rusage& usage) {
  Outcome outcome;
  outcome.peakKilobytes = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

Outcome RunKageo(const TestFolder& folder,
                 std::vector<std::string> arguments,
                 StandardOutput output,
                 const Start& start = {}) {
  int pipeEnds[2] = {-1, -1};
  pid_t child = StartKageo(folder, std::move(arguments), output, start, pipeEnds);
  if (child < 0)
    return {};
  if (output == StandardOutput::ClosedPipe) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return OutcomeOf(status, usage);
}

// A square region from x = 5 to 15.
const std::string kHeader = "hq\r\nhp1+ 5 0\r\nhp2+ 15 0\r\nhp3+ 15 10\r\nhp4+ 5 10\r\n#\r\n";

std::string Records(int count) {
  std::string text = kHeader;
  for (int i = 0; i < count; ++i) text += " 0 5 20 5\r\n";
  return text;
}

std::string ReadOrEmpty(const std::string& path) {
  std::string bytes;
  ReadFileBytes(path, bytes);
  return bytes;
}

// The console is no part of the result: the run completes without it.
TEST(ProcessTest, RunCompletesWhenTheConsoleWentAway) {
  // Enough progress lines to fill the console's buffer several times over.
  const std::string input = Records(20000);
  std::string expected;
  {
    TestFolder folder;
    WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
    ASSERT_EQ(0, RunKageo(folder, {}, StandardOutput::File).status);
    expected = ReadOrEmpty(folder.PathOf("jwc_temp.txt"));
  }
  for (StandardOutput output : {StandardOutput::ClosedPipe, StandardOutput::Closed}) {
    SCOPED_TRACE(output == StandardOutput::Closed ? "closed" : "pipe without a reader");
    TestFolder folder;
    WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
    Outcome outcome = RunKageo(folder, {}, output);
    EXPECT_EQ(0, outcome.signal);
    EXPECT_EQ(0, outcome.status);
    EXPECT_TRUE(ReadOrEmpty(folder.PathOf("jwc_temp.txt")) == expected) << "result differs";
    EXPECT_EQ((std::vector<std::string>{"jwc_temp.txt", "stderr"}), folder.Files());
  }
}

// The run's result, as a run with every standard stream open writes it.
struct Reference {
  std::string exchange;
  std::string console;
};

Reference ReferenceRun(const std::string& input, std::vector<std::string> arguments) {
  TestFolder folder;
  WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
  EXPECT_EQ(0, RunKageo(folder, std::move(arguments), StandardOutput::File).status);
  return {ReadOrEmpty(folder.PathOf("jwc_temp.txt")), ReadOrEmpty(folder.PathOf("stdout"))};
}

// Closed standard descriptors are opened on the null device before anything
// else: the folder's lock and the work file never take their numbers, so no
// banner or progress text lands among the records.
TEST(ProcessTest, ClosedStandardDescriptorsKeepConsoleTextOutOfTheFiles) {
  // Enough records that the progress line is written between records that
  // have gone to the disk already.
  const std::string input = Records(8000);
  const Reference reference = ReferenceRun(input, {});
  struct Case {
    const char* name;
    StandardOutput output;
    bool closeInput;
    bool closeErrors;
  };
  const Case cases[] = {
      {"input and output", StandardOutput::Closed, true, false},
      {"input, output and errors", StandardOutput::Closed, true, true},
      {"input", StandardOutput::File, true, false},
      {"errors", StandardOutput::File, false, true},
      {"output and errors", StandardOutput::Closed, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("closed: ") + c.name);
    TestFolder folder;
    WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
    Start start;
    start.closeInput = c.closeInput;
    start.closeErrors = c.closeErrors;
    Outcome outcome = RunKageo(folder, {}, c.output, start);
    EXPECT_EQ(0, outcome.signal);
    EXPECT_EQ(0, outcome.status);
    std::string result = ReadOrEmpty(folder.PathOf("jwc_temp.txt"));
    EXPECT_TRUE(result == reference.exchange)
        << "result differs: " << FirstDifference(reference.exchange, result);
    std::vector<std::string> files{"jwc_temp.txt"};
    if (!c.closeErrors)
      files.push_back("stderr");
    if (c.output == StandardOutput::File) {
      files.push_back("stdout");
      EXPECT_TRUE(ReadOrEmpty(folder.PathOf("stdout")) == reference.console);
    }
    if (!c.closeErrors) {
      EXPECT_EQ("", ReadOrEmpty(folder.PathOf("stderr")));
    }
    EXPECT_EQ(files, folder.Files());
  }
}

// A write past the file-size limit fails and is reported with its cause,
// rather than ending the process by a signal with the run's files left.
TEST(ProcessTest, FileSizeLimitIsReported) {
  // About 220 KB in, and 300 KB out of the record loop: each record passes
  // through under the default erase key, with a z line.
  const std::string input = Records(20000);
  struct Case {
    const char* name;
    rlim_t limit;
  };
  const Case cases[] = {
      {"the first pass's copy", rlim_t{64} << 10},
      {"the record loop's output", rlim_t{256} << 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("over the limit: ") + c.name);
    TestFolder folder;
    WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
    Start start;
    start.fileSize = c.limit;
    Outcome outcome = RunKageo(folder, {"-u", "-c"}, StandardOutput::File, start);
    EXPECT_EQ(0, outcome.signal);
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ("Cannot write file: jwc_temp.$$$ (file-size limit)\n",
              ReadOrEmpty(folder.PathOf("stderr")));
    EXPECT_TRUE(ReadOrEmpty(folder.PathOf("jwc_temp.txt")) == input) << "the exchange file changed";
    EXPECT_EQ((std::vector<std::string>{"jwc_temp.txt", "stderr", "stdout"}), folder.Files());
  }
}

// Another user of a shared folder renames a link to the runner's private
// file over the work file's name, again and again while runs go on: the
// private file never reaches the exchange file. A run either completes with
// the whole result or finds its name taken and leaves the exchange file as
// it was.
TEST(ProcessTest, WorkFileSwappedDuringTheRunIsNeverRead) {
  const std::string input = Records(20000);
  const Reference reference = ReferenceRun(input, {"-u", "-c"});
  TestFolder elsewhere;
  const std::string secret = "#private\r\n";
  WriteFileBytes(elsewhere.PathOf("private"), secret);
  int swaps = 0;
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TestFolder folder;
    WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
    const std::string planted = folder.PathOf("planted");
    const std::string workFile = folder.PathOf("jwc_temp.$$$");
    int pipeEnds[2] = {-1, -1};
    pid_t child = StartKageo(folder, {"-u", "-c"}, StandardOutput::File, {}, pipeEnds);
    ASSERT_GT(child, 0);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
      if (symlink(elsewhere.PathOf("private").c_str(), planted.c_str()) == 0 &&
          std::rename(planted.c_str(), workFile.c_str()) == 0) {
        ++swaps;
      }
    }
    Outcome outcome = OutcomeOf(status, usage);
    EXPECT_EQ(0, outcome.signal);
    std::string result = ReadOrEmpty(folder.PathOf("jwc_temp.txt"));
    EXPECT_EQ(std::string::npos, result.find("private")) << "the private file was read";
    if (outcome.status == 0) {
      EXPECT_TRUE(result == reference.exchange)
          << "result differs: " << FirstDifference(reference.exchange, result);
    } else {
      // 255 when the name was taken already for the first pass.
      EXPECT_TRUE(outcome.status == 1 || outcome.status == 255) << "status " << outcome.status;
      EXPECT_EQ("Cannot open file: jwc_temp.$$$\n", ReadOrEmpty(folder.PathOf("stderr")));
      EXPECT_TRUE(result == input) << "the exchange file changed";
    }
  }
  EXPECT_GT(swaps, 0);
  EXPECT_EQ(secret, ReadOrEmpty(elsewhere.PathOf("private")));
}

#ifndef KAGEO_SANITIZED
constexpr std::size_t kLongLine = std::size_t{64} << 20;

// A long line is held once: peak memory stays within one and a half times
// the line and a constant.
TEST(ProcessTest, LongLineIsHeldOnce) {
  TestFolder folder;
  const std::string comment = "#" + std::string(kLongLine, 'x') + "\r\n";
  WriteFileBytes(folder.PathOf("jwc_temp.txt"), kHeader + comment + " 0 5 20 5\r\n");
  Outcome outcome = RunKageo(folder, {"-u", "-c"}, StandardOutput::File);
  ASSERT_EQ(0, outcome.status);
  long limit = static_cast<long>(kLongLine / 1024 * 3 / 2) + 16 * 1024;
  EXPECT_LE(outcome.peakKilobytes, limit) << "of a line of " << kLongLine / 1024 << " KiB";
  std::string result = ReadOrEmpty(folder.PathOf("jwc_temp.txt"));
  EXPECT_NE(std::string::npos, result.find(comment)) << "the line arrives whole";
}

// Memory that runs out is reported; the exchange file stays as it was and
// no file of the run is left.
TEST(ProcessTest, MemoryThatRunsOutIsReported) {
  TestFolder folder;
  const std::string input = kHeader + "#" + std::string(kLongLine, 'x') + "\r\n";
  WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
  Start start;
  start.addressSpace = kLongLine / 2;
  Outcome outcome = RunKageo(folder, {"-u", "-c"}, StandardOutput::File, start);
  EXPECT_EQ(0, outcome.signal);
  EXPECT_EQ(1, outcome.status);
  EXPECT_EQ("Cannot allocate memory\n", ReadOrEmpty(folder.PathOf("stderr")));
  EXPECT_TRUE(ReadOrEmpty(folder.PathOf("jwc_temp.txt")) == input) << "the exchange file changed";
  EXPECT_EQ((std::vector<std::string>{"jwc_temp.txt", "stderr", "stdout"}), folder.Files());
}

// How a run under an address-space limit ended.
enum class LimitedRun {
  NotStarted,  // the system or the dynamic loader could not load the binary
  OutOfMemory,
  Done,
};

// Runs kageo under the limit in folder, on input, and checks how it ended:
// by a status, never by a signal; either with the whole result, or with
// "Cannot allocate memory", status 1, the exchange file as it was and no
// file of the run left.
LimitedRun RunUnderLimit(const TestFolder& folder,
                         const std::string& input,
                         const std::string& expected,
                         rlim_t limit) {
  SCOPED_TRACE("address space of " + std::to_string(limit) + " bytes");
  WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
  Start start;
  start.addressSpace = limit;
  Outcome outcome = RunKageo(folder, {}, StandardOutput::File, start);
  std::string errors = ReadOrEmpty(folder.PathOf("stderr"));
  std::string result = ReadOrEmpty(folder.PathOf("jwc_temp.txt"));
  EXPECT_EQ(0, outcome.signal);
  EXPECT_EQ((std::vector<std::string>{"jwc_temp.txt", "stderr", "stdout"}), folder.Files());
  // Status 127 is the dynamic loader's, for whatever fails before main (a
  // library that cannot be mapped, its thread-local storage); kageo itself
  // never ends with it. Its code never ran, so nothing may have changed.
  if (outcome.status == kExecFailed || outcome.status == 127) {
    EXPECT_TRUE(result == input) << "the exchange file changed";
    return LimitedRun::NotStarted;
  }
  EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << "status " << outcome.status;
  if (outcome.status == 0) {
    EXPECT_TRUE(result == expected) << "result differs: " << FirstDifference(expected, result);
    return LimitedRun::Done;
  }
  EXPECT_EQ("Cannot allocate memory\n", errors);
  EXPECT_TRUE(result == input) << "the exchange file changed";
  return LimitedRun::OutOfMemory;
}

// Address-space limits from one under which kageo cannot even be loaded up
// to one under which it completes: first in coarse steps, then a page at a
// time from shortly before the first run that started to the first that
// completed, where memory runs out at every step of set-up and of the run.
TEST(ProcessTest, EveryAddressSpaceLimitEndsInAStatus) {
  const std::string input = Records(200);
  const std::string expected = ReferenceRun(input, {}).exchange;
  TestFolder folder;
  constexpr rlim_t kCoarse = rlim_t{256} << 10;
  constexpr rlim_t kPage = rlim_t{4} << 10;
  constexpr rlim_t kLowest = rlim_t{1} << 20;
  constexpr rlim_t kHighest = rlim_t{1} << 30;
  rlim_t firstStarted = 0;
  rlim_t firstDone = 0;
  for (rlim_t limit = kLowest; limit <= kHighest && firstDone == 0; limit += kCoarse) {
    LimitedRun run = RunUnderLimit(folder, input, expected, limit);
    if (run != LimitedRun::NotStarted && firstStarted == 0)
      firstStarted = limit;
    if (run == LimitedRun::Done)
      firstDone = limit;
  }
  ASSERT_NE(0u, firstDone) << "no run completed";
  ASSERT_LT(kLowest, firstStarted) << "the lowest limit is not low enough";
  int notStarted = 0;
  int outOfMemory = 0;
  for (rlim_t limit = firstStarted - kCoarse; limit < firstDone; limit += kPage) {
    switch (RunUnderLimit(folder, input, expected, limit)) {
      case LimitedRun::NotStarted:
        ++notStarted;
        break;
      case LimitedRun::OutOfMemory:
        ++outOfMemory;
        break;
      case LimitedRun::Done:
        break;
    }
  }
  EXPECT_GT(notStarted, 0);
  EXPECT_GT(outOfMemory, 0);
}
#endif

}  // namespace
}  // namespace kageo::testing
