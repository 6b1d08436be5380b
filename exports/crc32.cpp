#include "exports/crc32.h"

#include <libdeflate.h>

namespace quillory {

// libdeflate folds the bytes with carry-less multiplication where the
// processor has it (several times the speed of table lookups, which it falls
// back to elsewhere); its CRC is the same ISO-HDLC one, continued the same way.
std::uint32_t crc32_update(std::uint32_t crc, std::string_view bytes) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

std::uint32_t crc32(std::string_view bytes) { return crc32_update(0, bytes); }

}  // namespace quillory
