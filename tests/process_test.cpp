// The real kageo binary in situations only a process shows: a console that
// went away, closed standard descriptors, peak memory on a very long line,
// memory that runs out, a file-size limit, a small stack, few descriptors,
// runs that are killed, and files swapped or read by another process, of
// another user where the fault needs one.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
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
  rlim_t stack = RLIM_INFINITY;
  rlim_t openFiles = RLIM_INFINITY;  // the limit of descriptors, 0 to 2 included
  uid_t user = 0;                    // run as this user and its own group; 0: as the test
  // No environment at all: a stack limit counts the environment too.
  bool withoutEnvironment = false;
};

// Makes the process another user, of its own group, without capabilities;
// false when it could not.
bool BecomeUser(uid_t user) {
  gid_t group = static_cast<gid_t>(user);
  return setgroups(0, nullptr) == 0 && setresgid(group, group, group) == 0 &&
         setresuid(user, user, user) == 0;
}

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
    const std::pair<int, rlim_t> limits[] = {{RLIMIT_AS, start.addressSpace},
                                             {RLIMIT_FSIZE, start.fileSize},
                                             {RLIMIT_STACK, start.stack},
                                             {RLIMIT_NOFILE, start.openFiles}};
    for (const auto& [resource, value] : limits) {
      rlimit limit{value, value};
      if (value != RLIM_INFINITY)
        setrlimit(resource, &limit);
    }
    if (start.user != 0 && !BecomeUser(start.user))
      _exit(119);
    // Only the standard descriptors are handed on, so that the limit of open
    // files counts kageo's own.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    std::vector<char*> argv{const_cast<char*>(KAGEO_BINARY)};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    char* noEnvironment[] = {nullptr};
    if (start.withoutEnvironment)
      execve(KAGEO_BINARY, argv.data(), noEnvironment);
    else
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

// The users of a shared folder in the tests that need two: the drafter who
// runs kageo and another user of the machine. Only root can be either.
constexpr uid_t kDrafter = 4242;
constexpr uid_t kOtherUser = 65534;
constexpr const char* kNoSecondUser =
    "needs a second user: run as root (as CI does), which can take the ids of two plain "
    "users; skipped";

// True when this process may start processes as each of the two users: as
// root, where no user namespace without their ids stands in the way.
bool CanBecomeBothUsers() {
  if (geteuid() != 0)
    return false;
  for (uid_t user : {kDrafter, kOtherUser}) {
    pid_t child = fork();
    if (child == 0)
      _exit(BecomeUser(user) ? 0 : 1);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      return false;
    }
  }
  return true;
}

// A folder both users may write in, as a shared folder on a file server.
void Share(const TestFolder& folder) { ASSERT_EQ(0, chmod(folder.path().c_str(), 0777)); }

// A file of the drafter's that only the drafter may read.
void WritePrivate(const std::string& path, const std::string& bytes, uid_t owner) {
  WriteFileBytes(path, bytes);
  ASSERT_EQ(0, chown(path.c_str(), owner, static_cast<gid_t>(owner)));
  ASSERT_EQ(0, chmod(path.c_str(), 0600));
}

// The names in a folder that begin with "jwc_temp.$": the run's own files.
std::vector<std::string> RunFiles(const TestFolder& folder) {
  std::vector<std::string> names;
  for (const std::string& name : folder.Files()) {
    if (name.rfind("jwc_temp.$", 0) == 0)
      names.push_back(name);
  }
  return names;
}

