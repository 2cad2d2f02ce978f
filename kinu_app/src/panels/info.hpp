// The Info panel: a read-only readout of the selection's box (W, H, X, Y in stage units) and of
// the artwork under the pointer (R, G, B, A as a transparent export has them, and the pointer's
// stage position). The colour is one pixel rendered from the document, kept with the key it was
// made for so that it is rendered again only when something it depends on changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "color.hpp"
#include "doc/session.hpp"
#include "model.hpp"
#include "ui/geometry.hpp"

namespace kinu::render {
struct RenderCache;
}

namespace kinu::app::feature {
struct FeatureContext;
}

namespace kinu::app::panels {

// What one colour sample was taken for: no document identity and no zoom, so a sample is reused
// whenever these five match.
struct InfoProbeKey {
  core::TimelineRef timeline;
  std::uint64_t revision = 0;  // of the document's history
  std::int64_t px = 0;         // the sampled device pixel's column and row
  std::int64_t py = 0;
  std::uint32_t frame = 0;
  bool operator==(const InfoProbeKey&) const = default;
};
struct InfoSample {
  bool found = false;  // a pixel could be read
  core::Rgba8 rgba;    // straight alpha
  bool operator==(const InfoSample&) const = default;
};
// Kept by the application for the whole run; absent at start.
struct InfoState {
  std::optional<std::pair<InfoProbeKey, InfoSample>> probe;
  std::optional<core::Pt> pointer;  // the last sampled stage position; never cleared
  std::uint64_t renders = 0;        // samples rendered so far (the rest came from the probe)
};

inline constexpr float info_panel_height = 135.6f;
inline constexpr std::string_view info_panel_hover =
    "W, H, X and Y of the selection as Properties shows them. R, G, B and A of the artwork under the pointer, as a "
    "transparent export would have it, and the pointer's place on the stage.";

// One decimal ("12.5", "-3.0"), or "-" for none.
std::string info_value_text(std::optional<double> value);

struct InfoSelectionTexts {
  std::string width, height, x, y;
};
// From the selection's stage box; "-" for each without one.
InfoSelectionTexts info_selection_texts(const std::optional<core::Rect>& bounds);

struct InfoColourTexts {
  std::string red, green, blue, alpha;
  bool shown = false;  // false: all four are the placeholder "-"
};
// R, G, B as decimals and A as "{percent} %"; dashes without a sample, without a pixel, or at
// alpha 0.
InfoColourTexts info_colour_texts(const std::optional<InfoSample>& sample);

// A premultiplied pixel in straight form: alpha 255 as it is, else each channel
// min(max(c ÷ (alpha ÷ 255) + 0.5, 0), 255) truncated.
core::Rgba8 info_straight_pixel(core::Rgba8 premultiplied);
// floor(v) as a signed 64-bit number, saturated at its ends; NaN gives 0.
std::int64_t info_pixel_index(double v);

// The sample at a stage point for `scale` device pixels per stage unit: the probe's when its key
// matches, else one pixel rendered (edited timeline at the current frame, as an exported frame
// is evaluated, no clear colour, no stage background) and stored in the probe.
InfoSample info_sample(InfoState& state, render::RenderCache& cache, const doc::DocSession& session,
                       core::Pt stage, double scale);

// Draws the panel in the space the dock gives it. The pointer is sampled only over the canvas
// (`canvas_rect`, edges included) where no window, popup or tooltip covers it.
void info_panel(const feature::FeatureContext& fc, InfoState& state,
                std::optional<ui::ScreenRect> canvas_rect, render::RenderCache& cache);

}  // namespace kinu::app::panels
