#include "exports/zip_writer.h"

#include "exports/crc32.h"

namespace quillory {

namespace {

constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kDosDate = 0x0021;  // 1980-01-01; the time is 0
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCrcField = 14;       // CRC, then the two sizes

void put16(std::string& out, std::uint64_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint64_t value) {
  put16(out, value & 0xFFFF);
  put16(out, (value >> 16) & 0xFFFF);
}

void patch32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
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

void ZipWriter::fail(ZipError error) {
  if (!error_) error_ = error;
}

std::string& ZipWriter::begin_entry(std::string_view name) {
  if (entry_open_) end_entry();
  if (entries_.size() >= kZipMaxEntries) fail(ZipError::TooManyEntries);
  if (name.size() > kZipMaxNameBytes) fail(ZipError::NameTooLong);
  if (out_.size() > max_size_or_offset_) fail(ZipError::TooLarge);

  entries_.push_back({std::string(name), 0, 0, out_.size()});
  put32(out_, 0x04034B50);
  put16(out_, kVersion);
  put16(out_, 0);  // flags
  put16(out_, 0);  // stored
  put16(out_, 0);  // time
  put16(out_, kDosDate);
  put32(out_, 0);  // CRC, patched by end_entry
  put32(out_, 0);  // compressed size, patched
  put32(out_, 0);  // uncompressed size, patched
  put16(out_, name.size());
  put16(out_, 0);  // extra field length
  out_.append(name);

  entry_open_ = true;
  data_start_ = out_.size();
  crc_done_ = data_start_;
  crc_ = 0;
  return out_;
}

bool ZipWriter::checkpoint() {
  if (entry_open_) {
    crc_ = crc32_update(crc_, std::string_view(out_).substr(crc_done_));
    crc_done_ = out_.size();
    // The directory will start past everything written so far.
    if (out_.size() > max_size_or_offset_) fail(ZipError::TooLarge);
  }
  return !error_.has_value();
}

void ZipWriter::end_entry() {
  if (!entry_open_) return;
  checkpoint();
  ZipEntry& entry = entries_.back();
  entry.size = out_.size() - data_start_;
  entry.crc32 = crc_;
  const std::size_t header = entry.local_header_offset;
  patch32(out_, header + kCrcField, entry.crc32);
  patch32(out_, header + kCrcField + 4, static_cast<std::uint32_t>(entry.size));
  patch32(out_, header + kCrcField + 8, static_cast<std::uint32_t>(entry.size));
  entry_open_ = false;
}

void zip_add_stored(ZipWriter& writer, std::string_view name, std::string_view data) {
  writer.begin_entry(name).append(data);
  writer.end_entry();
}

std::expected<std::string, ZipError> zip_finish(ZipWriter writer) {
  writer.end_entry();
  std::string& out = writer.out_;
  const std::size_t directory_start = out.size();
  std::size_t names = 0;
  for (const ZipEntry& entry : writer.entries_) names += entry.name.size();
  out.reserve(out.size() + writer.entries_.size() * 46 + names + 22);

  for (const ZipEntry& entry : writer.entries_) {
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
  const std::size_t directory_size = out.size() - directory_start;
  if (directory_start > writer.max_size_or_offset_ ||
      directory_size > writer.max_size_or_offset_) {
    writer.fail(ZipError::TooLarge);
  }
  if (writer.error_) return std::unexpected(*writer.error_);

  put32(out, 0x06054B50);
  put16(out, 0);  // this disk
  put16(out, 0);  // disk of the central directory
  put16(out, writer.entries_.size());
  put16(out, writer.entries_.size());
  put32(out, directory_size);
  put32(out, directory_start);
  put16(out, 0);  // comment length
  writer.entries_.clear();
  return std::move(out);
}

}  // namespace quillory
