#pragma once
// A hint to start loading memory that is read soon. Blocks are visited in
// link order, which jumps across the whole input; starting the load of the
// next block early hides most of the wait.

namespace quillory::reader {

inline void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

}  // namespace quillory::reader
