#include "shell/jpeg_markers.h"

namespace quillory::shell {
namespace {

constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

// SOF0-3, 5-7, 9-11 and 13-15; C4 (Huffman tables), C8 and CC are not frames.
bool is_frame_header(std::uint8_t code) {
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Markers that stand alone, without a length: restarts, TEM, a second SOI.
bool stands_alone(std::uint8_t code) {
  return (code >= 0xD0 && code <= 0xD8) || code == 0x01;
}

}  // namespace

void JpegMarkerWalk::feed(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    switch (state_) {
      case State::kStart0:
        state_ = byte == 0xFF ? State::kStart1 : State::kBroken;
        break;
      case State::kStart1:
        state_ = byte == 0xD8 ? State::kBeforeMarker : State::kBroken;
        break;
      case State::kBeforeMarker:
        // Stray bytes between segments are passed over, as decoders do.
        if (byte == 0xFF) state_ = State::kMarkerCode;
        break;
      case State::kMarkerCode:
        on_marker(byte);
        break;
      case State::kLength0:
        remaining_ = std::uint32_t{byte} << 8;
        state_ = State::kLength1;
        break;
      case State::kLength1:
        remaining_ |= byte;
        if (remaining_ < 2) {
          state_ = State::kBroken;
          break;
        }
        remaining_ -= 2;
        head_filled_ = 0;
        state_ = State::kSegment;
        if (remaining_ == 0) end_segment();
        break;
      case State::kSegment:
        if (head_filled_ < sizeof head_) head_[head_filled_++] = byte;
        if (--remaining_ == 0) end_segment();
        break;
      case State::kScan:
        if (byte == 0xFF) state_ = State::kScanFF;
        break;
      case State::kScanFF:
        // A stuffed zero or a restart marker belongs to the scan data.
        if (byte == 0x00 || (byte >= 0xD0 && byte <= 0xD7)) {
          state_ = State::kScan;
        } else {
          on_marker(byte);
        }
        break;
      case State::kEnded:
      case State::kBroken:
        return;
    }
  }
}

void JpegMarkerWalk::on_marker(std::uint8_t code) {
  if (code == 0xFF) return;  // fill bytes before the code
  if (code == kEndOfImage) {
    state_ = State::kEnded;
  } else if (stands_alone(code)) {
    state_ = State::kBeforeMarker;
  } else if (code == 0x00) {
    state_ = State::kBroken;
  } else {
    segment_ = code;
    state_ = State::kLength0;
  }
}

void JpegMarkerWalk::end_segment() {
  if (is_frame_header(segment_) && !frame_ && head_filled_ == sizeof head_) {
    frame_ = JpegFrame{
        .width = (std::uint32_t{head_[3]} << 8) | head_[4],
        .height = (std::uint32_t{head_[1]} << 8) | head_[2],
        .components = head_[5],
        .precision = head_[0],
    };
  }
  state_ = segment_ == kStartOfScan ? State::kScan : State::kBeforeMarker;
}

}  // namespace quillory::shell