// Another user's process that, until it is told to stop, opens for reading
// every file of the run it finds in the folder, as one watching the folder
// would; it counts the files it saw and those it could read.
class Watcher {
 public:
  explicit Watcher(const TestFolder& folder) {
    if (pipe(stop_) != 0 || pipe(report_) != 0)
      return;
    child_ = fork();
    if (child_ != 0)
      return;
    close(stop_[1]);
    close(report_[0]);
    fcntl(stop_[0], F_SETFL, O_NONBLOCK);
    long counts[2] = {0, 0};  // seen, read
    bool become = BecomeUser(kOtherUser);
    char byte;
    while (become && read(stop_[0], &byte, 1) < 0) {
      DIR* dir = opendir(folder.path().c_str());
      if (dir == nullptr)
        break;
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.rfind("jwc_temp.$", 0) != 0)
          continue;
        ++counts[0];
        int fd = open(folder.PathOf(name).c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0) {
          ++counts[1];
          close(fd);
        }
      }
      closedir(dir);
    }
    if (!become)
      counts[0] = -1;
    static_cast<void>(write(report_[1], counts, sizeof counts));
    _exit(0);
  }
  // Stops the watcher; false when it could not become the other user.
  bool Stop(long& seen, long& read) {
    close(stop_[1]);
    long counts[2] = {-1, 0};
    static_cast<void>(::read(report_[0], counts, sizeof counts));
    close(report_[0]);
    waitpid(child_, nullptr, 0);
    seen = counts[0];
    read = counts[1];
    return seen >= 0;
  }

 private:
  int stop_[2] = {-1, -1};
  int report_[2] = {-1, -1};
  pid_t child_ = -1;
};

// The work file and the replacement hold the drafter's private drawing:
// another user never reads them, during the run or after a kill.
TEST(ProcessTest, RunFilesAreNeverReadableByAnotherUser) {
  if (!CanBecomeBothUsers())
    GTEST_SKIP() << kNoSecondUser;
  const std::string input =
      kHeader + "#private drawing\r\n" + Records(30000).substr(kHeader.size());
  long seenInAll = 0;
  for (int trial = 0; trial < 6; ++trial) {
    bool killed = trial % 2 == 1;
    SCOPED_TRACE("trial " + std::to_string(trial) + (killed ? ", killed" : ""));
    TestFolder folder;
    Share(folder);
    WritePrivate(folder.PathOf("jwc_temp.txt"), input, kDrafter);
    Watcher watcher(folder);
    Start start;
    start.user = kDrafter;
    int pipeEnds[2] = {-1, -1};
    pid_t child = StartKageo(folder, {"-u", "-c"}, StandardOutput::File, start, pipeEnds);
    ASSERT_GT(child, 0);
    if (killed) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2 * trial));
      kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // After a kill the watcher goes on a while over what the run left.
    if (killed)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    long seen = 0;
    long read = 0;
    ASSERT_TRUE(watcher.Stop(seen, read)) << "could not become user " << kOtherUser;
    EXPECT_EQ(0, read) << "another user read a file of the run, of " << seen << " seen";
    seenInAll += seen;
    if (!killed) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_TRUE(RunFiles(folder).empty());
    }
  }
  EXPECT_GT(seenInAll, 0) << "the watcher never saw a file of the run";
}

