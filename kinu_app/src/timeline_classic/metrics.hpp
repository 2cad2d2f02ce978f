// The Classic timeline's numbers without a window: the panel's layout, row height and frame
// width, the row model with Single Layer View, the three "all layers" column heads and their
// batches, the rails' lengths, and the grid's zoom, wheel, playhead following, seconds labels
// and onion markers. Points throughout; frames count from 0.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command.hpp"
#include "doc/session.hpp"
#include "model.hpp"
#include "prefs/prefs.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::timeline_classic {

// The panel's layout

inline constexpr float header_height = 36;  // a row of the header
// The header's controls stand this far in from its left and right ends.
inline constexpr float header_side_inset = 4;
// The toolbar (Previous Keyframe to the frame-width slider) side by side without its spacers:
// its buttons, the Auto-Key slot, the options corners, the dividers, the gap and the slider. And
// where it starts past the column boundary.
inline constexpr float toolbar_width =
    30 + 24 + 30 + 30 + 12 + 24 + 12 + 24 + 12 + 12 + 4 * 30 + 30 + 4 + 96;
inline constexpr float toolbar_offset = 165;
inline constexpr float strip_height = 32.8f;
inline constexpr float rail_width = 8;
inline constexpr float list_width_max = 309;
inline constexpr float list_width_min = 260;
inline constexpr float list_width_floor = 150;  // the narrowest list of a narrow panel
inline constexpr float grid_room_for_list = 640;

// round(v × ppp) / ppp: an edge on the pixel grid.
float snap_px(float v, float pixels_per_point);
// min(clamp(W − 640, 260, 309), max(0.45 W, 150)).
float classic_list_width(float panel_width);

struct ClassicTimelineLayout {
  ui::ScreenRect header;
  ui::ScreenRect strip;  // the column heads, above the layer list
  ui::ScreenRect list;
  ui::ScreenRect grid;  // ruler included
  float list_right = 0;
  float content_right = 0;
  float content_bottom = 0;
  bool has_strip = false;
  bool has_grid = false;  // and the rails
};
ClassicTimelineLayout classic_timeline_layout(ui::ScreenRect area, float pixels_per_point);
// The rows of the header of a panel `panel_width` wide whose layer column is `list_width` wide: 1,
// or 2 when the toolbar would end past the header's inset right end; it then takes a row of its
// own below, so that none of its controls is cut off.
int classic_header_rows(float panel_width, float list_width);

// 19, 24, 32.
float classic_row_height(prefs::LayerHeight height);
// The stored frame width, 39 when unset, always within [6, 54].
inline constexpr float classic_frame_width_default = 39;
inline constexpr float classic_frame_width_min = 6;
inline constexpr float classic_frame_width_max = 54;
float classic_frame_width(std::optional<float> stored);

// The row model

struct ClassicTimelineRows {
  std::vector<std::size_t> rows;  // indices into the edited timeline, top first
  bool single_layer = false;      // Single Layer View found the current layer
};
ClassicTimelineRows classic_timeline_rows(const doc::DocSession& session,
                                          const std::set<core::LayerId>& collapsed_folders,
                                          bool single_layer_view);
// In Single Layer View the frame selection keeps only layers that have a row; none left, none.
std::optional<doc::FrameSelection> pruned_frame_selection(
    const std::optional<doc::FrameSelection>& selection,
    const std::vector<core::LayerId>& row_layers);

// The "all layers" column heads

enum class ColumnHead : std::uint8_t { Outlines, ShowHide, Lock };
// Over the non-audio layers; each is true when there is none.
struct AllLayersState {
  bool all_outlined = true;
  bool all_visible = true;
  bool all_locked = true;
};
AllLayersState all_layers_state(const core::LayerList& layers);
// "Show All Layers Normally" / "Show All Layers as Outlines", "Hide All Layers" / "Show All
// Layers", "Unlock All Layers" / "Lock All Layers".
std::string column_head_action_text(ColumnHead head, const AllLayersState& state);
// One "layer.set_props" per non-audio layer in timeline order, only the head's property set.
core::Command column_head_batch(const core::LayerList& layers, core::TimelineRef tl,
                                ColumnHead head);

// The rails

// max(L + visible, scroll + visible, 500) frames, L the longest non-audio layer (at least 1).
inline constexpr float rail_frames_at_least = 500;
float frame_rail_total(const core::LayerList& layers, float scroll, float visible);

// The grid's input

inline constexpr float zoom_epsilon = 0.0001f;
// The frame width after a zoom step, or none when the factor is 1 (within 0.0001).
std::optional<float> zoomed_frame_width(float frame_width, float factor);
struct GridScroll {
  float frames = 0;  // horizontal, frames
  float points = 0;  // vertical, points
};
// The largest vertical scroll of `row_count` rows in `rows_room` points. Rows start at whole
// rows (floor(scroll / row height)), so the limit goes on to the whole row past what is hidden:
// the last row then shows in full, however little of it was cut.
float classic_row_scroll_limit(std::size_t row_count, float row_height, float rows_room);
// A wheel step of (dx, dy) points: Shift turns dy into horizontal scrolling; the vertical scroll
// stays still in Single Layer View and stops once the last row shows in full.
GridScroll wheel_scrolled(GridScroll now, ui::Vec2 delta, bool shift, bool single_layer,
                          float frame_width, std::size_t row_count, float row_height,
                          float ruler_height, float grid_height);
// While playing: the scroll that keeps `current` in view, one frame from the left edge.
float followed_scroll(float scroll, std::uint32_t current, float grid_width, float frame_width);

// The step of the seconds labels (1, 2, 5, 10, 30, 60, 300, else 600 seconds) and the labels in
// view: each second t at frame number n = round(fps × t). None below 1 frame per second.
struct SecondsLabel {
  std::uint32_t seconds = 0;
  std::uint32_t frame_number = 0;  // the label stands over frame number n (index n − 1)
};
std::vector<SecondsLabel> seconds_labels(core::Fps fps, float frame_width, std::uint32_t first,
                                         std::uint32_t end);

// An onion marker dragged to the frame boundary `t`: the new count, or none when it shows as
// many frames as before. Start marker: clamp(current − t, 0, 10); end: clamp(t − current − 1, 0,
// 10).
inline constexpr std::uint32_t onion_frames_max = 10;
std::optional<std::uint32_t> onion_marker_value(bool start_marker, std::uint32_t current,
                                                std::int64_t t, std::uint32_t before,
                                                std::uint32_t after);

}  // namespace kinu::app::timeline_classic
