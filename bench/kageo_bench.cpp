// Throughput of the record loop on host-like files at the record limit.
//
// The target: a file of 50000 records (the limit) with a nine-corner region
// is handled well within a second, one record in memory at a time. Under -m a
// region of 99 corners may cost at most in proportion to its corners: no
// worse than linear in corners times records.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/text_sink.h"
#include "driver/dispatch.h"
#include "driver/file_system.h"
#include "driver/run.h"

namespace kageo {
namespace {

// A region of nine (or, under -m, 99) corners on the circle of radius 10
// about the origin and 50000 records of lines, polylines, circles, arcs,
// points and texts scattered across it.
std::vector<std::string> MakeRecords(std::size_t figures, int corners = 9) {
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
  while (records.size() < figures) {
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

// The argument is the region's corner count: 9, or 99 under -m.
void BM_DispatchRecords(benchmark::State& state) {
  int corners = static_cast<int>(state.range(0));
  std::vector<std::string> records = MakeRecords(kRecordLimit, corners);
  RunOptions options;
  options.manyCorners = corners > kMaxVertices;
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

void BM_WholeRun(benchmark::State& state) {
  std::vector<std::string> records = MakeRecords(kRecordLimit);
  std::string input;
  for (const std::string& record : records) {
    input += record.substr(0, record.size() - 1);
    input += "\r\n";
  }
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "kageo-bench";
  std::filesystem::create_directories(folder);
  DiskFileSystem fs(folder.string());
  std::string_view arguments[] = {"-u", "-c"};
  for (auto _ : state) {
    state.PauseTiming();
    std::FILE* file = std::fopen((folder / kExchangeFileName).string().c_str(), "wb");
    std::fwrite(input.data(), 1, input.size(), file);
    std::fclose(file);
    state.ResumeTiming();
    StringSink console;
    StringSink errors;
    benchmark::DoNotOptimize(RunTool(arguments, fs, console, errors));
  }
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(input.size()));
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kageo

BENCHMARK_MAIN();
