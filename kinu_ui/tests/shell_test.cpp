// The toolkit in a real window (needs a display; CI runs under a virtual one):
// input injected through the raw-input hook, and the painter and fonts checked
// by the pixels of a window screenshot.
#include "ui/shell.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <vector>

#include "ui/access.hpp"
#include "ui/areas.hpp"
#include "ui/context.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "ui/tooltips.hpp"
#include "ui/x11_window.hpp"

#include <X11/Xutil.h>

namespace kinu::ui {
namespace {

constexpr int give_up_after_frames = 300;  // a test window that got stuck closes by itself

std::filesystem::path state_file(const char* test) {
  return std::filesystem::temp_directory_path() /
         ("kinu-ui-" + std::string(test) + "-" + std::to_string(::getpid())) / "window_state.ini";
}

// Runs one window with `app` until it closes; the state file goes away afterwards. `x11`, when
// given, receives the window's X11 handles before the first frame.
template <class App>
void run_app(const char* test, App& app, std::optional<X11Window>* x11 = nullptr) {
  WindowDesc desc;
  desc.title = test;
  desc.activate = false;
  const auto file = state_file(test);
  auto result = run_native(
      desc, file, [&](CreationContext& c) -> std::expected<std::unique_ptr<AppInterface>, UiError> {
        if (x11 != nullptr) *x11 = x11_window_of(c.window);
        struct Forward : AppInterface {
          App* app;
          explicit Forward(App* a) : app(a) {}
          void raw_input_hook(Context& ctx, RawInput& input) override {
            app->raw_input_hook(ctx, input);
          }
          void update(Context& ctx, WindowFrame& frame) override { app->update(ctx, frame); }
        };
        return std::make_unique<Forward>(&app);
      });
  std::filesystem::remove_all(file.parent_path());
  ASSERT_TRUE(result.has_value()) << result.error().text;
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  }
};

// Other windows of a parallel test run come and go over this one; their pointer
// traffic must not mix with the input a test injects.
void drop_window_pointer_events(RawInput& input) {
  std::erase_if(input.events, [](const Event& e) {
    return std::holds_alternative<PointerMovedEvent>(e) ||
           std::holds_alternative<PointerGoneEvent>(e) ||
           std::holds_alternative<PointerButtonEvent>(e) || std::holds_alternative<TouchEvent>(e);
  });
}

PointerButtonEvent primary(Vec2 at, bool down) {
  return PointerButtonEvent{at, PointerButton::Primary, down, {}};
}

// A library button and one of our own widgets, driven by input the hook injects:
// a click on each (press and release in one frame), then a drag of ours.
struct ClickApp {
  static constexpr int library_click_frame = 10;
  static constexpr int widget_click_frame = 20;
  static constexpr int drag_frame = 30;
  static constexpr int last_frame = 45;
  static constexpr ScreenRect widget{{200, 200}, {320, 260}};

  int frame = 0;
  std::optional<ScreenRect> button;
  int library_clicked_at = -1;
  bool library_response_clicked = false;
  int widget_clicks = 0;
  int drag_starts = 0;
  int dragged_frames = 0;
  int drag_releases = 0;
  std::string tree;

  void raw_input_hook(Context&, RawInput& input) {
    drop_window_pointer_events(input);
    const int next = frame + 1;  // the frame this input belongs to
    const Vec2 w = widget.center();
    if (next == library_click_frame && button) {
      const Vec2 c = button->center();
      input.events.insert(input.events.end(),
                          {PointerMovedEvent{c}, primary(c, true), primary(c, false)});
    } else if (next == widget_click_frame) {
      input.events.insert(input.events.end(),
                          {PointerMovedEvent{w}, primary(w, true), primary(w, false)});
    } else if (next == drag_frame) {
      input.events.insert(input.events.end(), {PointerMovedEvent{w}, primary(w, true)});
    } else if (next == drag_frame + 1 || next == drag_frame + 2) {
      input.events.push_back(
          PointerMovedEvent{w + Vec2{30.0f * static_cast<float>(next - drag_frame), 0}});
    } else if (next == drag_frame + 3) {
      input.events.push_back(primary(w + Vec2{60, 0}, false));
    }
  }

