// Times `quillory-gui --rescue-run` exporting a large generated file, as a
// whole process, beside the floor any export has to pay: reading the input
// (`cat` to /dev/null) and writing as many bytes as the export wrote (`dd
// bs=1M` from /dev/zero into a new file). Since every export is flushed to the
// disk before it gets its name, the same write flushed (`dd conv=fdatasync`)
// is the disk's own share of that and is shown beside it. Both run on every core and pinned
// to two (`taskset -c 0,1`), interleaved round by round so that a busy
// moment of the machine hits both alike; min and median are reported.
//
//   rescue_run_bench [--records N] [--rounds N] [--work FOLDER] [--program PATH]...
//
// --program times another build of quillory-gui instead of this one; given
// more than once, the builds take turns within each round (an older build
// beside a newer one, under the same load).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "run/testing/child_process.h"
#include "tools/fixture_builder.h"

namespace {

namespace fs = std::filesystem;
using quillory::testing::ChildOptions;
using quillory::testing::ChildResult;
using quillory::testing::run_child;

constexpr std::uint32_t kFields = 20;

// 20 fields of text and number kinds; values of about 14 bytes, one in
// sixteen longer and stored in pieces; a shuffled block chain.
std::vector<std::uint8_t> build_input(std::size_t records) {
  quillory::fixture::TableFileSpec layout;
  layout.creator = "Pro 5.0";
  layout.piece_threshold = 16;
  layout.shuffle_seed = 0x5EED;
  for (std::uint32_t f = 1; f <= kFields; ++f) {
    layout.fields.push_back({f, "Field " + std::to_string(f), std::uint8_t(f % 2 == 0 ? 2 : 1)});
  }
  layout.records.reserve(records);
  std::uint64_t state = 88172645463325252ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  char buffer[64];
  for (std::size_t r = 0; r < records; ++r) {
    quillory::fixture::RecordSpec record;
    record.rid = quillory::fixture::nth_pushable_id(static_cast<std::uint32_t>(r + 1));
    record.values.reserve(kFields);
    for (std::uint32_t f = 1; f <= kFields; ++f) {
      const std::uint64_t x = next();
      int n;
      if (f % 2 == 0) {
        n = std::snprintf(buffer, sizeof buffer, "%07llu.%06llu",
                          static_cast<unsigned long long>(x % 10000000),
                          static_cast<unsigned long long>((x >> 24) % 1000000));
      } else if (x % 16 == 0) {
        n = std::snprintf(buffer, sizeof buffer, "long value, %010llu",
                          static_cast<unsigned long long>(x % 10000000000ull));
      } else {
        n = std::snprintf(buffer, sizeof buffer, "text %s %06llu", (x & 1) ? "\"q\"" : "a,b",
                          static_cast<unsigned long long>((x >> 8) % 1000000));
      }
      record.values.emplace_back(f, std::string(buffer, static_cast<std::size_t>(n)));
    }
    layout.records.push_back(std::move(record));
  }
  return quillory::fixture::build_table_file(layout);
}

struct Timed {
  double seconds = 0;
  long peak_kib = 0;
  int exit_code = 0;
};

// The child is forked from this small process, so its peak memory is its own.
Timed timed(const std::vector<std::string>& argv, const ChildOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  const ChildResult result = run_child(argv.front(), argv, options);
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(), result.usage.ru_maxrss,
          result.exit_code};
}

std::uintmax_t folder_bytes(const fs::path& folder, std::size_t& files) {
  std::uintmax_t total = 0;
  files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    total += entry.file_size();
    ++files;
  }
  return total;
}

