// The Pen tool's path building over the tool state: adding nodes, closing on the first node,
// removing the last one, its keys, the handle drag, and what committing asks the shell to add.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "doc/session.hpp"
#include "gestures/pen_commit_mode.hpp"
#include "model.hpp"
#include "notices/notices.hpp"
#include "prefs/prefs.hpp"
#include "tools/pen_path.hpp"
#include "tools/tool_state.hpp"
#include "ui/input.hpp"

namespace kinu::app::gestures {

// "Near" a node: at most this many screen points away.
inline constexpr double pen_near_pt = 8.0;
// A handle dragged shorter than this on the screen stays at zero.
inline constexpr double pen_handle_min_pt = 1.0;

inline constexpr const char* pen_cancelled_text = "Pen path cancelled; nothing was added.";
inline constexpr const char* pen_too_short_text =
    "A pen path needs at least two points; nothing was added.";
inline constexpr const char* pen_document_closed_text =
    "The pen path's document was closed; nothing was added.";
inline constexpr const char* pen_no_points_left_text = "Pen path cancelled: no points left.";
inline constexpr const char* pen_point_there_text =
    "That point is already there. Click elsewhere to add a point; Enter or a double-click finishes the path.";
inline constexpr const char* pen_failed_prefix = "Pen path could not be added: ";

struct PenNotice {
  notices::NoticeLevel level = notices::NoticeLevel::Info;
  std::string text;
};

// A committed path for its document: the command, and the place and counts its success needs.
struct PenPathAdd {
  std::string session;
  core::TimelineRef tl;
  core::LayerId layer;
  std::uint32_t frame = 0;
  core::Command command;
  std::size_t elements = 1;  // created by the command: two for a split fill and outline
  std::size_t nodes = 0;
  std::optional<std::string> reason;
};

// What a pen operation leaves to post: notices in order, then perhaps a path to add.
struct PenOutcome {
  std::vector<PenNotice> notices;
  std::optional<PenPathAdd> add;
};

// Whether a document session with this id text is still open.
using SessionOpen = std::function<bool(std::string_view)>;

// The shape settings of the preferences.
tools::PenShapeSettings pen_shape_settings(const prefs::Prefs& prefs);

// The vector snapped to the nearest multiple of 45° keeping its length; a zero or non-finite
// length leaves it unchanged.
core::Pt snap_to_45(core::Pt v);

// Ends the path (it is gone whatever follows): cancelled, too short, its document closed, or
// one "element.add" (with object drawing off, a closed path with stroke and fill is a batch
// "Pen Path" of the fill and then the outline). A running PenPath gesture becomes idle.
PenOutcome pen_path_commit(tools::ToolState& tools, PenCommitMode mode, const prefs::Prefs& prefs,
                           std::optional<std::string> reason, const SessionOpen& session_open);

// A press of the Pen tool at the (guide-snapped) stage point of the active session.
struct PenPress {
  core::Pt at;
  bool shift = false;
  bool drag = false;          // a press or drag start that shapes handles
  bool double_click = false;  // the release click of a double-click
};
PenOutcome pen_add_node(tools::ToolState& tools, const doc::DocSession& session,
                        const PenPress& press, double zoom, const prefs::Prefs& prefs);

// The release of a press on the last node that stayed within the click distance: the node's
// handles go back to what they were before the press, then the press counts as a click on the
// node (its out-handle cleared, else the notice); none of that for the second click of a
// double-click beyond putting the handles back. Nothing for any other PenPath gesture.
PenOutcome pen_last_node_click(tools::ToolState& tools, const tools::gesture::PenPath& released,
                               bool double_click);

// Drops the last node; a running PenPath gesture becomes idle, an emptied path is cancelled.
PenOutcome pen_path_backspace(tools::ToolState& tools);

// What a key does to an open path: Escape cancels, Enter finishes, Backspace and Delete remove
// the last node; nothing without a path or with Alt, Ctrl or Command held.
enum class PenKey : std::uint8_t { Cancel, Finish, RemoveLast };
std::optional<PenKey> pen_path_key(const tools::ToolState& tools, ui::Key key,
                                   const ui::Modifiers& keys);

// Why the path must be finished now: the tool, the document, the timeline, the layer or the frame
// differs from the path's; none while they all match.
std::optional<std::string> pen_path_finish_reason(const tools::ToolState& tools,
                                                  const doc::DocSession* active);

// The drag of the PenPath gesture's node handles towards the stage point (Shift snaps to 45°).
void pen_handle_drag(tools::ToolState& tools, core::Pt pointer, bool shift, double zoom);

// The information notice of a path added with a reason.
std::string pen_reason_text(std::size_t nodes, std::string_view reason);

}  // namespace kinu::app::gestures
