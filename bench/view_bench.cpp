// kageo-view on the largest exchange file kageo accepts: 50000 records of
// every figure it draws, read and drawn in memory, and a whole run that
// reads the file twice (before and after) and writes the picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/text_sink.h"
#include "files/disk_file_system.h"
#include "view/exchange_reader.h"
#include "view/run_view.h"
#include "view/svg_picture.h"

namespace kageo::view {
namespace {

constexpr std::size_t kRecords = 50000;

// The seed is fixed, so every call returns the same records and both benchmarks work on the same
// drawing. The seven header records count towards kRecords. The corners span a square of side 100
// while coordinates run from -200 to 200, so figures fall inside and outside it.
std::vector<std::string> MakeViewRecords() {
  std::vector<std::string> records = {
      "hq\n", "hp1+ 0 0\n", "hp2+ 100 0\n", "hp3+ 100 100\n", "hp4+ 0 100\n", "lc1\n", "#\n"};
  std::mt19937 random(11);
  std::uniform_real_distribution<double> coordinate(-200.0, 200.0);
  auto n = [&] { return std::to_string(coordinate(random)); };
  while (records.size() < kRecords) {
    // The list grows by one record a pass, so its size steps through the eight kinds in turn: the
    // first pass sees size 7 and adds "pl", the next sees 8 and adds a line.
    switch (records.size() % 8) {
      case 0:
        records.push_back(" " + n() + " " + n() + " " + n() + " " + n() + "\n");
        break;
      case 1:
        records.push_back("ci " + n() + " " + n() + " 5\n");
        break;
      case 2:
        records.push_back("ci " + n() + " " + n() + " 7 300 60 1 15\n");
        break;
      case 3:
        records.push_back("ci " + n() + " " + n() + " 9 10 200 0.4 30\n");
        break;
      case 4:
        records.push_back("pt " + n() + " " + n() + "\n");
        break;
      case 5:
        // "ch x y dx dy" and a text of ASCII, kanji and half-width katakana.
        records.push_back("ch " + n() + " " + n() + " 12 3 \"A&B \x88\x9f\x8e\x9a \xb1\xb2\n");
        break;
      case 6:
        // This case comes at sizes 14, 22, 30 and so on, giving 3, 0, 8; as 8 and 11 share no
        // factor, all values from 0 to 10 turn up.
        records.push_back("lc" + std::to_string(records.size() % 11) + "\n");
        break;
      default:
        records.push_back("pl\n");
        break;
    }
  }
  return records;
}

void BM_ViewReadAndDraw(benchmark::State& state) {
  std::vector<std::string> records = MakeViewRecords();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new reader for each iteration keeps records of the last one out of the drawing.
    DrawingReader reader;
    for (const std::string& record : records) reader.Read(record);
    Drawing drawing = reader.Finish();
    // The panel holds a pointer to the drawing, which must therefore outlive RenderSvg.
    std::vector<Panel> panels = {{"file", "bench", &drawing, drawing.regionCorners, nullptr, ""}};
    std::string svg = RenderSvg(panels);
    bytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(records.size()));
}
BENCHMARK(BM_ViewReadAndDraw)->Unit(benchmark::kMillisecond);

void BM_ViewWholeRun(benchmark::State& state) {
  std::string input;
  for (const std::string& record : MakeViewRecords()) {
    // Each record ends in a single "\n", which is dropped here to make room for CR LF.
    input += record.substr(0, record.size() - 1);
    input += "\r\n";
  }
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "kageo-view-bench";
  std::filesystem::create_directories(folder);
  std::FILE* file = std::fopen((folder / "jwc_temp.txt").string().c_str(), "wb");
  std::fwrite(input.data(), 1, input.size(), file);
  // Closing flushes the buffered bytes, so the runs below find the whole file.
  std::fclose(file);
  DiskFileSystem fs(folder.string());
  std::string_view arguments[] = {"jwc_temp.txt", "jwc_temp.txt", "-o", "picture.svg"};
  for (auto _ : state) {
    StringSink out;
    StringSink errors;
    benchmark::DoNotOptimize(RunView(arguments, fs, out, errors));
  }
  std::filesystem::remove_all(folder);
  // Twice the input size, because the same file is named as both before and after.
  state.SetBytesProcessed(state.iterations() * static_cast<long>(2 * input.size()));
}
BENCHMARK(BM_ViewWholeRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kageo::view
