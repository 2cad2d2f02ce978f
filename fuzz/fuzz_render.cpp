// A document that passes the load checks, evaluated at its first frame and rendered small.
#include <algorithm>

#include "codec/document.hpp"
#include "eval.hpp"
#include "harness.hpp"
#include "render.hpp"
#include "validate.hpp"

namespace kinu::fuzz {

namespace {
constexpr std::uint32_t picture_side_px = 48;
}

void fuzz_one(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  auto doc = io::parse_document_json(text);
  if (!doc) return;
  for (const core::LoadProblem& problem : core::validate_document(*doc)) {
    // Problems that do not block leave the document in play, so evaluation and rendering must cope
    // with them.
    if (problem.blocking) return;  // such a file never opens
  }
  const core::EvalScene scene =
      core::evaluate(*doc, core::TimelineRef::root(), 0, core::EvalOptions{});
  render::RenderOptions options;
  // The longer stage side sets one scale for both axes, so the whole stage fits the square
  // picture: 480 by 240 gives 48 / 480 = 0.1 and covers 48 by 24 pixels. The floor of 1.0 keeps a
  // zero-sized stage from dividing by zero.
  const double side = std::max({1.0, double(doc->stage.width), double(doc->stage.height)});
  options.transform = core::Affine{picture_side_px / side, 0, 0, picture_side_px / side, 0, 0};
  options.stage_width = doc->stage.width;
  options.stage_height = doc->stage.height;
  options.width = picture_side_px;
  options.height = picture_side_px;
  options.fill_stage = true;
  options.stage_color = doc->stage.background;
  // Made anew for each input, since one process runs many inputs in a row.
  render::RenderCache cache = render::new_render_cache();
  static_cast<void>(render::render_to_pixmap(cache, *doc, scene, options));
}

}  // namespace kinu::fuzz
