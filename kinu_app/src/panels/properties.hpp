// The Modern properties panel and its sections: what is selected with the first element's
// properties and its blend, the keyframe under the current frame with its label, camera and
// tween, an audio layer's clips, the current tool's options and the document's stage. Every
// edit is posted to the outbox: drags and typing as merged panel edits, clicks as one step.
#pragma once

#include <cstdint>

#include "feature/context.hpp"
#include "model.hpp"
#include "panels/values.hpp"

namespace kinu::app::panels {

// The panel's body; with the Classic chrome on its sections show their Classic faces.
void properties_panel(const feature::FeatureContext& fc);

// The sections, each over the edit place it is given.
void stroke_fill_section(const feature::FeatureContext& fc, const doc::EditPlace& at,
                         const core::ElementList& targets, const core::VectorPath& shape);
void blend_section(const feature::FeatureContext& fc, const doc::EditPlace& at,
                   const core::ElementList& targets);
void camera_section(const feature::FeatureContext& fc, core::LayerId layer,
                    std::uint32_t key_frame);
void tween_section(const feature::FeatureContext& fc, core::TimelineRef tl, core::LayerId layer,
                   std::uint32_t key_frame, const core::Keyframe& key, bool has_end,
                   bool camera_layer);
void audio_layer_section(const feature::FeatureContext& fc, const core::Layer& layer);
void tool_options_section(const feature::FeatureContext& fc);
// The keyframe's label field.
void key_label_row(const feature::FeatureContext& fc, core::TimelineRef tl, core::LayerId layer,
                   std::uint32_t key_frame, const core::Keyframe& key);

}  // namespace kinu::app::panels
