// The narrow context every feature draws with (canvas, timelines, panels, dialogs, start
// screen): the toolkit context and the active session to read, and an outbox for every change
// (feature/outbox.hpp). Features never see the application object; the shell applies the outbox,
// in posting order, to the session that was active while the feature drew, within the same frame.
// Everything is named here only by reference, so that a feature's header costs little to include.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "keymap/keymap_fwd.hpp"
#include "prefs/layout.hpp"

namespace kinu::ui {
class Context;
}
namespace kinu::render {
struct RenderCache;
}
namespace kinu::audio {
class SoundCache;
}
namespace kinu::core {
struct ApplyOutcome;
struct Document;
}  // namespace kinu::core

namespace kinu::app {
namespace actions {
struct MenuCommand;
}
namespace canvas {
class StageAhead;
}
namespace doc {
class DocSession;
}
namespace prefs {
struct Prefs;
}
namespace tools {
struct ToolState;
}
}  // namespace kinu::app

namespace kinu::app::feature {

class Outbox;

namespace effect {
// What a feature does once its one-shot edit was applied: reads the session as it is now and the
// edit's outcome, and may post further effects, which the shell applies right after.
using AppliedFollowUp =
    std::function<void(const doc::DocSession&, const core::ApplyOutcome&, Outbox&)>;
}  // namespace effect

// The playback clock as the canvas sees it: the frame the window shows at a time (the last one of
// a run that does not loop, once the run has passed it).
using PlaybackFrameAt =
    std::function<std::optional<std::uint32_t>(std::chrono::steady_clock::time_point)>;

struct FeatureContext {
  ui::Context& ui;
  // The active session; null while no document is open.
  const doc::DocSession* session = nullptr;
  Outbox& out;

  // What the canvas and the bars read of the application; null or default where a shell gives none.
  const prefs::Prefs* prefs = nullptr;
  prefs::WorkspaceKind workspace = prefs::WorkspaceKind::Classic;
  const tools::ToolState* tools = nullptr;
  // The window's native pixels per point when the window system reported one.
  std::optional<float> display_scale{};
  std::size_t active_index = 0;  // of the active session among the open ones
  bool popup_open = false;       // a popup menu of the toolkit is open in this frame
  bool playing = false;
  bool camera_preview = false;  // the View menu's Camera Preview switch
  // The Classic timeline's Layer Properties window shows: the Classic library takes no keys.
  bool layer_properties_showing = false;
  // The input time at which the canvas was shown again after a frame without it.
  std::optional<double> canvas_back_at{};
  // For the menus a feature draws itself: the keymap of the current workspace, and why an action
  // cannot run now (the shell's own check, asked while the menu is drawn).
  const keymap::Keymap* keymap = nullptr;
  std::function<std::optional<std::string>(actions::MenuCommand)> action_refusal = nullptr;
  // The application's renderer state and where the last stage render's time goes (milliseconds);
  // given only to the canvas, which renders the stage image.
  render::RenderCache* render_cache = nullptr;
  double* last_stage_render_ms = nullptr;
  // While playback runs: its clock, and the thread that renders the stage ahead of the canvas
  // (given only to the canvas, null where a shell has none).
  PlaybackFrameAt playback_frame_at = nullptr;
  canvas::StageAhead* stage_ahead = nullptr;
  // The sounds of audio clips, for the timeline's waveforms; null where a shell has none.
  audio::SoundCache* sound_cache = nullptr;

  // The active session's document; null while no document is open.
  const core::Document* document() const;
};

}  // namespace kinu::app::feature