// The result takes the mode and owner of the file kageo read, through its
// descriptor: another user who renames a file of theirs over the exchange
// file during the run never gets the drafter's drawing. kageo runs as root
// here, which could give the result to that user. A link planted under the
// exchange file's name is not followed.
TEST(ProcessTest, ResultTakesTheModeAndOwnerOfTheFileRead) {
  if (!CanBecomeBothUsers())
    GTEST_SKIP() << kNoSecondUser;
  const std::string secret = "#private drawing\r\n";
  const std::string input = kHeader + secret + Records(20000).substr(kHeader.size());
  const std::string theirs = kHeader + " 0 0 1 1\r\n";
  int swaps = 0;
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TestFolder folder;
    Share(folder);
    WritePrivate(folder.PathOf("jwc_temp.txt"), input, 0);
    int stop[2] = {-1, -1};
    ASSERT_EQ(0, pipe(stop));
    pid_t other = fork();
    if (other == 0) {
      close(stop[1]);
      fcntl(stop[0], F_SETFL, O_NONBLOCK);
      if (!BecomeUser(kOtherUser))
        _exit(1);
      int renamed = 0;
      char byte;
      while (read(stop[0], &byte, 1) < 0) {
        std::string mine = folder.PathOf("mine");
        int fd = open(mine.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0)
          break;
        fchmod(fd, 0666);
        static_cast<void>(write(fd, theirs.data(), theirs.size()));
        close(fd);
        if (std::rename(mine.c_str(), folder.PathOf("jwc_temp.txt").c_str()) == 0)
          ++renamed;
      }
      _exit(renamed > 0 ? 0 : 2);
    }
    close(stop[0]);
    int pipeEnds[2] = {-1, -1};
    pid_t child = StartKageo(folder, {"-u", "-c"}, StandardOutput::File, {}, pipeEnds);
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    close(stop[1]);
    int otherStatus = 0;
    waitpid(other, &otherStatus, 0);
    ASSERT_TRUE(WIFEXITED(otherStatus) && WEXITSTATUS(otherStatus) != 1)
        << "could not become user " << kOtherUser;
    if (WEXITSTATUS(otherStatus) == 0)
      ++swaps;
    EXPECT_TRUE(WIFEXITED(status));
    std::string result = ReadOrEmpty(folder.PathOf("jwc_temp.txt"));
    struct stat info;
    ASSERT_EQ(0, stat(folder.PathOf("jwc_temp.txt").c_str(), &info));
    if (result.find("private") != std::string::npos) {
      EXPECT_EQ(0600u, info.st_mode & 07777) << "the drawing is readable by others";
      EXPECT_EQ(0u, info.st_uid) << "the drawing was given to another user";
    }
    EXPECT_TRUE(RunFiles(folder).empty());
  }
  EXPECT_GT(swaps, 0);

  // A link to the drafter's private file, planted by the other user.
  TestFolder elsewhere;
  WritePrivate(elsewhere.PathOf("secret"), secret, 0);
  TestFolder folder;
  Share(folder);
  ASSERT_EQ(0, symlink(elsewhere.PathOf("secret").c_str(), folder.PathOf("jwc_temp.txt").c_str()));
  Outcome outcome = RunKageo(folder, {"-u", "-c"}, StandardOutput::File);
  EXPECT_EQ(255, outcome.status);
  EXPECT_EQ("Cannot open file: jwc_temp.txt\n", ReadOrEmpty(folder.PathOf("stderr")));
  EXPECT_EQ(secret, ReadOrEmpty(elsewhere.PathOf("secret")));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.PathOf("jwc_temp.txt"))) << "the link stays";
}

// Waits until the run child has created its work file, or has ended, and
// then for delay more.
void WaitForWorkFile(const TestFolder& folder, pid_t child, std::chrono::microseconds delay) {
  const std::string work = folder.PathOf("jwc_temp.$$$");
  while (!FileExists(work)) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != 0)
      break;
  }
  std::this_thread::sleep_for(delay);
}

// A file of more than 50000 records put under the exchange file's name
// during the run is never cut to its first 50000 records with status 0: the
// run either reads one whole file, or fails with the file under the name
// left as it is.
TEST(ProcessTest, ExchangeFileSwappedDuringTheRunLosesNoRecords) {
  const std::string input = Records(20000);
  const std::string expected = ReferenceRun(input, {"-u", "-c"}).exchange;
  const std::string large = Records(60000);
  int changed = 0;
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TestFolder folder;
    WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
    WriteFileBytes(folder.PathOf("large"), large);
    int pipeEnds[2] = {-1, -1};
    pid_t child = StartKageo(folder, {"-u", "-c"}, StandardOutput::File, {}, pipeEnds);
    ASSERT_GT(child, 0);
    // The work file is there once the exchange file is open.
    WaitForWorkFile(folder, child, std::chrono::microseconds(300 * trial));
    ASSERT_EQ(0, link(folder.PathOf("large").c_str(), folder.PathOf("swap").c_str()));
    ASSERT_EQ(0, std::rename(folder.PathOf("swap").c_str(), folder.PathOf("jwc_temp.txt").c_str()));
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    std::string result = ReadOrEmpty(folder.PathOf("jwc_temp.txt"));
    std::string errors = ReadOrEmpty(folder.PathOf("stderr"));
    if (WEXITSTATUS(status) == 0) {
      EXPECT_TRUE(result == expected || result == large) << FirstDifference(expected, result);
    } else {
      EXPECT_EQ(1, WEXITSTATUS(status));
      EXPECT_TRUE(result == large) << "the file put there is lost";
      if (errors == "Cannot open file: jwc_temp.txt (changed during the run)\n")
        ++changed;
    }
    EXPECT_TRUE(RunFiles(folder).empty());
  }
  EXPECT_GT(changed, 0) << "no swap fell within a run";
}

