#pragma once
// The recovered-table model: what the reader hands to the writers and the run.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

// The byte of a field's type record that says what the field holds. Stored
// unchanged; only 1 and 2 have a meaning.
using FieldKind = std::uint8_t;
inline constexpr FieldKind kTextKind = 1;
inline constexpr FieldKind kNumberKind = 2;

struct DbField {
  std::string name;                       // UTF-8, may be empty
  std::vector<std::uint8_t> type_record;  // raw bytes as stored; empty when none
  std::uint32_t index = 0;                // the field's number in the file
  FieldKind kind = 0;

  friend bool operator==(const DbField&, const DbField&) = default;
};

// One stored value of a record.
struct RecordValue {
  std::uint32_t field;
  std::string_view text;
};

class RecordList;

// The values of one record: an ordered map from field number to text, viewed
// inside the RecordList that owns the texts. Never empty for a read record.
class RecordValues {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = RecordValue;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    RecordValue operator*() const;
    iterator& operator++() { ++slot_; return *this; }
    iterator operator++(int) { iterator old = *this; ++slot_; return old; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.slot_ == b.slot_; }
   private:
    friend class RecordValues;
    // Copies what it needs, so it stays valid after the view it came from.
    iterator(const RecordList* list, std::size_t first, std::size_t slot, std::size_t text_begin)
        : list_(list), first_(first), slot_(slot), text_begin_(text_begin) {}
    const RecordList* list_ = nullptr;
    std::size_t first_ = 0;
    std::size_t slot_ = 0;
    std::size_t text_begin_ = 0;
  };

  std::size_t size() const { return end_ - begin_; }
  bool empty() const { return begin_ == end_; }
  iterator begin() const { return {list_, begin_, begin_, text_begin_}; }
  iterator end() const { return {list_, begin_, end_, text_begin_}; }
  RecordValue operator[](std::size_t i) const;
  // The text stored under `field`, or nothing when the record holds none.
  std::optional<std::string_view> find(std::uint32_t field) const;

 private:
  friend class RecordList;
  RecordValues(const RecordList* list, std::size_t begin, std::size_t end, std::size_t text_begin)
      : list_(list), begin_(begin), end_(end), text_begin_(text_begin) {}
  const RecordList* list_;
  std::size_t begin_;
  std::size_t end_;
  std::size_t text_begin_;  // where the record's text starts in the pool
};

// One record: its number in the file (orders the records, never printed)
// and its values.
struct DbRecord {
  std::uint32_t rid;
  RecordValues values;
};

// The records of a table in ascending rid. All value texts live in one pool
// so that a table of millions of values costs eight bytes per value beyond
// its text, instead of a map node and a string each. Text offsets are kept
// per record in 32 bits, so one record's text is limited to 4 GiB; longer
// text is cut there (the program never reads more than 256 MiB of a file).
class RecordList {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = DbRecord;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    DbRecord operator*() const { return (*list_)[index_]; }
    iterator& operator++() { ++index_; return *this; }
    iterator operator++(int) { iterator old = *this; ++index_; return old; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }
   private:
    friend class RecordList;
    iterator(const RecordList* list, std::size_t index) : list_(list), index_(index) {}
    const RecordList* list_ = nullptr;
    std::size_t index_ = 0;
  };

  std::size_t size() const { return rids_.size(); }
  bool empty() const { return rids_.empty(); }
  DbRecord operator[](std::size_t i) const;
  // Stored values in all records, and the bytes of their texts.
  std::size_t value_count() const { return fields_.size(); }
  std::size_t text_bytes() const { return pool_.size(); }
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

  // Building. Records come in strictly ascending rid, and the values of one
  // record in strictly ascending field number.
  void start_record(std::uint32_t rid);
  // Opens a value of the current record; the caller appends its text to the
  // returned pool and then calls end_value().
  std::string& begin_value(std::uint32_t field);
  void end_value();
  void add_value(std::uint32_t field, std::string_view text);
  // Convenience for tests and generated tables.
  void add_record(std::uint32_t rid,
                  std::initializer_list<std::pair<std::uint32_t, std::string_view>> values);
  void reserve(std::size_t records, std::size_t values, std::size_t text_bytes);
  // Releases spare capacity once building is done.
  void shrink_to_fit();

  friend bool operator==(const RecordList&, const RecordList&) = default;

 private:
  friend class RecordValues;
  // Value `slot` of the record whose first slot is `first` and whose text
  // starts at `text_begin`.
  RecordValue value_at(std::size_t first, std::size_t slot, std::size_t text_begin) const;
  std::vector<std::uint32_t> rids_;
  std::vector<std::size_t> record_ends_;         // end slot of each record
  std::vector<std::size_t> record_text_begins_;  // start of each record's text in the pool
  std::vector<std::uint32_t> fields_;            // field number of each value slot
  std::vector<std::uint32_t> text_ends_;         // end of each slot's text, from its record's start
  std::string pool_;
};

struct DbTable {
  std::string name;
  std::vector<DbField> fields;  // ascending index, no two alike
  RecordList records;           // ascending rid, no two alike

  friend bool operator==(const DbTable&, const DbTable&) = default;
};

}  // namespace quillory
