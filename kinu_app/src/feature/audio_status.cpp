// The waveform or status text of an audio clip in the frame grids.
#include "feature/audio_status.hpp"

#include <algorithm>
#include <cmath>

#include "audio_cache.hpp"

namespace kinu::app::feature {

// Draws one audio clip's box in a frame grid, as vertical waveform lines or as a status text when
// the cache returns an error. The visible part of the box is first turned into a column range,
// clip_waveform_columns fills `columns` for it, and each entry becomes one line.
void audio_row_status(audio::SoundCache* cache, const core::Document& doc,
                      const ui::Painter& painter, core::AssetId asset, std::uint64_t src_offset,
                      std::uint64_t length, ui::ScreenRect box,
                      std::vector<doc::WaveColumn>& columns) {
  if (cache == nullptr) return;
  const auto sound = cache->sound_for_asset(doc, asset);
  const float mid = box.center().y;
  if (!sound) {
    painter.text({box.min.x + 4, mid}, ui::Align2::left_center(),
                 doc::waveform_status_text(sound.error()),
                 ui::FontId::proportional(audio_status_text_size), ui::Color::white);
    return;
  }
  const auto n = static_cast<std::uint64_t>(std::max(1.0f, box.width()));
  const ui::ScreenRect clip_rect = painter.clip_rect();
  // For a box from x 100 to 400 clipped to 150–250, first is 50 and last is 151.
  const double first = std::max(0.0, std::floor(static_cast<double>(clip_rect.min.x) - box.min.x));
  const double last =
      std::max(0.0, std::ceil(static_cast<double>(clip_rect.max.x) - box.min.x) + 1);
  // Limiting to n while still a double keeps a huge clip edge from overflowing the integer cast.
  const auto first_col = static_cast<std::uint64_t>(std::min(first, static_cast<double>(n)));
  const auto last_col = static_cast<std::uint64_t>(std::min(last, static_cast<double>(n)));
  doc::clip_waveform_columns(*sound, src_offset, length, n, first_col, last_col, columns);
  // The 1 leaves a margin: a 20-point box gives g = 9.
  const float g = box.height() / 2 - 1;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    // columns[0] belongs to first_col, not to the box's left edge.
    const float x = box.min.x + static_cast<float>(first_col + k);
    // The extra half point keeps a line visible where hi equals lo.
    painter.line_segment({x, mid - columns[k].hi * g}, {x, mid - columns[k].lo * g + 0.5f},
                         ui::Stroke{1, waveform_colour});
  }
}

}  // namespace kinu::app::feature
