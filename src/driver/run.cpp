#include "driver/run.h"

#include <memory>

#include "common/numbers.h"
#include "driver/dispatch.h"
#include "driver/options.h"
#include "driver/post_pass.h"

namespace kageo {
namespace {

void ReportCannotOpen(TextSink& errors, const std::string& name) {
  errors.Write("Cannot open file: " + name);
}

void ReportCannotWrite(TextSink& errors, const std::string& name) {
  errors.Write("Cannot write file: " + name);
}

// A read that fails part-way must not pass for the end of the file: the
// exchange file would be replaced by a shortened result.
void ReportCannotRead(TextSink& errors, const std::string& name) {
  errors.Write("Cannot read file: " + name);
}

// The new exchange file, written beside it and renamed over it only when it
// is complete; an uncommitted file is removed, also after a failed rename.
class ReplacementFile {
 public:
  ReplacementFile(FileSystem& fs, std::string target) : fs_(fs), target_(std::move(target)) {}
  ~ReplacementFile() {
    sink_.reset();
    if (!name_.empty() && !committed_)
      fs_.Remove(name_);
  }

  // Creates a file of a name not yet taken in the folder; false if none can be.
  bool Open() {
    for (int n = 0; n < 100; ++n) {
      std::string name = "jwc_temp.$";
      name += static_cast<char>('0' + n / 10);
      name += static_cast<char>('0' + n % 10);
      if (fs_.Exists(name))
        continue;
      std::unique_ptr<OutputFile> file = fs_.CreateNew(name);
      if (file == nullptr)
        return false;
      name_ = name;
      sink_ = std::make_unique<DosFileSink>(std::move(file));
      return true;
    }
    return false;
  }

  TextSink& sink() { return *sink_; }

  // Closes the file and renames it over the target; false when a write, the
  // close or the rename failed.
  bool Commit() {
    bool written = sink_->Close();
    sink_.reset();
    if (!written || !fs_.Replace(name_, target_))
      return false;
    committed_ = true;
    return true;
  }

 private:
  FileSystem& fs_;
  std::string target_;
  std::string name_;
  std::unique_ptr<DosFileSink> sink_;
  bool committed_ = false;
};

// Rewrites the exchange file from the work file. Returns 0, or 1 after
// reporting a failure; the exchange file is then unchanged.
int ReplaceExchangeFile(FileSystem& fs, TextSink& errors) {
  ReplacementFile replacement(fs, kExchangeFileName);
  if (!replacement.Open()) {
    ReportCannotOpen(errors, kExchangeFileName);
    return kStatusFailed;
  }
  std::unique_ptr<InputFile> work = fs.OpenForReading(kWorkFileName);
  if (work == nullptr) {
    ReportCannotOpen(errors, kWorkFileName);
    return kStatusFailed;
  }
  DosLineReader reader(*work);
  RunPolylinePostPass(reader, replacement.sink());
  work.reset();
  if (reader.failed()) {
    ReportCannotRead(errors, kWorkFileName);
    return kStatusFailed;
  }
  if (!replacement.Commit()) {
    ReportCannotWrite(errors, kExchangeFileName);
    return kStatusFailed;
  }
  return kStatusDone;
}

void PrintProgress(TextSink& console, unsigned record, unsigned count) {
  std::string text = "  Now, processing......";
  AppendDecimal(text, record);
  text += '/';
  AppendDecimal(text, count);
  text += '\r';
  console.Write(text);
}

}  // namespace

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

LineCount CopyAndCountLines(FileSystem& fs,
                            const std::string& source,
                            const std::string& target,
                            TextSink& errors) {
  std::unique_ptr<InputFile> in = fs.OpenForReading(source);
  if (in == nullptr) {
    ReportCannotOpen(errors, source);
    return {0, kStatusCannotOpen};
  }
  std::unique_ptr<OutputFile> outFile = fs.OpenForWriting(target);
  if (outFile == nullptr) {
    ReportCannotOpen(errors, target);
    return {0, kStatusCannotOpen};
  }
  DosFileSink out(std::move(outFile));
  DosLineReader reader(*in);
  LineCount result;
  std::string record;
  while (result.count <= kRecordLimit && reader.ReadLine(record)) {
    out.Write(record);
    ++result.count;
  }
  if (reader.failed()) {
    out.Close();
    ReportCannotRead(errors, source);
    fs.Remove(target);
    result.status = kStatusFailed;
    return result;
  }
  if (!out.Close()) {
    ReportCannotWrite(errors, target);
    fs.Remove(target);
    result.status = kStatusFailed;
  }
  return result;
}

int RunTool(std::span<const std::string_view> arguments,
            FileSystem& fs,
            TextSink& console,
            TextSink& errors) {
  if (AnswerInformationRequest(arguments, console))
    return kStatusDone;
  RunOptions options;
  for (std::string_view argument : arguments) {
    if (IsOption(argument))
      ParseOption(argument, options, errors);
  }
  if (options.showBanner)
    PrintBanner(console);

  LineCount first = CopyAndCountLines(fs, kExchangeFileName, kWorkFileName, errors);
  if (first.status != 0)
    return first.status;
  unsigned count = first.count;

  std::unique_ptr<OutputFile> workFile = fs.OpenForWriting(kWorkFileName);
  if (workFile == nullptr) {
    ReportCannotOpen(errors, kWorkFileName);
    return kStatusFailed;
  }
  DosFileSink output(std::move(workFile));

  if (count > kRecordLimit) {
    // The exchange file stays as the host wrote it, so the host reads back
    // its own figures; the work file keeps this record.
    // "he  要素数オーバー    MAX=" (too many elements)
    std::string record = "he  \x97\x76\x91\x66\x90\x94\x83\x49\x81\x5b\x83\x6f\x81\x5b    MAX=";
    AppendDecimal(record, kRecordLimit);
    record += '\n';
    output.Write(record);
    if (!output.Close()) {
      ReportCannotWrite(errors, kWorkFileName);
      fs.Remove(kWorkFileName);
    }
    return kStatusFailed;
  }

  std::unique_ptr<InputFile> input = fs.OpenForReading(kExchangeFileName);
  if (input == nullptr) {
    output.Close();
    ReportCannotOpen(errors, kExchangeFileName);
    return kStatusFailed;
  }

  RunState state;
  RecordStreams streams{output, console};
  DosLineReader reader(*input);
  std::string record;
  for (unsigned i = 0; i < kRecordLimit; ++i) {
    if (!reader.ReadLine(record))
      break;
    if (i % kProgressCadence == 0 && options.showProgress)
      PrintProgress(console, i + 1, count);
    if (DispatchRecord(record, state, options, streams) == DispatchResult::Stop)
      break;
  }
  if (reader.failed()) {
    input.reset();
    output.Close();
    ReportCannotRead(errors, kExchangeFileName);
    fs.Remove(kWorkFileName);
    return kStatusFailed;
  }
  output.Write(ClosingAttributes(state.attributes));
  input.reset();
  if (!output.Close()) {
    ReportCannotWrite(errors, kWorkFileName);
    fs.Remove(kWorkFileName);
    return kStatusFailed;
  }

  if (ReplaceExchangeFile(fs, errors) != kStatusDone) {
    fs.Remove(kWorkFileName);
    return kStatusFailed;
  }
  // A work file that cannot be deleted stays, without a message.
  fs.Remove(kWorkFileName);
  return kStatusDone;
}

}  // namespace kageo
