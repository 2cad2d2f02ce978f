// Reading and writing model values in the JSON tests: results as texts, values or failures.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "model_json.hpp"

namespace kinu::core::json_test {

// A payload reading: "ok" or its failure text, which never carries a position.
template <class T>
std::string payload_failure(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return "bad fixture: " + value.error().text();
  auto read = read_payload<T>(*value);
  if (read) return "ok";
  EXPECT_FALSE(read.error().has_position()) << text;
  return read.error().message;
}

template <class T>
T payload(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  if (!value) return T{};
  auto read = read_payload<T>(*value);
  EXPECT_TRUE(read) << text << ": " << (read ? "" : read.error().message);
  return read ? std::move(*read) : T{};
}

// A document-side reading (text order, positions): "ok" or the failure with its position.
template <class T>
std::string document_failure(std::string_view text) {
  json::Reader reader(text);
  auto read = read_json<T>(reader);
  if (!read) return read.error().text();
  auto end = reader.finish();
  return end ? "ok" : end.error().text();
}

template <class T>
T from_document(std::string_view text) {
  json::Reader reader(text);
  auto read = read_json<T>(reader);
  EXPECT_TRUE(read) << text << ": " << (read ? "" : read.error().text());
  return read ? std::move(*read) : T{};
}

template <class T>
std::string compact(const T& value) {
  std::string out;
  write_compact_json(out, value);
  return out;
}

}  // namespace kinu::core::json_test
