/*
 * Keeps every record's values in flat parallel arrays, one slot per value with its field number
 * and text end. Each record owns a run of slots and a run of the shared text pool. Builders call
 * start_record, then begin_value/end_value or add_value; views read slots back through value_at.
 */
#include "reader/db_table.h"

#include <algorithm>
#include <limits>

namespace quillory {

RecordValue RecordList::value_at(std::size_t first, std::size_t slot, std::size_t text_begin) const {
  // Text ends are relative to the record's start in the pool, so a slot begins where the previous
  // slot of the same record ended. For example, a record at pool offset 100 with texts "ab" and
  // "cde" has ends 2 and 5, so slot two is pool bytes 102 to 104.
  const std::size_t begin = slot == first ? 0 : text_ends_[slot - 1];
  const std::size_t end = text_ends_[slot];
  return {fields_[slot], std::string_view(pool_).substr(text_begin + begin, end - begin)};
}

RecordValue RecordValues::iterator::operator*() const {
  return list_->value_at(first_, slot_, text_begin_);
}

RecordValue RecordValues::operator[](std::size_t i) const {
  return list_->value_at(begin_, begin_ + i, text_begin_);
}

std::optional<std::string_view> RecordValues::find(std::uint32_t field) const {
  const auto first = list_->fields_.begin() + static_cast<std::ptrdiff_t>(begin_);
  const auto last = list_->fields_.begin() + static_cast<std::ptrdiff_t>(end_);
  // lower_bound relies on the record's field numbers being ascending.
  const auto it = std::lower_bound(first, last, field);
  if (it == last || *it != field) return std::nullopt;
  return (*this)[static_cast<std::size_t>(it - first)].text;
}

DbRecord RecordList::operator[](std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : record_ends_[i - 1];
  return {rids_[i], RecordValues(this, begin, record_ends_[i], record_text_begins_[i])};
}

void RecordList::start_record(std::uint32_t rid) {
  rids_.push_back(rid);
  // The end starts at the begin, so a record without values is empty until begin_value moves it
  // on.
  record_ends_.push_back(fields_.size());
  record_text_begins_.push_back(pool_.size());
}

std::string& RecordList::begin_value(std::uint32_t field) {
  fields_.push_back(field);
  // Holds the value's start until end_value overwrites it with its end.
  text_ends_.push_back(static_cast<std::uint32_t>(pool_.size() - record_text_begins_.back()));
  ++record_ends_.back();
  return pool_;
}

void RecordList::end_value() {
  constexpr std::size_t kLongest = std::numeric_limits<std::uint32_t>::max();
  const std::size_t begin = record_text_begins_.back();
  // Cuts the record's text at 2^32 - 1 bytes so that the end fits the 32-bit slot.
  if (pool_.size() - begin > kLongest) pool_.resize(begin + kLongest);
  text_ends_.back() = static_cast<std::uint32_t>(pool_.size() - begin);
}

void RecordList::add_value(std::uint32_t field, std::string_view text) {
  begin_value(field).append(text);
  end_value();
}

void RecordList::add_record(
    std::uint32_t rid, std::initializer_list<std::pair<std::uint32_t, std::string_view>> values) {
  start_record(rid);
  for (const auto& [field, text] : values) add_value(field, text);
}

void RecordList::reserve(std::size_t records, std::size_t values, std::size_t text_bytes) {
  rids_.reserve(records);
  record_ends_.reserve(records);
  record_text_begins_.reserve(records);
  fields_.reserve(values);
  text_ends_.reserve(values);
  pool_.reserve(text_bytes);
}

void RecordList::shrink_to_fit() {
  rids_.shrink_to_fit();
  record_ends_.shrink_to_fit();
  record_text_begins_.shrink_to_fit();
  fields_.shrink_to_fit();
  text_ends_.shrink_to_fit();
  pool_.shrink_to_fit();
}

}  // namespace quillory
