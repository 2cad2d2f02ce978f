// Bringing a record just read up to date: limits, layout repair and the one-time migrations.
#include <algorithm>
#include <array>

#include "prefs/prefs.hpp"

namespace kinu::app::prefs {

namespace {

// Classic dock sizes of the versions that could leave a file without a workspace choice.
constexpr std::array<float, 6> classic_settled_sizes{44.0f, 48.0f, 250.0f, 270.0f, 300.0f, 306.0f};
// The step of the Classic dock sizes made at layout revision 1: old size to new size.
constexpr std::array<std::pair<float, float>, 3> classic_size_steps{
    {{44.0f, 48.0f}, {300.0f, 306.0f}, {250.0f, 270.0f}}};
constexpr std::uint32_t classic_layout_rev_now = 1;
// A Modern frame width of the default 12 gives the Classic default 39.
constexpr float modern_default_frame_width = 12.0f;
constexpr float classic_default_frame_width = 39.0f;

bool untouched(const Layout& layout) {
  return layout.generation == 0 && layout.floating.empty() && layout.hidden.empty();
}

// A file of an older version whose layouts, shortcuts and Classic view were never changed from
// what that version offered: its user never chose the Modern workspace it records.
bool never_chose_modern(const Prefs& p) {
  const Layout modern_default = default_layout(WorkspaceKind::Modern);
  const Layout& modern = p.modern_layout;
  const std::size_t compared = std::min(modern.areas.size(), modern_default.areas.size());
  for (std::size_t i = 0; i < compared; ++i) {
    if (modern.areas[i].size != modern_default.areas[i].size) return false;
  }
  const bool classic_sizes = std::all_of(
      p.classic_layout.areas.begin(), p.classic_layout.areas.end(), [](const DockArea& a) {
        return a.style == DockStyle::Strip ||
               std::find(classic_settled_sizes.begin(), classic_settled_sizes.end(), a.size) !=
                   classic_settled_sizes.end();
      });
  return untouched(modern) && p.keymap_overrides.empty() && p.classic_keymap_overrides.empty() &&
         untouched(p.classic_layout) && classic_sizes && p.stage_view.classic == StageView{};
}

OnionColours classic_onion_from(const OnionSettings& onion) {
  const OnionSettings modern_default;
  const OnionColours classic_default;
  OnionColours c;
  c.before_color = onion.before_color == modern_default.before_color ? classic_default.before_color
                                                                     : onion.before_color;
  c.after_color = onion.after_color == modern_default.after_color ? classic_default.after_color
                                                                  : onion.after_color;
  c.opacity = onion.opacity == modern_default.opacity ? classic_default.opacity : onion.opacity;
  return c;
}

}  // namespace

void sanitise(Prefs& p) {
  if (!p.loop_chosen) p.loop_playback = false;
  if (p.classic_layout_all) {
    p.classic_layout = std::move(*p.classic_layout_all);
    p.classic_layout_all.reset();
  }
  if (p.own_swatches.size() > own_swatches_max) p.own_swatches.resize(own_swatches_max);
  repair(p.modern_layout, WorkspaceKind::Modern);
  repair(p.classic_layout, WorkspaceKind::Classic);

  if (!p.workspace_settled) {
    p.workspace_settled = true;
    p.needs_save = true;
    if (p.workspace == WorkspaceKind::Modern && never_chose_modern(p))
      p.workspace = WorkspaceKind::Classic;
  }
  if (p.classic_layout_rev == 0) {
    p.classic_layout_rev = classic_layout_rev_now;
    p.needs_save = true;
    for (DockArea& area : p.classic_layout.areas) {
      for (const auto& [from, to] : classic_size_steps) {
        if (area.size == from) {
          area.size = to;
          break;
        }
      }
    }
  }
  if (!p.classic_frame_width) {
    p.classic_frame_width = p.timeline_frame_width == modern_default_frame_width
                                ? classic_default_frame_width
                                : p.timeline_frame_width;
    p.needs_save = true;
  }
  if (!p.classic_onion) {
    p.classic_onion = classic_onion_from(p.onion);
    p.needs_save = true;
  }
}

}  // namespace kinu::app::prefs