  void update(Context& ctx, WindowFrame& f) {
    ++frame;
    ctx.set_accessibility(true);
    ImGui::SetNextWindowPos(ImVec2(1200, 700));
    ImGui::SetNextWindowSize(ImVec2(300, 200));
    ImGui::Begin("click_test", nullptr, ImGuiWindowFlags_NoDecoration);
    const bool pressed = ImGui::Button("Press me", ImVec2(160, 60));
    const Response b = last_item_response(ctx);
    ImGui::End();
    button = b.rect;
    if (b.clicked) library_response_clicked = true;
    if (pressed && library_clicked_at < 0) library_clicked_at = frame;

    begin_panel(ctx, "click_panel", ScreenRect{{0, 100}, {600, 600}});
    const Response r = interact(ctx, widget, make_id("custom_widget"), Sense::click_and_drag());
    describe(ctx.access(), r, [] {
      return WidgetInfo{Role::Button, true, "Custom", std::nullopt, std::nullopt};
    });
    end_panel(ctx);
    widget_clicks += r.clicked;
    drag_starts += r.drag_started;
    dragged_frames += r.dragged;
    drag_releases += r.drag_released;
    if (frame == drag_frame + 1) tree = ctx.access().to_json();

    if (frame >= last_frame) {
      f.close();
    } else {
      f.request_repaint();
    }
  }
};

// A text property of the window as the X server holds it, decoded to UTF-8 whatever its
// encoding; none when the window has no such property.
std::optional<std::string> title_property(const X11Window& x11, const char* name) {
  XTextProperty prop{};
  if (XGetTextProperty(x11.display, x11.window, &prop, XInternAtom(x11.display, name, False)) == 0)
    return std::nullopt;
  char** list = nullptr;
  int count = 0;
  std::optional<std::string> text;
  if (Xutf8TextPropertyToTextList(x11.display, &prop, &list, &count) == Success && count > 0)
    text = list[0];
  if (list != nullptr) XFreeStringList(list);
  XFree(prop.value);
  return text;
}

TEST_F(DisplayTest, TheTitleReachesBothTitlePropertiesWhateverTheLocaleOfTheEnvironment) {
  for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE"}) unsetenv(name);
  const std::string title = "Untitled-1 \u2014 Velmora Zizuvora";
  std::optional<X11Window> x11;
  std::optional<std::string> net_wm_name, wm_name;
  struct TitleApp {
    int frame = 0;
    std::function<void(int, WindowFrame&)> step;
    void raw_input_hook(Context&, RawInput&) {}
    void update(Context&, WindowFrame& f) {
      step(++frame, f);
      f.request_repaint();
    }
  } app;
  app.step = [&](int frame, WindowFrame& f) {
    if (frame == 1) f.set_title(title);  // the shell sets it after this frame
    if (frame == 4 && x11) {
      XSync(x11->display, False);
      net_wm_name = title_property(*x11, "_NET_WM_NAME");
      wm_name = title_property(*x11, "WM_NAME");
    }
    if (frame >= 4) f.close();
  };
  run_app("title_test", app, &x11);
  if (HasFatalFailure()) return;
  if (!x11) GTEST_SKIP() << "not an X11 window";
  EXPECT_EQ(net_wm_name, title);
  EXPECT_EQ(wm_name, title);
}

TEST_F(DisplayTest, InputInjectedThroughTheHookClicksAndDrags) {
  ClickApp app;
  run_app("click", app);
  EXPECT_GT(app.library_clicked_at, ClickApp::library_click_frame)
      << "the press and its release arrive in two frames, and the library button sees the click";
  EXPECT_TRUE(app.library_response_clicked);
  EXPECT_EQ(app.widget_clicks, 1) << "a drag is no click";
  EXPECT_EQ(app.drag_starts, 1);
  EXPECT_GE(app.dragged_frames, 2);
  EXPECT_EQ(app.drag_releases, 1);
  EXPECT_NE(app.tree.find("\"name\":\"Custom\",\"role\":\"button\""), std::string::npos)
      << app.tree;
}

// Secondary clicks on a library collapsing header, whose own behaviour senses only the primary
// button, and on an area through the child area and button inside it: a press and release on
// the widget is a click; a press released elsewhere or dragged is none, and the primary button
// still folds the header.
struct SecondaryApp {
  static constexpr int header_click_frame = 10;
  static constexpr int header_away_frame = 20;
  static constexpr int inner_button_frame = 30;
  static constexpr int area_drag_frame = 40;
  static constexpr int header_fold_frame = 50;
  static constexpr int last_frame = 60;
  static constexpr ScreenRect area{{100, 250}, {400, 550}};

  int frame = 0;
  std::optional<ScreenRect> header;
  std::optional<ScreenRect> inner_button;
  int header_clicks = 0;
  int area_clicks = 0;
  bool open = true;

  static PointerButtonEvent secondary(Vec2 at, bool down) {
    return PointerButtonEvent{at, PointerButton::Secondary, down, {}};
  }

