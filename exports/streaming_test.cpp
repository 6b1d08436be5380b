// The streamed forms of the writers hand over exactly the bytes of the
// whole-text forms, at every chunk size, and stop when the sink fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exports/byte_sink.h"
#include "exports/csv.h"
#include "exports/json_export.h"
#include "exports/sink_buffer.h"
#include "exports/table_builder_test_util.h"
#include "exports/xlsx.h"
#include "exports/zip_writer.h"

namespace quillory {
namespace {

using testing::FieldSpec;
using testing::make_table;
using testing::RecordSpec;

// Keeps what it is given, notes patches of bytes it already held, and can
// refuse everything from a given byte on.
class RecordingSink final : public ByteSink {
 public:
  // The default limit is never reached by any output in these tests.
  explicit RecordingSink(std::uint64_t fail_from = UINT64_MAX) : fail_from_(fail_from) {}

  bool write(std::string_view bytes) override {
    if (failed_) ++writes_after_failure;
    ++writes;
    largest_write = std::max(largest_write, bytes.size());
    // Refuses a write that would carry the held bytes past fail_from. Example: limit 50000, 49000
    // held, a 2000-byte write is refused because only 1000 remain. With a limit of 0, every
    // non-empty write is refused.
    if (bytes.size() > fail_from_ - std::min<std::uint64_t>(fail_from_, bytes_.size())) {
      // This flag only counts later calls; the tests then check that none arrived.
      failed_ = true;
      return false;
    }
    bytes_.append(bytes);
    return true;
  }
  // Applies the patch to the held bytes through a StringSink, so its bounds are the ones
  // StringSink enforces.
  bool patch(std::uint64_t offset, std::string_view bytes) override {
    if (failed_) ++writes_after_failure;
    ++patches;
    StringSink inner(bytes_);
    return inner.patch(offset, bytes);
  }

  const std::string& bytes() const { return bytes_; }
  // Write calls, the refused one included.
  std::size_t writes = 0;
  std::size_t patches = 0;
  // Calls of either kind made after a refusal.
  std::size_t writes_after_failure = 0;
  // The largest single write seen, which shows whether output was handed over in pieces.
  std::size_t largest_write = 0;

