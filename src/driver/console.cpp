#include "driver/console.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#endif

namespace kageo {

StandardStreams::StandardStreams() : out_(stdout), err_(stderr) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#else
  // The console is no part of the result: a console that went away (a
  // closed pipe) must not end the run halfway with the work file left.
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

void StandardStreams::Flush() {
  out_.Flush();
  err_.Flush();
}

}  // namespace kageo