// Runs killed at any moment leave files that the next run, started right
// away, removes: the lock proves that no other run is writing them. A name
// that is not exactly one kageo gives is left alone.
TEST(ProcessTest, NextRunRemovesWhatKilledRunsLeft) {
  const std::string input = Records(20000);
  const std::string expected = ReferenceRun(input, {"-u", "-c"}).exchange;
  const std::vector<std::string> notOurs = {"jwc_temp.$0123abc", "jwc_temp.$0123abcd0",
                                            "jwc_temp.$0123ABCD", "jwc_temp.$0123abcx"};
  int leftBehind = 0;
  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TestFolder folder;
    WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
    for (const std::string& name : notOurs) WriteFileBytes(folder.PathOf(name), "not ours");
    int pipeEnds[2] = {-1, -1};
    pid_t child = StartKageo(folder, {"-u", "-c"}, StandardOutput::File, {}, pipeEnds);
    ASSERT_GT(child, 0);
    // Killed once the work file is there, or once the replacement is.
    const bool atReplacement = trial % 2 == 1;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      std::vector<std::string> files = RunFiles(folder);
      bool work = std::find(files.begin(), files.end(), "jwc_temp.$$$") != files.end();
      if (atReplacement ? files.size() > notOurs.size() + (work ? 1 : 0) : work) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        break;
      }
    }
    std::string after = ReadOrEmpty(folder.PathOf("jwc_temp.txt"));
    ASSERT_TRUE(after == input || after == expected) << "a kill left half a file";
    leftBehind += static_cast<int>(RunFiles(folder).size() - notOurs.size());
    WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
    EXPECT_EQ(0, RunKageo(folder, {"-u", "-c"}, StandardOutput::File).status);
    EXPECT_TRUE(ReadOrEmpty(folder.PathOf("jwc_temp.txt")) == expected);
    std::vector<std::string> expectedFiles = notOurs;
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(expectedFiles, RunFiles(folder));
    for (const std::string& name : notOurs) EXPECT_EQ("not ours", ReadOrEmpty(folder.PathOf(name)));
  }
  EXPECT_GT(leftBehind, 0) << "no kill left a file behind";
}

// A run that leaves the exchange file as it was leaves no file of its own
// either: too many records, or an exchange file removed during the run.
TEST(ProcessTest, RefusedRunsLeaveNothing) {
  {
    TestFolder folder;
    const std::string input = Records(50001);
    WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
    Outcome outcome = RunKageo(folder, {"-u", "-c"}, StandardOutput::File);
    EXPECT_EQ(1, outcome.status);
    // "要素数オーバー    MAX=50000"
    EXPECT_EQ("\x97\x76\x91\x66\x90\x94\x83\x49\x81\x5b\x83\x6f\x81\x5b    MAX=50000\n",
              ReadOrEmpty(folder.PathOf("stderr")));
    EXPECT_TRUE(ReadOrEmpty(folder.PathOf("jwc_temp.txt")) == input);
    EXPECT_EQ((std::vector<std::string>{"jwc_temp.txt", "stderr", "stdout"}), folder.Files());
  }
  int changed = 0;
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE("removed, trial " + std::to_string(trial));
    TestFolder folder;
    WriteFileBytes(folder.PathOf("jwc_temp.txt"), Records(20000));
    int pipeEnds[2] = {-1, -1};
    pid_t child = StartKageo(folder, {"-u", "-c"}, StandardOutput::File, {}, pipeEnds);
    ASSERT_GT(child, 0);
    WaitForWorkFile(folder, child, std::chrono::microseconds(300 * trial));
    unlink(folder.PathOf("jwc_temp.txt").c_str());
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 1) {
      EXPECT_EQ("Cannot open file: jwc_temp.txt (changed during the run)\n",
                ReadOrEmpty(folder.PathOf("stderr")));
      ++changed;
    }
    EXPECT_TRUE(RunFiles(folder).empty());
  }
  EXPECT_GT(changed, 0) << "no removal fell within a run";
}

