/*
 * Turns the settings stored by FileBuilder's setters into a byte image made of 1 KiB blocks.
 * build() reads that state in a fixed order, so later steps overwrite earlier ones. The order is:
 * signature and creator, the appended chain from index 3, placed blocks, the declared count,
 * trailing bytes, then pokes.
 */
#include <algorithm>
#include <array>

#include "tools/fixture_builder.h"
#include "tools/token_encoding.h"

namespace quillory::fixture {
namespace {

void put_be16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

void put_be32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The block is zero-filled first, so every byte not set below stays 0. A length set with
// with_length is written as given, even when it differs from the bytes copied. Payload beyond 1010
// bytes is cut, so that 14 + 1010 ends at the block's last byte.
void write_block(std::vector<std::uint8_t>& file, std::size_t index, const Block& block,
                 std::uint32_t automatic_link) {
  std::uint8_t* p = file.data() + index * kBlockSize;
  std::fill(p, p + kBlockSize, 0);
  p[0] = block.header0;
  p[1] = block.header1;
  put_be32(p + 6, block.link.value_or(automatic_link));
  put_be16(p + 12, block.length.value_or(static_cast<std::uint16_t>(block.payload.size())));
  const std::size_t n = std::min(block.payload.size(), kPayloadRoom);
  std::copy_n(block.payload.begin(), n, p + 14);
}

}  // namespace

FileBuilder& FileBuilder::creator(std::string_view raw) {
  // The size is stored in the single length byte at 541, so 255 is the largest it can encode.
  if (raw.size() > 0xFF) detail::fail("a creator text has at most 255 bytes");
  creator_ = std::string(raw);
  return *this;
}

FileBuilder& FileBuilder::declared_block_count(std::uint32_t count) {
  declared_ = count;
  return *this;
}

FileBuilder& FileBuilder::append(Block block) {
  appended_.push_back(std::move(block));
  return *this;
}

FileBuilder& FileBuilder::place(std::size_t index, Block block) {
  if (index < 2) detail::fail("blocks 0 and 1 are the header");
  placed_.emplace_back(index, std::move(block));
  return *this;
}

FileBuilder& FileBuilder::block_count(std::size_t count) {
  // Keeps the largest count asked for, so a later, smaller call never shrinks the file.
  block_count_ = std::max(block_count_, count);
  return *this;
}

FileBuilder& FileBuilder::trailing(std::vector<std::uint8_t> bytes) {
  trailing_ = std::move(bytes);
  return *this;
}

FileBuilder& FileBuilder::poke(std::size_t offset, std::vector<std::uint8_t> bytes) {
  pokes_.emplace_back(offset, std::move(bytes));
  return *this;
}

std::vector<std::uint8_t> FileBuilder::build() const {
  // Example: two appended blocks and one placed at index 7 give max(3, 2 + 3, 7 + 1) = 8 blocks.
  std::size_t blocks = std::max<std::size_t>(block_count_, 3 + appended_.size());
  for (const auto& [index, block] : placed_) blocks = std::max(blocks, index + 1);
  std::vector<std::uint8_t> file(blocks * kBlockSize, 0);
  std::ranges::copy(detail::kSignature, file.begin());
  if (creator_) {
    file[kCreatorOffset] = static_cast<std::uint8_t>(creator_->size());
    std::copy(creator_->begin(), creator_->end(), file.begin() + kCreatorOffset + 1);
  }
  for (std::size_t k = 0; k < appended_.size(); ++k) {
    const bool last = k + 1 == appended_.size();
    // Link v names block v + 1: the next appended block, 3 + k + 1, is v = 3 + k.
    write_block(file, 3 + k, appended_[k], last ? 0 : static_cast<std::uint32_t>(3 + k));
  }
  bool block2_placed = false;
  // These run after the appended blocks, so a placed block replaces an appended one at the same
  // index.
  for (const auto& [index, block] : placed_) {
    write_block(file, index, block, 0);
    block2_placed = block2_placed || index == 2;
  }
  // 2054 is offset 6 of block 2, which is that block's link field. The default count is therefore
  // skipped when block 2 is placed. An explicit count is still written there, over that link.
  const std::uint32_t declared =
      declared_.value_or(block2_placed ? 0 : static_cast<std::uint32_t>(blocks - 2));
  if (declared_ || !block2_placed) put_be32(file.data() + kDeclaredCountOffset, declared);
  file.insert(file.end(), trailing_.begin(), trailing_.end());
  for (const auto& [offset, bytes] : pokes_) {
    // A poke past the end grows the file and zero-fills the gap; a later poke overwrites an
    // earlier one.
    if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  return file;
}

}  // namespace quillory::fixture
