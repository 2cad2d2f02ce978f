// The instance and bitmap edits of the properties panels.
#include "doc/object_edits.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kinu::app::doc {

// Reads a tint colour back out of a colour effect and packs panel values into commands for a
// symbol instance or a bitmap. Nothing is applied here: each command is returned to the caller,
// aimed at the layer and frame in EditPlace.
core::Rgba8 tint_colour_of(const core::ColorFx& fx) {
  const double amount = 1.0 - static_cast<double>(fx.mul[0]);
  const auto channel = [&](int i) {
    const double offset = static_cast<double>(fx.add[i]);
    // With a red multiplier of 0.5 the amount is 0.5, so an offset of 0.25 reads back as 0.5 and
    // becomes 128. An amount of zero or less uses the offset as it is, which avoids dividing by
    // zero.
    const double fraction = amount > 0 ? offset / amount : offset;
    return static_cast<std::uint8_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * 255.0));
  };
  return core::Rgba8{channel(0), channel(1), channel(2), 255};
}

core::Command instance_settings_command(const EditPlace& at, core::ElementId instance,
                                        InstanceSettings settings) {
  core::Command::InstanceSet c;
  c.tl = at.tl;
  c.layer = at.layer;
  c.frame = at.frame;
  c.id = instance;
  c.xform = settings.xform;
  c.color = settings.color;
  c.loop_mode = settings.loop_mode;
  c.first_frame = settings.first_frame;
  c.name = std::move(settings.name);
  c.symbol = settings.swap;
  return c;
}

core::Command bitmap_settings_command(const EditPlace& at, const core::BitmapElement& bitmap,
                                      const core::Xform& xform, double alpha_percent) {
  // The command replaces the whole element, so the edit starts from a copy to carry over the
  // bitmap's other values, including its colour multipliers.
  core::BitmapElement edited = bitmap;
  edited.xform = xform;
  edited.color.mul[3] = static_cast<float>(std::clamp(alpha_percent / 100.0, 0.0, 1.0));
  return core::Command::ElementReplace{at.tl, at.layer, at.frame, core::Element{edited}};
}

}  // namespace kinu::app::doc