  void raw_input_hook(Context&, RawInput& input) {
    drop_window_pointer_events(input);
    if (!header || !inner_button) return;
    const int next = frame + 1;
    const Vec2 h = header->center();
    const Vec2 b = inner_button->center();
    const Vec2 a{area.min.x + 20, area.max.y - 20};
    const auto add = [&](std::initializer_list<Event> events) {
      input.events.insert(input.events.end(), events);
    };
    if (next == header_click_frame) add({PointerMovedEvent{h}, secondary(h, true)});
    if (next == header_click_frame + 1) add({secondary(h, false)});
    if (next == header_away_frame) add({PointerMovedEvent{h}, secondary(h, true)});
    if (next == header_away_frame + 1) add({PointerMovedEvent{a}});
    if (next == header_away_frame + 2) add({secondary(a, false)});
    if (next == inner_button_frame) add({PointerMovedEvent{b}, secondary(b, true)});
    if (next == inner_button_frame + 1) add({secondary(b, false)});
    if (next == area_drag_frame) add({PointerMovedEvent{a}, secondary(a, true)});
    if (next == area_drag_frame + 1) add({PointerMovedEvent{a + Vec2{30, 0}}});
    if (next == area_drag_frame + 2) add({secondary(a + Vec2{30, 0}, false)});
    if (next == header_fold_frame) add({PointerMovedEvent{h}, primary(h, true)});
    if (next == header_fold_frame + 1) add({primary(h, false)});
  }

  void update(Context& ctx, WindowFrame& f) {
    ++frame;
    begin_panel(ctx, "secondary_panel", ScreenRect{{0, 100}, {600, 600}});
    open = ImGui::CollapsingHeader("Header", ImGuiTreeNodeFlags_DefaultOpen);
    const Response h = last_item_response(ctx);
    header = h.rect;
    header_clicks += h.secondary_clicked;
    ImGui::SetCursorScreenPos(ImVec2(area.min.x, area.min.y));
    if (ImGui::BeginChild("area", ImVec2(area.width(), area.height()))) {
      if (ImGui::BeginChild("inner", ImVec2(0, 0))) {
        ImGui::Button("Inside", ImVec2(120, 40));
        inner_button = last_item_response(ctx).rect;
      }
      ImGui::EndChild();
      area_clicks += interact_secondary(ctx, area, make_id("secondary_area")).secondary_clicked;
    }
    ImGui::EndChild();
    end_panel(ctx);
    if (frame >= last_frame) {
      f.close();
    } else {
      f.request_repaint();
    }
  }
};

TEST_F(DisplayTest, SecondaryClicksReachALibraryHeaderAndAnAreaThroughWhatLiesInIt) {
  SecondaryApp app;
  run_app("secondary", app);
  EXPECT_EQ(app.header_clicks, 1) << "one press and release on the header; one released off it";
  EXPECT_EQ(app.area_clicks, 1) << "one on the button inside the area; one dragged";
  EXPECT_FALSE(app.open) << "a primary click still folds the header";
}

// The pointer comes to rest on a widget; its tooltip shows after the delay,
// in a frame the toolkit asked for itself.
struct TooltipApp {
  static constexpr int move_frame = 5;
  static constexpr ScreenRect widget{{100, 200}, {220, 260}};
  int frame = 0;
  double moved_at = -1;
  double shown_at = -1;
  bool shown_early = false;

  void raw_input_hook(Context&, RawInput& input) {
    drop_window_pointer_events(input);
    if (frame + 1 == move_frame) input.events.push_back(PointerMovedEvent{widget.center()});
  }

  void update(Context& ctx, WindowFrame& f) {
    ++frame;
    begin_panel(ctx, "tooltip_panel", ScreenRect{{0, 100}, {600, 600}});
    const Response r = interact(ctx, widget, make_id("tooltip_widget"), Sense::clicks());
    if (frame == move_frame) moved_at = ctx.time();
    if (tooltip_phase(ctx, r) == TooltipPhase::Shown) {
      if (shown_at < 0) shown_at = ctx.time();
      if (frame == move_frame) shown_early = true;
      show_hover_text(ctx, r, "Explains the widget");
    }
    end_panel(ctx);
    if (shown_at >= 0 || ctx.time() > 10) {
      f.close();
    } else if (frame < move_frame) {
      f.request_repaint();
    }
  }
};

TEST_F(DisplayTest, TooltipShowsAfterTheHoverDelay) {
  TooltipApp app;
  run_app("tooltip", app);
  ASSERT_GE(app.moved_at, 0);
  ASSERT_GE(app.shown_at, 0) << "the tooltip never showed";
  EXPECT_FALSE(app.shown_early);
  const double delay = default_style(true).tooltip_delay_secs;
  EXPECT_GE(app.shown_at - app.moved_at, delay);
  EXPECT_LT(app.shown_at - app.moved_at, delay + 2) << "shown by the idle repaint, not by its own";
}

// Another thread wakes the idle window.
struct WakeApp {
  int frame = 0;
  std::thread waker;
  std::atomic<double> woken_at{-1};
  double frame_after_wake = -1;

