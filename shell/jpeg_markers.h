#pragma once
// Follows the marker structure of a JPEG file as its bytes arrive: the frame
// header (size, components, precision) and whether the file reaches its
// end-of-image marker. The entropy-coded data is passed over, not decoded.

#include <cstdint>
#include <optional>
#include <span>

namespace quillory::shell {

struct JpegFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t components = 0;
  std::uint32_t precision = 0;  // bits per sample
};

class JpegMarkerWalk {
 public:
  void feed(std::span<const std::uint8_t> bytes);
  // The first frame header, once it has been read whole.
  const std::optional<JpegFrame>& frame() const { return frame_; }
  // The end-of-image marker has been met outside any segment.
  bool ended() const { return state_ == State::kEnded; }
  // The bytes do not begin as a JPEG file does.
  bool broken() const { return state_ == State::kBroken; }

 private:
  enum class State {
    kStart0, kStart1, kBeforeMarker, kMarkerCode, kLength0, kLength1, kSegment, kScan, kScanFF,
    kEnded, kBroken,
  };
  void on_marker(std::uint8_t code);
  void end_segment();

  State state_ = State::kStart0;
  std::uint8_t segment_ = 0;
  std::uint32_t remaining_ = 0;
  std::uint8_t head_[6] = {};
  std::uint32_t head_filled_ = 0;
  std::optional<JpegFrame> frame_;
};

}  // namespace quillory::shell
