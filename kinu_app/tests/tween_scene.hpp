// The scene of the Classic properties tests: "Ink" (L1, keys at 0 and 5) holds the shapes E10,
// E11 and the instance E13 of Ball on its key at 0, which has a classic tween to the key at 5
// along the outline of E11.
#pragma once

#include <memory>
#include <variant>

#include "../../kinu_core/tests/model_fixture.hpp"

namespace kinu::app::testing {

inline core::Document tween_scene() {
  core::Document doc = core::fixture::scene();
  core::Keyframe& first =
      core::shared_keyframe_mut(core::fixture::root_layer(doc, 1).keys.mut().at(0));
  first.elements.push_back(core::fixture::instance(13, 30));
  core::Tween tween;
  tween.kind = core::TweenKind::Classic;
  first.tween = tween;
  const core::Contour outline =
      std::get<core::VectorPath>(first.elements[1]->type).contours.front();
  first.motion = std::make_shared<core::MotionPath>(core::MotionPath{outline, false});
  return doc;
}

}  // namespace kinu::app::testing
