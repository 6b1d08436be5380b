// Times `quillory-gui --rescue-run` exporting a large generated file, as a
// whole process, beside the floor any export has to pay: reading the input
// (`cat` to /dev/null) and writing as many bytes as the export wrote (`cat`
// of a file of that size into a new file). Prints the figures and ratios.
//
//   rescue_run_bench [records] [work folder]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run/testing/child_process.h"
#include "tools/fixture_builder.h"

namespace {

namespace fs = std::filesystem;
using quillory::testing::ChildOptions;
using quillory::testing::ChildResult;
using quillory::testing::run_child;

constexpr int kRounds = 3;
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

Timed timed(const fs::path& program, const std::vector<std::string>& argv,
            const ChildOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  const ChildResult result = run_child(program, argv, options);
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

double mb(std::uintmax_t bytes) { return static_cast<double>(bytes) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  const std::size_t records = argc > 1 ? std::stoul(argv[1]) : 600000;
  const fs::path work = argc > 2 ? fs::path(argv[2])
                                 : fs::temp_directory_path() / "quillory-rescue-run-bench";
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path input = work / "large.fp5";
  {
    const auto bytes = build_input(records);
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const std::uintmax_t input_bytes = fs::file_size(input);

  const fs::path cat = "/bin/cat";
  ChildOptions quiet;
  quiet.discard_output = true;
  run_child(cat, {"cat", input.string()}, quiet);  // warm the page cache

  Timed best_export{1e9, 0, 0};
  Timed best_read{1e9, 0, 0};
  Timed best_write{1e9, 0, 0};
  std::uintmax_t output_bytes = 0;
  std::size_t output_files = 0;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path out = work / ("out" + std::to_string(round));
    const Timed run = timed(QUILLORY_GUI_PATH,
                            {"quillory-gui", "--rescue-run", "--input", input.string(), "--report",
                             (work / "report.json").string(), "--export-dir", out.string()},
                            quiet);
    if (run.exit_code != 0) {
      std::fprintf(stderr, "quillory-gui ended with %d\n", run.exit_code);
      return 1;
    }
    if (run.seconds < best_export.seconds) best_export.seconds = run.seconds;
    best_export.peak_kib = std::max(best_export.peak_kib, run.peak_kib);
    output_bytes = folder_bytes(out, output_files);

    // A file of as many bytes as the export wrote, copied by a plain process.
    const fs::path blob = work / "outputs.bin";
    if (round == 0) {
      std::ofstream joined(blob, std::ios::binary);
      for (const auto& entry : fs::directory_iterator(out)) {
        joined << std::ifstream(entry.path(), std::ios::binary).rdbuf();
      }
    }
    fs::remove_all(out);
    const Timed read = timed(cat, {"cat", input.string()}, quiet);
    best_read.seconds = std::min(best_read.seconds, read.seconds);
    ChildOptions to_file;
    to_file.working_folder = work;
    const fs::path copy = work / "copy.bin";
    const Timed write = timed("/bin/sh", {"sh", "-c", "cat outputs.bin > copy.bin"}, to_file);
    best_write.seconds = std::min(best_write.seconds, write.seconds);
    fs::remove(copy);
  }

  const double floor = best_read.seconds + best_write.seconds;
  const double peak_bytes = static_cast<double>(best_export.peak_kib) * 1024.0;
  std::printf("input                      %9.1f MB (%zu records x %u fields)\n", mb(input_bytes),
              records, kFields);
  std::printf("exported                   %9.1f MB in %zu files\n", mb(output_bytes), output_files);
  std::printf("cat input > /dev/null      %9.3f s\n", best_read.seconds);
  std::printf("copy of the output bytes   %9.3f s\n", best_write.seconds);
  std::printf("quillory-gui export        %9.3f s   (target < 2.2 s)\n", best_export.seconds);
  std::printf("export / (read + write)    %9.2f x   (target <= 3)\n", best_export.seconds / floor);
  std::printf("peak RSS                   %9.1f MB\n", peak_bytes / 1e6);
  std::printf("peak RSS / input           %9.2f x   (target <= 4)\n",
              peak_bytes / static_cast<double>(input_bytes));
  std::printf("best of %d rounds\n", kRounds);
  fs::remove_all(work);
  return 0;
}
