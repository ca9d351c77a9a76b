// One whole run of kageo: options, banner, the passes over the exchange file
// and the exit status.
#ifndef KAGEO_DRIVER_RUN_H_
#define KAGEO_DRIVER_RUN_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/text_sink.h"
#include "driver/options.h"
#include "files/file_system.h"
#include "files/work_file.h"

namespace kageo {

inline constexpr const char* kExchangeFileName = "jwc_temp.txt";
inline constexpr const char* kWorkFileName = "jwc_temp.$$$";
inline constexpr unsigned kRecordLimit = 50000;
inline constexpr unsigned kProgressCadence = 32;

// Exit statuses: 0 for a completed run (a bad erase region included), 1 for
// a run that left the exchange file as the host wrote it (another run held
// the folder, a file failed, memory ran out), 255 (-1) when the first pass
// could not open its files or the folder refused the lock.
// Under -j a completed run that wrote a message ends with 2, so that the
// batch file keeps the window open.
inline constexpr int kStatusDone = 0;
inline constexpr int kStatusFailed = 1;
inline constexpr int kStatusDoneWithMessage = 2;
inline constexpr int kStatusCannotOpen = 255;

// Runs kageo with the arguments after the program name, on the files of fs.
// Writes the banner, progress and region messages to console and the option
// and file messages to errors, each of those a whole line; returns the exit
// status. Prints nothing more
// and never ends the process itself.
int RunTool(std::span<const std::string_view> arguments,
            FileSystem& fs,
            TextSink& console,
            TextSink& errors);

// "Cannot allocate memory", for memory that ran out.
void ReportCannotAllocate(TextSink& errors);

// The banner, as code page 932 bytes.
void PrintBanner(TextSink& console);

// What the first pass found; a nonzero status ends the run with it.
struct FirstPassResult {
  std::uint64_t count = 0;  // records copied, at most 50001 unless -n
  std::size_t longest = 0;  // bytes of the longest record, its line feed included
  int status = 0;
};

// Copies source (named sourceName) into a newly created target record by
// record and counts the records, stopping at 50001 unless limit is None. A
// target that cannot be created gives "Cannot open file: %s\n" (with " (too
// many open files)" when that was why) and status 255; a failed write gives
// "Cannot write file: %s (cause)\n" and a failed read "Cannot read file:
// %s\n", with status 1.
FirstPassResult CopyAndCountLines(InputFile& source,
                                  const std::string& sourceName,
                                  WorkFile& target,
                                  RecordLimit limit,
                                  TextSink& errors);

}  // namespace kageo

#endif  // KAGEO_DRIVER_RUN_H_