double mb(double bytes) { return bytes / 1e6; }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double minimum(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

struct Series {
  std::vector<double> export_s;
  std::vector<double> baseline_s;  // read + write
  std::vector<double> read_s;
  std::vector<double> write_s;
  std::vector<double> synced_write_s;
  long peak_kib = 0;
};

struct Setup {
  std::string label;
  std::vector<std::string> prefix;  // taskset, or nothing
};

std::vector<std::string> with_prefix(const Setup& setup, std::vector<std::string> argv) {
  std::vector<std::string> all = setup.prefix;
  all.insert(all.end(), argv.begin(), argv.end());
  return all;
}

void print_series(const Setup& setup, const Series& s, double input_bytes) {
  const double peak = static_cast<double>(s.peak_kib) * 1024.0;
  std::printf("\n%s\n", setup.label.c_str());
  std::printf("                                 min      median\n");
  std::printf("  quillory-gui export       %8.3f s  %8.3f s   (target <= 0.8 s on all cores)\n",
              minimum(s.export_s), median(s.export_s));
  std::printf("  cat input > /dev/null     %8.3f s  %8.3f s\n", minimum(s.read_s),
              median(s.read_s));
  std::printf("  dd bs=1M of output size   %8.3f s  %8.3f s\n", minimum(s.write_s),
              median(s.write_s));
  std::printf("  dd conv=fdatasync, same   %8.3f s  %8.3f s   (the disk's cost of the flush)\n",
              minimum(s.synced_write_s), median(s.synced_write_s));
  std::printf("  baseline (cat + dd)       %8.3f s  %8.3f s\n", minimum(s.baseline_s),
              median(s.baseline_s));
  std::printf("  export / baseline         %8.2f x  %8.2f x   (target <= 4)\n",
              minimum(s.export_s) / minimum(s.baseline_s),
              median(s.export_s) / median(s.baseline_s));
  std::printf("  peak RSS                  %8.1f MB   %.2f x input   (target <= 2.5)\n", mb(peak),
              peak / input_bytes);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t records = 600000;
  int rounds = 5;
  fs::path work = fs::temp_directory_path() / "quillory-rescue-run-bench";
  std::vector<std::string> programs;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    if (option == "--records") records = std::stoul(value);
    else if (option == "--rounds") rounds = std::max(1, std::stoi(value));
    else if (option == "--work") work = value;
    else if (option == "--program") programs.push_back(value);
    else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  if (programs.empty()) programs.push_back(QUILLORY_GUI_PATH);
  fs::create_directories(work);
  // The input is kept between runs of the benchmark: building it takes longer
  // than the whole measurement.
  const fs::path input = work / ("large-" + std::to_string(records) + ".fp5");
  if (!fs::exists(input)) {
    const auto bytes = build_input(records);
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const double input_bytes = static_cast<double>(fs::file_size(input));

  ChildOptions quiet;
  quiet.discard_output = true;
  quiet.working_folder = work;
  run_child("/bin/cat", {"/bin/cat", input.string()}, quiet);  // warm the page cache

  const std::vector<Setup> setups = {
      {"all cores (" + std::to_string(std::thread::hardware_concurrency()) + ")", {}},
      {"pinned to two cores (taskset -c 0,1)", {"/usr/bin/taskset", "-c", "0,1"}}};
  // series[p * setups + k]: program p in setting k.
  std::vector<Series> series(programs.size() * setups.size());
  std::uintmax_t output_bytes = 0;
  std::size_t output_files = 0;
  const std::string load_before = load_average();

  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < setups.size(); ++k) {
      const Setup& setup = setups[k];
      for (std::size_t p = 0; p < programs.size(); ++p) {
        Series& s = series[p * setups.size() + k];
        const fs::path out = work / "out";
        fs::remove_all(out);
        const Timed run = timed(with_prefix(setup, {programs[p], "--rescue-run", "--input",
                                                    input.string(), "--report",
                                                    (work / "report.json").string(),
                                                    "--export-dir", out.string()}),
                                quiet);
        if (run.exit_code != 0) {
          std::fprintf(stderr, "%s ended with %d\n", programs[p].c_str(), run.exit_code);
          return 1;
        }
        s.export_s.push_back(run.seconds);
        s.peak_kib = std::max(s.peak_kib, run.peak_kib);
        output_bytes = folder_bytes(out, output_files);
        fs::remove_all(out);

        const Timed read = timed(with_prefix(setup, {"/bin/cat", input.string()}), quiet);
        const fs::path copy = work / "copy.bin";
        fs::remove(copy);
        const Timed write = timed(with_prefix(setup, {"/bin/dd", "if=/dev/zero", "of=copy.bin",
                                                      "bs=1M", "iflag=count_bytes",
                                                      "count=" + std::to_string(output_bytes)}),
                                  quiet);
        fs::remove(copy);
        const Timed synced = timed(
            with_prefix(setup, {"/bin/dd", "if=/dev/zero", "of=copy.bin", "bs=1M",
                                "iflag=count_bytes", "conv=fdatasync",
                                "count=" + std::to_string(output_bytes)}),
            quiet);
        fs::remove(copy);
        s.synced_write_s.push_back(synced.seconds);
        s.read_s.push_back(read.seconds);
        s.write_s.push_back(write.seconds);
        s.baseline_s.push_back(read.seconds + write.seconds);
      }
    }
  }

  std::printf("input                      %9.1f MB (%zu records x %u fields)\n", mb(input_bytes),
              records, kFields);
  std::printf("exported                   %9.1f MB in %zu files\n",
              mb(static_cast<double>(output_bytes)), output_files);
  std::printf("rounds                     %9d per setting, interleaved\n", rounds);
  std::printf("load average before/after  %s / %s\n", load_before.c_str(), load_average().c_str());
  for (std::size_t p = 0; p < programs.size(); ++p) {
    std::printf("\n== %s\n", programs[p].c_str());
    for (std::size_t k = 0; k < setups.size(); ++k) {
      print_series(setups[k], series[p * setups.size() + k], input_bytes);
    }
  }
  return 0;
}
