// What the frame grids draw inside an audio clip's box: its waveform from the sound cache, or
// the text that says why the sound cannot be shown.
#pragma once

#include <cstdint>
#include <vector>

#include "doc/clip_waveform.hpp"
#include "model.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"

namespace kinu::audio {
class SoundCache;
}

namespace kinu::app::feature {

inline constexpr ui::Color waveform_colour = ui::Color::from_rgb(170, 230, 180);
inline constexpr float audio_status_text_size = 10;

// One line per point of `box` from (lo, hi) of the clip's source range (`src_offset`, `length`
// in samples at 48 kHz) around the box's middle; "missing audio" or "preparing the long sound…"
// instead when the sound cannot be read. Columns outside the painter's clip are not computed;
// `columns` is scratch kept between clips. Draws nothing without a sound cache.
void audio_row_status(audio::SoundCache* cache, const core::Document& doc,
                      const ui::Painter& painter, core::AssetId asset, std::uint64_t src_offset,
                      std::uint64_t length, ui::ScreenRect box,
                      std::vector<doc::WaveColumn>& columns);

}  // namespace kinu::app::feature
