// Reading and writing commands in the command JSON tests: outcomes as texts, kinds as values.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "command_json.hpp"

namespace kinu::core::command_json_test {

// "ok" or the reading failure's exact text.
inline std::string read_outcome(std::string_view text) {
  auto c = read_command_text(text);
  return c ? std::string("ok") : c.error();
}

// The compact text of the command's journal value, or "error: " and the writer's failure.
inline std::string written(const Command& c) {
  auto text = command_json_text(c);
  return text ? *text : "error: " + text.error();
}

struct ReadCase {
  const char* name;
  const char* json;
  const char* expected;  // "ok" or the exact error text
};

inline void check_reads(std::span<const ReadCase> cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_outcome(c.json), c.expected) << c.json;
  }
}

template <class K>
K read_as(std::string_view text) {
  auto c = read_command_text(text);
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error());
  if (!c) return K{};
  EXPECT_TRUE(std::holds_alternative<K>(c->kind)) << c->wire_name();
  if (!std::holds_alternative<K>(c->kind)) return K{};
  return std::get<K>(c->kind);
}

}  // namespace kinu::core::command_json_test