 private:
  std::uint64_t fail_from_;
  bool failed_ = false;
  std::string bytes_;
};

// Two tables of many records, with values that are quoted, escaped, numeric
// and missing, so that every kind of output crosses chunk boundaries.
std::vector<DbTable> many_record_tables() {
  // Index 4 is absent, so the indices ascend with a gap, and kind 0 prints as unknown.
  const std::vector<FieldSpec> fields = {{1, "Name", kTextKind},
                                         {2, "Amount", kNumberKind},
                                         {3, "Note \"n\" <&>", kTextKind},
                                         {5, "Odd", 0}};
  std::vector<RecordSpec> records;
  // Record r skips the amount when r%7 is 0, uses " 1e3 " when r%5 is 0, adds the note with comma,
  // quotes, a control byte, CRLF and UTF-8 when r%3 is 0, and stores an empty value when r%11 is
  // 0. Record 0 thus has a name, a note and an empty Odd, but no amount.
  for (std::uint32_t r = 0; r < 3000; ++r) {
    RecordSpec record = {{1, "name " + std::to_string(r)}};
    if (r % 7 != 0) record.push_back({2, r % 5 == 0 ? " 1e3 " : std::to_string(r) + ".50"});
    if (r % 3 == 0) record.push_back({3, "a,b \"q\" <x> & \x01 line\r\nnext caf\xC3\xA9"});
    if (r % 11 == 0) record.push_back({5, ""});
    records.push_back(std::move(record));
  }
  std::vector<DbTable> tables;
  tables.push_back(make_table("People", fields, records));
  // A second small table with an empty record, so each export writes more than one table.
  tables.push_back(make_table("Small", {{1, "Only", kTextKind}}, {{{1, "x"}}, {}}));
  return tables;
}

// Pointers into the caller's vector, which must outlive them.
std::vector<const DbTable*> refs(const std::vector<DbTable>& tables) {
  std::vector<const DbTable*> out;
  for (const DbTable& table : tables) out.push_back(&table);
  return out;
}

// Chunk sizes from one byte (every row handed over on its own) to more than
// a whole output (one hand-over at the end).
const std::vector<std::size_t> kChunkSizes = {1, 13, 4096, 65536, kSinkChunkBytes};

// The whole-text forms are the reference, and every chunk size must reproduce them byte for byte.
TEST(StreamedExports, HandOverTheBytesOfTheWholeTexts) {
  const std::vector<DbTable> tables = many_record_tables();
  const std::vector<const DbTable*> kept = refs(tables);
  const std::string whole_csv = render_table_csv(tables[0]);
  const std::string whole_json = render_tables_json(kept);
  const std::string whole_xlsx = write_xlsx(kept).value().value();
  // Keeps the output large enough that small chunks force many hand-overs.
  ASSERT_GT(whole_csv.size(), 50'000u);

  for (const std::size_t chunk : kChunkSizes) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    RecordingSink csv;
    EXPECT_TRUE(stream_table_csv(tables[0], csv, chunk));
    EXPECT_EQ(csv.bytes(), whole_csv);

    RecordingSink json;
    EXPECT_TRUE(stream_tables_json(kept, json, chunk));
    EXPECT_EQ(json.bytes(), whole_json);

    RecordingSink xlsx;
    const auto streamed = stream_xlsx(kept, xlsx, kZipMaxSizeOrOffset, chunk);
    ASSERT_TRUE(streamed.has_value()) << streamed.error();
    EXPECT_TRUE(*streamed);
    EXPECT_EQ(xlsx.bytes(), whole_xlsx);
    // Every hand-over is about a chunk, not the whole output at once.
    if (chunk < whole_csv.size() / 4) {
      EXPECT_LT(csv.largest_write, whole_csv.size() / 2);
    }
  }
}

// Chunk 1 makes every record flush on its own. The lists include all three tables, none at all,
// and only the table with an empty name.
TEST(StreamedExports, SmallAndEmptyTablesMatchToo) {
  const std::vector<DbTable> tables = {
      make_table("No fields", {}, {{{1, "a"}}, {}}),
      make_table("No records", {{1, "A", kTextKind}}, {}),
      make_table("", {}, {}),
  };
  for (const DbTable& table : tables) {
    RecordingSink csv;
    EXPECT_TRUE(stream_table_csv(table, csv, 1));
    EXPECT_EQ(csv.bytes(), render_table_csv(table)) << table.name;
  }
  for (const std::vector<const DbTable*>& list :
       {refs(tables), std::vector<const DbTable*>{}, std::vector<const DbTable*>{&tables[2]}}) {
    RecordingSink json;
    EXPECT_TRUE(stream_tables_json(list, json, 1));
    EXPECT_EQ(json.bytes(), render_tables_json(list));
  }
}

// A workbook whose only table is empty succeeds without a single write to the sink.
TEST(StreamedExports, WorkbookWithoutTablesWritesNothing) {
  const DbTable empty = make_table("Empty", {}, {});
  const std::vector<const DbTable*> none = {&empty};
  RecordingSink sink;
  const auto streamed = stream_xlsx(none, sink);
  ASSERT_TRUE(streamed.has_value());
  EXPECT_TRUE(*streamed);
  EXPECT_EQ(sink.writes, 0u);
}

// With chunk 256, the second entry's data is handed over across several checkpoints, while the
// same calls build an in-memory archive for comparison.
TEST(StreamedZip, HeaderOfAFlushedEntryIsPatchedInTheSink) {
  const std::string data(5000, 'd');
  RecordingSink sink;
  ZipWriter streamed(sink, kZipMaxSizeOrOffset, 256);
  ZipWriter in_memory;
  for (ZipWriter* writer : {&streamed, &in_memory}) {
    zip_add_stored(*writer, "small", "abc");
    std::string& out = writer->begin_entry("streamed/entry");
    for (std::size_t at = 0; at < data.size(); at += 1000) {
      out.append(data, at, 1000);
      // Each checkpoint lets the streamed writer hand over what has gathered.
      EXPECT_TRUE(writer->checkpoint());
    }
    writer->end_entry();
  }
  // The second header was handed over before its data was complete.
  EXPECT_GT(sink.bytes().size(), 34u + 30 + 14 + 12);
  EXPECT_GE(sink.patches, 1u);
  // nullopt means that finishing raised no error.
  EXPECT_EQ(zip_finish_to_sink(streamed), std::nullopt);
  EXPECT_FALSE(streamed.sink_failed());
  // The streamed bytes, patches included, must equal the in-memory archive.
  EXPECT_EQ(sink.bytes(), zip_finish(std::move(in_memory)).value());
}

// One archive-size limit, the chunk to stream with, and whether both writers should refuse.
struct LimitCase {
  const char* label;
  std::uint64_t max_size_or_offset;
  std::size_t chunk;
  bool refused;
};

TEST(StreamedZip, LimitsRefuseWithTheTextsOfTheWholeArchive) {
  const std::vector<DbTable> tables = many_record_tables();
  const std::vector<const DbTable*> kept = refs(tables);
  const std::string archive = write_xlsx(kept).value().value();
  ASSERT_GT(archive.size(), 300'000u);
  // Assembles four bytes little-endian. Example: 10 27 00 00 gives 0x2710, which is 10000.
  const auto u32 = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(archive[at + i]);
    return value;
  };
  const std::uint64_t directory_start = u32(archive.size() - 22 + 16);
  // The limit is inclusive: one below directory_start is refused, and exactly directory_start is
  // accepted.
  const std::vector<LimitCase> cases = {
      {"sheet data past the limit, small chunks", 200'000, 4096, true},
      {"sheet data past the limit, one chunk", 200'000, kSinkChunkBytes, true},
      {"directory one byte past the limit", directory_start - 1, 4096, true},
      {"directory at the limit", directory_start, 4096, false},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Built with the same limit, so the streamed error text can be compared with it.
    const auto whole = write_xlsx(kept, c.max_size_or_offset);
    RecordingSink sink;
    const auto streamed = stream_xlsx(kept, sink, c.max_size_or_offset, c.chunk);
    if (!c.refused) {
      ASSERT_TRUE(streamed.has_value());
      EXPECT_EQ(sink.bytes(), whole.value().value());
      continue;
    }
    ASSERT_FALSE(whole.has_value());
    ASSERT_FALSE(streamed.has_value());
    EXPECT_EQ(streamed.error(), whole.error());
    EXPECT_EQ(streamed.error(), "the workbook is too large for a ZIP archive (4 GiB limit)");
    // Nothing past the limit was handed over, so no end record either.
    EXPECT_LE(sink.bytes().size(), c.max_size_or_offset);
    EXPECT_EQ(sink.bytes().find(std::string("PK\x05\x06", 4)), std::string::npos);
  }
  const std::string long_name(70000, 'n');
  RecordingSink sink;
  // A 16-byte chunk, so the entry is handed over before the error is reported at finish.
  ZipWriter writer(sink, kZipMaxSizeOrOffset, 16);
  zip_add_stored(writer, long_name, "x");
  EXPECT_EQ(zip_finish_to_sink(writer), ZipError::NameTooLong);
}

// Each writer, given a sink that fails part-way, stops there and says so.
TEST(StreamedExports, StopAtTheFirstFailedHandOver) {
  const std::vector<DbTable> tables = many_record_tables();
  const std::vector<const DbTable*> kept = refs(tables);
  struct Writer {
    const char* label;
    std::function<bool(ByteSink&)> stream;
  };
  const std::vector<Writer> writers = {
      {"csv", [&](ByteSink& sink) { return stream_table_csv(tables[0], sink, 4096); }},
      {"json", [&](ByteSink& sink) { return stream_tables_json(kept, sink, 4096); }},
      {"xlsx",
       [&](ByteSink& sink) {
         const auto result = stream_xlsx(kept, sink, kZipMaxSizeOrOffset, 4096);
         EXPECT_TRUE(result.has_value());
         // An error becomes true here, which fails the EXPECT_FALSE below as well as the EXPECT
         // above.
         return result.value_or(true);
       }},
  };
  for (const Writer& writer : writers) {
    // A limit of 0 refuses the first non-empty write; 50000 fails part-way through.
    for (const std::uint64_t fail_from : {std::uint64_t{0}, std::uint64_t{50'000}}) {
      SCOPED_TRACE(std::string(writer.label) + " failing from " + std::to_string(fail_from));
      RecordingSink sink(fail_from);
      EXPECT_FALSE(writer.stream(sink));
      // Once a hand-over fails, the buffer drops everything after it and the writer returns, so
      // the sink gets no further call.
      EXPECT_EQ(sink.writes_after_failure, 0u);
      EXPECT_LE(sink.bytes().size(), fail_from);
    }
  }
}

TEST(SinkBuffer, PatchAcrossTheHandedOverEdge) {
  std::string out;
  StringSink sink(out);
  // A chunk of 4 bytes, so appending 8 is enough to trigger a hand-over.
  SinkBuffer buffer(sink, 4);
  buffer.text().append("abcdefgh");
  // Eight bytes are at least the chunk size, so all of them are handed over and handed_over_
  // becomes 8.
  EXPECT_TRUE(buffer.flush_if_full());
  EXPECT_EQ(out, "abcdefgh");
  buffer.text().append("ijkl");
  EXPECT_EQ(buffer.position(), 12u);
  // Offset 6 is below 8, so min(4, 8-6) = 2 bytes "XY" are patched in the sink, and "ZW" is copied
  // into the buffer at 8-8 = 0.
  EXPECT_TRUE(buffer.patch(6, "XYZW"));
  EXPECT_EQ(out, "abcdefXY");
  EXPECT_EQ(buffer.text(), "ZWkl");
  // Three bytes exceed the 12-10 = 2 bytes produced after offset 10, so the patch is refused and
  // nothing is changed.
  EXPECT_FALSE(buffer.patch(10, "123"));  // past what was produced
  EXPECT_TRUE(buffer.flush());
  EXPECT_EQ(out, "abcdefXYZWkl");
}

TEST(StringSink, PatchesOnlyWhatItHolds) {
  std::string out;
  StringSink sink(out);
  EXPECT_TRUE(sink.write("hello"));
  EXPECT_TRUE(sink.patch(1, "EL"));
  // An empty patch exactly at the end is accepted.
  EXPECT_TRUE(sink.patch(5, ""));
  // "OO" at 4 would run past the 5 bytes held, so it is refused and the text is left unchanged.
  EXPECT_FALSE(sink.patch(4, "OO"));
  EXPECT_FALSE(sink.patch(6, ""));
  EXPECT_EQ(out, "hELlo");
}

}  // namespace
}  // namespace quillory
