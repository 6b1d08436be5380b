#pragma once
// A ZIP archive with every entry stored uncompressed: one disk, no data
// descriptors, extra fields, comments, ZIP64 or encryption. Built in memory,
// or streamed to a sink.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exports/byte_sink.h"
#include "exports/sink_buffer.h"

namespace quillory {

// The limits of the plain format. A size or offset of 0xFFFFFFFF marks a ZIP64
// record, which this writer never writes, so the largest usable one is below.
inline constexpr std::uint64_t kZipMaxSizeOrOffset = 0xFFFFFFFE;
inline constexpr std::size_t kZipMaxNameBytes = 0xFFFF;
inline constexpr std::size_t kZipMaxEntries = 0xFFFF;

// Which limit an archive passed. Past one, no archive is handed out: a
// wrapped field would make it corrupt.
enum class ZipError { NameTooLong, TooManyEntries, TooLarge };

std::string_view zip_error_text(ZipError error);

struct ZipEntry {
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t local_header_offset = 0;
};

class ZipWriter {
 public:
  ZipWriter() = default;
  // A lower size limit, so that tests reach it with small archives.
  explicit ZipWriter(std::uint64_t max_size_or_offset) : max_size_or_offset_(max_size_or_offset) {}
  // Streams the archive to `sink` in pieces of about `chunk` bytes; each
  // local header is patched there once its entry's data is complete.
  explicit ZipWriter(ByteSink& sink, std::uint64_t max_size_or_offset = kZipMaxSizeOrOffset,
                     std::size_t chunk = kSinkChunkBytes)
      : max_size_or_offset_(max_size_or_offset), out_(sink, chunk) {}

  // Streams one entry: writes its local header with CRC and sizes still open
  // and returns the archive buffer, to which the caller appends the entry's
  // data and nothing else. end_entry() (or the next begin_entry) closes it.
  std::string& begin_entry(std::string_view name);
  // Folds the data appended since the last call into the entry's CRC while it
  // is still in cache, and hands a full chunk to the sink. Returns false once
  // the archive has passed a limit or the sink failed, so a long writer can
  // stop early; the finish then reports the error.
  bool checkpoint();
  void end_entry();

  // Room for `bytes` of archive in all, to spare growing an in-memory buffer.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  std::optional<ZipError> error() const { return error_; }
  // True once the sink refused bytes.
  bool sink_failed() const { return out_.failed(); }
  const std::vector<ZipEntry>& entries() const { return entries_; }

 private:
  friend std::expected<std::string, ZipError> zip_finish(ZipWriter writer);
  friend std::optional<ZipError> zip_finish_to_sink(ZipWriter& writer);
  void fail(ZipError error);
  // Appends the central directory and the end record, or finds a limit passed.
  std::optional<ZipError> append_directory();

  std::uint64_t max_size_or_offset_ = kZipMaxSizeOrOffset;
  std::vector<ZipEntry> entries_;
  SinkBuffer out_;
  bool entry_open_ = false;
  std::uint64_t data_start_ = 0;  // where the open entry's data begins
  std::size_t crc_done_ = 0;      // bytes of the buffer already in the CRC
  std::uint32_t crc_ = 0;
  std::optional<ZipError> error_;
};

// Adds one entry whose data is already at hand.
void zip_add_stored(ZipWriter& writer, std::string_view name, std::string_view data);

// Appends the central directory and the end record to an in-memory archive
// and hands it over, or the first limit it passed.
std::expected<std::string, ZipError> zip_finish(ZipWriter writer);

// The same for a streamed archive: the rest goes to the sink, unless a limit
// was passed, which is returned; the end record is then never written. A
// sink that failed shows in sink_failed().
std::optional<ZipError> zip_finish_to_sink(ZipWriter& writer);

}  // namespace quillory
