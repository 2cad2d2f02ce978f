// The Pen tool's path building and committing.
#include "gestures/pen_tool.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "doc/refusals.hpp"
#include "tools/canvas_geometry.hpp"

namespace kinu::app::gestures {

namespace {

// Entry k points to k times 45°, counted the way std::atan2 does. The diagonal entries are √2
// long, which snap_to_45 makes up for.
constexpr std::array<core::Pt, 8> directions_45{
    {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};

// Leaves any other gesture alone, so ending a path does not stop, for example, a pan.
void idle_pen_gesture(tools::ToolState& tools) {
  if (std::holds_alternative<tools::gesture::PenPath>(tools.gesture))
    tools.gesture = tools::gesture::Idle{};
}

PenOutcome notice_only(notices::NoticeLevel level, std::string text) {
  PenOutcome out;
  out.notices.push_back({level, std::move(text)});
  return out;
}

// The index serves as the node's id. Nodes are appended and removed only at the end of the path,
// so ids stay unique and equal to positions. Both handles start at zero, which makes the node a
// corner.
core::PathNode new_node(core::Pt at, std::size_t index) {
  return core::PathNode{static_cast<std::uint32_t>(index), at, {}, {}, 1.0f};
}

// A click on the last node: its out-handle goes first (the next segment leaves it as a corner),
// then the notice that the point is there.
PenOutcome click_on_last_node(core::PathNode& last) {
  if (last.ho != core::Pt{}) {
    last.ho = {};
    return {};
  }
  return notice_only(notices::NoticeLevel::Info, pen_point_there_text);
}

}  // namespace

tools::PenShapeSettings pen_shape_settings(const prefs::Prefs& prefs) {
  return tools::PenShapeSettings{prefs.shape_stroke_width, prefs.stroke_color, prefs.fill_color,
                                 prefs.shape_use_stroke, prefs.shape_use_fill};
}

core::Pt snap_to_45(core::Pt v) {
  const double d = std::hypot(v.x, v.y);
  if (d == 0.0 || !std::isfinite(d)) return v;
  // std::round takes halves away from zero.
  const double k = std::round(std::atan2(v.y, v.x) / (std::numbers::pi / 4.0));
  // k runs from -4 to 4, and the double modulo brings it into 0 to 7: -1 becomes 7, the direction
  // {1, -1}, while -4 and 4 both become 4.
  const long index = std::isfinite(k) ? ((static_cast<long>(k) % 8) + 8) % 8 : 0;
  // Odd entries are the diagonals. For {3, 4}, d is 5 and the angle of about 53° rounds to entry
  // 1, so both coordinates become about 3.54 and the length is still 5.
  const double length = index % 2 == 1 ? d * tools::half_root2 : d;
  const core::Pt dir = directions_45[static_cast<std::size_t>(index)];
  return {dir.x * length, dir.y * length};
}

std::string pen_reason_text(std::size_t nodes, std::string_view reason) {
  return "Pen path with " + std::to_string(nodes) + " points added because " + std::string(reason) +
         ".";
}

PenOutcome pen_path_commit(tools::ToolState& tools, PenCommitMode mode, const prefs::Prefs& prefs,
                           std::optional<std::string> reason, const SessionOpen& session_open) {
  // Taking the draft out first makes every return below end the path, while its nodes and place
  // stay available in the local copy.
  std::optional<tools::PenPathDraft> draft = std::exchange(tools.pen_path, std::nullopt);
  if (!draft) return {};
  idle_pen_gesture(tools);
  if (mode == PenCommitMode::Cancel)
    return notice_only(notices::NoticeLevel::Info, pen_cancelled_text);
  auto path = tools::pen_path_to_vector_path(draft->nodes, mode == PenCommitMode::Closed,
                                             pen_shape_settings(prefs));
  if (!path) return notice_only(notices::NoticeLevel::Info, pen_too_short_text);
  // Tested after the length, so a path that is too short is reported as such even when its
  // document is gone.
  if (!session_open(draft->session))
    return notice_only(notices::NoticeLevel::Warn, pen_document_closed_text);

  PenPathAdd add{draft->session,  draft->tl, draft->layer,        draft->frame,
                 core::Command{}, 1,         draft->nodes.size(), std::move(reason)};
  // The element goes to the timeline, layer and frame recorded when the path was begun, as the
  // session may have moved on by the time the path is finished.
  const auto element_add = [&](core::VectorPath p) {
    return core::Command{core::Command::ElementAdd{draft->tl, draft->layer, draft->frame,
                                                   core::Element{std::move(p)}}};
  };
  // One element is enough with object drawing on, or when stroke or fill is missing and there is
  // nothing to split.
  if (prefs.object_drawing || !path->stroke || !path->fill) {
    add.command = element_add(std::move(*path));
  } else {
    // The fill has to be copied before the next lines move the path into the outline.
    core::VectorPath fill_only = *path;
    fill_only.stroke.reset();
    core::VectorPath outline = std::move(*path);
    outline.fill.reset();
    add.command = core::Command::Batch{
        "Pen Path", {element_add(std::move(fill_only)), element_add(std::move(outline))}};
    // Keeps the count in step with the two adds of the batch.
    add.elements = 2;
  }
  PenOutcome out;
  out.add = std::move(add);
  return out;
}

PenOutcome pen_add_node(tools::ToolState& tools, const doc::DocSession& session,
                        const PenPress& press, double zoom, const prefs::Prefs& prefs) {
  // Answers for the session given to this call only, which is the one the commits below test the
  // draft against.
  const SessionOpen here = [&](std::string_view id) { return id == session.session_id; };
  const auto near = [&](core::Pt a, core::Pt b) {
    // Zoom turns the stage distance into screen points, so the reach looks the same at any scale:
    // 8 stage units at zoom 1, 2 units at zoom 4.
    return zoom * tools::stage_distance(a, b) <= pen_near_pt;
  };
  core::Pt p = press.at;

  // A click on the path: close on the first node, shape or mark the last one, else append.
  const auto click = [&](bool drag) -> PenOutcome {
    std::vector<core::PathNode>& nodes = tools.pen_path->nodes;
    // With a single node the first is also the last, so at least two are needed to close. Tested
    // before the last node, so closing wins when both are near.
    if (nodes.size() >= 2 && near(p, nodes.front().p)) {
      if (drag) {
        // A drag does not commit yet: it begins shaping the handles of node 0, and the path stays
        // in the tool state.
        tools.gesture = tools::gesture::PenPath{0, true, p};
        return {};
      }
      // The commit empties tools.pen_path, which `nodes` refers into, so nothing may use `nodes`
      // after this call.
      return pen_path_commit(tools, PenCommitMode::Closed, prefs, std::nullopt, here);
    }
    if (near(p, nodes.back().p)) {
      if (!drag) return click_on_last_node(nodes.back());
      // Whether this is a drag or a click is known only at the release.
      tools.gesture =
          tools::gesture::PenPath{nodes.size() - 1, false, p,
                                  tools::gesture::PenNodeHandles{nodes.back().hi, nodes.back().ho}};
      return {};
    }
    if (press.shift) {
      // Shift snaps the new segment's direction as seen from the last node. From {10, 10}, a press
      // at {20, 11} gives the vector {10, 1}, which turns to the x axis, so the node lands at
      // about {20.05, 10}. The near tests above use the unsnapped point.
      const core::Pt last = nodes.back().p;
      const core::Pt v = snap_to_45({p.x - last.x, p.y - last.y});
      p = {last.x + v.x, last.y + v.y};
    }
    nodes.push_back(new_node(p, nodes.size()));
    if (drag) tools.gesture = tools::gesture::PenPath{nodes.size() - 1, false, p};
    return {};
  };

  // A double-click finishes the path. If it is away from the last node it first acts as a plain
  // click there, which may append a node or, on the first node, close the path.
  if (press.double_click && !press.drag) {
    if (!tools.pen_path) return {};
    PenOutcome out;
    if (!tools.pen_path->nodes.empty() && !near(p, tools.pen_path->nodes.back().p))
      out = click(false);
    // The click may already have committed the path by closing it; a second commit is made only if
    // a draft is left.
    if (tools.pen_path) {
      PenOutcome finished = pen_path_commit(tools, PenCommitMode::Open, prefs, std::nullopt, here);
      for (PenNotice& n : finished.notices) out.notices.push_back(std::move(n));
      if (finished.add) out.add = std::move(finished.add);
    }
    return out;
  }
  if (!tools.pen_path) {
    // The layer is tested only when a path begins; later presses go to the draft that already
    // exists.
    const core::Layer* layer = session.active_layer();
    if (layer != nullptr && layer->kind == core::LayerKind::Raster) {
      return notice_only(notices::NoticeLevel::Warn,
                         "The Pen draws vector paths; '" + layer->name +
                             "' is a paint layer. Select a drawing layer or add one (Insert › New "
                             "Layer).");
    }
    if (auto refused = doc::layer_draw_refusal(session))
      return notice_only(notices::NoticeLevel::Warn, std::move(*refused));
    if (!session.active_layer_id) return {};
    // Fixes the path's timeline, document, layer and frame. pen_path_finish_reason compares the
    // session with them, and pen_path_commit adds the path there.
    tools.pen_path = tools::PenPathDraft{session.edit_context,
                                         session.session_id,
                                         *session.active_layer_id,
                                         session.current_frame,
                                         {new_node(p, 0)}};
    if (press.drag) tools.gesture = tools::gesture::PenPath{0, false, p};
    return {};
  }
  // A draft without nodes is handled here because `click` reads the first and last node, which an
  // empty vector does not have.
  if (tools.pen_path->nodes.empty()) {
    tools.pen_path->nodes.push_back(new_node(p, 0));
    if (press.drag) tools.gesture = tools::gesture::PenPath{0, false, p};
    return {};
  }
  return click(press.drag);
}

PenOutcome pen_last_node_click(tools::ToolState& tools, const tools::gesture::PenPath& released,
                               bool double_click) {
  // pen_add_node saves the earlier handles only for a press on the last node, so their presence
  // tells that press from other PenPath gestures.
  if (!tools.pen_path || !released.last_node_before) return {};
  std::vector<core::PathNode>& nodes = tools.pen_path->nodes;
  if (released.node >= nodes.size()) return {};
  core::PathNode& node = nodes[released.node];
  // pen_handle_drag may have overwritten the handles during small movements of the press. They go
  // back first, so that the click judges the out-handle the node had before: {20, 0} is restored
  // and then cleared, and no notice appears.
  node.hi = released.last_node_before->hi;
  node.ho = released.last_node_before->ho;
  // The second click of a double-click finishes the path instead.
  if (double_click) return {};
  return click_on_last_node(node);
}

PenOutcome pen_path_backspace(tools::ToolState& tools) {
  if (!tools.pen_path) return {};
  // The gesture may point at the node about to be removed, so it is ended first.
  idle_pen_gesture(tools);
  if (!tools.pen_path->nodes.empty()) tools.pen_path->nodes.pop_back();
  if (!tools.pen_path->nodes.empty()) return {};
  tools.pen_path.reset();
  return notice_only(notices::NoticeLevel::Info, pen_no_points_left_text);
}

std::optional<PenKey> pen_path_key(const tools::ToolState& tools, ui::Key key,
                                   const ui::Modifiers& keys) {
  // Shift is not among the modifiers tested, so Shift+Enter still finishes the path.
  if (!tools.pen_path || keys.alt || keys.ctrl || keys.command || keys.mac_cmd) return std::nullopt;
  switch (key) {
    case ui::Key::Escape: return PenKey::Cancel;
    case ui::Key::Enter: return PenKey::Finish;
    case ui::Key::Backspace:
    case ui::Key::Delete: return PenKey::RemoveLast;
    default: return std::nullopt;
  }
}

// The first difference found gives the reason, so a change of tool hides a change of frame. The
// texts are worded to follow "because" in pen_reason_text, as in "Pen path with 3 points added
// because the current frame changed."
std::optional<std::string> pen_path_finish_reason(const tools::ToolState& tools,
                                                  const doc::DocSession* active) {
  if (!tools.pen_path) return std::nullopt;
  const tools::PenPathDraft& path = *tools.pen_path;
  if (tools.tool != tools::ToolKind::Pen) return "another tool was chosen";
  if (active == nullptr || active->session_id != path.session)
    return "another document was activated";
  if (active->edit_context != path.tl) return "the edited timeline changed";
  // Having no active layer counts as a change as well.
  if (!active->active_layer_id || *active->active_layer_id != path.layer)
    return "another layer was selected";
  if (active->current_frame != path.frame) return "the current frame changed";
  return std::nullopt;
}

void pen_handle_drag(tools::ToolState& tools, core::Pt pointer, bool shift, double zoom) {
  const auto* g = std::get_if<tools::gesture::PenPath>(&tools.gesture);
  if (g == nullptr) return;
  // The path can end while its gesture is still held. Resetting the gesture invalidates `g`, hence
  // the immediate return.
  if (!tools.pen_path) {
    tools.gesture = tools::gesture::Idle{};
    return;
  }
  std::vector<core::PathNode>& nodes = tools.pen_path->nodes;
  // A node index past the end, after nodes were removed, is ignored.
  if (g->node >= nodes.size()) return;
  core::PathNode& node = nodes[g->node];
  // Handles are stored relative to the node: with the node at {10, 10} and the pointer at {14,
  // 13}, the out-handle is {4, 3} and the in-handle its mirror {-4, -3}.
  core::Pt d{pointer.x - node.p.x, pointer.y - node.p.y};
  if (shift) d = snap_to_45(d);
  // Measured in screen points: 1.5 stage units at zoom 0.5 are 0.75 points, so both handles become
  // zero and the node stays a corner.
  if (zoom * std::hypot(d.x, d.y) < pen_handle_min_pt) d = {};
  node.ho = d;
  node.hi = {-d.x, -d.y};
}

}  // namespace kinu::app::gestures
