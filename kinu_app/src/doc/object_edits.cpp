// The instance and bitmap edits of the properties panels.
#include "doc/object_edits.hpp"

#include <algorithm>
#include <utility>

namespace kinu::app {

core::Command instance_settings_command(const EditPlace& at, core::ElementId instance, InstanceSettings settings) {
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

core::Command bitmap_settings_command(const EditPlace& at, const core::BitmapElement& bitmap, const core::Xform& xform,
                                      double alpha_percent) {
  core::BitmapElement edited = bitmap;
  edited.xform = xform;
  edited.color.mul[3] = static_cast<float>(std::clamp(alpha_percent / 100.0, 0.0, 1.0));
  return core::Command::ElementReplace{at.tl, at.layer, at.frame, core::Element{edited}};
}

}  // namespace kinu::app
