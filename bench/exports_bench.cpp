// Output throughput of each export writer over one large table built in
// memory (about 160 MB of value text: 600,000 records of 20 fields, about as
// much as a 200 MB database file holds).
//
// Peak memory is the process's maximum resident size, so run one writer per
// process to read it: --benchmark_filter=Csv (Xlsx, Json, Schema, AllFour,
// and the streamed forms CsvStream, XlsxStream, JsonStream).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "exports/csv.h"
#include "exports/json_export.h"
#include "exports/schema_txt.h"
#include "exports/xlsx.h"

namespace {

using namespace quillory;

constexpr std::uint32_t kFields = 20;
constexpr std::uint32_t kRecords = 600'000;

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

// Every fourth field is a number field; its values are mostly numbers, with
// some text and padding. Text values run from 9 to 21 bytes, 15 on average,
// with some non-ASCII letters.
const DbTable& big_table() {
  static const DbTable table = [] {
    DbTable t;
    t.name = "Benchmark table";
    for (std::uint32_t f = 1; f <= kFields; ++f) {
      const FieldKind kind = f % 4 == 0 ? kNumberKind : kTextKind;
      t.fields.push_back({std::string("Field ") + std::to_string(f), {0x00, kind}, f, kind});
    }
    t.records.reserve(kRecords, std::size_t{kRecords} * kFields, std::size_t{kRecords} * kFields * 15);
    std::uint64_t state = 88172645463325252ull;
    const auto next = [&] {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      return state;
    };
    constexpr std::string_view kWords =
        "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
        "Caf\xC3\xA9 M\xC3\xBCller Stra\xC3\x9F" "e";
    std::string value;
    for (std::uint32_t r = 1; r <= kRecords; ++r) {
      t.records.start_record(r);
      for (std::uint32_t f = 1; f <= kFields; ++f) {
        const std::uint64_t bits = next();
        if (bits % 50 == 0) continue;  // some values missing
        value.clear();
        if (f % 4 == 0) {
          switch (bits % 10) {
            case 0: value = "n/a"; break;
            case 1:
              value.append(" ").append(std::to_string(bits % 100000)).append(" ");
              break;
            case 2: value = std::to_string(bits % 1000) + "e-3"; break;
            default:
              value.append(std::to_string(bits % 10000000)).append(".");
              value.append(std::to_string((bits >> 20) % 100));
          }
        } else {
          const std::size_t length = 9 + (bits >> 8) % 13;
          const std::size_t start = (bits >> 16) % (kWords.size() - length);
          value = kWords.substr(start, length);
          // About one text in ten holds a comma and one in fifty a quotation
          // mark, so that some fields are quoted and escaped.
          if ((bits >> 40) % 10 == 0) value[length / 2] = ',';
          if ((bits >> 44) % 50 == 0) value[length / 3] = '"';
        }
        t.records.add_value(f, value);
      }
    }
    return t;
  }();
  return table;
}

std::size_t table_text_bytes(const DbTable& table) {
  std::size_t bytes = 0;
  for (const DbRecord record : table.records) {
    for (const RecordValue value : record.values) bytes += value.text.size();
  }
  return bytes;
}

template <class Write>
void run(benchmark::State& state, Write write) {
  const DbTable& table = big_table();
  const double before = peak_rss_mb();
  std::size_t output = 0;
  for (auto _ : state) {
    output = write(table);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(output * state.iterations()));
  state.counters["output_MB"] = static_cast<double>(output) / 1e6;
  state.counters["table_text_MB"] = static_cast<double>(table_text_bytes(table)) / 1e6;
  state.counters["rss_before_MB"] = before;
  state.counters["peak_rss_MB"] = peak_rss_mb();
}

std::size_t write_csv(const DbTable& table) { return render_table_csv(table).size(); }

std::size_t write_workbook(const DbTable& table) {
  const DbTable* const tables[] = {&table};
  const auto workbook = write_xlsx(tables);
  return workbook && *workbook ? (*workbook)->size() : 0;
}

std::size_t write_json(const DbTable& table) {
  const DbTable* const tables[] = {&table};
  return render_tables_json(tables).size();
}

std::size_t write_schema(const DbTable& table) {
  const DbTable* const tables[] = {&table};
  return render_schema_txt(tables).size();
}

// Counts the bytes of a streamed export and drops them, so that the
// streaming benchmarks measure the writers without a file system.
class CountingSink final : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    size += bytes.size();
    return true;
  }
  bool patch(std::uint64_t, std::string_view) override { return true; }
  std::size_t size = 0;
};

std::size_t stream_csv(const DbTable& table) {
  CountingSink sink;
  stream_table_csv(table, sink);
  return sink.size;
}

std::size_t stream_workbook(const DbTable& table) {
  const DbTable* const tables[] = {&table};
  CountingSink sink;
  stream_xlsx(tables, sink);
  return sink.size;
}

std::size_t stream_json(const DbTable& table) {
  const DbTable* const tables[] = {&table};
  CountingSink sink;
  stream_tables_json(tables, sink);
  return sink.size;
}

void Csv(benchmark::State& state) { run(state, write_csv); }
void Xlsx(benchmark::State& state) { run(state, write_workbook); }
void Json(benchmark::State& state) { run(state, write_json); }
void Schema(benchmark::State& state) { run(state, write_schema); }
// The four exports of one file, one after another, each dropped once written
// (as the run does after saving it).
void AllFour(benchmark::State& state) {
  run(state, [](const DbTable& table) {
    return write_csv(table) + write_workbook(table) + write_json(table) + write_schema(table);
  });
}

// The streamed forms, as the run uses them: peak memory stays at the table.
void CsvStream(benchmark::State& state) { run(state, stream_csv); }
void XlsxStream(benchmark::State& state) { run(state, stream_workbook); }
void JsonStream(benchmark::State& state) { run(state, stream_json); }

BENCHMARK(Csv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Xlsx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Json)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Schema)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AllFour)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CsvStream)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(XlsxStream)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(JsonStream)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
