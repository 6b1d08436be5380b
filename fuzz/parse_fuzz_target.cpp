// libFuzzer entry: any bytes must give an outcome without a crash, a hang or
// a sanitizer finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "reader/fp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)quillory::parse_fp_file(std::span<const std::uint8_t>(data, size));
  return 0;
}
