// The per-frame diagnostics events: what changed since the last written value (documents, the
// active document, tool, workspace, selection, place, zoom, gesture, modifiers) and the frame's
// keys and canvas pointer input, written while a recording runs.
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "doc/session.hpp"
#include "ui/input.hpp"

namespace kinu::app::diag::events {

struct SelectionKey {
  std::string doc;
  std::vector<core::ElementId> ids;
  bool operator==(const SelectionKey&) const = default;
};

struct PlaceKey {
  std::string doc;
  std::string tl;
  std::uint32_t frame = 0;  // 0-based
  std::optional<core::LayerId> layer;
  bool operator==(const PlaceKey&) const = default;
};

// What the last written events said; a fresh record makes the next frame write everything.
struct DiagFrameState {
  std::set<std::string> announced_docs;
  std::optional<std::string> last_active_doc;
  std::optional<std::string> last_tool;
  std::optional<std::string> last_workspace;
  std::optional<SelectionKey> last_selection;
  std::optional<PlaceKey> last_place;
  std::optional<std::int64_t> last_zoom_milli;
  std::optional<std::string> last_drag;
  std::optional<std::string> last_modifiers;
  std::optional<std::chrono::steady_clock::time_point> last_hover_at;
  std::optional<std::chrono::steady_clock::time_point> last_flush_at;
  bool pointer_down = false;
};

// What the frame's events read of the application, gathered by the shell.
struct FrameFacts {
  const std::vector<doc::DocSession>* docs = nullptr;  // never empty
  std::size_t active = 0;
  std::string_view tool;       // "Selection", "Brush", ...
  std::string_view workspace;  // "Modern" or "Classic"
  std::string_view drag;       // the gesture's text: "none", "stroke", ...
  std::optional<ui::ScreenRect> canvas_rect;
  const ui::RawInput* input = nullptr;
  bool text_focus = false;
  std::chrono::steady_clock::time_point now;
};

// Hover events over the canvas are written at most this often.
inline constexpr auto hover_interval = std::chrono::milliseconds(200);
inline constexpr auto flush_interval = std::chrono::seconds(1);

// The caller calls it only while a recording runs.
void diag_frame(const FrameFacts& facts, DiagFrameState& state);

// The zoom times 1000, rounded with halves away from zero, saturated; NaN gives 0.
std::int64_t zoom_milli(double zoom);

}  // namespace kinu::app::diag::events
