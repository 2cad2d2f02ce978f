// The starting states of the dialogs that open on a form.
#include "dialogs/slot.hpp"

#include <utility>

namespace kinu::app {

Dialog current_document_settings(const core::Document& doc) {
  const core::Stage& stage = doc.stage;
  const core::Fps fps = stage.fps;
  return dialog::DocumentSettings{DocumentSettingsForm{
      .fps_text = fps.den == 1 ? std::to_string(fps.num) : std::to_string(fps.num) + "/" + std::to_string(fps.den),
      .width = stage.width,
      .height = stage.height,
      .background = stage.background,
      .scale_spans = false,
  }};
}

Dialog default_new_document_settings(std::string name) {
  return dialog::NewDocument{NewDocumentForm{
      .name = std::move(name),
      .fps_text = "24",
      .category = 0,
      .width = 1920,
      .height = 1080,
      .background = core::Rgba8{255, 255, 255, 255},
  }};
}

}  // namespace kinu::app
