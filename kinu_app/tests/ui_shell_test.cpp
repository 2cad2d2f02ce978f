// The toolkit in a real window (needs a display; CI runs under a virtual one):
// input injected through the raw-input hook, and the painter and fonts checked
// by the pixels of a window screenshot.
#include "ui/shell.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "ui/painter.hpp"
#include "ui/response.hpp"

namespace kinu::ui {
namespace {

constexpr int give_up_after_frames = 300;

std::filesystem::path state_file(const char* test) {
  return std::filesystem::temp_directory_path() /
         ("kinu-ui-" + std::string(test) + "-" + std::to_string(::getpid())) / "window_state.ini";
}

// Runs one window with `app` until it closes; the state file goes away afterwards.
template <class App>
void run_app(const char* test, App& app) {
  WindowDesc desc;
  desc.title = test;
  desc.activate = false;
  const auto file = state_file(test);
  auto result = run_native(desc, file, [&](CreationContext&) -> std::expected<std::unique_ptr<AppInterface>, std::string> {
    struct Forward : AppInterface {
      App* app;
      explicit Forward(App* a) : app(a) {}
      void raw_input_hook(Context& ctx, RawInput& input) override { app->raw_input_hook(ctx, input); }
      void update(Context& ctx, Frame& frame) override { app->update(ctx, frame); }
    };
    return std::make_unique<Forward>(&app);
  });
  std::filesystem::remove_all(file.parent_path());
  ASSERT_TRUE(result.has_value()) << result.error();
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  }
};

// Draws one library button; once it has been laid out, the hook injects a move,
// a press and a release in the same frame.
struct ClickApp {
  int frame = 0;
  int injected_at = -1;
  int clicked_at = -1;
  std::optional<Rect> button;
  bool our_response_clicked = false;

  void raw_input_hook(Context&, RawInput& input) {
    if (injected_at >= 0 || !button || frame < 10) return;
    const Vec2 c = button->center();
    input.events.push_back(PointerMovedEvent{c});
    input.events.push_back(PointerButtonEvent{c, PointerButton::Primary, true, {}});
    input.events.push_back(PointerButtonEvent{c, PointerButton::Primary, false, {}});
    injected_at = frame;
  }

  void update(Context& ctx, Frame& f) {
    ++frame;
    ImGui::SetNextWindowPos(ImVec2(1200, 700));
    ImGui::SetNextWindowSize(ImVec2(300, 200));
    ImGui::Begin("click_test", nullptr, ImGuiWindowFlags_NoDecoration);
    const bool pressed = ImGui::Button("Press me", ImVec2(160, 60));
    const Response r = last_item_response(ctx);
    ImGui::End();
    button = r.rect;
    if (r.clicked) our_response_clicked = true;
    if (pressed && clicked_at < 0) clicked_at = frame;
    if (clicked_at >= 0 || frame > give_up_after_frames) {
      f.close();
    } else {
      f.request_repaint();
    }
  }
};

TEST_F(DisplayTest, ClickInjectedThroughTheHookPressesALibraryButton) {
  ClickApp app;
  run_app("click", app);
  ASSERT_GE(app.injected_at, 0);
  EXPECT_GT(app.clicked_at, app.injected_at) << "the release arrives in a later frame than the press";
  EXPECT_TRUE(app.our_response_clicked);
}

constexpr Vec2 star_center{400, 400};
constexpr float star_outer = 200;
constexpr float star_inner = 80;
constexpr Color star_color = Color::from_rgb(255, 0, 0);
constexpr float glyph_size = 96;
constexpr Vec2 menu_glyph_at{900, 250};
constexpr Vec2 warning_glyph_at{1200, 250};

Vec2 on_star(float angle, float radius) {
  return {star_center.x + radius * std::sin(angle), star_center.y - radius * std::cos(angle)};
}

// Paints a concave star and the two symbol glyphs on a black panel, then takes a
// screenshot once the glyph size is baked.
struct PaintApp {
  int frame = 0;
  std::optional<WindowImage> image;
  bool requested = false;
  Rect menu_glyph_rect, warning_glyph_rect;
  bool glyphs_in_atlas = false;

  void raw_input_hook(Context&, RawInput&) {}

