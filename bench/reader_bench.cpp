// parse_fp_file on ~200 MB files: throughput, and peak memory of one parse
// measured in a child process so that runs do not share a high-water mark.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "bench/bench_files.h"
#include "reader/fp_reader.h"

namespace {

using quillory::bench::BenchFile;

struct Peak {
  std::uint64_t input = 0;
  std::uint64_t peak = 0;
};

// Child mode: one read and one parse in a freshly started process, whose
// high-water mark then belongs to that parse alone (a forked child would
// inherit the parent's).
int report_peak_of(const char* path) {
  const auto bytes = quillory::bench::read_whole(path);
  const auto outcome = quillory::parse_fp_file(bytes);
  benchmark::DoNotOptimize(outcome);
  std::printf("%llu\n", static_cast<unsigned long long>(quillory::bench::peak_rss_bytes()));
  return 0;
}

Peak measure_peak(const BenchFile& file) {
  Peak result{std::filesystem::file_size(file.path), 0};
  const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --peak-of '" +
                              file.path.string() + "'";
  if (FILE* child = popen(command.c_str(), "r")) {
    unsigned long long peak = 0;
    if (std::fscanf(child, "%llu", &peak) == 1) result.peak = peak;
    pclose(child);
  }
  return result;
}

void parse_file(benchmark::State& state, BenchFile file, Peak peak) {
  const auto bytes = quillory::bench::read_whole(file.path);
  std::size_t records = 0;
  for (auto _ : state) {
    const auto outcome = quillory::parse_fp_file(bytes);
    if (const auto* parsed = std::get_if<quillory::ParsedFile>(&outcome)) {
      records = parsed->tables.front().records.size();
    }
    benchmark::DoNotOptimize(outcome);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["input_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["records"] = static_cast<double>(records);
  state.counters["peak_MB"] = static_cast<double>(peak.peak) / 1e6;
  state.counters["peak_over_input"] = static_cast<double>(peak.peak) / static_cast<double>(peak.input);
  state.counters["extra_over_input"] =
      (static_cast<double>(peak.peak) - static_cast<double>(peak.input)) / static_cast<double>(peak.input);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--peak-of") return report_peak_of(argv[2]);
  const char* dir = std::getenv("QUILLORY_BENCH_DATA");
  const auto files = quillory::bench::all_files(dir != nullptr ? dir : "bench-data");
  for (const auto& file : files) {
    const Peak peak = measure_peak(file);
    benchmark::RegisterBenchmark(("parse_fp_file/" + file.label).c_str(), parse_file, file, peak)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
