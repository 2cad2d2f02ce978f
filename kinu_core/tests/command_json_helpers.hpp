// Reading and writing commands in the command JSON tests: outcomes as texts, kinds as values.
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "command_json.hpp"
#include "json.hpp"

namespace kinu::core::command_json_test {

// A command from JSON text, parsed first: a syntax failure gives its text with its position.
inline std::expected<Command, std::string> read_command_text(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(value.error().text());
  return read_command(*value);
}

// The command's journal value as compact text.
inline std::expected<std::string, std::string> command_json_text(const Command& command) {
  auto value = command_json_value(command);
  if (!value) return std::unexpected(std::move(value.error()));
  return json::write(*value);
}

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

// Samples of every kind of each family source, with values away from the defaults where a
// kind has them: document, stage, layer, frame, tween, fill and batch; element properties,
// path nodes, symbols, instances, assets, bitmaps and audio clips; strokes, erasing, shapes,
// raster painting and whole elements.
std::vector<Command> timeline_family_samples();
std::vector<Command> element_family_samples();
std::vector<Command> draw_family_samples();

// Written, read back and written again: the same kind and the same value both times. Gives
// the command read back, or none after a failure.
inline std::optional<Command> expect_round_trip(const Command& c) {
  SCOPED_TRACE(c.wire_name());
  auto value = command_json_value(c);
  EXPECT_TRUE(value.has_value()) << value.error();
  if (!value) return std::nullopt;
  auto back = read_command(*value);
  EXPECT_TRUE(back.has_value()) << back.error() << " in " << json::write(*value);
  if (!back) return std::nullopt;
  EXPECT_EQ(back->index(), c.index());
  auto again = command_json_value(*back);
  EXPECT_TRUE(again.has_value());
  if (again) {
    EXPECT_EQ(*again, *value) << json::write(*value) << "\n" << json::write(*again);
  }
  return std::move(*back);
}

}  // namespace kinu::core::command_json_test
