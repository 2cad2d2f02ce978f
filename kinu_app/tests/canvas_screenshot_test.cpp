// The studio as a user starts it with a tweened document, onion skin and rulers on: the stage
// pixels of its window screenshot equal a direct render of the same frame through the view.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "archive/save.hpp"
#include "canvas/view_sync.hpp"
#include "doc/session.hpp"
#include "eval.hpp"
#include "prefs/store.hpp"
#include "render.hpp"
#include "stage_fixture.hpp"
#include "util/png.hpp"

namespace kinu::app {
namespace {

constexpr core::Rgba8 paper{0xfa, 0xfa, 0xd2, 255};
constexpr core::Rgba8 modern_pasteboard{0x3a, 0x3a, 0x3e, 255};

// Stage 400 × 300 on a pale yellow; a red 60-unit square tweened from (40, 40) on frame 0 to
// (300, 200) on frame 8.
core::Document tween_document() {
  return fixture::tweened_box_document(
      {400, 300, paper, 60, {200, 30, 30, 255}, {40, 40}, {300, 200}, 8, 10});
}

bool same(const std::uint8_t* p, core::Rgba8 c) {
  return p[0] == c.r && p[1] == c.g && p[2] == c.b;
}

TEST(CanvasScreenshot, StagePixelsEqualADirectRender) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const auto dir =
      std::filesystem::temp_directory_path() / ("kinu-stage-shot-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "config");
  setenv("KINU_CONFIG_DIR", (dir / "config").c_str(), 1);
  setenv("KINU_DATA_DIR", (dir / "data").c_str(), 1);
  setenv("KINU_NO_AUDIO", "", 1);

  prefs::Prefs prefs;
  prefs.workspace = prefs::WorkspaceKind::Modern;
  prefs.workspace_settled = true;
  prefs.stage_view.modern.rulers = true;
  prefs.onion.enabled = true;
  prefs.onion.before = 2;
  prefs.onion.after = 2;
  ASSERT_TRUE(prefs::prefs_store(prefs));
  const core::Document doc = tween_document();
  const auto project = dir / "tween.kinu";
  ASSERT_TRUE(io::save_project(doc, project, false, std::nullopt));

  const auto png = dir / "out.png";
  // The pointer rests on the menu bar, so that no tool preview under it covers stage pixels.
  const auto script = dir / "shot.json";
  {
    std::ofstream steps(script);
    steps
        << R"([{"do": "hover_px", "at": [4, 4]}, {"do": "wait", "frames": 8}, {"do": "screenshot", "path": ")"
        << png.string() << R"("}, {"do": "exit"}])";
  }
  const std::string command = std::string("ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" '") +
                              KINU_PROGRAM_PATH + "' '" + project.string() + "' --gui-script '" +
                              script.string() + "' 2>'" + (dir / "stderr.txt").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(png, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const auto shot = io::decode_png(bytes, 65535);
  ASSERT_TRUE(shot) << shot.error().message;
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    return &shot->rgba[(std::size_t{y} * shot->width + x) * 4];
  };

  // The stage area is the box of pasteboard-coloured pixels: nothing else has that colour.
  std::uint32_t x0 = shot->width, y0 = shot->height, x1 = 0, y1 = 0;
  for (std::uint32_t y = 0; y < shot->height; ++y) {
    for (std::uint32_t x = 0; x < shot->width; ++x) {
      if (!same(at(x, y), modern_pasteboard)) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x + 1);
      y1 = std::max(y1, y + 1);
    }
  }
  ASSERT_LT(x0, x1);
  const ui::ScreenRect area{{static_cast<float>(x0), static_cast<float>(y0)},
                            {static_cast<float>(x1), static_cast<float>(y1)}};
  // The rulers take the 18 points above and left of the stage area.
  EXPECT_FALSE(same(at(x0 - 9, y0 + 40), modern_pasteboard));

  // The view is the document's first fit into the stage area of the first frame that showed the
  // canvas; the dock layout may still settle by a point after it, so the fits of areas a few
  // points off the final one are tried and the closest taken.
  const doc::DocSession session(doc, project);
  const auto direct = [&](const core::Affine& t) {
    render::RenderCache cache = render::new_render_cache();
    auto want = render::Pixmap::create(x1 - x0, y1 - y0);
    render::RenderOptions background;
    background.transform = t;
    background.stage_width = doc.stage.width;
    background.stage_height = doc.stage.height;
    background.width = want->width();
    background.height = want->height();
    background.clear = modern_pasteboard;
    background.fill_stage = true;
    background.stage_color = paper;
    render::paint_background(cache, background, *want);
    // Frames 2 and 1 after the current one, tinted toward the Modern after-colour (m = 0.85) at
    // alpha f · opacity with f = 1 − 0.6 · (d − 1) / n.
    const core::Rgba8 c = prefs.onion.after_color;
    for (const std::uint32_t d : {2u, 1u}) {
      const float a = static_cast<float>(1.0 - 0.6 * (d - 1) / 2.0) * prefs.onion.opacity;
      render::RenderOverride tint;
      tint.color = core::ColorFx{{0.15f, 0.15f, 0.15f, a},
                                 {c.r * 0.85f / 255, c.g * 0.85f / 255, c.b * 0.85f / 255, 0}};
      core::EvalOptions only;
      only.only_layers = std::vector<core::LayerId>{core::LayerId{1}};
      render::render_frame(cache, doc, core::evaluate(doc, core::TimelineRef::root(), d, only), t,
                           *want, tint);
    }
    render::render_frame(cache, doc, core::evaluate(doc, core::TimelineRef::root(), 0, {}), t,
                         *want, {});
    return std::move(*want);
  };
  struct Match {
    int worst = 256;
    std::uint32_t differing = 0;
    core::Affine t;
    std::uint32_t ox = 0, oy = 0;  // where the picture's corner lies in the screenshot
  };
  // The picture lies on the pixel grid at the stage area's corner rounded, which the box above
  // may miss by the pixel that the ruler's edge covers; its inside is compared. A placing whose
  // worst pixel is already worse than `worst_kept` can no longer be the closest, so its count
  // stops there (nearly all of the 196 placings, once a close one is found).
  constexpr std::uint32_t edge = 2;
  const auto compare = [&](const render::Pixmap& want, const core::Affine& t, std::uint32_t ox,
                           std::uint32_t oy, int worst_kept) {
    Match m{0, 0, t, ox, oy};
    for (std::uint32_t y = edge; y + edge < want.height(); ++y) {
      for (std::uint32_t x = edge; x + edge < want.width(); ++x) {
        const core::Rgba8 w = want.pixel(x, y);
        const std::uint8_t* g = at(ox + x, oy + y);
        const int d = std::max({std::abs(g[0] - w.r), std::abs(g[1] - w.g), std::abs(g[2] - w.b)});
        m.worst = std::max(m.worst, d);
        m.differing += d > 2 ? 1 : 0;
      }
      if (m.worst > worst_kept) return m;
    }
    return m;
  };
  Match best;
  // Nearest first: the closest placing found early cuts the others short.
  constexpr int offsets[] = {0, -1, 1, -2, 2, -3, 3};
  for (const int dw : offsets) {
    for (const int dh : offsets) {
      ui::ScreenRect first = area;
      first.max.x += static_cast<float>(dw);
      first.max.y += static_cast<float>(dh);
      doc::DocView view;
      canvas::first_fit(view, session, first, 0.0f);
      const core::Affine t = doc::view_matrix(view);
      const render::Pixmap want = direct(t);
      for (const std::uint32_t ox : {x0 - 1, x0}) {
        for (const std::uint32_t oy : {y0 - 1, y0}) {
          const Match m = compare(want, t, ox, oy, best.worst);
          if (m.worst < best.worst || (m.worst == best.worst && m.differing < best.differing))
            best = m;
        }
      }
    }
  }
  const core::Affine t = best.t;
  const int worst = best.worst;
  const std::uint32_t differing = best.differing;
  x0 = best.ox;
  y0 = best.oy;
  // Within rounding.
  EXPECT_LE(worst, 2) << differing << " pixels differ";
  // The tweened square on frame 0 and its onion frame 1 (at (72.5, 60) on the stage) are there.
  const core::Pt square = t.apply({70, 70});
  EXPECT_TRUE(
      same(at(x0 + static_cast<std::uint32_t>(square.x), y0 + static_cast<std::uint32_t>(square.y)),
           {200, 30, 30, 255}));
  const core::Pt onion = t.apply({72.5 + 58, 60 + 58});
  const std::uint8_t* tinted =
      at(x0 + static_cast<std::uint32_t>(onion.x), y0 + static_cast<std::uint32_t>(onion.y));
  EXPECT_FALSE(same(tinted, paper));
  EXPECT_FALSE(same(tinted, {200, 30, 30, 255}));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kinu::app
