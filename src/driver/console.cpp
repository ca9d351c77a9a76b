#include "driver/console.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace kageo {

StandardStreams::StandardStreams() : out_(stdout), err_(stderr) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

void StandardStreams::Flush() {
  out_.Flush();
  err_.Flush();
}

}  // namespace kageo