  void update(Context& ctx, Frame& f) {
    ++frame;
    begin_panel(ctx, "paint_test", ctx.screen_rect());
    Painter p = Painter::current(ctx);
    p.rect_filled(ctx.screen_rect(), {}, Color::black);
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
      star.push_back(on_star(std::numbers::pi_v<float> * static_cast<float>(i) / 5, i % 2 == 0 ? star_outer : star_inner));
    }
    p.polygon(star, star_color, {});
    const FontId font{glyph_size, FontFamily::proportional()};
    menu_glyph_rect = p.text(menu_glyph_at, Align2::left_top(), "\u2630", font, Color::white);
    warning_glyph_rect = p.text(warning_glyph_at, Align2::left_top(), "\u26a0", font, Color::white);
    end_panel(ctx);
    if (ctx.fonts().is_exact(font, ctx.pixels_per_point()) && !requested) {
      ImFont* face = ctx.font(font).font;
      glyphs_in_atlas = face && face->FindGlyphNoFallback(0x2630) && face->FindGlyphNoFallback(0x26A0);
      f.request_screenshot([this](WindowImage shot) { image = std::move(shot); });
      requested = true;
    }
    if (image || frame > give_up_after_frames) {
      f.close();
    } else {
      f.request_repaint();
    }
  }
};

struct Pixels {
  const WindowImage& img;
  const std::uint8_t* at(Vec2 p) const {
    const auto x = static_cast<std::size_t>(p.x);
    const auto y = static_cast<std::size_t>(p.y);
    return img.rgba.data() + (y * img.width + x) * 4;
  }
  bool red(Vec2 p) const { return at(p)[0] > 200 && at(p)[1] < 40 && at(p)[2] < 40; }
  bool black(Vec2 p) const { return at(p)[0] < 30 && at(p)[1] < 30 && at(p)[2] < 30; }
  bool ink(int x, int y) const { return at({static_cast<float>(x), static_cast<float>(y)})[0] > 128; }
};

// Runs of ink along a column of the glyph's box.
int ink_runs_down(const Pixels& px, const Rect& box, int x) {
  int runs = 0;
  bool in = false;
  for (int y = static_cast<int>(box.min.y); y < static_cast<int>(box.max.y); ++y) {
    const bool now = px.ink(x, y);
    if (now && !in) ++runs;
    in = now;
  }
  return runs;
}

// Ink width of one row of the glyph's box.
int ink_width(const Pixels& px, const Rect& box, int y) {
  int first = -1, last = -1;
  for (int x = static_cast<int>(box.min.x); x < static_cast<int>(box.max.x); ++x) {
    if (px.ink(x, y)) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

TEST_F(DisplayTest, ScreenshotShowsAFilledConcaveStarAndTheSymbolGlyphs) {
  PaintApp app;
  run_app("paint", app);
  ASSERT_TRUE(app.image.has_value()) << "no screenshot";
  EXPECT_TRUE(app.glyphs_in_atlas);
  const Pixels px{*app.image};
  ASSERT_EQ(app.image->width, 1600u);

  // Filled: the centre, each tip and the inner corners; concave: the notches between
  // tips, inside the star's hull but outside the star, stay empty.
  EXPECT_TRUE(px.red(star_center));
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const float tip = std::numbers::pi_v<float> * 2 * static_cast<float>(i) / 5;
    const float notch = tip + std::numbers::pi_v<float> / 5;
    EXPECT_TRUE(px.red(on_star(tip, star_outer * 0.9f)));
    EXPECT_TRUE(px.red(on_star(notch, star_inner * 0.8f)));
    EXPECT_TRUE(px.black(on_star(notch, star_inner * 1.6f)));
  }

  // ☰: three bars, so a column through the middle crosses ink three times.
  const Rect menu = app.menu_glyph_rect;
  EXPECT_EQ(ink_runs_down(px, menu, static_cast<int>(menu.center().x)), 3);
  // ⚠: a triangle, wide at its foot and narrow at its top.
  const Rect warn = app.warning_glyph_rect;
  int top = -1, bottom = -1;
  for (int y = static_cast<int>(warn.min.y); y < static_cast<int>(warn.max.y); ++y) {
    if (ink_width(px, warn, y) > 0) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  ASSERT_GE(top, 0) << "no ink where the warning sign should be";
  EXPECT_GT(bottom - top, glyph_size * 0.4f);
  EXPECT_GT(ink_width(px, warn, bottom - 2), 3 * ink_width(px, warn, top + 2));
}

}  // namespace
}  // namespace kinu::ui
