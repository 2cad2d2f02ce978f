// Why an action cannot run right now, in the user's words: the ordered checks of every action
// over a read-only view of the active session and the few application values they need. Menus
// ask it for every visible entry every frame, so it allocates only the text it returns and a few
// small lists of layer references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/menu_command.hpp"
#include "align.hpp"
#include "doc/session.hpp"
#include "frames.hpp"

namespace kinu::app::actions {

// The frame clipboard as the checks read it: the copied blocks, one per copied layer, and the
// session id of the document they were copied from.
struct FrameClipboardView {
  const core::FramesClip* clip = nullptr;
  std::string_view session_id;
};

// Everything the checks read. `session` is the active one; without a document open the checks
// read an empty session (nothing to undo, no layer, no selection).
struct RefusalView {
  const doc::DocSession* session = nullptr;
  // A Pen-tool path is being drawn: Undo then takes its last point back.
  bool pen_path_open = false;
  bool stage_clipboard = false;  // something was copied on the stage
  std::optional<FrameClipboardView> frame_clipboard;
  // The preferences the Align check reads.
  bool align_to_stage = false;
  bool auto_keyframe = false;
  // The align plan of the session's selection when the caller worked it out once for many
  // queries (the menus of a frame); null: each Align query works it out.
  const std::expected<core::AlignPlan, std::string>* align_plan = nullptr;
};

// The reason, or none when the action may run.
std::optional<std::string> action_refusal(const RefusalView& view, MenuCommand action);

// Whether a frame target (the frame selection's layers, else the active layer) is a layer with
// frames: neither a folder nor an audio layer.
bool targets_have_frames(const doc::DocSession& session);

// Whether a selected element is a path with a stroke: what Convert Lines to Fills needs. Stops at
// the first such element and builds no set of the selection.
bool selection_has_stroked_path(const core::ElementList& elements,
                                std::span<const core::ElementId> selected);

// The first refusal of the copied layers' kinds by their target layers, pairing the i-th target
// with the i-th copied layer up to the shorter list; a target missing from `layers` is passed over.
std::optional<std::string> first_paste_refusal(std::span<const core::LayerId> targets,
                                               std::span<const core::ClipLayer> copied,
                                               const core::LayerList& layers);

// Frames holding symbol instances or bitmaps paste only into the document they came from.
std::optional<std::string> frame_paste_refusal(const core::FramesClip& clip,
                                               std::string_view clip_session,
                                               std::string_view target_session);

// Clear Guides: guides live on the main timeline, and there must be some.
std::optional<std::string> clear_guides_refusal(const doc::DocSession& session);

// The align plan of the active layer's selection at the current frame. With Auto-Keyframe off, a
// frame in the middle of a tween is refused.
std::expected<core::AlignPlan, std::string> align_selection_check(const doc::DocSession& session,
                                                                  bool to_stage,
                                                                  bool auto_keyframe);
// Why the operation cannot run on the plan now (the plan's own refusal for every operation), or
// none.
std::optional<std::string> align_op_refusal(const std::expected<core::AlignPlan, std::string>& plan,
                                            core::AlignOp op);

}  // namespace kinu::app::actions