  void raw_input_hook(Context&, RawInput&) {}

  void update(Context& ctx, WindowFrame& f) {
    ++frame;
    if (frame == 1) {
      waker = std::thread([this, w = ctx.waker(), start = ctx.time()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        woken_at = start + 0.2;
        w.wake();
      });
      return;  // no repaint asked for: the window idles
    }
    if (woken_at >= 0 && ctx.time() >= woken_at) {
      frame_after_wake = ctx.time();
      f.close();
    }
    if (ctx.time() > 10) f.close();
  }
};

TEST_F(DisplayTest, WakerFromAnotherThreadBringsAFrame) {
  WakeApp app;
  run_app("wake", app);
  if (app.waker.joinable()) app.waker.join();
  ASSERT_GE(app.frame_after_wake, 0);
  // Without the wake the window would idle until its ten-second close; the margin is for a
  // machine busy with other builds.
  EXPECT_LT(app.frame_after_wake - app.woken_at, 5.0);
}

// The window resized from outside while it idles, as a window manager does: the frame the resize
// wakes is laid out at the new size, so that nothing is left to draw once the resize has settled.
TEST_F(DisplayTest, AResizeIsLaidOutInTheFrameItWakes) {
  constexpr int resize_frame = 3;
  constexpr int width = 1400, height = 840;
  std::optional<X11Window> x11;
  std::vector<Vec2> sizes;  // each frame's screen, points
  struct ResizeApp {
    std::function<void(Context&, WindowFrame&)> step;
    void raw_input_hook(Context&, RawInput&) {}
    void update(Context& ctx, WindowFrame& f) { step(ctx, f); }
  } app;
  app.step = [&](Context& ctx, WindowFrame& f) {
    sizes.push_back(ctx.screen_rect().size());
    const int frame = static_cast<int>(sizes.size());
    if (frame < resize_frame) {
      f.request_repaint();
    } else if (frame == resize_frame && x11) {
      // The window's size reaches the program only through the window system's events.
      XResizeWindow(x11->display, x11->window, width, height);
      XSync(x11->display, False);
    } else if (sizes.back() == Vec2{width, height} || frame > resize_frame + 3) {
      f.close();
    }
    // No repaint asked for after the resize: only the window's events bring frames.
  };
  run_app("resize_test", app, &x11);
  if (HasFatalFailure()) return;
  if (!x11) GTEST_SKIP() << "not an X11 window";
  ASSERT_GT(sizes.size(), std::size_t{resize_frame});
  EXPECT_NE(sizes[resize_frame - 1], (Vec2{width, height}));
  EXPECT_EQ(sizes[resize_frame], (Vec2{width, height}));
}

// Two files dropped in one frame reach a later frame, in order, exactly once.
struct DropApp {
  static constexpr int drop_frame = 3;
  int frame = 0;
  std::vector<std::filesystem::path> received;
  int frames_with_drops = 0;

  void raw_input_hook(Context&, RawInput&) {}
  void update(Context&, WindowFrame& f) {
    ++frame;
    if (!f.dropped_files().empty()) {
      ++frames_with_drops;
      received.insert(received.end(), f.dropped_files().begin(), f.dropped_files().end());
    }
    if (frame == drop_frame) {
      post_file_drop("/tmp/first drop.png");
      post_file_drop("/tmp/second.wav");
    }
    if (frame >= drop_frame + 10 || frame > give_up_after_frames) {
      f.close();
    } else {
      f.request_repaint();
    }
  }
};

TEST_F(DisplayTest, FileDropsArriveAsTheFramesDroppedFiles) {
  DropApp app;
  run_app("drop", app);
  EXPECT_EQ(app.received,
            (std::vector<std::filesystem::path>{"/tmp/first drop.png", "/tmp/second.wav"}));
  EXPECT_EQ(app.frames_with_drops, 1);
}

constexpr Vec2 star_center{400, 400};
constexpr float star_outer = 200;
constexpr float star_inner = 80;
constexpr Color star_color = Color::from_rgb(255, 0, 0);
constexpr float glyph_size = 96;
constexpr Vec2 menu_glyph_at{900, 250};
constexpr Vec2 warning_glyph_at{1200, 250};

constexpr ScreenRect image_rect{{800, 600}, {840, 680}};
constexpr float stroke_width = 10;
constexpr ScreenRect inside_rect{{1000, 600}, {1100, 700}};
constexpr ScreenRect outside_rect{{1200, 600}, {1300, 700}};

Vec2 on_star(float angle, float radius) {
  return {star_center.x + radius * std::sin(angle), star_center.y - radius * std::cos(angle)};
}

// Paints a concave star and the two symbol glyphs on a black panel, then takes a
// screenshot once the glyph size is baked.
struct PaintApp {
  int frame = 0;
  std::optional<WindowImage> image;
  bool requested = false;
  ScreenRect menu_glyph_rect, warning_glyph_rect;
  bool glyphs_in_atlas = false;
  TextureHandle texture;

