/*
 * Writes a ZIP archive of stored entries in one pass: begin_entry emits a local header whose CRC
 * and sizes are zero, the caller appends data, checkpoint folds the new bytes into a running CRC
 * and may flush, and end_entry patches the header with the final values. Each entry's name, size,
 * CRC and header offset are kept for append_directory, which emits the central directory and the
 * end record. A passed limit is recorded as the first error while writing goes on, and both finish
 * functions then refuse the archive.
 */
#include "exports/zip_writer.h"

#include "exports/crc32.h"

namespace quillory {

namespace {

constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kDosDate = 0x0021;  // 1980-01-01; the time is 0
constexpr std::size_t kLocalHeaderSize = 30;
// Offset of the CRC within the local header; the two 4-byte sizes follow it, so end_entry patches
// 12 bytes there.
constexpr std::size_t kCrcField = 14;       // CRC, then the two sizes

// Little-endian, as every ZIP field is; bits above 16 are dropped, and put32 builds on this for
// 32-bit fields.
void put16(std::string& out, std::uint64_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint64_t value) {
  put16(out, value & 0xFFFF);
  put16(out, (value >> 16) & 0xFFFF);
}

}  // namespace

std::string_view zip_error_text(ZipError error) {
  switch (error) {
    case ZipError::NameTooLong:
      return "an entry name is too long for a ZIP archive (65,535 bytes limit)";
    case ZipError::TooManyEntries:
      return "too many entries for a ZIP archive (65,535 entries limit)";
    case ZipError::TooLarge:
      break;
  }
  return "the archive is too large for a ZIP archive (4 GiB limit)";
}

// Keeps only the first error, so the one reported is the earliest limit passed.
void ZipWriter::fail(ZipError error) {
  if (!error_) error_ = error;
}

// A failed check records the error but the header is still written, so the buffer stays in step
// with entries_ and the failure surfaces at a checkpoint or at the finish.
std::string& ZipWriter::begin_entry(std::string_view name) {
  if (entry_open_) end_entry();
  if (entries_.size() >= kZipMaxEntries) fail(ZipError::TooManyEntries);
  if (name.size() > kZipMaxNameBytes) fail(ZipError::NameTooLong);
  if (out_.position() > max_size_or_offset_) fail(ZipError::TooLarge);

  std::string& out = out_.text();
  entries_.push_back({std::string(name), 0, 0, out_.position()});
  put32(out, 0x04034B50);
  put16(out, kVersion);
  put16(out, 0);  // flags
  put16(out, 0);  // stored
  put16(out, 0);  // time
  put16(out, kDosDate);
  put32(out, 0);  // CRC, patched by end_entry
  put32(out, 0);  // compressed size, patched
  put32(out, 0);  // uncompressed size, patched
  put16(out, name.size());
  put16(out, 0);  // extra field length
  out.append(name);

  entry_open_ = true;
  // data_start_ is a position in the whole archive, while crc_done_ indexes the current buffer;
  // each entry's CRC starts from nothing.
  data_start_ = out_.position();
  crc_done_ = out.size();
  crc_ = 0;
  return out;
}

bool ZipWriter::checkpoint() {
  if (entry_open_) {
    // The new bytes are folded before any flush can hand them to the sink, and crc_done_ is read
    // again after the flush so the next call starts past the folded bytes.
    crc_ = crc32_update(crc_, std::string_view(out_.text()).substr(crc_done_));
    // The directory will start past everything written so far.
    if (out_.position() > max_size_or_offset_) fail(ZipError::TooLarge);
    // Past a limit nothing more is handed over: the archive is refused.
    if (!error_) out_.flush_if_full();
    crc_done_ = out_.text().size();
  }
  return !error_.has_value() && !out_.failed();
}

void ZipWriter::end_entry() {
  if (!entry_open_) return;
  // Folds any data appended since the last checkpoint into crc_.
  checkpoint();
  ZipEntry& entry = entries_.back();
  entry.size = out_.position() - data_start_;
  entry.crc32 = crc_;
  std::string fields;
  put32(fields, entry.crc32);
  put32(fields, entry.size);
  // A stored entry's compressed and uncompressed sizes are equal; 3 data bytes give the fields
  // CRC, 3, 3.
  put32(fields, entry.size);
  out_.patch(entry.local_header_offset + kCrcField, fields);
  entry_open_ = false;
}

void zip_add_stored(ZipWriter& writer, std::string_view name, std::string_view data) {
  writer.begin_entry(name).append(data);
  writer.end_entry();
}

std::optional<ZipError> ZipWriter::append_directory() {
  end_entry();
  std::string& out = out_.text();
  const std::uint64_t directory_start = out_.position();
  std::size_t names = 0;
  for (const ZipEntry& entry : entries_) names += entry.name.size();
  // Each directory record is 46 fixed bytes plus its name, and the end record is 22.
  out.reserve(out.size() + entries_.size() * 46 + names + 22);

  for (const ZipEntry& entry : entries_) {
    put32(out, 0x02014B50);
    put16(out, kVersion);  // made by
    put16(out, kVersion);  // needed to extract
    put16(out, 0);         // flags
    put16(out, 0);         // stored
    put16(out, 0);         // time
    put16(out, kDosDate);
    put32(out, entry.crc32);
    put32(out, entry.size);
    put32(out, entry.size);
    put16(out, entry.name.size());
    put16(out, 0);  // extra field length
    put16(out, 0);  // comment length
    put16(out, 0);  // disk number
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, entry.local_header_offset);
    out.append(entry.name);
  }
  const std::uint64_t directory_size = out_.position() - directory_start;
  // Both the start and the size go into 32-bit fields of the end record.
  if (directory_start > max_size_or_offset_ || directory_size > max_size_or_offset_) {
    fail(ZipError::TooLarge);
  }
  // With a limit passed the end record is never written, so no complete archive comes out.
  if (error_) return error_;

  put32(out, 0x06054B50);
  put16(out, 0);  // this disk
  put16(out, 0);  // disk of the central directory
  put16(out, entries_.size());
  put16(out, entries_.size());
  put32(out, directory_size);
  put32(out, directory_start);
  put16(out, 0);  // comment length
  entries_.clear();
  return std::nullopt;
}

std::expected<std::string, ZipError> zip_finish(ZipWriter writer) {
  if (const auto error = writer.append_directory()) return std::unexpected(*error);
  // The writer is taken by value, so its buffer can be moved out.
  return std::move(writer.out_).take();
}

std::optional<ZipError> zip_finish_to_sink(ZipWriter& writer) {
  if (const auto error = writer.append_directory()) return error;
  writer.out_.flush();
  return std::nullopt;
}

}  // namespace quillory
