#include "driver/run.h"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "common/number_writer.h"
#include "driver/dispatch.h"
#include "driver/drafter.h"
#include "driver/options.h"
#include "driver/post_pass.h"
#include "files/dos_file_sink.h"
#include "files/dos_line_reader.h"
#include "files/replacement_file.h"

namespace kageo {
namespace {

// Every message on standard error is a whole line, so that nothing printed
// after it runs on in the same line.
void ReportError(TextSink& errors, std::string_view text) {
  std::string line(text);
  line += '\n';
  errors.Write(line);
}

// The cause is named, as for writes, when the limit of open files refused it.
void ReportCannotOpen(TextSink& errors,
                      const std::string& name,
                      OpenFault fault = OpenFault::Other) {
  std::string text = "Cannot open file: " + name;
  if (fault == OpenFault::TooManyOpenFiles)
    text += " (too many open files)";
  ReportError(errors, text);
}

// The exchange file was replaced, grew or shrank while the run read it: the
// result would not be of the file the host wrote.
void ReportChanged(TextSink& errors) {
  ReportError(errors,
              std::string("Cannot open file: ") + kExchangeFileName + " (changed during the run)");
}

// The cause is named in ASCII, so that every console shows it.
void ReportCannotWrite(TextSink& errors, const std::string& name, WriteFault fault) {
  std::string text = "Cannot write file: " + name;
  switch (fault) {
    case WriteFault::None:
      break;
    case WriteFault::DiskFull:
      text += " (disk full)";
      break;
    case WriteFault::FileSizeLimit:
      text += " (file-size limit)";
      break;
    case WriteFault::InputOutput:
      text += " (I/O error)";
      break;
  }
  ReportError(errors, text);
}

// A read that fails part-way must not pass for the end of the file: the
// exchange file would be replaced by a shortened result.
void ReportCannotRead(TextSink& errors, const std::string& name) {
  ReportError(errors, "Cannot read file: " + name);
}

void ReportCannotLock(TextSink& errors, const std::string& name) {
  ReportError(errors, "Cannot lock file: " + name);
}

void PrintProgress(TextSink& console, std::uint64_t record, std::uint64_t count) {
  std::string text = "  Now, processing......";
  AppendCount(text, record);
  text += '/';
  AppendCount(text, count);
  text += '\r';
  console.Write(text);
}

}  // namespace

// Written whole from a constant: no allocation may be needed to say that
// memory ran out.
void ReportCannotAllocate(TextSink& errors) { errors.Write("Cannot allocate memory\n"); }

void PrintBanner(TextSink& console) {
  // Frame rows are ■ and □ alternating; inner rows begin and end with one
  // frame character and hold 54 columns between them.
  static constexpr std::string_view kBanner =
      // ■□■□■□■□■□■□■□■□■□■□■□■□■□■□■
      "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0"
      "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0"
      "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\n"
      // □ (54 blanks) □
      "\x81\xa0                                                      \x81\xa0\n"
      // ■      アサギリカザミドリ   外部変形 for JW_CAD        ■
      "\x81\xa1      "
      "\x83\x41\x83\x54\x83\x4d\x83\x8a\x83\x4a\x83\x55\x83\x7e\x83\x68\x83\x8a"
      "   \x8a\x4f\x95\x94\x95\xcf\x8c\x60 for JW_CAD        \x81\xa1\n"
      // □      KAGEO.exe (多角形内  図形消去プログラム)        □
      "\x81\xa0      KAGEO.exe (\x91\xbd\x8a\x70\x8c\x60\x93\xe0  "
      "\x90\x7d\x8c\x60\x8f\xc1\x8b\x8e\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80)        \x81\xa0\n"
      // ■ (54 blanks) ■
      "\x81\xa1                                                      \x81\xa1\n"
      // □                    Last Modified: 24Mar1998          □
      "\x81\xa0                    Last Modified: 24Mar1998          \x81\xa0\n"
      // ■                                   Version 1.2        ■
      "\x81\xa1                                   Version 1.2        \x81\xa1\n"
      // □ (54 blanks) □
      "\x81\xa0                                                      \x81\xa0\n"
      // ■□■□■□■□■□■□■□■□■□■□■□■□■□■□■
      "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0"
      "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0"
      "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\n"
      "\n"
      //   外部処理実行中 (時間がかかります)     AUTO.JWCに図面を待避しました。
      "  \x8a\x4f\x95\x94\x8f\x88\x97\x9d\x8e\xc0\x8d\x73\x92\x86 ("
      "\x8e\x9e\x8a\xd4\x82\xaa\x82\xa9\x82\xa9\x82\xe8\x82\xdc\x82\xb7)     AUTO.JWC"
      "\x82\xc9\x90\x7d\x96\xca\x82\xf0\x91\xd2\x94\xf0\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42\n"
      "\n";
  console.Write(kBanner);
}

FirstPassResult CopyAndCountLines(InputFile& source,
                                  const std::string& sourceName,
                                  WorkFile& target,
                                  RecordLimit limit,
                                  TextSink& errors) {
  std::unique_ptr<OutputFile> outFile = target.Create();
  if (outFile == nullptr) {
    ReportCannotOpen(errors, target.name(), target.openFault());
    return {0, 0, kStatusCannotOpen};
  }
  DosFileSink out(std::move(outFile));
  DosLineReader reader(source);
  // Past the limit one record more is enough to refuse the file.
  std::uint64_t most = limit == RecordLimit::None ? UINT64_MAX : kRecordLimit + 1;
  CopiedLines copied = reader.CopyLines(out, most);
  FirstPassResult result{copied.count, copied.longest, kStatusDone};
  if (reader.failed()) {
    out.Close();
    ReportCannotRead(errors, sourceName);
    result.status = kStatusFailed;
    return result;
  }
  if (!out.Close()) {
    ReportCannotWrite(errors, target.name(), out.fault());
    result.status = kStatusFailed;
  }
  return result;
}

namespace {

// More than 50000 records: the exchange file stays as the host wrote it, so
// the host reads back its own figures. The message goes to standard error:
// the host shows he records only when it reads the exchange file back, and
// it reads back nothing here, so no work file is left holding one.
int RefuseTooManyRecords(TextSink& errors) {
  // "要素数オーバー    MAX=" (too many elements)
  std::string message = "\x97\x76\x91\x66\x90\x94\x83\x49\x81\x5b\x83\x6f\x81\x5b    MAX=";
  AppendDecimal(message, kRecordLimit);
  message += '\n';
  errors.Write(message);
  return kStatusFailed;
}

// True when the exchange file, now, is as large as when the first pass read
// it; its status then goes into now, for the replacement to take.
bool KeptItsSize(const TargetAsRead& exchange, FileStatus& now) {
  std::optional<FileStatus> status = exchange.file->Status();
  if (!status.has_value() || status->size != exchange.status.size)
    return false;
  now = *status;
  return true;
}

// Hands every record of the exchange file, read again from its start, to the
// dispatcher and writes the result into a new work file, which it hands over
// for reading in result. The second pass must find the file as the first
// did: as many records, and its size unchanged (exchange.status then takes
// its status now). Returns 0, or the status of a failure that has been
// reported.
int RunRecordLoop(const RunOptions& options,
                  const FirstPassResult& first,
                  TargetAsRead& exchange,
                  WorkFile& work,
                  TextSink& console,
                  TextSink& errors,
                  std::unique_ptr<InputFile>& result) {
  std::unique_ptr<OutputFile> file = work.Create();
  if (file == nullptr) {
    ReportCannotOpen(errors, work.name(), work.openFault());
    return kStatusFailed;
  }
  DosFileSink output(std::move(file));
  if (!exchange.file->Rewind()) {
    ReportCannotOpen(errors, kExchangeFileName);
    return kStatusFailed;
  }

  // On the heap with its tables, as every large buffer: the run needs
  // little stack.
  auto state = std::make_unique<RunState>();
  // A drafter sees the region's and the pieces' messages among the others.
  RecordStreams streams{output, options.forDrafter ? errors : console};
  DosLineReader reader(*exchange.file);
  // Records are handed out where they stand in the reader's buffer; the
  // others go through one buffer as long as the longest: a long line is held
  // once, and no record allocates.
  reader.ReserveLine(first.longest);
  std::string_view record;
  // After a region error every later record goes back as read: the host
  // deletes what it wrote out, so the selection must come back whole.
  bool copyingAsRead = false;
  const bool capped = options.recordLimit == RecordLimit::Capped;
  std::uint64_t i = 0;
  for (; !capped || i < kRecordLimit; ++i) {
    if (!reader.ReadLine(record))
      break;
    if (i % kProgressCadence == 0 && options.showProgress)
      PrintProgress(console, i + 1, first.count);
    if (copyingAsRead)
      output.Write(record);
    else if (DispatchRecord(record, *state, options, streams) == DispatchResult::Stop)
      copyingAsRead = true;
  }
  if (reader.failed()) {
    ReportCannotRead(errors, kExchangeFileName);
    return kStatusFailed;
  }
  FileStatus now;
  if (i != first.count || !KeptItsSize(exchange, now)) {
    ReportChanged(errors);
    return kStatusFailed;
  }
  exchange.status = now;
  output.Write(ClosingAttributes(state->attributes));
  // Read back through the file the loop wrote: what the name stands for by
  // now may be a file or a link that someone else put there.
  result = output.CloseForReading();
  if (result == nullptr) {
    if (output.fault() != WriteFault::None)
      ReportCannotWrite(errors, work.name(), output.fault());
    else
      ReportCannotOpen(errors, work.name());
    return kStatusFailed;
  }
  return kStatusDone;
}

// Rewrites the exchange file through the post-pass from input, the work
// file read back. Returns 0, or 1 after reporting a failure; the exchange
// file is then unchanged.
int ReplaceExchangeFile(FileSystem& fs,
                        const WorkFile& work,
                        std::unique_ptr<InputFile> input,
                        TargetAsRead exchange,
                        TextSink& errors) {
  ReplacementFile replacement(fs, kExchangeFileName, std::move(exchange), FreshSeed());
  if (!replacement.Open()) {
    ReportCannotOpen(errors, replacement.name(), replacement.openFault());
    return kStatusFailed;
  }
  DosLineReader reader(*input);
  RunPolylinePostPass(reader, replacement.sink());
  input.reset();
  if (reader.failed()) {
    ReportCannotRead(errors, work.name());
    return kStatusFailed;
  }
  switch (replacement.Commit()) {
    case ReplacementFile::CommitResult::Done:
      return kStatusDone;
    case ReplacementFile::CommitResult::WriteFailed:
      ReportCannotWrite(errors, replacement.name(), replacement.fault());
      return kStatusFailed;
    case ReplacementFile::CommitResult::TargetChanged:
      ReportChanged(errors);
      return kStatusFailed;
    case ReplacementFile::CommitResult::ReplaceFailed:
      break;
  }
  ReportCannotWrite(errors, kExchangeFileName, WriteFault::None);
  return kStatusFailed;
}

// A folder that refuses the lock lets kageo create no file in it: the run
// ends as its first pass would, at the exchange file when that cannot be
// read, else at the work file, on every platform alike.
int RefuseFolder(FileSystem& fs, TextSink& errors) {
  if (fs.OpenForReading(kExchangeFileName) == nullptr) {
    ReportCannotOpen(errors, kExchangeFileName, fs.LastOpenFault());
    return kStatusCannotOpen;
  }
  ReportCannotOpen(errors, kWorkFileName);
  return kStatusCannotOpen;
}

// The passes over the files, each ending the run when it fails. The
// exchange file is opened once, and both passes read that one file.
int RunPasses(const RunOptions& options, FileSystem& fs, TextSink& console, TextSink& errors) {
  TargetAsRead exchange;
  exchange.file = fs.OpenForReading(kExchangeFileName);
  std::optional<FileStatus> opened;
  if (exchange.file != nullptr)
    opened = exchange.file->Status();
  if (!opened.has_value()) {
    ReportCannotOpen(errors, kExchangeFileName,
                     exchange.file == nullptr ? fs.LastOpenFault() : OpenFault::Other);
    return kStatusCannotOpen;
  }
  exchange.status = *opened;
  WorkFile work(fs, kWorkFileName);
  FirstPassResult first =
      CopyAndCountLines(*exchange.file, kExchangeFileName, work, options.recordLimit, errors);
  if (first.status != kStatusDone)
    return first.status;
  if (options.recordLimit == RecordLimit::Capped && first.count > kRecordLimit)
    return RefuseTooManyRecords(errors);
  std::unique_ptr<InputFile> output;
  int status = RunRecordLoop(options, first, exchange, work, console, errors, output);
  if (status != kStatusDone)
    return status;
  return ReplaceExchangeFile(fs, work, std::move(output), std::move(exchange), errors);
}

// The run after the option scan. A drafter's erase key or layer that cannot
// be read ends it before any file is touched.
int RunWithOptions(RunOptions& options, FileSystem& fs, TextSink& console, TextSink& errors) {
  DraftersKeyReading key = DraftersKeyReading::NoKey;
  bool unreadableLayer = false;
  if (options.forDrafter) {
    options.eraseKey = EraseKey{};
    key = ReadDraftersEraseKey(options.eraseKeyText, options.eraseKey);
    if (options.movedLayerText.has_value()) {
      options.movedLayer = ReadDraftersLayer(*options.movedLayerText);
      unreadableLayer = !options.movedLayer.has_value();
    }
  }
  if (options.showBanner && options.forDrafter)
    PrintDraftersBanner(options, console);
  else if (options.showBanner)
    PrintBanner(console);
  if (key == DraftersKeyReading::Unreadable)
    ReportUnreadableKey(options.eraseKeyText, errors);
  // Run without the layer, it would erase what the drafter meant to move.
  if (unreadableLayer)
    ReportUnreadableLayer(*options.movedLayerText, errors);
  if (key == DraftersKeyReading::Unreadable || unreadableLayer)
    return kStatusFailed;
  if (key == DraftersKeyReading::Key)
    ShowEraseKey(options.eraseKey, console);
  if (options.forDrafter && options.movedLayer.has_value())
    ShowMovedLayer(*options.movedLayer, console);

  // A second run in the same folder would share the work file with this
  // one and interleave their results.
  FolderLockResult locked = fs.LockFolder();
  if (locked.refusal == LockRefusal::HeldByAnotherRun) {
    ReportCannotLock(errors, kExchangeFileName);
    return kStatusFailed;
  }
  if (locked.refusal == LockRefusal::FolderRefuses)
    return RefuseFolder(fs, errors);
  RemoveLeftoverReplacements(fs, kExchangeFileName);
  return RunPasses(options, fs, console, errors);
}

}  // namespace

int RunTool(std::span<const std::string_view> arguments,
            FileSystem& fs,
            TextSink& console,
            TextSink& errors) {
  DrafterConsole drafter(console, errors);
  int status = kStatusFailed;
  try {
    if (AnswerInformationRequest(arguments, console))
      return kStatusDone;
    // The scan's messages wait until the options say how they are shown.
    StringSink optionMessages;
    RunOptions options = ScanOptions(arguments, optionMessages);
    if (options.forDrafter)
      drafter.Explain();
    drafter.messages().Write(optionMessages.text());
    status = RunWithOptions(options, fs, drafter.console(), drafter.messages());
  } catch (const std::bad_alloc&) {
    // The files of the run are gone by now and the exchange file is as it was.
    ReportCannotAllocate(drafter.messages());
    status = kStatusFailed;
  }
  if (drafter.explaining() && status == kStatusDone && drafter.wroteMessage())
    return kStatusDoneWithMessage;
  return status;
}

}  // namespace kageo