  void raw_input_hook(Context&, RawInput&) {}

  void update(Context& ctx, WindowFrame& f) {
    ++frame;
    begin_panel(ctx, "paint_test", ctx.screen_rect());
    Painter p = Painter::current(ctx);
    p.rect_filled(ctx.screen_rect(), {}, Color::black);
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
      star.push_back(on_star(std::numbers::pi_v<float> * static_cast<float>(i) / 5,
                             i % 2 == 0 ? star_outer : star_inner));
    }
    p.polygon(star, star_color, {});
    // Premultiplied pixels: opaque red above white at half alpha, drawn with the matching blend.
    if (!texture.valid()) {
      const std::uint8_t px[] = {255, 0, 0, 255, 128, 128, 128, 128};
      texture = ctx.textures().load("premultiplied", 1, 2, px,
                                    {TextureFilter::Nearest, TextureFilter::Nearest},
                                    Alpha::Premultiplied);
    }
    p.image(texture, image_rect, {{0, 0}, {1, 1}}, Color::white);
    p.rect_stroke(inside_rect, {}, Stroke{stroke_width, Color::white}, StrokeKind::Inside);
    p.rect_stroke(outside_rect, {}, Stroke{stroke_width, Color::white}, StrokeKind::Outside);
    const FontId font{glyph_size, FontFamily::proportional()};
    menu_glyph_rect = p.text(menu_glyph_at, Align2::left_top(), "\u2630", font, Color::white);
    warning_glyph_rect = p.text(warning_glyph_at, Align2::left_top(), "\u26a0", font, Color::white);
    end_panel(ctx);
    if (ctx.fonts().is_exact(font, ctx.pixels_per_point()) && !requested) {
      ImFont* face = ctx.font(font).font;
      glyphs_in_atlas =
          face && face->FindGlyphNoFallback(0x2630) && face->FindGlyphNoFallback(0x26A0);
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
  bool ink(int x, int y) const {
    return at({static_cast<float>(x), static_cast<float>(y)})[0] > 128;
  }
};

// Runs of ink along a column of the glyph's box.
int ink_runs_down(const Pixels& px, const ScreenRect& box, int x) {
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
int ink_width(const Pixels& px, const ScreenRect& box, int y) {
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

  // The premultiplied image over black: the half-alpha white is 128, not 64.
  EXPECT_EQ(px.at({820, 620})[0], 255);
  EXPECT_NEAR(px.at({820, 660})[0], 128, 2);
  EXPECT_NEAR(px.at({820, 660})[1], 128, 2);

  // Outlines run inside or outside the rectangle's edge.
  EXPECT_TRUE(px.ink(1005, 650));
  EXPECT_FALSE(px.ink(995, 650));
  EXPECT_FALSE(px.ink(1205, 650));
  EXPECT_TRUE(px.ink(1195, 650));

  // ☰: three bars, so a column through the middle crosses ink three times.
  const ScreenRect menu = app.menu_glyph_rect;
  EXPECT_EQ(ink_runs_down(px, menu, static_cast<int>(menu.center().x)), 3);
  // ⚠: a triangle, wide at its foot and narrow at its top.
  const ScreenRect warn = app.warning_glyph_rect;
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

// Pixels given as the renderer's ARGB words show the colours of those words, in a texture made
// from them and in one made from RGBA bytes and given words later; bytes given after words show
// as bytes again.
struct PixelOrderApp {
  static constexpr ScreenRect from_words{{100, 100}, {200, 200}};
  static constexpr ScreenRect words_later{{300, 100}, {400, 200}};
  static constexpr ScreenRect bytes_again{{500, 100}, {600, 200}};
  static constexpr TextureOptions nearest{TextureFilter::Nearest, TextureFilter::Nearest};
  static constexpr std::uint32_t word = 0xff2050a0u;  // red 0x20, green 0x50, blue 0xa0

  int frame = 0;
  TextureHandle made_from_words, bytes_then_words, words_then_bytes;
  std::optional<WindowImage> image;

  void raw_input_hook(Context&, RawInput&) {}

  void update(Context& ctx, WindowFrame& f) {
    ++frame;
    const std::uint32_t words[] = {word};
    const std::uint8_t grey[] = {90, 90, 90, 255};
    const std::uint8_t orange[] = {250, 120, 10, 255};
    begin_panel(ctx, "pixel_order_test", ctx.screen_rect());
    Painter p = Painter::current(ctx);
    p.rect_filled(ctx.screen_rect(), {}, Color::black);
    if (frame == 1) {
      made_from_words =
          ctx.textures().load("words", 1, 1, std::span<const std::uint32_t>(words), nearest);
      bytes_then_words =
          ctx.textures().load("bytes", 1, 1, std::span<const std::uint8_t>(grey), nearest);
      bytes_then_words.set(1, 1, std::span<const std::uint32_t>(words));
      words_then_bytes =
          ctx.textures().load("again", 1, 1, std::span<const std::uint32_t>(words), nearest);
      words_then_bytes.set(1, 1, std::span<const std::uint8_t>(orange));
    }
    p.image(made_from_words, from_words, {{0, 0}, {1, 1}}, Color::white);
    p.image(bytes_then_words, words_later, {{0, 0}, {1, 1}}, Color::white);
    p.image(words_then_bytes, bytes_again, {{0, 0}, {1, 1}}, Color::white);
    end_panel(ctx);
    if (frame == 3) f.request_screenshot([this](WindowImage shot) { image = std::move(shot); });
    if (frame >= 4) {
      f.close();
    } else {
      f.request_repaint();
    }
  }
};

TEST_F(DisplayTest, TexturesFromArgbWordsShowTheirColours) {
  PixelOrderApp app;
  run_app("pixel_order", app);
  ASSERT_TRUE(app.image.has_value()) << "no screenshot";
  const Pixels px{*app.image};
  const auto colour = [&](ScreenRect r) {
    const std::uint8_t* c = px.at(r.center());
    return std::array<int, 3>{c[0], c[1], c[2]};
  };
  const std::array<int, 3> from_word{0x20, 0x50, 0xa0};
  EXPECT_EQ(colour(PixelOrderApp::from_words), from_word);
  EXPECT_EQ(colour(PixelOrderApp::words_later), from_word);
  EXPECT_EQ(colour(PixelOrderApp::bytes_again), (std::array<int, 3>{250, 120, 10}));
}

// One object across two windows, as a caller that outlives its window: the texture it made in
// the first is no longer valid once that window has closed, so pixels handed to it in the
// second, whose context gives out the same GL names again, land in none of the second's
// textures, and drawing it draws nothing.
struct TwoWindowsApp {
  static constexpr ScreenRect own_rect{{100, 100}, {200, 200}};
  static constexpr ScreenRect kept_rect{{300, 100}, {400, 200}};
  static constexpr TextureOptions nearest{TextureFilter::Nearest, TextureFilter::Nearest};

  int window = 1;
  int frame = 0;
  TextureHandle kept;  // made in the first window
  TextureHandle own;   // made in the second
  bool kept_valid_while_open = false;
  std::optional<WindowImage> image;

  void raw_input_hook(Context&, RawInput&) {}

  void update(Context& ctx, WindowFrame& f) {
    ++frame;
    const std::uint8_t red[] = {255, 0, 0, 255};
    const std::uint8_t green[] = {0, 255, 0, 255};
    const std::uint8_t blue[] = {0, 0, 255, 255};
    begin_panel(ctx, "two_windows_test", ctx.screen_rect());
    Painter p = Painter::current(ctx);
    p.rect_filled(ctx.screen_rect(), {}, Color::black);
    if (window == 1) {
      if (!kept.valid()) kept = ctx.textures().load("kept", 1, 1, red, nearest);
      kept_valid_while_open = kept.valid();
    } else {
      if (!own.valid()) own = ctx.textures().load("own", 1, 1, green, nearest);
      kept.set(1, 1, blue);
      p.image(own, own_rect, {{0, 0}, {1, 1}}, Color::white);
      p.image(kept, kept_rect, {{0, 0}, {1, 1}}, Color::white);
      if (frame == 3) f.request_screenshot([this](WindowImage shot) { image = std::move(shot); });
    }
    end_panel(ctx);
    if (frame >= 4) {
      f.close();
    } else {
      f.request_repaint();
    }
  }
};

TEST_F(DisplayTest, ATextureKeptPastItsWindowIsInvalidAndTouchesNoTextureOfTheNext) {
  TwoWindowsApp app;
  run_app("texture_first", app);
  EXPECT_TRUE(app.kept_valid_while_open);
  EXPECT_FALSE(app.kept.valid()) << "its window has closed";
  EXPECT_EQ(app.kept.id(), nullptr);
  app.window = 2;
  app.frame = 0;
  run_app("texture_second", app);
  ASSERT_TRUE(app.image.has_value()) << "no screenshot";
  const Pixels px{*app.image};
  const std::uint8_t* own = px.at(TwoWindowsApp::own_rect.center());
  EXPECT_EQ((std::array<int, 3>{own[0], own[1], own[2]}), (std::array<int, 3>{0, 255, 0}))
      << "the second window's texture kept its pixels";
  EXPECT_TRUE(px.black(TwoWindowsApp::kept_rect.center())) << "the kept texture draws nothing";
}

}  // namespace
}  // namespace kinu::ui

namespace kinu::ui {
namespace {

// An undecorated window over the rest.
void window_over(ImVec2 pos, ImVec2 size, const char* text) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::Begin("over", nullptr, ImGuiWindowFlags_NoDecoration);
  ImGui::TextUnformatted(text);
  ImGui::End();
}

// The end of frame `frame` (counted from 1) of a window that shows `states` states in turn, each
// for `per_state` frames: a screenshot on each state's last frame, then the next frame at once, or
// the close after the last.
void end_state_frame(WindowFrame& f, int frame, int per_state, int states,
                     std::vector<WindowImage>& images) {
  if (frame % per_state == 0) {
    f.request_screenshot([&images](WindowImage shot) { images.push_back(std::move(shot)); });
  }
  if (frame >= states * per_state) {
    f.close();
  } else {
    f.request_repaint();
  }
}

// Scenes a window shows in turn, each for two frames with a screenshot on the second: a box that
// moves, soft-edged discs, a text that changes, a texture whose pixels change in place, a window
// that opens over the rest, and a translucent disc that moves in a strip where nothing else draws
// (only the clear lies under it). A window keeps its last picture and redraws only what a frame
// changed; each scene must show exactly as a window that draws it first, and so whole, shows it.
struct ScenesApp {
  static constexpr TextureOptions nearest{TextureFilter::Nearest, TextureFilter::Nearest};
  static constexpr int frames_per_scene = 2;
  static constexpr float bare_strip = 120;  // the width, at the right, that no panel covers

