// The 45 colours of the Classic timeline, premultiplied, built once per frame for the dark or the
// light visuals and handed unchanged to the header, the layer list and the grid.
#pragma once

#include <cstddef>

#include "ui/color.hpp"

namespace kinu::app::timeline_classic {

struct ClassicTimelinePalette {
  ui::Color grid_empty, grid_rows, grid_fifth_column, grid_column_line, ruler_bg, ruler_number,
      ruler_seconds, ruler_minor_tick, ruler_line, span_content, span_blank, span_end, key_dot,
      key_ring, tween_arrow, span_classic_tween, span_shape_tween, folder_row, row_separator,
      list_row_current, list_row_selected, list_text, list_text_current, muted_text, list_outline,
      header_fps_text, header_fps_unit, header_frame_text, selection, selection_past_end,
      audio_selection_fill, audio_selection_outline, playhead_head, playhead_head_outline,
      playhead_head_top, playhead_line, onion_band, onion_start, onion_end, warning_mark,
      label_flag, label_text_blank, label_text_content, label_text_tween, list_drop_line;
};
inline constexpr std::size_t classic_palette_size = 45;
static_assert(sizeof(ClassicTimelinePalette) == classic_palette_size * sizeof(ui::Color));

const ClassicTimelinePalette& classic_timeline_palette(bool dark);

}  // namespace kinu::app::timeline_classic
