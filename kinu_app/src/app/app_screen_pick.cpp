// The per-frame update's screen colour pick: the colour popup's armed pick, with the stage picture
// of the active document for a click on the canvas.
#include <cstdint>
#include <optional>
#include <utility>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "canvas/stage_image.hpp"
#include "colour_ui/screen_pick.hpp"
#include "feature/context.hpp"
#include "feature/outbox.hpp"

namespace kinu::app {

void App::screen_pick_step(ui::Context& ctx) {
  colour_ui::screen_colour_pick(ctx, [this, &ctx](std::uint64_t width, std::uint64_t height,
                                                  float scale) {
    feature::Outbox out;
    const auto sources =
        documents().docs.empty() ? std::nullopt : canvas::stage_sources(feature_context(ctx, out));
    auto picture = sources
                       ? canvas::stage_image(*sources, media().render_cache, width, height, scale)
                       : std::nullopt;
    return picture ? std::optional<render::Pixmap>(std::move(picture->pixmap)) : std::nullopt;
  });
}

}  // namespace kinu::app