  std::vector<int> order;
  int frame = 0;
  TextureHandle tile;
  int tile_scene = -1;
  std::vector<WindowImage> images;

  void raw_input_hook(Context&, RawInput& input) { drop_window_pointer_events(input); }

  void update(Context& ctx, WindowFrame& f) {
    const std::size_t at = static_cast<std::size_t>(frame / frames_per_scene);
    const int scene = order[at];
    ++frame;
    std::array<std::uint8_t, 4 * 4 * 4> pixels{};
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint8_t>(i * 13 + scene * 71);
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    if (!tile.valid()) {
      tile = ctx.textures().load("tile", 4, 4, pixels, nearest);
    } else if (tile_scene != scene) {
      tile.set(4, 4, pixels);
    }
    tile_scene = scene;

    const ScreenRect screen = ctx.screen_rect();
    ImGui::GetBackgroundDrawList()->AddCircleFilled(
        ImVec2(screen.max.x - bare_strip / 2, 120.5f + 90.0f * static_cast<float>(scene)), 30.0f,
        IM_COL32(250, 220, 90, 150));
    const ScreenRect panel{screen.min, {screen.max.x - bare_strip, screen.max.y}};
    begin_panel(ctx, "scenes", panel);
    Painter p = Painter::current(ctx);
    p.rect_filled(panel, {}, Color::from_rgb(40, 44, 52));
    const float x = 100.5f + 130.25f * static_cast<float>(scene);
    p.rect_filled(ScreenRect{{x, 200.5f}, {x + 80, 260}}, Rounding::same(6),
                  Color::from_rgb(230, 80, 40));
    p.circle_filled({700.3f, 400.6f}, 30.0f + 7.5f * static_cast<float>(scene),
                    Color::from_rgba_unmultiplied(90, 160, 250, 170));
    p.text({300, 500}, Align2::left_top(), "Scene " + std::to_string(scene * 7919),
           FontId{18, FontFamily::proportional()}, Color::white);
    p.image(tile, ScreenRect{{900, 300}, {964, 364}}, {{0, 0}, {1, 1}}, Color::white);
    end_panel(ctx);
    if (scene == 3) window_over(ImVec2(650.5f, 350.25f), ImVec2(200, 120), "Above the rest");
    end_state_frame(f, frame, frames_per_scene, static_cast<int>(order.size()), images);
  }
};

TEST_F(DisplayTest, EachFrameShowsAsTheSameFrameDrawnWhole) {
  ScenesApp in_turn;
  in_turn.order = {0, 1, 2, 3, 1, 0, 3, 2};
  run_app("scenes_in_turn", in_turn);
  ASSERT_EQ(in_turn.images.size(), in_turn.order.size());
  for (std::size_t i = 0; i < in_turn.order.size(); ++i) {
    const int scene = in_turn.order[i];
    SCOPED_TRACE(testing::Message() << "scene " << scene << " at " << i << " in turn");
    ScenesApp alone;
    alone.order = {scene};
    run_app("scene_alone", alone);
    ASSERT_EQ(alone.images.size(), 1u);
    ASSERT_EQ(in_turn.images[i].width, alone.images[0].width);
    ASSERT_EQ(in_turn.images[i].height, alone.images[0].height);
    EXPECT_TRUE(in_turn.images[i].rgba == alone.images[0].rgba);
    // Drawn at all: the box where this scene puts it.
    const Pixels px{alone.images[0]};
    EXPECT_GT(px.at({140.0f + 130.25f * static_cast<float>(scene), 230})[0], 200);
  }
}

}  // namespace
}  // namespace kinu::ui

namespace kinu::ui {
namespace {

// A picture of the renderer's opaque words drawn at its own size is copied into the frame where
// the GL rasterises on the processor, and RGBA bytes are always sampled: the same pixels given
// either way must show alike, whole, cut by a clip, under a window, with new pixels, and redrawn
// only in part where a box that moves over it is all that changed. Each state is shown for two
// frames, with a screenshot on the second.
struct PictureApp {
  static constexpr std::uint32_t width = 96, height = 64;
  static constexpr int frames_per_state = 2, states = 3;

