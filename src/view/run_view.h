// One whole run of kageo-view: arguments, reading, drawing, writing.
#ifndef KAGEO_VIEW_RUN_VIEW_H_
#define KAGEO_VIEW_RUN_VIEW_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/text_sink.h"
#include "files/file_system.h"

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

// Writes bytes to target as they are, by way of a replacement file beside it
// (ReplacementFile, its names drawn from seed), renamed over target once
// every byte is on the disk. Returns false, with a message in error, when any
// step fails; no replacement file is left.
bool WriteReplacing(FileSystem& fs,
                    const std::string& target,
                    std::string_view bytes,
                    std::uint64_t seed,
                    std::string& error);

}  // namespace kageo::view

#endif  // KAGEO_VIEW_RUN_VIEW_H_
