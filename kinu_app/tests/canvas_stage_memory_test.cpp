// The stage picture's kept memory: the pixmap the texture takes its words from, drawn into again
// while the size holds, given up when it changes or a document closes, and the pixels those of a
// fresh render.
#include "app/media.hpp"
#include "app/settings.hpp"
#include "canvas/stage_image.hpp"

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "stage_fixture.hpp"

namespace kinu::app::canvas {
namespace {

struct KeptStage {
  doc::DocSession session{fixture::tweened_box_document({}), std::nullopt};
  prefs::Prefs prefs;
  tools::ToolState tools;
  CanvasState state;
  render::RenderCache cache = render::new_render_cache();
  const std::uint32_t* picture_memory = nullptr;

  StageSources sources() const { return {session, 0, prefs, tools, false}; }
  // One canvas frame as the panel makes it: the render, whose pixels the texture takes, then its
  // memory given back to the cache.
  std::vector<std::uint8_t> frame(StagePixelSize size) {
    auto done = refresh_stage_render(sources(), cache, state, size);
    EXPECT_TRUE(done);
    if (!done) return {};
    if (!state.stage_texture) state.stage_texture = ui::TextureHandle{};
    picture_memory = done->picture.pixmap.words();
    std::vector<std::uint8_t> shown = done->picture.pixmap.rgba();
    cache.frame_memory.keep(std::move(done->picture.pixmap));
    return shown;
  }
  std::vector<std::uint8_t> fresh(StagePixelSize size) const {
    render::RenderCache own = render::new_render_cache();
    const auto picture = stage_image(sources(), own, size.width, size.height, size.scale);
    EXPECT_TRUE(picture);
    return picture ? picture->pixmap.rgba() : std::vector<std::uint8_t>{};
  }
};

TEST(StageMemory, KeptWhileTheSizeHoldsAndGivenUpWhenItChanges) {
  KeptStage s;
  const StagePixelSize large{60, 40, 1.0f};
  EXPECT_EQ(s.frame(large), s.fresh(large));
  const std::uint32_t* picture = s.picture_memory;
  // The picture of 4 bytes a pixel, beside the items' geometry: the texture needs no copy of it.
  const render::FrameMemory& kept = s.cache.frame_memory;
  EXPECT_EQ(kept.kept_bytes() - kept.geometry_kept_bytes(), std::size_t{60} * 40 * 4);

  // Each frame of the tween draws in the same memory and shows what a fresh render shows.
  for (std::uint32_t f = 1; f <= 4; ++f) {
    SCOPED_TRACE(f);
    s.session.current_frame = f;
    EXPECT_EQ(s.frame(large), s.fresh(large));
    EXPECT_EQ(s.picture_memory, picture);
  }

  // A smaller canvas keeps only what it needs.
  const StagePixelSize small{30, 20, 0.5f};
  EXPECT_EQ(s.frame(small), s.fresh(small));
  EXPECT_EQ(kept.kept_bytes() - kept.geometry_kept_bytes(), std::size_t{30} * 20 * 4);
}

TEST(StageMemory, GivenUpWhenADocumentCloses) {
  App app;
  app.add_document(fixture::tweened_box_document({}));
  app.add_document(fixture::tweened_box_document({}));
  auto picture = render_stage({app.active_doc(), app.settings().prefs, false},
                              app.media().render_cache, std::nullopt, 40, 30, 1.0f);
  ASSERT_TRUE(picture);
  app.media().render_cache.frame_memory.keep(std::move(picture->pixmap));
  ASSERT_GT(app.media().render_cache.frame_memory.kept_bytes(), 0u);
  app.close_document(app.active_index(), false);
  EXPECT_EQ(app.media().render_cache.frame_memory.kept_bytes(), 0u);
}

}  // namespace
}  // namespace kinu::app::canvas
