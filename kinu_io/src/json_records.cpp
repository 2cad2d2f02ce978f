// The buffered input of the archive's record readers.
#include "json_records.hpp"

#include <cassert>

namespace kinu::io::records {

// Scans every key and keeps the last required position plus one, so optional keys before it still
// count. With six keys and bits 0b11'1011 the result is 6, though key 2 is optional; with no
// required key it is 0.
std::size_t Shape::min_array_values() const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (required.test(i)) n = i + 1;
  }
  return n;
}

Result<json::Kind> Buffered::peek() const {
  assert(current_ && "a buffered value read where none stands");
  return current_->kind();
}

// A container yields an empty value of its own kind and the cursor stays put, which is enough for
// wrong_type to describe it. A scalar is copied out and consumed.
Result<json::Value> Buffered::read_scalar() {
  assert(current_ && "a buffered value read where none stands");
  switch (current_->kind()) {
    case json::Kind::array: return json::Value(json::Value::Array{});
    case json::Kind::object: return json::Value(json::Value::Object{});
    default: break;
  }
  json::Value v = *current_;
  current_ = nullptr;
  return v;
}

// The view points into the buffered tree, so it outlives the cursor's next step but not the root
// value.
Result<std::string_view> Buffered::read_string() {
  assert(current_ && current_->kind() == json::Kind::string && "read_string where no string stands");
  const std::string& s = current_->as_string();
  current_ = nullptr;
  return std::string_view(s);
}

Result<void> Buffered::read_null() {
  assert(current_ && current_->is_null() && "read_null where no null stands");
  current_ = nullptr;
  return {};
}

Result<void> Buffered::begin_object() {
  assert(current_ && current_->kind() == json::Kind::object && "begin_object where no object stands");
  open_.push_back(Open{current_, 0});
  current_ = nullptr;
  return {};
}

// At the end the finished container is popped, which puts the enclosing one back on top, and key
// is left untouched.
Result<bool> Buffered::next_key(std::string_view& key) {
  assert(!open_.empty() && open_.back().container->kind() == json::Kind::object && "next_key outside an object");
  Open& top = open_.back();
  const auto& members = top.container->as_object();
  if (top.next == members.size()) {
    open_.pop_back();
    return false;
  }
  const json::Member& m = members[top.next++];
  key = m.key;
  current_ = &m.value;
  return true;
}

Result<void> Buffered::begin_array() {
  assert(current_ && current_->kind() == json::Kind::array && "begin_array where no array stands");
  open_.push_back(Open{current_, 0});
  current_ = nullptr;
  return {};
}

// The index advances before the element is read, because reading a nested container pushes onto
// open_.
Result<bool> Buffered::next_element() {
  assert(!open_.empty() && open_.back().container->kind() == json::Kind::array && "next_element outside an array");
  Open& top = open_.back();
  const auto& items = top.container->as_array();
  if (top.next == items.size()) {
    open_.pop_back();
    return false;
  }
  current_ = &items[top.next++];
  return true;
}

// Nothing needs walking, since the next position is held in open_.
Result<void> Buffered::skip_value() {
  current_ = nullptr;
  return {};
}

Result<json::Value> Buffered::read_value(json::KeyOrder) {
  assert(current_ && "a buffered value read where none stands");
  json::Value v = *current_;
  current_ = nullptr;
  return v;
}

}  // namespace kinu::io::records
