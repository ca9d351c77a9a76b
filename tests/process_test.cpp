// The real kageo binary in situations only a process shows: a console that
// went away, peak memory on a very long line, and memory that runs out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs kageo in folder with the arguments; standard error goes to the file
// "stderr" beside it, which the caller removes.
Outcome RunKageo(const TestFolder& folder,
                 std::vector<std::string> arguments,
                 StandardOutput output,
                 rlim_t addressSpace = RLIM_INFINITY) {
  int pipeEnds[2] = {-1, -1};
  if (output == StandardOutput::ClosedPipe && pipe(pipeEnds) != 0)
    return {};
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.path().c_str()) != 0)
      _exit(120);
    int errors = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(errors, 2);
    if (output == StandardOutput::ClosedPipe) {
      close(pipeEnds[0]);  // nobody reads: a write raises SIGPIPE
      dup2(pipeEnds[1], 1);
    } else if (output == StandardOutput::Closed) {
      close(1);
    } else {
      dup2(open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    }
    if (addressSpace != RLIM_INFINITY) {
      rlimit limit{addressSpace, addressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(KAGEO_BINARY)};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(KAGEO_BINARY, argv.data());
    _exit(121);
  }
  if (output == StandardOutput::ClosedPipe) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Outcome outcome;
  outcome.peakKilobytes = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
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
  Outcome outcome = RunKageo(folder, {"-u", "-c"}, StandardOutput::File, kLongLine / 2);
  EXPECT_EQ(0, outcome.signal);
  EXPECT_EQ(1, outcome.status);
  EXPECT_EQ("Cannot allocate memory\n", ReadOrEmpty(folder.PathOf("stderr")));
  EXPECT_TRUE(ReadOrEmpty(folder.PathOf("jwc_temp.txt")) == input) << "the exchange file changed";
  EXPECT_EQ((std::vector<std::string>{"jwc_temp.txt", "stderr", "stdout"}), folder.Files());
}
#endif

}  // namespace
}  // namespace kageo::testing
