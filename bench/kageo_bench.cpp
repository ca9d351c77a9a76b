// Throughput of the record loop on host-like files at the record limit, and
// of a whole run against the tight I/O floor of the same bytes.
//
// The target: a file of 50000 records (the limit) with a nine-corner region
// is handled well within a second, one record in memory at a time. Under -m a
// region of 99 corners may cost at most in proportion to its corners: no
// worse than linear in corners times records. Under -n, which lifts the
// limit, a file of 2,000,000 records runs in the heap of one of 50000 (within
// 1 MB) and at no more than 1.3 times its time per record.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "clip/circle_clip.h"
#include "common/number_reader.h"
#include "common/number_writer.h"
#include "common/text_sink.h"
#include "driver/dispatch.h"
#include "driver/run.h"
#include "files/disk_file_system.h"
#include "files/file_system.h"
#include "region/erase_region.h"
#include "region/kernel.h"

// The heap of the whole process, counted in the bytes that malloc hands
// out, so that a benchmark can tell what one run needed at most.
namespace {
std::atomic<std::size_t> heapInUse{0};
std::atomic<std::size_t> heapPeak{0};

void* CountedAllocation(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr)
    throw std::bad_alloc();
  std::size_t now = heapInUse.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  std::size_t peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void CountedFree(void* p) {
  if (p == nullptr)
    return;
  heapInUse.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }

namespace kageo {
namespace {

// A region of nine (or, under -m, 99) corners on the circle of radius 10
// about the origin and 50000 records of lines, polylines, circles, arcs,
// points and texts scattered across it; with ellipses, every tenth record is
// instead an ellipse or elliptic arc (ratios below and above 1, tilted).
std::vector<std::string> MakeRecords(std::size_t figures, int corners = 9, bool ellipses = false) {
  std::vector<std::string> records = {"hq\n", "hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n"};
  for (int i = 0; i < corners; ++i) {
    double step = 360.0 / corners;
    double angle = (step / 2.0 + step * i) * std::atan2(0.0, -1.0) / 180.0;
    std::string record = "hp" + std::to_string(i + 1) + "+ ";
    AppendE(record, 10.0 * std::cos(angle));
    record += ' ';
    AppendE(record, 10.0 * std::sin(angle));
    records.push_back(record + "\n");
  }
  records.insert(records.end(), {"lg0\n", "ly0\n", "lc1\n", "lt1\n", "#\n"});
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
  auto number = [&] {
    std::string text;
    AppendE(text, coordinate(random));
    return text;
  };
  const char* const kEllipseTails[] = {" 6 0 360 0.5 30\n", " 4 30 300 2 -15\n",
                                       " 8 300 60 0.25 0\n"};
  while (records.size() < figures) {
    if (ellipses && records.size() % 10 == 9) {
      records.push_back("ci " + number() + " " + number() + kEllipseTails[records.size() % 3]);
      continue;
    }
    switch (records.size() % 6) {
      case 0:
        records.push_back(" " + number() + " " + number() + " " + number() + " " + number() + "\n");
        break;
      case 1:
        records.push_back("ci " + number() + " " + number() + " 5\n");
        break;
      case 2:
        records.push_back("ci " + number() + " " + number() + " 7 30 300 1 15\n");
        break;
      case 3:
        records.push_back("pt " + number() + " " + number() + "\n");
        break;
      case 4:
        records.push_back("ch " + number() + " " + number() + " 4 1 \"text\n");
        break;
      default:
        records.push_back("z2\n");
        break;
    }
  }
  return records;
}

// Number texts as records carry them: "%e" output of coordinates (the
// host's own and kageo's), short integers and plain decimals.
std::vector<std::string> MakeNumberTexts() {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
  std::vector<std::string> texts;
  for (int i = 0; i < 4096; ++i) {
    std::string text;
    switch (i % 4) {
      case 0:
      case 1:
        AppendE(text, coordinate(random));
        break;
      case 2:
        text = std::to_string(i % 360);
        break;
      default:
        text = std::to_string(coordinate(random));
        break;
    }
    texts.push_back(text);
  }
  return texts;
}

// ns per "%le" conversion.
void BM_ReadDouble(benchmark::State& state) {
  const std::vector<std::string> texts = MakeNumberTexts();
  std::size_t next = 0;
  for (auto _ : state) {
    double value = 0;
    NumberScanner(texts[next]).ReadDouble(value);
    benchmark::DoNotOptimize(value);
    next = (next + 1) % texts.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadDouble);

// ns per line record body, its four numbers read by one call.
void BM_ReadDoubles(benchmark::State& state) {
  const std::vector<std::string> texts = MakeNumberTexts();
  std::vector<std::string> bodies;
  for (std::size_t k = 0; k + 3 < texts.size(); k += 4) {
    bodies.push_back(" " + texts[k] + " " + texts[k + 1] + " " + texts[k + 2] + " " + texts[k + 3] +
                     "\n");
  }
  std::size_t next = 0;
  for (auto _ : state) {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    benchmark::DoNotOptimize(NumberScanner(bodies[next]).ReadDoubles({&x1, &y1, &x2, &y2}));
    benchmark::DoNotOptimize(y2);
    next = (next + 1) % bodies.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadDoubles);

// Doubles as the clippers print them: coordinates and the crossings computed
// from them.
std::vector<double> MakeDoubles() {
  std::mt19937 random(13);
  std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
  std::vector<double> values;
  for (int i = 0; i < 4096; ++i) values.push_back(coordinate(random));
  return values;
}

// ns per "%e" text.
void BM_AppendE(benchmark::State& state) {
  const std::vector<double> values = MakeDoubles();
  std::string text;
  std::size_t next = 0;
  for (auto _ : state) {
    text.clear();
    AppendE(text, values[next]);
    benchmark::DoNotOptimize(text.data());
    next = (next + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendE);

// ns per shortest round-trip text (-p).
void BM_AppendShortest(benchmark::State& state) {
  const std::vector<double> values = MakeDoubles();
  std::string text;
  std::size_t next = 0;
  for (auto _ : state) {
    text.clear();
    AppendShortest(text, values[next]);
    benchmark::DoNotOptimize(text.data());
    next = (next + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendShortest);

// ns per line record body: four "%e" texts appended at once.
void BM_AppendEachE(benchmark::State& state) {
  const std::vector<double> values = MakeDoubles();
  std::string text;
  std::size_t next = 0;
  for (auto _ : state) {
    text.clear();
    AppendEachE(text, {values[next], values[next + 1], values[next + 2], values[next + 3]});
    benchmark::DoNotOptimize(text.data());
    next = (next + 4) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendEachE);

// ns per "prints alike" question asked by building and comparing both texts.
void BM_PrintsAlikeByText(benchmark::State& state) {
  const std::vector<double> values = MakeDoubles();
  std::size_t next = 0;
  for (auto _ : state) {
    const bool alike = FormatE(values[next]) == FormatE(values[next + 1]);
    benchmark::DoNotOptimize(alike);
    next = (next + 2) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintsAlikeByText);

// ns per "prints alike" question asked without texts.
void BM_IsSameEText(benchmark::State& state) {
  const std::vector<double> values = MakeDoubles();
  std::size_t next = 0;
  for (auto _ : state) {
    const bool alike = IsSameEText(values[next], values[next + 1]);
    benchmark::DoNotOptimize(alike);
    next = (next + 2) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsSameEText);

// The argument is the region's corner count: 9, or 99 under -m.
void BM_DispatchRecords(benchmark::State& state) {
  int corners = static_cast<int>(state.range(0));
  std::vector<std::string> records = MakeRecords(kRecordLimit, corners);
  RunOptions options;
  options.cornerLimit = corners > kMaxVertices ? CornerLimit::NinetyNine : CornerLimit::Nine;
  for (auto _ : state) {
    StringSink output;
    StringSink console;
    RunState run;
    RecordStreams streams{output, console};
    for (const std::string& record : records) DispatchRecord(record, run, options, streams);
    benchmark::DoNotOptimize(output.text().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(records.size()));
}
BENCHMARK(BM_DispatchRecords)->Arg(9)->Arg(99)->Unit(benchmark::kMillisecond);

// The exchange file the host would write: the records with CR LF.
std::string HostFile(std::size_t figures, int corners = 9, bool ellipses = false) {
  std::string input;
  for (const std::string& record : MakeRecords(figures, corners, ellipses)) {
    input += record.substr(0, record.size() - 1);
    input += "\r\n";
  }
  return input;
}

void WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// A folder of this process's own, so that benchmarks run side by side do
// not share their files.
std::filesystem::path BenchFolder() {
  static const std::string kName = "kageo-bench-" + std::to_string(std::random_device()());
  std::filesystem::path folder = std::filesystem::temp_directory_path() / kName;
  std::filesystem::create_directories(folder);
  return folder;
}

// The arguments of a run on a region of this many corners: -m past nine, and
// the options of the mode (-p for precise output, -k for the boundary kept).
std::vector<std::string_view> RunArguments(int corners,
                                           std::initializer_list<std::string_view> mode = {}) {
  std::vector<std::string_view> arguments = {"-u", "-c"};
  if (corners > kMaxVertices)
    arguments.push_back("-m");
  arguments.insert(arguments.end(), mode);
  return arguments;
}

void MeasureWholeRun(benchmark::State& state, std::initializer_list<std::string_view> mode) {
  const int corners = static_cast<int>(state.range(1));
  std::string input = HostFile(static_cast<std::size_t>(state.range(0)), corners);
  std::filesystem::path folder = BenchFolder();
  DiskFileSystem fs(folder.string());
  const std::vector<std::string_view> arguments = RunArguments(corners, mode);
  for (auto _ : state) {
    state.PauseTiming();
    WriteWhole(folder / kExchangeFileName, input);
    state.ResumeTiming();
    StringSink console;
    StringSink errors;
    benchmark::DoNotOptimize(RunTool(arguments, fs, console, errors));
  }
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(input.size()));
}

// The arguments are the records and the region's corners (99 under -m).
void BM_WholeRun(benchmark::State& state) { MeasureWholeRun(state, {}); }
BENCHMARK(BM_WholeRun)
    ->Args({5000, 9})
    ->Args({kRecordLimit, 9})
    ->Args({kRecordLimit, 99})
    ->Unit(benchmark::kMillisecond);

// The same runs with -p: figures kept whole copied as read, the numbers of
// cut pieces in their shortest form.
void BM_WholeRunPrecise(benchmark::State& state) { MeasureWholeRun(state, {"-p"}); }
BENCHMARK(BM_WholeRunPrecise)
    ->Args({kRecordLimit, 9})
    ->Args({kRecordLimit, 99})
    ->Unit(benchmark::kMillisecond);

// The same runs with -k: every probe of a line piece, point and text asked
// whether it lies on an edge.
void BM_WholeRunBoundaryKept(benchmark::State& state) { MeasureWholeRun(state, {"-k"}); }
BENCHMARK(BM_WholeRunBoundaryKept)
    ->Args({kRecordLimit, 9})
    ->Args({kRecordLimit, 99})
    ->Unit(benchmark::kMillisecond);

// The same runs with -yf, which writes what the run would erase on layer f.
void BM_WholeRunMoved(benchmark::State& state) { MeasureWholeRun(state, {"-yf"}); }
BENCHMARK(BM_WholeRunMoved)
    ->Args({kRecordLimit, 9})
    ->Args({kRecordLimit, 99})
    ->Unit(benchmark::kMillisecond);

// A whole run on records of which every tenth is an ellipse, without and
// with -l: the arguments are the records, the region's corners (99 under -m)
// and 1 for -l. Without -l the ellipses are copied; with it they are cut.
void BM_WholeRunEllipses(benchmark::State& state) {
  const int corners = static_cast<int>(state.range(1));
  const bool cutEllipses = state.range(2) != 0;
  std::string input = HostFile(static_cast<std::size_t>(state.range(0)), corners, true);
  std::filesystem::path folder = BenchFolder();
  DiskFileSystem fs(folder.string());
  std::vector<std::string_view> arguments = RunArguments(corners);
  if (cutEllipses)
    arguments.push_back("-l");
  for (auto _ : state) {
    state.PauseTiming();
    WriteWhole(folder / kExchangeFileName, input);
    state.ResumeTiming();
    StringSink console;
    StringSink errors;
    benchmark::DoNotOptimize(RunTool(arguments, fs, console, errors));
  }
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(input.size()));
}
BENCHMARK(BM_WholeRunEllipses)
    ->Args({kRecordLimit, 9, 0})
    ->Args({kRecordLimit, 9, 1})
    ->Args({kRecordLimit, 99, 0})
    ->Args({kRecordLimit, 99, 1})
    ->Unit(benchmark::kMillisecond);

// An exchange file of records records, written straight to path: the
// header and figures of MakeRecords at the record limit, its figures
// repeated as far as the count asks, so that a file of millions of records
// is made without holding it.
void WriteHostFile(const std::filesystem::path& path, std::size_t records, int corners) {
  const std::vector<std::string> block = MakeRecords(kRecordLimit, corners);
  const std::size_t headerSize = 2 + static_cast<std::size_t>(corners) + 5;
  std::string text;
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  for (std::size_t written = 0, next = 0; written < records; ++written) {
    const std::string& record = block[next];
    text.append(record, 0, record.size() - 1);
    text += "\r\n";
    next = next + 1 < block.size() ? next + 1 : headerSize;
    if (text.size() >= kBlockSize) {
      std::fwrite(text.data(), 1, text.size(), file);
      text.clear();
    }
  }
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// A whole run under -n on files within the record limit and far beyond it:
// the arguments are the records and the region's corners (99 under -m). The
// time per record and the most heap the run held ("heap_peak", bytes above
// what the process held before it) must not grow with the records.
void BM_WholeRunNoLimit(benchmark::State& state) {
  const std::size_t records = static_cast<std::size_t>(state.range(0));
  const int corners = static_cast<int>(state.range(1));
  std::filesystem::path folder = BenchFolder();
  const std::filesystem::path input = folder / "input.txt";
  WriteHostFile(input, records, corners);
  DiskFileSystem fs(folder.string());
  std::vector<std::string_view> arguments = RunArguments(corners);
  arguments.push_back("-n");
  std::size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(input, folder / kExchangeFileName,
                               std::filesystem::copy_options::overwrite_existing);
    StringSink console;
    StringSink errors;
    const std::size_t before = heapInUse.load();
    heapPeak.store(before);
    state.ResumeTiming();
    int status = RunTool(arguments, fs, console, errors);
    state.PauseTiming();
    peak = std::max(peak, heapPeak.load() - before);
    if (status != kStatusDone)
      state.SkipWithError("the run failed");
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
  state.counters["heap_peak"] = static_cast<double>(peak);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(records));
}
BENCHMARK(BM_WholeRunNoLimit)
    ->Args({kRecordLimit, 9})
    ->Args({2000000, 9})
    ->Args({kRecordLimit, 99})
    ->Args({2000000, 99})
    ->Unit(benchmark::kMillisecond);

// The tight I/O floor of a whole run: the same bytes moved in the same three
// passes, with 64 KiB unbuffered reads and writes and memchr for the line
// ends, and nothing else. A whole run is measured against it. The synced
// floor adds what a run owes the disk: the replacement file synced before the
// rename, the folder after it.
class FloorFile {
 public:
  FloorFile(const std::filesystem::path& path, const char* mode)
      : file_(std::fopen(path.string().c_str(), mode)) {
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  ~FloorFile() { std::fclose(file_); }
  std::size_t Read(char* buffer) { return std::fread(buffer, 1, kBlockSize, file_); }
  void Write(const char* bytes, std::size_t size) { std::fwrite(bytes, 1, size, file_); }
  void Sync() { ::fsync(fileno(file_)); }

 private:
  std::FILE* file_;
};

std::size_t CountLineEnds(const char* bytes, std::size_t size) {
  std::size_t count = 0;
  const char* end = bytes + size;
  while (const void* found = std::memchr(bytes, '\n', end - bytes)) {
    ++count;
    bytes = static_cast<const char*>(found) + 1;
  }
  return count;
}

void SyncFolder(const std::filesystem::path& folder) {
  int descriptor = ::open(folder.string().c_str(), O_RDONLY | O_DIRECTORY);
  ::fsync(descriptor);
  ::close(descriptor);
}

// The arguments are the records, the region's corners (99 under -m) and 1
// for the synced floor.
void BM_IoFloor(benchmark::State& state) {
  const int corners = static_cast<int>(state.range(1));
  const bool synced = state.range(2) != 0;
  std::string input = HostFile(static_cast<std::size_t>(state.range(0)), corners);
  std::filesystem::path folder = BenchFolder();
  // The result kageo writes, for its size and its lines.
  std::string result;
  {
    WriteWhole(folder / kExchangeFileName, input);
    DiskFileSystem fs(folder.string());
    StringSink console;
    StringSink errors;
    RunTool(RunArguments(corners), fs, console, errors);
    std::FILE* file = std::fopen((folder / kExchangeFileName).string().c_str(), "rb");
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
      result.append(block, n);
    std::fclose(file);
  }
  std::vector<char> buffer(kBlockSize);
  std::size_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    WriteWhole(folder / kExchangeFileName, input);
    state.ResumeTiming();
    {  // Copy and count.
      FloorFile in(folder / kExchangeFileName, "rb");
      FloorFile work(folder / kWorkFileName, "wb");
      for (std::size_t n; (n = in.Read(buffer.data())) > 0;) {
        lines += CountLineEnds(buffer.data(), n);
        work.Write(buffer.data(), n);
      }
    }
    {  // Read the exchange file again while writing the result's bytes.
      FloorFile in(folder / kExchangeFileName, "rb");
      FloorFile work(folder / kWorkFileName, "wb");
      std::size_t written = 0;
      for (std::size_t n; (n = in.Read(buffer.data())) > 0;) {
        lines += CountLineEnds(buffer.data(), n);
        std::size_t share = std::min(result.size() - written, n * result.size() / input.size() + 1);
        lines += CountLineEnds(result.data() + written, share);
        work.Write(result.data() + written, share);
        written += share;
      }
      work.Write(result.data() + written, result.size() - written);
    }
    {  // Copy the work file to the replacement file and rename it.
      FloorFile work(folder / kWorkFileName, "rb");
      FloorFile replacement(folder / "jwc_temp.$floor", "wb");
      for (std::size_t n; (n = work.Read(buffer.data())) > 0;) {
        lines += CountLineEnds(buffer.data(), n);
        replacement.Write(buffer.data(), n);
      }
      if (synced)
        replacement.Sync();
    }
    std::filesystem::rename(folder / "jwc_temp.$floor", folder / kExchangeFileName);
    if (synced)
      SyncFolder(folder);
    std::filesystem::remove(folder / kWorkFileName);
  }
  benchmark::DoNotOptimize(lines);
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(input.size()));
}
BENCHMARK(BM_IoFloor)
    ->Args({5000, 9, 0})
    ->Args({kRecordLimit, 9, 0})
    ->Args({kRecordLimit, 99, 0})
    ->Args({5000, 9, 1})
    ->Args({kRecordLimit, 9, 1})
    ->Args({kRecordLimit, 99, 1})
    ->Unit(benchmark::kMillisecond);

// The region of MakeRecords, set up as a run sets it up.
EraseRegion BenchRegion(int corners) {
  RegionCorners picked;
  for (int i = 0; i < corners; ++i) {
    double step = 360.0 / corners;
    double angle = (step / 2.0 + step * i) * std::atan2(0.0, -1.0) / 180.0;
    picked.Corner(i + 1) = {10.0 * std::cos(angle), 10.0 * std::sin(angle)};
    picked.givenCorners.set(static_cast<std::size_t>(i + 1));
  }
  picked.vertexCount = corners;
  picked.layerGroupScale[0] = 1.0f;
  StringSink output;
  StringSink console;
  CornerLimit limit = corners > kMaxVertices ? CornerLimit::NinetyNine : CornerLimit::Nine;
  return *SetUpEraseRegion(picked, limit, 0, {false, output, console});
}

std::vector<Point> BenchPoints(std::size_t count) {
  std::mt19937 random(13);
  std::uniform_real_distribution<double> coordinate(-20.0, 20.0);
  std::vector<Point> points(count);
  for (Point& p : points) p = {coordinate(random), coordinate(random)};
  return points;
}

// ns per inside test of a point scattered about the region (the argument is
// its corner count).
void BM_LocatePoint(benchmark::State& state) {
  EraseRegion region = BenchRegion(static_cast<int>(state.range(0)));
  std::vector<Point> points = BenchPoints(4096);
  for (auto _ : state) {
    int inside = 0;
    for (const Point& p : points) inside += LocatePoint(region, p) == Location::Inside ? 1 : 0;
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(points.size()));
}
BENCHMARK(BM_LocatePoint)->Arg(9)->Arg(11)->Arg(12)->Arg(13)->Arg(16)->Arg(24)->Arg(99);

// ns per segment cut at the region's edges.
void BM_CutSegmentAtRegion(benchmark::State& state) {
  EraseRegion region = BenchRegion(static_cast<int>(state.range(0)));
  std::vector<Point> points = BenchPoints(4096);
  SegmentCuts cuts;
  for (auto _ : state) {
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
      cuts.count = 0;
      CutSegmentAtRegion(region, points[i], points[i + 1], cuts);
      benchmark::DoNotOptimize(cuts.count);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(points.size() / 2));
}
BENCHMARK(BM_CutSegmentAtRegion)->Arg(9)->Arg(99);

// ns per circle of radius 5 whose crossings with the edges are collected.
void BM_CollectCircleCuts(benchmark::State& state) {
  EraseRegion region = BenchRegion(static_cast<int>(state.range(0)));
  std::vector<Point> points = BenchPoints(4096);
  const ArcBounds arc{0.0, 360.0};
  ArcCuts cuts;
  for (auto _ : state) {
    for (const Point& p : points) {
      CircleRecord circle;
      circle.centreX = p.x;
      circle.centreY = p.y;
      circle.radius = 5.0;
      cuts.count = 0;
      CollectCircleCuts(circle, arc, region, cuts);
      benchmark::DoNotOptimize(cuts.count);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(points.size()));
}
BENCHMARK(BM_CollectCircleCuts)->Arg(9)->Arg(16)->Arg(24)->Arg(28)->Arg(32)->Arg(48)->Arg(99);

}  // namespace
}  // namespace kageo

BENCHMARK_MAIN();
