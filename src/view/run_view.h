// One whole run of kageo-view: arguments, reading, drawing, writing.
#ifndef KAGEO_VIEW_RUN_VIEW_H_
#define KAGEO_VIEW_RUN_VIEW_H_

#include <span>
#include <string>
#include <string_view>

#include "common/text_sink.h"
#include "driver/file_system.h"

namespace kageo::view {

inline constexpr int kViewDone = 0;
inline constexpr int kViewFailed = 1;

// Runs kageo-view with the arguments after the program name on the files of
// fs. --help goes to out; a wrong argument, a file that cannot be opened or
// read and a picture that cannot be written are reported on errors with
// status 1, and then no picture is left: it is written under a temporary
// name in its folder and renamed at the end. Never ends the process itself.
int RunView(std::span<const std::string_view> arguments,
            FileSystem& fs,
            TextSink& out,
            TextSink& errors);

// Writes bytes to target by way of a new temporary file beside it, renamed
// over target once every byte is written and the file closed. Returns false,
// with a message in error, when any step fails; no temporary file is left.
bool WriteReplacing(FileSystem& fs,
                    const std::string& target,
                    std::string_view bytes,
                    std::string& error);

}  // namespace kageo::view

#endif  // KAGEO_VIEW_RUN_VIEW_H_
