/*
 * Starts a program with its standard streams tied to files, waits for it and hands back its exit
 * status, in one version for Windows and one for POSIX systems. Both versions first check the
 * program's path, then open the null device and the two output files, start the child, wait, and
 * close the streams on one shared way out. The status stays -1 until an exit code has been read,
 * so a step that fails in the parent needs only to set the message. Windows takes a single command
 * line, hence the quoting and code page helpers there; POSIX takes an array.
 */
#include "child_process.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace kageo::testing {

#ifdef _WIN32
namespace {

// Quotes one argument so that the C runtime's command-line parser gives it
// back unchanged: backslashes double only where a quote follows them.
std::wstring QuoteArgument(const std::wstring& argument) {
  // An empty argument must get its quotes, or it would vanish between two spaces and shift the
  // arguments after it.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
    return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Doubling keeps the backslashes literal and one more escapes the quote itself: a\"b has one
      // backslash before the quote and comes out with three.
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows these backslashes, so they double too; with a single one left at the
  // end it would be read as a literal quote.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// The TRUE in the attributes makes the handle inheritable, without which the child could not use
// it. Failure gives INVALID_HANDLE_VALUE, not null.
HANDLE OpenInheritable(const std::wstring& path, bool forWriting) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// An argument's bytes in the code page the child's C runtime converts its
// command line back to, so that every byte arrives as it was (CP932 bytes
// on a Japanese system, or under a wine prefix of code page 1252).
std::wstring FromCodePage(const std::string& text) {
  if (text.empty())
    return std::wstring();
  // With no output buffer the first call only returns the length needed; the second fills the
  // string.
  int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

}  // namespace

int RunProcess(const ProcessRequest& request, std::string& message) {
  if (!std::filesystem::is_regular_file(request.program)) {
    message = "no such program";
    return -1;
  }
  std::wstring program = std::filesystem::absolute(request.program).wstring();
  std::wstring commandLine = QuoteArgument(program);
  for (const std::string& argument : request.arguments) {
    commandLine += L" " + QuoteArgument(FromCodePage(argument));
  }
  HANDLE input = OpenInheritable(L"NUL", false);
  HANDLE output = OpenInheritable(std::filesystem::path(request.outputPath).wstring(), true);
  HANDLE errors = OpenInheritable(std::filesystem::path(request.errorsPath).wstring(), true);
  int status = -1;
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
      errors == INVALID_HANDLE_VALUE) {
    message = "cannot open the standard streams";
  } else {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    // The flag is set in both cases: the handles left null by the zeroed structure then give the
    // child no streams.
    if (!request.withoutStandardStreams) {
      startup.hStdInput = input;
      startup.hStdOutput = output;
      startup.hStdError = errors;
    }
    PROCESS_INFORMATION process{};
    std::wstring folder = std::filesystem::absolute(request.folder).wstring();
    // Under load wine now and then fails to start a process (error 1359,
    // an internal error); nothing has run then, so starting again is safe.
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      if (attempt > 0)
        Sleep(200);
      // CreateProcessW may write into the command line, so it gets the string's own mutable
      // buffer.
      started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                               nullptr, folder.c_str(), &startup, &process);
    }
    if (!started) {
      message = "CreateProcessW failed with error " + std::to_string(GetLastError());
    } else {
      // Before the process has ended, its exit code would read as STILL_ACTIVE.
      WaitForSingleObject(process.hProcess, INFINITE);
      DWORD code = 0;
      if (GetExitCodeProcess(process.hProcess, &code)) {
        status = static_cast<int>(code);
      } else {
        message = "no exit code";
      }
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }
  for (HANDLE handle : {input, output, errors}) {
    if (handle != INVALID_HANDLE_VALUE)
      CloseHandle(handle);
  }
  return status;
}

#else

int RunProcess(const ProcessRequest& request, std::string& message) {
  if (!std::filesystem::is_regular_file(request.program)) {
    message = "no such program";
    return -1;
  }
  // Made absolute before the fork, because the child changes its folder before execv and would
  // look up a relative path from there.
  std::string program = std::filesystem::absolute(request.program).string();
  std::vector<std::string> strings;
  strings.push_back(program);
  strings.insert(strings.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  // The pointers are taken only once strings is complete, since its growth could move the texts.
  for (std::string& text : strings) argv.push_back(text.data());
  argv.push_back(nullptr);

  // Everything the child needs is prepared here: after fork it only makes
  // system calls.
  int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Opened in the parent, so a relative path counts from the parent's folder. O_CLOEXEC drops
  // these descriptors at execv, while the copies made by dup2 stay open.
  int output = open(request.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int errors = open(request.errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int status = -1;
  if (input < 0 || output < 0 || errors < 0) {
    message = std::string("cannot open the standard streams: ") + std::strerror(errno);
  } else {
    pid_t child = fork();
    if (child == 0) {
      if (chdir(request.folder.c_str()) != 0)
        _exit(127);
      if (request.withoutStandardStreams) {
        close(0);
        close(1);
        close(2);
      } else if (dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(errors, 2) < 0) {
        _exit(127);
      }
      execv(program.c_str(), argv.data());
      // Reached only when execv fails; _exit leaves the stdio buffers copied from the parent
      // unflushed, so nothing is written twice.
      _exit(127);
    }
    int raw = 0;
    if (child < 0) {
      message = std::string("fork failed: ") + std::strerror(errno);
    } else if (waitpid(child, &raw, 0) != child) {
      message = std::string("waitpid failed: ") + std::strerror(errno);
    } else if (!WIFEXITED(raw)) {
      message = "the program did not end normally (signal " + std::to_string(WTERMSIG(raw)) + ")";
    } else {
      // Only the low eight bits arrive: a program calling exit(259) gives 3.
      status = WEXITSTATUS(raw);
    }
  }
  for (int fd : {input, output, errors}) {
    if (fd >= 0)
      close(fd);
  }
  return status;
}

#endif

}  // namespace kageo::testing
