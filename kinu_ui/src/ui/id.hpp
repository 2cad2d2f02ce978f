// 64-bit ids of widgets, areas and interface-memory entries, hashed from fixed
// texts or from a text paired with a number or a second text. Stable across runs,
// so that persisted entries find their values again.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string_view>

namespace kinu::ui {

struct Id {
  std::uint64_t value = 0;

  // A child id: this id paired with a number or a text.
  Id with(std::uint64_t number) const;
  Id with(std::string_view text) const;
  // The 32-bit id the immediate-mode library keys its widgets by; never 0.
  std::uint32_t imgui_id() const;

  auto operator<=>(const Id&) const = default;
};

Id make_id(std::string_view text);
Id make_id(std::string_view text, std::uint64_t number);
Id make_id(std::string_view text, std::string_view second);

}  // namespace kinu::ui

template <>
struct std::hash<kinu::ui::Id> {
  std::size_t operator()(const kinu::ui::Id& id) const noexcept {
    return static_cast<std::size_t>(id.value);
  }
};