  bool words = true;
  int frame = 0;
  int version = -1;
  TextureHandle picture;
  std::vector<WindowImage> images;

  static std::uint32_t word(std::uint32_t x, std::uint32_t y, int v) {
    const auto u = static_cast<std::uint32_t>(v);
    return 0xFF000000u | ((x * 7 + u * 50) & 255) << 16 | ((y * 5 + u * 20) & 255) << 8 |
           ((x ^ y) & 255);
  }

  void raw_input_hook(Context&, RawInput& input) { drop_window_pointer_events(input); }

  void update(Context& ctx, WindowFrame& f) {
    const int state = frame / frames_per_state;
    ++frame;
    if (const int v = state == 0 ? 0 : 1; v != version) {
      version = v;
      std::vector<std::uint32_t> argb(std::size_t{width} * height);
      for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) argb[y * width + x] = word(x, y, v);
      }
      constexpr TextureOptions nearest{TextureFilter::Nearest, TextureFilter::Nearest};
      if (words) {
        if (!picture.valid())
          picture = ctx.textures().load("picture", width, height, argb, nearest);
        else
          picture.set(width, height, argb);
      } else {
        std::vector<std::uint8_t> rgba;
        for (const std::uint32_t w : argb) {
          rgba.insert(rgba.end(),
                      {static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 8),
                       static_cast<std::uint8_t>(w), 255});
        }
        if (!picture.valid())
          picture = ctx.textures().load("picture", width, height, rgba, nearest);
        else
          picture.set(width, height, rgba);
      }
    }
    begin_panel(ctx, "pictures", ctx.screen_rect());
    Painter p = Painter::current(ctx);
    p.rect_filled(ctx.screen_rect(), {}, Color::from_rgb(40, 44, 52));
    const ScreenRect full{{0, 0}, {1, 1}};
    p.image(picture, ScreenRect{{200, 150}, {296, 214}}, full, Color::white);
    p.with_clip_rect(ScreenRect{{400, 0}, {440, 1000}})
        .image(picture, ScreenRect{{400, 150}, {496, 214}}, full, Color::white);
    const float box_x = 250.0f + 20.0f * static_cast<float>(state);
    p.rect_filled(ScreenRect{{box_x, 180}, {box_x + 30, 240}}, {}, Color::from_rgb(230, 80, 40));
    end_panel(ctx);
    window_over(ImVec2(230, 190), ImVec2(120, 60), "Over");
    end_state_frame(f, frame, frames_per_state, states, images);
  }
};