// A stack of 16 KiB is enough for a whole run, with every option; a run
// never ends by a signal for want of stack. (Sanitizers need more stack,
// and descriptors of their own for their checks.)
#ifndef KAGEO_SANITIZED
TEST(ProcessTest, SmallStackIsEnough) {
  std::string input = kHeader;
  for (int i = 0; i < 300; ++i) {
    input +=
        " 0 5 20 5\r\nci 10 5 3\r\nci 10 5 3 0 180 0.5 30\r\npt 10 5\r\n"
        "ch 0 0 1 0 \"text\r\npl\r\n 0 5 20 5\r\n 20 5 20 20\r\n#\r\n";
  }
  const std::vector<std::vector<std::string>> optionSets = {
      {}, {"-p"}, {"-l", "-p", "-o"}, {"-m", "-b", "-l"}, {"-e0", "-b2", "-p"}};
  for (const std::vector<std::string>& options : optionSets) {
    std::string shown;
    for (const std::string& option : options) shown += option + " ";
    SCOPED_TRACE("options " + shown);
    const Reference reference = ReferenceRun(input, options);
    for (int trial = 0; trial < 4; ++trial) {
      TestFolder folder;
      WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
      Start start;
      start.stack = rlim_t{16} << 10;
      start.withoutEnvironment = true;
      Outcome outcome = RunKageo(folder, options, StandardOutput::File, start);
      EXPECT_EQ(0, outcome.signal);
      EXPECT_EQ(0, outcome.status);
      std::string result = ReadOrEmpty(folder.PathOf("jwc_temp.txt"));
      EXPECT_TRUE(result == reference.exchange) << FirstDifference(reference.exchange, result);
      EXPECT_TRUE(ReadOrEmpty(folder.PathOf("stdout")) == reference.console);
    }
  }
}

// The limit of open files names itself as the cause; the run ends with a
// status, the exchange file as it was and no file of the run left, or it
// completes.
TEST(ProcessTest, TooManyOpenFilesIsReported) {
  const std::string input = Records(200);
  const std::string expected = ReferenceRun(input, {"-u", "-c"}).exchange;
  bool started = false;
  bool completed = false;
  for (rlim_t limit = 3; limit <= 12 && !completed; ++limit) {
    SCOPED_TRACE("at most " + std::to_string(limit) + " descriptors");
    TestFolder folder;
    WriteFileBytes(folder.PathOf("jwc_temp.txt"), input);
    Start start;
    start.openFiles = limit;
    Outcome outcome = RunKageo(folder, {"-u", "-c"}, StandardOutput::File, start);
    EXPECT_EQ(0, outcome.signal);
    std::string errors = ReadOrEmpty(folder.PathOf("stderr"));
    std::string result = ReadOrEmpty(folder.PathOf("jwc_temp.txt"));
    EXPECT_TRUE(RunFiles(folder).empty());
    // The dynamic loader's status: it found no descriptor for a library.
    if (outcome.status == 127) {
      EXPECT_TRUE(result == input);
      continue;
    }
    if (outcome.status == 0) {
      completed = true;
      EXPECT_TRUE(result == expected);
      continue;
    }
    EXPECT_TRUE(result == input) << "the exchange file changed";
    EXPECT_NE(std::string::npos, errors.find(" (too many open files)\n")) << errors;
    // The first limit under which kageo starts leaves it the folder's lock
    // alone.
    if (!started) {
      EXPECT_EQ(255, outcome.status);
      EXPECT_EQ("Cannot open file: jwc_temp.txt (too many open files)\n", errors);
    }
    started = true;
  }
  EXPECT_TRUE(started);
  EXPECT_TRUE(completed);
}
#endif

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
