#pragma once
// Where the latest name and type record of each field definition were filed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillory::reader {

// Indexed by dense field id in pages of 4096 entries made on first use, so
// that a file with a few fields costs a page and one with millions of
// distinct definitions stays bounded by the id range. Filing order is
// reading order, so the last place noted is the one that counts.
class DefinitionTable {
 public:
  struct Entry {
    std::uint64_t name = 0;  // place + 1 of the latest name (key 1); 0: none
    std::uint64_t type = 0;  // place + 1 of the latest type record (key 2); 0: none
  };

  Entry& at(std::uint32_t dense_field) {
    auto& page = pages_[dense_field >> kPageBits];
    if (!page) page = std::make_unique<Page>();
    return (*page)[dense_field & (kPageSize - 1)];
  }

  // Calls fn(dense field, entry) for every entry with a name, in ascending field.
  template <class Fn>
  void for_each_named(Fn&& fn) const {
    for (std::size_t p = 0; p < pages_.size(); ++p) {
      if (!pages_[p]) continue;
      for (std::size_t i = 0; i < kPageSize; ++i) {
        const Entry& entry = (*pages_[p])[i];
        if (entry.name != 0) fn(static_cast<std::uint32_t>(p << kPageBits | i), entry);
      }
    }
  }

 private:
  static constexpr unsigned kPageBits = 12;
  static constexpr std::size_t kPageSize = std::size_t{1} << kPageBits;
  // Dense ids run from 0 to 0x40C000.
  static constexpr std::size_t kPageCount = (0x40C000 >> kPageBits) + 1;
  using Page = std::array<Entry, kPageSize>;
  std::vector<std::unique_ptr<Page>> pages_ = std::vector<std::unique_ptr<Page>>(kPageCount);
};

}  // namespace quillory::reader