TEST_F(DisplayTest, APictureCopiedAtItsOwnSizeShowsAsTheSamePixelsSampled) {
  PictureApp copied, sampled;
  sampled.words = false;
  run_app("picture_words", copied);
  run_app("picture_bytes", sampled);
  ASSERT_EQ(copied.images.size(), static_cast<std::size_t>(PictureApp::states));
  ASSERT_EQ(sampled.images.size(), copied.images.size());
  for (std::size_t i = 0; i < copied.images.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "state " << i);
    ASSERT_EQ(copied.images[i].width, sampled.images[i].width);
    ASSERT_EQ(copied.images[i].height, sampled.images[i].height);
    EXPECT_TRUE(copied.images[i].rgba == sampled.images[i].rgba);
    // Drawn at all, upright: the picture's pixel (5, 3) where the window puts it.
    const std::uint32_t w = PictureApp::word(5, 3, i == 0 ? 0 : 1);
    const std::uint8_t* px = Pixels{copied.images[i]}.at({205, 153});
    const std::array<int, 3> expected{static_cast<int>(w >> 16 & 255),
                                      static_cast<int>(w >> 8 & 255), static_cast<int>(w & 255)};
    EXPECT_EQ((std::array<int, 3>{px[0], px[1], px[2]}), expected);
  }
}

}  // namespace
}  // namespace kinu::ui
