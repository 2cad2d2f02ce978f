// The GUI-script file: its steps as values, and the reader from JSON text to the list of steps.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json.hpp"
#include "model.hpp"

namespace kinu::app::gui_script {

// A point in window pixels of the drawing area, from its top-left corner.
struct WindowPx {
  float x = 0;
  float y = 0;
  bool operator==(const WindowPx&) const = default;
};

struct KeyStep {
  std::string key;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool operator==(const KeyStep&) const = default;
};
struct TextStep {
  std::string text;
  bool operator==(const TextStep&) const = default;
};
struct ClickDocStep {
  core::Pt at;
  bool shift = false;
  bool ctrl = false;
  bool right = false;
  bool operator==(const ClickDocStep&) const = default;
};
struct DoubleClickDocStep {
  core::Pt at;
  bool operator==(const DoubleClickDocStep&) const = default;
};
inline constexpr std::uint32_t drag_doc_default_steps = 6;
struct DragDocStep {
  core::Pt from;
  core::Pt to;
  std::uint32_t steps = drag_doc_default_steps;
  bool ctrl = false;
  bool shift = false;
  bool operator==(const DragDocStep&) const = default;
};
struct DragPathDocStep {
  std::vector<core::Pt> points;
  bool operator==(const DragPathDocStep&) const = default;
};
struct ClickPxStep {
  WindowPx at;
  bool right = false;
  bool operator==(const ClickPxStep&) const = default;
};
struct HoverPxStep {
  WindowPx at;
  bool operator==(const HoverPxStep&) const = default;
};
struct HoverDocStep {
  core::Pt at;
  bool operator==(const HoverDocStep&) const = default;
};
struct ColorsStep {
  std::optional<std::string> stroke;
  std::optional<std::string> fill;
  bool operator==(const ColorsStep&) const = default;
};
struct ZoomStep {
  double percent = 0;
  core::Pt at;
  bool operator==(const ZoomStep&) const = default;
};
struct WaitStep {
  std::uint32_t frames = 1;
  bool operator==(const WaitStep&) const = default;
};
struct ScreenshotStep {
  std::filesystem::path path;
  bool operator==(const ScreenshotStep&) const = default;
};
struct StateStep {
  std::filesystem::path path;
  bool operator==(const StateStep&) const = default;
};
struct ExitStep {
  bool operator==(const ExitStep&) const = default;
};

// In the order of the tag texts of `step_tags`.
using Step = std::variant<KeyStep, TextStep, ClickDocStep, DoubleClickDocStep, DragDocStep,
                          DragPathDocStep, ClickPxStep, HoverPxStep, HoverDocStep, ColorsStep,
                          ZoomStep, WaitStep, ScreenshotStep, StateStep, ExitStep>;

// The value of a step's "do" entry for each alternative of `Step`.
inline constexpr std::string_view step_tags[] = {
    "key",        "text",     "click_doc", "double_click_doc", "drag_doc", "drag_path_doc",
    "click_px",   "hover_px", "hover_doc", "colors",           "zoom",     "wait",
    "screenshot", "state",    "exit"};
static_assert(std::size(step_tags) == std::variant_size_v<Step>);

// The whole script text (byte-order marks already removed): a JSON array of steps, each an
// object with its tag under "do" anywhere among the fields, or an array of the tag and then the
// fields in declaration order. Any refusal ends reading with the JSON reader's message and the
// line and column at which it stopped; nesting deeper than json::max_nesting is refused so too.
std::expected<std::vector<Step>, core::json::Error> parse_gui_script(std::string_view text);

// The script file's bytes: byte-order marks removed, checked as UTF-8, then parsed. The error is
// the text the player's log gives after "could not read the script: ".
std::expected<std::vector<Step>, std::string> read_gui_script(std::string_view bytes);

}  // namespace kinu::app::gui_script
