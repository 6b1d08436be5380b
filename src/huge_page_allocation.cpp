// Large allocations ask the kernel for transparent huge pages.
//
// An export holds a recovered table and one whole output of several hundred
// megabytes at a time. Faulting such blocks in 4 KiB at a time costs more
// than building them; with huge pages the same memory arrives in 2 MiB
// steps. Only the advice differs from the standard allocation: the memory
// still comes from malloc and goes back through free.

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

// The sanitizer builds keep their own allocator, which checks every pairing
// of allocation and release.
#if !defined(__SANITIZE_ADDRESS__)

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kAdviseFrom = 4 * kHugePage;

void advise_huge_pages(void* block, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

void* operator new(std::size_t size) {
  for (;;) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
      if (size >= kAdviseFrom) advise_huge_pages(block, size);
      return block;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

#endif  // !defined(__SANITIZE_ADDRESS__)
