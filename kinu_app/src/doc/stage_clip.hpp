// The stage and frame clipboards and the session queries behind Cut, Copy, Paste and Duplicate:
// what the selection shows, where it lies, moving copies, and adding them as one undo step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "doc/session.hpp"
#include "model.hpp"

namespace kinu::app::doc {

// What stage Cut and Copy put on the system clipboard: the elements themselves stay inside.
inline constexpr std::string_view stage_clipboard_marker = "Velmora Zizuvora stage selection";

struct StageClipboard {
  core::ElementList elements;  // never a painted (raster) element
  std::string session_id;      // of the document they came from
  core::Rect bounds;           // of the copied selection, stage units
};

struct FrameClipboard {
  core::FramesClip clip;   // one block per copied layer, in target order
  std::string session_id;  // of the document they came from
};

bool holds_instance_or_bitmap(const core::ElementList& elements);
// The stage box of the selected elements on the current frame; none when none draws anything.
std::optional<core::Rect> active_selection_bounds(const DocSession& session);
// Paths through their nodes, handles and paints; instances and bitmaps by their position;
// painted elements stay.
void move_elements(core::ElementList& elements, double dx, double dy);

// The ids the last `count` created objects got, ascending, with `next_id` the document's counter
// after the edit; empty when the counter is below the count.
std::vector<core::ElementId> last_created_ids(std::uint64_t next_id, std::size_t count);

// "Copied 2 object(s) (painted pixels were left out)".
std::string stage_copy_notice(bool cut, std::size_t count, bool painted_left_out);

}  // namespace kinu::app::doc
