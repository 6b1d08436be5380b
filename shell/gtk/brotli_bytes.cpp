/*
 * Decompresses one Brotli stream with the library's streaming decoder, gathering output through a
 * fixed buffer, and accepts it only when the stream ends exactly where the input does.
 */
#include "shell/gtk/brotli_bytes.h"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

namespace quillory::shell::gtk {

std::optional<std::string> brotli_decompress(std::string_view packed) {
  // The unique_ptr's deleter destroys the decoder on every return path.
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::string out;
  auto next_in = reinterpret_cast<const std::uint8_t*>(packed.data());
  std::size_t available_in = packed.size();
  // 16 KiB of output per pass; a larger result loops round on NEEDS_MORE_OUTPUT.
  std::uint8_t chunk[16384];
  for (;;) {
    std::uint8_t* next_out = chunk;
    std::size_t available_out = sizeof chunk;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The pass's output is kept before the result is judged: sizeof chunk minus the space left
    // unfilled.
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean it is not what the build wrote.
        if (available_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      // All the input is handed over at once, so needing more means the stream was cut short.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace quillory::shell::gtk
