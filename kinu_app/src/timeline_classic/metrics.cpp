// The Classic timeline's layout, rows, column heads and grid arithmetic.
#include "timeline_classic/metrics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "doc/timeline_rows.hpp"

namespace kinu::app::timeline_classic {

// Turns the panel's size, preferences, layers and pointer input into the numbers the Classic
// timeline is drawn with. It covers the regions and their edges, the row model, the column heads'
// batches, scroll limits and steps, seconds labels and onion counts. The functions keep no state
// between calls: scroll positions and selections come in as arguments and the new values go back
// as results, for the caller to store. Horizontal scroll is counted in frames and vertical scroll
// in points, so the frame width and row height convert between pointer distance and position.
float snap_px(float v, float pixels_per_point) {
  const float s = pixels_per_point > 0 ? pixels_per_point : 1;
  return std::round(v * s) / s;
}

// The 0.45 share takes over on narrow panels. A 920 wide panel gives 280, an 800 wide one is
// lifted to 260, a 500 wide one gets 225 and a 300 wide one stops at 150.
float classic_list_width(float panel_width) {
  return std::min(std::clamp(panel_width - grid_room_for_list, list_width_min, list_width_max),
                  std::max(0.45f * panel_width, list_width_floor));
}

// The toolbar constants add up to 460. With a 260 wide list it ends at 260 + 165 + 460 = 885, so a
// panel of 889 still fits one row and one of 888 needs two.
int classic_header_rows(float panel_width, float list_width) {
  return list_width + toolbar_offset + toolbar_width > panel_width - header_side_inset ? 2 : 1;
}

// The list's edge comes first because the header's row count depends on it, and the edges below
// follow from the header. Each later edge is clamped against an earlier one, so a tiny panel gives
// empty regions rather than inverted ones. A 1000 × 300 panel at scale 1 gets list_right 309,
// header bottom 36, strip bottom 69 (68.8 snapped), content_right 992 and content_bottom 292.
ClassicTimelineLayout classic_timeline_layout(ui::ScreenRect R, float ppp) {
  ClassicTimelineLayout L;
  L.list_right = snap_px(R.min.x + classic_list_width(R.width()), ppp);
  const auto rows = static_cast<float>(classic_header_rows(R.width(), L.list_right - R.min.x));
  const float header_bottom = std::min(snap_px(R.min.y + rows * header_height, ppp), R.max.y);
  const float strip_bottom = std::min(snap_px(header_bottom + strip_height, ppp), R.max.y);
  L.content_right = std::max(snap_px(R.max.x - rail_width, ppp), L.list_right);
  L.content_bottom = std::max(snap_px(R.max.y - rail_width, ppp), strip_bottom);
  L.header = ui::ScreenRect{R.min, {R.max.x, header_bottom}};
  L.strip = ui::ScreenRect{{R.min.x, header_bottom}, {L.list_right, strip_bottom}};
  L.has_strip = strip_bottom > header_bottom;
  L.list = ui::ScreenRect{{R.min.x, strip_bottom}, {L.list_right, L.content_bottom}};
  // The grid starts at the header's bottom, beside the strip and not below it, because its ruler
  // shares that band.
  L.grid = ui::ScreenRect{{L.list_right, header_bottom}, {L.content_right, L.content_bottom}};
  L.has_grid = L.content_right - L.list_right > rail_width &&
               L.content_bottom - header_bottom > strip_height;
  return L;
}

float classic_row_height(prefs::LayerHeight height) {
  switch (height) {
    case prefs::LayerHeight::Short: return 19;
    case prefs::LayerHeight::Medium: return 24;
    case prefs::LayerHeight::Tall: return 32;
  }
  // Reached when the value matches no enumerator; such a height counts as Medium.
  return 24;
}

float classic_frame_width(std::optional<float> stored) {
  const float w = stored.value_or(classic_frame_width_default);
  // NaN has to be caught before the clamp: its comparisons are false, so std::clamp would hand it
  // straight back.
  if (std::isnan(w)) return classic_frame_width_default;
  return std::clamp(w, classic_frame_width_min, classic_frame_width_max);
}

ClassicTimelineRows classic_timeline_rows(const doc::DocSession& session,
                                          const std::set<core::LayerId>& collapsed_folders,
                                          bool single_layer_view) {
  const core::LayerList& layers = session.current_timeline();
  ClassicTimelineRows out;
  // This path doesn't consult collapsed_folders, so a current layer inside a collapsed folder
  // still gets its row. If the active id isn't in this timeline, the loop ends and the full rows
  // are returned with single_layer false.
  if (single_layer_view && session.active_layer_id) {
    for (std::size_t i = 0; i < layers.size(); ++i) {
      if (layers[i]->id != *session.active_layer_id) continue;
      out.rows = {i};
      out.single_layer = true;
      return out;
    }
  }
  out.rows = doc::collect_timeline_rows(layers, collapsed_folders);
  return out;
}

// Filters a copy and leaves the caller's selection alone. A selection that comes in without layers
// also gives none.
std::optional<doc::FrameSelection> pruned_frame_selection(
    const std::optional<doc::FrameSelection>& selection,
    const std::vector<core::LayerId>& row_layers) {
  if (!selection) return std::nullopt;
  doc::FrameSelection kept = *selection;
  std::erase_if(kept.layers, [&](core::LayerId id) {
    return std::find(row_layers.begin(), row_layers.end(), id) == row_layers.end();
  });
  if (kept.layers.empty()) return std::nullopt;
  return kept;
}

AllLayersState all_layers_state(const core::LayerList& layers) {
  AllLayersState s;
  for (const auto& l : doc::non_audio_layers(layers)) {
    s.all_outlined = s.all_outlined && l->outline;
    s.all_visible = s.all_visible && l->visible;
    s.all_locked = s.all_locked && l->locked;
  }
  return s;
}

namespace {

doc::LayerToggle head_toggle(ColumnHead head) {
  switch (head) {
    case ColumnHead::Outlines: return doc::LayerToggle::Outline;
    case ColumnHead::ShowHide: return doc::LayerToggle::Visible;
    case ColumnHead::Lock: return doc::LayerToggle::Locked;
  }
  return doc::LayerToggle::Visible;
}

bool head_state(ColumnHead head, const AllLayersState& s) {
  switch (head) {
    case ColumnHead::Outlines: return s.all_outlined;
    case ColumnHead::ShowHide: return s.all_visible;
    case ColumnHead::Lock: return s.all_locked;
  }
  return false;
}

}  // namespace

std::string column_head_action_text(ColumnHead head, const AllLayersState& s) {
  return doc::all_layers_toggle_label(head_toggle(head), head_state(head, s));
}

core::Command column_head_batch(const core::LayerList& layers, core::TimelineRef tl,
                                ColumnHead head) {
  // One reading of the flags serves both the batch's text and its commands, so the two can't
  // disagree about the direction of the toggle.
  const AllLayersState s = all_layers_state(layers);
  std::vector<core::LayerId> ids;
  for (const auto& l : doc::non_audio_layers(layers)) ids.push_back(l->id);
  return core::Command{core::Command::Batch{
      column_head_action_text(head, s),
      doc::all_layers_toggle_commands(ids, tl, head_toggle(head), head_state(head, s))}};
}

float frame_rail_total(const core::LayerList& layers, float scroll, float visible) {
  std::uint32_t longest = 1;
  for (const auto& l : layers) {
    if (l->kind != core::LayerKind::Audio) longest = std::max(longest, l->length);
  }
  // Adding visible to the longest layer lets its end scroll up to the left edge. The second term
  // keeps the current scroll within the rail: longest 600, visible 30 and scroll 700 give max(630,
  // 730, 500) = 730.
  return std::max({static_cast<float>(longest) + visible, scroll + visible, rail_frames_at_least});
}

std::optional<float> zoomed_frame_width(float frame_width, float factor) {
  // Written as a negated test so that a NaN factor also gives none.
  if (!(std::abs(factor - 1) > zoom_epsilon)) return std::nullopt;
  return std::min(classic_frame_width_max, std::max(classic_frame_width_min, factor * frame_width));
}

float classic_row_scroll_limit(std::size_t row_count, float row_height, float rows_room) {
  if (!(row_height > 0)) return 0;
  // Ten rows of 24 in 100 points hide 140, which is 5.83 rows; rounded up to 6, the limit is 144.
  const float hidden = static_cast<float>(row_count) * row_height - rows_room;
  return hidden > 0 ? std::ceil(hidden / row_height) * row_height : 0.0f;
}

// A positive delta scrolls back towards the start. frame_width must be positive, and
// classic_frame_width gives at least 6. The horizontal scroll has no upper limit here;
// frame_rail_total stretches the rail to match. Vertically the limit is applied last, so once the
// rows fit, any leftover scroll drops to 0.
GridScroll wheel_scrolled(GridScroll now, ui::Vec2 delta, bool shift, bool single_layer,
                          float frame_width, std::size_t row_count, float row_height,
                          float ruler_height, float grid_height) {
  GridScroll out = now;
  const float dh = shift ? delta.y : delta.x;
  out.frames = std::max(0.0f, now.frames - dh / frame_width);
  if (!single_layer) {
    const float dv = shift ? 0.0f : delta.y;
    const float most = classic_row_scroll_limit(row_count, row_height, grid_height - ruler_height);
    out.points = std::min(most, std::max(0.0f, now.points - dv));
  }
  return out;
}

float followed_scroll(float scroll, std::uint32_t current, float grid_width, float frame_width) {
  const auto c = static_cast<float>(current);
  // The view counts as at least 2 frames wide, so the position returned, c − 1, passes this test
  // on the next call. With 10 frames in view from scroll 0, frame 9 leaves the scroll alone and
  // frame 10 moves it to 9.
  if (scroll > c || c + 1 > scroll + std::max(grid_width / frame_width, 2.0f))
    return std::max(c - 1, 0.0f);
  return scroll;
}

std::vector<SecondsLabel> seconds_labels(core::Fps fps, float frame_width, std::uint32_t first,
                                         std::uint32_t end) {
  std::vector<SecondsLabel> out;
  if (fps.den == 0) return out;
  const double rate = static_cast<double>(fps.num) / fps.den;
  if (!(rate >= 1)) return out;
  constexpr std::array<std::uint32_t, 7> steps{1, 2, 5, 10, 30, 60, 300};
  std::uint32_t step = 600;
  for (const std::uint32_t s : steps) {
    // Picks the first step whose labels stand at least 30 points apart. At 1 frame per second and
    // width 6, steps 1 and 2 give 6 and 12 points, so 5 is taken.
    if (rate * frame_width * s >= 30) {
      step = s;
      break;
    }
  }
  // Starts at the last multiple of the step at or before first, but not at second 0. At 24 frames
  // per second with step 1, first = 100 gives second 4 at frame number 96.
  const double whole = std::floor(std::floor(first / rate) / step);
  double t = step * std::max(whole, 1.0);
  constexpr double most = std::numeric_limits<std::uint32_t>::max();
  for (;;) {
    const double n = std::min(std::round(rate * t), most);
    if (n == 0 || n - 1 > end) break;
    out.push_back({static_cast<std::uint32_t>(std::min(t, most)), static_cast<std::uint32_t>(n)});
    // Without this stop, an end close to the 32-bit maximum would keep the loop going, since n is
    // capped there and the test above would stay false.
    if (n >= most) break;
    t += step;
  }
  return out;
}

std::optional<std::uint32_t> onion_marker_value(bool start_marker, std::uint32_t current,
                                                std::int64_t t, std::uint32_t before,
                                                std::uint32_t after) {
  // Signed 64-bit arithmetic keeps the differences below from wrapping when the marker is dragged
  // across the current frame.
  const auto c = static_cast<std::int64_t>(current);
  const auto limit = static_cast<std::int64_t>(onion_frames_max);
  if (start_marker) {
    const auto v = static_cast<std::uint32_t>(std::clamp<std::int64_t>(c - t, 0, limit));
    // Counts are compared after cutting them at the frames that exist before the current one. At
    // current 3, going from 5 to 7 still shows 3 frames, so nothing is reported.
    if (std::min(current, v) == std::min(current, before)) return std::nullopt;
    return v;
  }
  // The boundary t closes frame t − 1, hence the extra 1: current 5 and t 8 give 2 frames after.
  const auto v = static_cast<std::uint32_t>(std::clamp<std::int64_t>(t - c - 1, 0, limit));
  if (v == after) return std::nullopt;
  return v;
}

}  // namespace kinu::app::timeline_classic
