// The preferences record, its defaults and the setting records and enumerations kept in it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color.hpp"
#include "brush_settings.hpp"
#include "raster.hpp"
#include "region_scope.hpp"
#include "json.hpp"
#include "tools/tool_kind.hpp"
#include "prefs/layout.hpp"
#include "prefs/layout_rules.hpp"

namespace kinu::app::prefs {

// Enumerations, by their stored spellings

// Row height of the Classic timeline.
enum class LayerHeight : std::uint8_t { Short, Medium, Tall };
inline constexpr std::array<std::string_view, 3> layer_height_names{"Short", "Medium", "Tall"};

// The eraser mode as the preferences keep it; the erase command's own mode has no WholeObjects.
enum class EraserMode : std::uint8_t { Normal, Fills, Lines, WholeObjects };
inline constexpr std::array<std::string_view, 4> eraser_mode_names{"normal", "fills", "lines",
                                                                   "whole_objects"};

// The tools (ToolKind, stored by name) are the tools module's.

// The paint bucket's sampling scope is the fill command's own (core::SampleScope,
// core::sample_scope_names).

template <std::size_t N, class E>
std::string_view enum_spelling(const std::array<std::string_view, N>& names, E value) {
  return names[static_cast<std::size_t>(value)];
}

// Setting records

// The view switches of the stage in one workspace.
struct StageView {
  bool rulers = false;
  bool show_guides = true;
  bool lock_guides = false;
  bool snap_to_guides = true;
  bool clip_to_stage = false;
  bool operator==(const StageView&) const = default;
};

struct StageViews {
  StageView modern;
  StageView classic;
  bool operator==(const StageViews&) const = default;
  const StageView& of(WorkspaceKind w) const {
    return w == WorkspaceKind::Modern ? modern : classic;
  }
};

// Whether and how many onion frames are drawn, and the Modern workspace's colours.
struct OnionSettings {
  bool enabled = false;
  std::uint32_t before = 2;
  std::uint32_t after = 2;
  core::Rgba8 before_color{0x3a, 0x6c, 0xff, 255};
  core::Rgba8 after_color{0x2f, 0xb3, 0x4f, 255};
  float opacity = 0.45f;
  bool outline = false;
  bool operator==(const OnionSettings&) const = default;
};

// The onion colours of the Classic workspace.
struct OnionColours {
  core::Rgba8 before_color{0xd2, 0x78, 0x8c, 255};
  core::Rgba8 after_color{0x6e, 0x96, 0xe6, 255};
  float opacity = 0.55f;
  bool operator==(const OnionColours&) const = default;
};

// How onion frames look in the workspace in use; the canvas builds it, it is never stored.
struct OnionLook {
  OnionColours colours;
  float tint = 0.0f;              // 0..1: how far a frame's colours move toward its onion colour
  std::optional<float> farthest;  // the opacity factor of the farthest frame, falling linearly
  bool later_over = false;        // frames after the current one are drawn over it
  bool operator==(const OnionLook&) const = default;
};

// Command id text to its shortcut texts, keys in byte order; interpreted when the keymap is built.
using KeymapOverrides = std::map<std::string, std::vector<std::string>>;

// The version every save writes under `written_by`.
std::string_view program_version();

inline constexpr std::size_t recent_files_max = 10;
inline constexpr std::size_t own_swatches_max = 126;

// The interface zoom the application applies for a stored one: 0.5–3.0, NaN as 1.
inline constexpr float ui_zoom_min = 0.5f;
inline constexpr float ui_zoom_max = 3.0f;
float clamped_ui_zoom(float zoom);

// The record

// The 52 stored fields, in the order of the file; a default-constructed record is the default one.
struct Prefs {
  bool dark_theme = true;
  float ui_zoom = 1.0f;              // applied through clamped_ui_zoom
  KeymapOverrides keymap_overrides;  // Modern workspace
  core::BrushSettings brush = default_brush();
  core::BrushSettings pencil = default_pencil();
  core::RasterBrush raster_brush = default_raster_brush();
  double eraser_size = 12.0;
  EraserMode eraser_mode = EraserMode::Normal;
  core::Rgba8 stroke_color{0, 0, 0, 255};
  core::Rgba8 fill_color{0x4f, 0x8f, 0xff, 255};
  double bucket_gap = 16.0;
  core::SampleScope bucket_sample = core::SampleScope::Layer;
  std::uint8_t bucket_tolerance = 32;
  double shape_stroke_width = 2.0;
  bool shape_use_stroke = true;
  bool shape_use_fill = true;
  bool object_drawing = false;
  bool brush_as_fill = true;
  bool auto_keyframe = false;
  bool paste_holds = true;
  bool show_home = true;
  bool colour_outside_picks = false;
  bool rotate_snap = true;
  double rotate_snap_step = 45.0;  // degrees
  double rotate_snap_reach = 3.0;  // degrees
  bool diagnostics_recording = false;
  bool toast_routine = false;
  std::uint32_t polygon_sides = 5;
  bool polygon_star = false;
  double star_ratio = 0.5;
  OnionSettings onion;
  std::uint64_t autosave_secs = 120;
  std::vector<std::string> recent_files;  // newest first, at most 10, no two equal
  bool loop_playback = false;
  bool loop_chosen = false;
  std::optional<tools::ToolKind> last_tool;  // the tool in use in the Classic workspace
  bool use_wm_pointer = true;
  float timeline_frame_width = 12.0f;
  std::optional<float> classic_frame_width = 39.0f;
  LayerHeight classic_layer_height = LayerHeight::Medium;
  std::optional<OnionColours> classic_onion = OnionColours{};
  WorkspaceKind workspace = WorkspaceKind::Classic;
  bool workspace_settled = false;
  std::uint32_t classic_layout_rev = 1;  // 0: from before the Classic dock sizes changed
  Layout modern_layout = default_layout(WorkspaceKind::Modern);
  Layout classic_layout = default_layout(WorkspaceKind::Classic);
  std::optional<Layout>
      classic_layout_all;  // the full Classic layout beside a reduced one, in a file only
  std::vector<core::Rgba8> own_swatches;  // at most 126 once loaded
  bool align_to_stage = false;
  KeymapOverrides classic_keymap_overrides;
  StageViews stage_view;
  std::optional<std::string> written_by;  // the version that wrote the file read

  // The members of the file that no stored field names, kept and written back after the rest.
  std::map<std::string, core::json::Value> extra_keys;
  // Set by the load-time migrations and the restoring of dropped keys; never stored.
  bool needs_save = false;

  bool operator==(const Prefs&) const = default;

  static core::BrushSettings default_brush();
  static core::BrushSettings default_pencil();
  static core::RasterBrush default_raster_brush();
};

// Applies the limits and the one-time migrations to a record just read (never to the defaults a
// failed load falls back to); sets `needs_save` where a migration changed it.
void sanitise(Prefs& prefs);

// Puts the path's display text first, without a second copy, and keeps the first 10.
void add_recent_file(std::vector<std::string>& recent_files, const std::filesystem::path& path);

}  // namespace kinu::app::prefs
