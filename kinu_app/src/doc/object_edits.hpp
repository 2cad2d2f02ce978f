// The edits both properties panels send for a selected object: where an edit goes, and the
// "instance.set" and "element.replace" of a symbol instance's or a bitmap's settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "command.hpp"
#include "model.hpp"

namespace kinu::app::doc {

// Where a panel edit goes: the edited timeline, the active layer and the current frame.
struct EditPlace {
  core::TimelineRef tl;
  core::LayerId layer;
  std::uint32_t frame = 0;
};

// Everything a panel sets on an instance at once; each panel fills it from its own working values.
struct InstanceSettings {
  core::Xform xform;
  core::ColorFx color;
  core::LoopMode loop_mode = core::LoopMode::Loop;
  std::uint32_t first_frame = 0;
  std::string name;
  std::optional<core::SymbolId> swap;  // the symbol to show instead; none keeps it
};
// The tint colour a colour effect holds: its offsets hold the colour scaled by the tint amount
// (1 − the red multiplier), so they are read back unscaled; otherwise every amount edit would
// darken the colour again. Each channel clamped to 0 … 1; opaque.
core::Rgba8 tint_colour_of(const core::ColorFx& fx);

// "instance.set" with every setting and no pivot.
core::Command instance_settings_command(const EditPlace& at, core::ElementId instance,
                                        InstanceSettings settings);

// "element.replace" of the bitmap with that transform and its alpha multiplier set to
// alpha / 100, clamped to 0 … 1.
core::Command bitmap_settings_command(const EditPlace& at, const core::BitmapElement& bitmap,
                                      const core::Xform& xform, double alpha_percent);

}  // namespace kinu::app::doc
