// The JSON state report of a GUI script's `state` step: what the active document holds now.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "doc/session.hpp"
#include "json.hpp"
#include "model.hpp"
#include "tools/tool_state.hpp"

namespace kinu::app::gui_script {

// What the report reads beyond the active session.
struct StateInputs {
  const doc::DocSession* session = nullptr;  // none: no document is open
  std::string tool;                          // the current tool's name
  std::vector<std::string> notices;          // the message list's texts, oldest first
  // The custom tool cursor: its text form when one is set, whether a system cursor is set for
  // it, its scale in hundredths, and the cursors built and cached so far.
  std::optional<std::string> pointer;
  bool pointer_real = false;
  std::uint32_t pointer_scale = 100;
  std::uint64_t pointers_built = 0;
  std::uint64_t pointers_cached = 0;
  std::optional<std::vector<core::Pt>> fill_gaps;
  // The selection's box and transformation point as the canvas shows them (`live_selection_frame`
  // and `selection_pivot`); none when nothing is selected.
  std::optional<tools::SelectionFrame> transform_box;
  std::optional<core::Pt> transform_point;
};

inline constexpr std::size_t state_report_notices = 5;

// The whole report; its objects keep their keys in ascending byte order.
core::json::Value gui_state_json(const StateInputs& in);
// One object per layer of `layers`, in order, with the elements shown at the session's frame.
core::json::Value::Array gui_state_dump(const core::LayerList& layers,
                                        const doc::DocSession& session);
// One object per element, in order.
core::json::Value::Array gui_state_element(const core::ElementList& elements);

}  // namespace kinu::app::gui_script
