// The Classic controls' looks read back from the pixels of a window, in the dark and the light
// theme: the kit's separator bars, read-only field, warning icon, disabled button and selected
// option; the panel strip's buttons, grip and collapse button, tab strips and tabs, the panel
// menu and flyout collapse buttons, document tabs and scroll rails; number fields, the slider,
// text, search, hex and colour fields; and the Classic library's list, header, box and preview
// in the studio. Pictures go to the folder KINU_LOOKS_SHOTS names, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/startup_steps.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "doc/session.hpp"
#include "classic/chrome.hpp"
#include "classic/choices.hpp"
#include "classic/look.hpp"
#include "classic/number_fields.hpp"
#include "classic/text_fields.hpp"
#include "color.hpp"
#include "documents_fixture.hpp"
#include "sha256.hpp"
#include "library/items.hpp"
#include "library_fixture.hpp"
#include "png_file.hpp"
#include "studio_prefs.hpp"
#include "prefs/panels.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "looks_pixels.hpp"
#include "ui_harness.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/layout.hpp"

// Its own namespace: its helpers share names with other window tests'.
namespace kinu::app::controls_looks_gui {
namespace {

using testing::distance;
using testing::Rgb;
using testing::save_picture;
using testing::text_of;

// Alpha is dropped, so a style colour read through this can be compared with a pixel as it stands
// only while it is opaque; a translucent one first has to be mixed with what lies under it by
// covered().
Rgb rgb_of(ui::Color c) { return {c.r, c.g, c.b}; }

// What a pixel shows when `share` of it is covered by `over` and the rest by `under`.
Rgb covered(Rgb over, Rgb under, double share) {
  Rgb out{};
  // Each channel is mixed and rounded on its own. Grey 125 covering 0.6 of a pixel over grey 47
  // gives 75 + 18.8, so 94. A share of 1 returns `over` and a share of 0 returns `under` exactly,
  // so text_share can use the same mix at both ends of its range.
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<int>(std::lround(share * over[i] + (1 - share) * under[i]));
  return out;
}

// The pixel nearest to `want` within a box of pixels: text and slanted strokes are anti-aliased,
// and only their inmost pixels reach the colour they are drawn in.
int nearest_in(const testing::Pixels& px, ui::ScreenRect box, Rgb want) {
  // 255 is the largest difference an 8-bit channel can show, so a box that holds no sample returns
  // it and fails the row's tolerance instead of passing unseen.
  int best = 255;
  // Starting half a point in and stepping by one reads each pixel once, at its middle when the box
  // has whole coordinates: a box from 20 to 23 is read at 20.5, 21.5 and 22.5. text_share walks
  // its box in the same way.
  for (float y = box.min.y + 0.5f; y < box.max.y; y += 1) {
    for (float x = box.min.x + 0.5f; x < box.max.x; x += 1)
      best = std::min(best, distance(px.at(x, y), want));
  }
  return best;
}

// One row of the table: what is measured, the Part's colour, the pixels seen.
struct Row {
  std::string what;
  Rgb want;
  Rgb seen;
  // The largest distance allowed between `seen` and `want`. A row that leaves it out demands the
  // exact colour, which suits flat fills; rows whose colour comes from partial coverage or
  // blending give their own value to absorb rounding.
  int tolerance = 0;
};
// For colours that may sit on any pixel of a region. The search is done before the row is built:
// `nearest` has to come from nearest_in called with the same colour as `want`, or the failure
// message names a colour that was not looked for.
struct NearRow {
  std::string what;
  Rgb want;
  int nearest;
  int tolerance;
};

// The checks are EXPECTs, so one wrong colour does not hide the others: a failing run lists each
// row of the table that is off, with the colour seen beside the colour wanted.
void expect_rows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_LE(distance(r.seen, r.want), r.tolerance)
        << r.what << ": seen " << text_of(r.seen) << ", the look's " << text_of(r.want);
  }
}
void expect_near_rows(const std::vector<NearRow>& rows) {
  for (const NearRow& r : rows) {
    EXPECT_LE(r.nearest, r.tolerance) << r.what << ": no pixel within " << r.tolerance << " of "
                                      << text_of(r.want) << " (nearest " << r.nearest << " away)";
  }
}

// Text is anti-aliased: its pixels are mixes of its colour and what lies under it. The largest
// share of `want` over `under` among the pixels of `box` that are such a mix (within 4 in every
// channel): a text drawn in another colour has no pixel on that line.
double text_share(const testing::Pixels& px, ui::ScreenRect box, Rgb want, Rgb under) {
  // The squared length of the step from `under` to `want`, with the channels as three axes.
  // Dividing a pixel's dot product with that step by this length gives how far along the step the
  // pixel lies, from 0 at `under` to 1 at `want`.
  double span = 0;
  for (int i = 0; i < 3; ++i) span += double(want[i] - under[i]) * (want[i] - under[i]);
  // With equal colours there is no line to measure along and the division below would be by zero.
  // Returning 0 makes the row fail, since text in the colour of its own background cannot be told
  // from it.
  if (span == 0) return 0;
  double best = 0;
  for (float y = box.min.y + 0.5f; y < box.max.y; y += 1) {
    for (float x = box.min.x + 0.5f; x < box.max.x; x += 1) {
      const Rgb c = px.at(x, y);
      double dot = 0;
      for (int i = 0; i < 3; ++i) dot += double(c[i] - under[i]) * (want[i] - under[i]);
      // For 235 over 47, a pixel of 160 in each channel gives 113 / 188, about 0.6. Pixels beyond
      // either end are clamped to that end, and the distance test that follows then drops those
      // that lie off the line or more than 4 past it.
      const double share = std::clamp(dot / span, 0.0, 1.0);
      if (distance(c, covered(want, under, share)) <= 4) best = std::max(best, share);
    }
  }
  return best;
}
struct TextRow {
  std::string what;
  Rgb want;
  double share;
};
// The glyphs' inmost pixels carry at least 0.6 of the text's colour.
void expect_text_rows(const std::vector<TextRow>& rows) {
  // Greys all lie on one line, so for grey text this floor does the telling apart: text of 125
  // over 47, measured for 235, still yields pixels that are proper mixes, but their share stops at
  // 78 / 188, about 0.41, and the row fails.
  for (const TextRow& r : rows) {
    EXPECT_GE(r.share, 0.6) << r.what << ": no pixel of the text carries " << text_of(r.want)
                            << " (best share " << r.share << ")";
  }
}

// The dark value comes first and the light one second, everywhere in the tables below. A swapped
// pair fails in both themes, unless the two values are the same.
Rgb by_look(bool dark, Rgb d, Rgb l) { return dark ? d : l; }

// The area each picture is drawn in. The bodies place their widgets at fixed positions within
// these 1000 by 700 points and far enough apart that no measured spot falls on a neighbour, so a
// new widget needs a free place here.
constexpr ui::ScreenRect panel{{0, 0}, {1000, 700}};

struct ClassicControlsLooksGui : testing::WindowTest {
  // Draws `body` in a Classic panel every frame, with the pointer events `input` plans, and
  // returns the picture after frame `frames`.
  std::optional<ui::WindowImage> picture(const std::string& name, bool dark,
                                         const std::function<void(ui::Context&)>& body,
                                         const std::function<void(int, ui::RawInput&)>& input,
                                         int frames = 12) {
    // Stays empty when the run ends before a picture arrives, so each caller asserts on the result
    // before it reads pixels from it.
    std::optional<ui::WindowImage> shot;
    testing::FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      if (input) input(frame, in);
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      // Theme and style are set in each frame before the panel begins, so the panel's own fill and
      // all that `body` draws use them from the first frame on.
      ctx.set_dark_theme(dark);
      classic::apply_classic_style(ctx, true);
      testing::begin_test_panel(ctx, "controls_looks_panel", panel);
      body(ctx);
      testing::end_test_panel(ctx);
      // The pointer events of these tests come in frames 3 and 4, which leaves about eight frames
      // for hovering, focus and layout to settle before the default frame 12 is pictured. An event
      // planned for a later frame may not show.
      if (frame == frames)
        wf.request_screenshot([&shot](ui::WindowImage i) { shot = std::move(i); });
      // The picture is delivered through a callback, so drawing goes on after it is asked for:
      // with 12 frames this returns true up to frame 13 and ends the run in frame 14. The callback
      // writes to the local `shot`, which outlives the run.
      return frame < frames + 2;
    };
    run(name.c_str(), script);
    // The theme is added to the name so that the dark and the light pass of a test do not
    // overwrite each other's picture.
    if (shot) save_picture(name + (dark ? "_dark" : "_light"), *shot);
    return shot;
  }
};

ui::Vec2 mid(ui::ScreenRect r) { return r.center(); }

// The kit's primitives of the Classic look: the separator bar, the toolbar separator, the
// read-only field, the warning icon, a disabled button and a selected option.
TEST_F(ClassicControlsLooksGui, TheKitsPrimitivesShowTheClassicColours) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // `body` refills these rectangles in each frame, and they keep their values after the run. The
    // pixel checks and the pointer plans of later runs read them, so they are valid only once a
    // first picture has been made.
    ui::ScreenRect bar, toolbar_sep, readonly, warning, disabled, option, combo;
    Rgb panel_fill{};
    const auto body = [&](ui::Context& ctx) {
      // Taken from the live style and not written out as a number, so the rows that compare with
      // the bare panel follow whatever fill the theme gives it.
      panel_fill = rgb_of(ctx.style().visuals.panel_fill);
      widgets::set_cursor_screen_pos({20, 20});
      if (widgets::begin_child(ui::make_id("bar_area"), {200, 10})) {
        classic::classic_separator_line(ctx);
      }
      // end_child is called whether or not begin_child returned true; only the content depends on
      // the result. The combo box further down differs: end_combo runs only when the combo is
      // open.
      widgets::end_child();
      bar = {{20, 20}, {220, 22}};
      widgets::set_cursor_screen_pos({20, 40});
      // The separator's rectangle is built from the cursor, which has to be read before the call
      // that draws it. The height comes from the style's interact size, so the middle row measured
      // later follows the toolbar's height.
      const ui::Vec2 at = widgets::cursor_screen_pos();
      classic::toolbar_separator(ctx);
      toolbar_sep = {at, at + ui::Vec2{1, ctx.style().spacing.interact_size.y}};
      widgets::set_cursor_screen_pos({20, 80});
      if (widgets::begin_child(ui::make_id("readonly_area"), {200, 30})) {
        readonly = classic::classic_readonly_field(ctx, "Graphic", "Read only").rect;
      }
      widgets::end_child();
      warning = {{300, 20}, {318, 36}};
      classic::paint_warning_icon(ui::Painter::current(ctx), warning);
      widgets::set_cursor_screen_pos({20, 130});
      {
        // Both scopes act until the closing brace. Without the inner block the disabled state and
        // the button colours would carry over to the selected option and the combo box drawn after
        // it.
        const widgets::DisabledScope off(true);
        const ui::StyleScope look(ctx, [&](ui::Style& s) { classic::button_visuals(ctx, s); });
        disabled = widgets::toolkit_button(ctx, "Disabled button wide").rect;
      }
      widgets::set_cursor_screen_pos({20, 180});
      if (widgets::begin_child(ui::make_id("option_area"), {200, 30})) {
        option = classic::classic_option_entry(ctx, true, "Selected").rect;
      }
      widgets::end_child();
      widgets::set_cursor_screen_pos({20, 230});
      const widgets::ComboResponse c = widgets::begin_combo(
          ctx, ui::make_id("looks_combo"), "Normal", 150, classic::classic_combo_box(ctx, {}));
      combo = c.button.rect;
      if (c.open) widgets::end_combo(ctx);
    };
    const auto shot = picture("kit_primitives", dark, body, {});
    // The position comes from the previous run, which has already filled `combo`. The same body
    // lays out the same widgets in the same places, so the spot is still right; this run cannot
    // come before the plain picture.
    const auto on_combo = [&](int frame, ui::RawInput& in) {
      if (frame == 3) in.events.push_back(testing::move_to({combo.max.x - 40, mid(combo).y}));
    };
    const auto hovered = picture("kit_combo_hovered", dark, body, on_combo);
    // A failed ASSERT leaves the whole test and not just this pass of the loop, so when the dark
    // theme yields no picture the light one is not tried.
    ASSERT_TRUE(hovered.has_value());
    expect_rows({{"hovered combo box fill (entry 20)", by_look(dark, {30, 30, 30}, {218, 218, 218}),
                  testing::Pixels{*hovered}.at(combo.max.x - 40, combo.min.y + 3)}});
    ASSERT_TRUE(shot.has_value());
    const testing::Pixels px{*shot};
    // The box runs from 300 to 318, so its middle, 309, is an edge between two pixel columns. A
    // mark 1.8 wide spans 308.1 to 309.9 and covers 0.9 of each; over the triangle's orange the
    // column left of the edge shows about 59, 49, 37.
    const float cx = warning.center().x;
    expect_rows({
        {"separator bar (entry 4)", by_look(dark, {30, 30, 30}, {205, 205, 205}), px.at(100, 21)},
        // 0.8 wide: the one pixel column holding its middle, in its colour.
        {"toolbar separator (entry 65)", by_look(dark, {68, 68, 68}, {205, 205, 205}),
         px.at(toolbar_sep.min.x + 0.5f, mid(toolbar_sep).y)},
        {"read-only field fill (entry 18)", by_look(dark, {63, 63, 63}, {226, 226, 226}),
         px.at(readonly.max.x - 40, mid(readonly).y)},
        {"warning triangle", {244, 151, 28}, px.at(cx - 4.5f, warning.max.y - 1.5f)},
        // The bar is 1.8 wide across two pixel columns, each covered to 0.9.
        {"warning mark", covered({38, 38, 38}, {244, 151, 28}, 0.9),
         px.at(cx - 0.5f, warning.min.y + 8), 2},
        {"disabled button fill (entry 18)", by_look(dark, {63, 63, 63}, {226, 226, 226}),
         px.at(disabled.max.x - 3, disabled.min.y + 3), 1},
        {"selected option fill (entry 6)", by_look(dark, {85, 85, 85}, {206, 206, 206}),
         px.at(option.max.x - 3, mid(option).y)},
        // The toolkit's selectable button with the Classic colours: a widget's 3-point corners,
        // unlike the square rows of lists and menus. The corner pixel lies mostly outside the
        // arc, nearer the panel than the fill; the edge below the corner is filled.
        {"selected option's corner, rounded", panel_fill,
         px.at(option.min.x + 0.5f, option.min.y + 0.5f),
         distance(by_look(dark, {85, 85, 85}, {206, 206, 206}), panel_fill) / 2},
        {"selected option's left edge", by_look(dark, {85, 85, 85}, {206, 206, 206}),
         px.at(option.min.x + 0.5f, mid(option).y)},
    });
    // The read-only field and the disabled button share this pair of text and fill. text_share
    // needs both, because it judges a glyph's pixels as mixes of the one over the other.
    const Rgb field_text = by_look(dark, {113, 113, 113}, {150, 150, 150});
    const Rgb field_fill = by_look(dark, {63, 63, 63}, {226, 226, 226});
    const Rgb selected_text = by_look(dark, {255, 255, 255}, {15, 15, 15});
    const Rgb selected_fill = by_look(dark, {85, 85, 85}, {206, 206, 206});
    expect_text_rows({
        {"read-only field text (entry 19)", field_text,
         text_share(px,
                    {{readonly.min.x + 8, readonly.min.y}, {readonly.min.x + 60, readonly.max.y}},
                    field_text, field_fill)},
        {"disabled button text (entry 19)", field_text,
         text_share(px, disabled, field_text, field_fill)},
        {"selected option text (entry 7)", selected_text,
         text_share(px, option, selected_text, selected_fill)},
    });
  }
}

// The panel chrome: a strip button with its flyout open, the strip's grip and collapse button,
// a tab strip with a selected and an unselected tab, the panel menu and flyout collapse
// buttons, document tabs with the "+" button, and two scroll rails; then with the pointer on the
// unselected tab.
TEST_F(ClassicControlsLooksGui, ThePanelChromeShowsTheClassicColours) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    constexpr ui::ScreenRect strip_button{{20, 300}, {140, 324}};
    constexpr ui::ScreenRect grip_header{{160, 300}, {260, 320}};
    constexpr ui::ScreenRect collapse_header{{280, 300}, {400, 316}};
    constexpr ui::ScreenRect blocked_header{{280, 330}, {400, 346}};
    constexpr ui::ScreenRect v_rail{{500, 300}, {508, 400}};
    constexpr ui::ScreenRect h_rail{{520, 300}, {620, 308}};
    // Filled by `body` from the cursor positions the tab functions hand back. The buttons, headers
    // and rails above are given their rectangles outright, so those are known before anything is
    // drawn.
    ui::ScreenRect strip, doc_strip, selected_tab, other_tab, doc_tab, other_doc, plus;
    Rgb panel_fill{};
    const auto body = [&](ui::Context& ctx) {
      panel_fill = rgb_of(ctx.style().visuals.panel_fill);
      classic::classic_panel_title_toggle(ctx, strip_button, ui::make_id("looks_strip_item"),
                                          "Library", true, false, prefs::PanelKind::Library);
      classic::classic_panel_header_background(ctx, grip_header);
      classic::classic_strip_collapse_button(ctx, collapse_header, ui::make_id("looks_chevron"),
                                             true, false);
      classic::classic_strip_collapse_button(ctx, blocked_header,
                                             ui::make_id("looks_chevron_blocked"), true, true);
      widgets::set_cursor_screen_pos({20, 360});
      if (widgets::begin_child(ui::make_id("looks_tab_strip"), {400, 40})) {
        // The returned rectangle is the real strip, 17 tall within a child 40 tall, and the tabs
        // and both buttons are laid out against it. It has to be drawn first, since the tabs paint
        // over it.
        strip = classic::classic_tab_background(ctx, 17, classic::tab_strip_fill(dark, true));
        float x = strip.min.x;
        // classic_tab_button takes `x` by reference and moves it to the tab's right edge. The left
        // edge has to be saved before the call to rebuild the tab's rectangle, and the next tab
        // starts where this one stopped.
        const float first = x;
        classic::classic_tab_button(ctx, strip.min.y, strip.max.y, x, ui::make_id("looks_tab", 1),
                                    "Library", 11, true, 0, 19, true);
        selected_tab = {{first, strip.min.y}, {x, strip.max.y}};
        const float second = x;
        classic::classic_tab_button(ctx, strip.min.y, strip.max.y, x, ui::make_id("looks_tab", 2),
                                    "Properties", 11, false, 0, 19, true);
        other_tab = {{second, strip.min.y}, {x, strip.max.y}};
        classic::classic_panel_menu_button(ctx, strip, ui::make_id("looks_menu"));
        classic::classic_flyout_collapse_button(ctx, strip, ui::make_id("looks_collapse"));
      }
      widgets::end_child();
      widgets::set_cursor_screen_pos({20, 420});
      if (widgets::begin_child(ui::make_id("looks_doc_strip"), {400, 40})) {
        doc_strip = classic::classic_tab_background(ctx, 24, classic::tab_strip_fill(dark, true));
        // The document strip works in the same way: `from` keeps each tab's left edge while `x`
        // moves on, and the new document button comes last, so its place depends on how wide the
        // two tabs before it turned out.
        float x = doc_strip.min.x;
        float from = x;
        classic::classic_document_tab(ctx, doc_strip, x, 1, "Untitled 1", "details", true);
        doc_tab = {{from, doc_strip.min.y}, {x, doc_strip.max.y}};
        from = x;
        classic::classic_document_tab(ctx, doc_strip, x, 2, "Scene", "details", false);
        other_doc = {{from, doc_strip.min.y}, {x, doc_strip.max.y}};
        from = x;
        classic::classic_new_document_tab_button(ctx, doc_strip, x);
        plus = {{from, doc_strip.min.y}, {x, doc_strip.max.y}};
      }
      widgets::end_child();
      // Both rails are 100 long. With the values 0, 50 and 200 the handle is expected at the start
      // of the rail: the rows below read it 10 points in from the start and the bare track 10
      // points from the end.
      classic::classic_scroll_rail(ctx, v_rail, "Scroll Looks", true, 0, 50, 200);
      classic::classic_scroll_rail(ctx, h_rail, "Scroll Looks Across", false, 0, 50, 200);
    };
    const auto shot = picture("panel_chrome", dark, body, {});
    ASSERT_TRUE(shot.has_value());
    const testing::Pixels px{*shot};
    const Rgb bright = by_look(dark, {235, 235, 235}, {25, 25, 25});
    const Rgb quiet = by_look(dark, {205, 205, 205}, {80, 80, 80});
    const Rgb strip_fill = by_look(dark, {47, 47, 47}, {236, 236, 236});
    const Rgb strip_line = by_look(dark, {41, 41, 41}, {214, 214, 214});
    const float sy = strip.center().y;
    // For this header the grip's first dot begins at 210 − 9.04 = 200.96 and ends at 201.76. Its
    // middle, 201.36, lies in column 201, which is the column the row below reads.
    const float grip_x = grip_header.center().x - 9.04f;
    // The tab divider's place depends on the width of the titles, so its coverage is worked out
    // from where it falls. With a right edge of 120.3 the line is centred on 119.8; the column
    // centred on 119.5 is then covered to 0.7 and the one centred on 120.5 to 0.3. Centred on
    // 119.2, the first still gets 0.7 and the second, limited at zero, shows the bare strip.
    expect_rows({
        {"strip button fill", by_look(dark, {58, 58, 58}, {236, 236, 236}),
         px.at(strip_button.max.x - 4, mid(strip_button).y)},
        {"strip button border", by_look(dark, {84, 84, 84}, {190, 190, 190}),
         px.at(strip_button.min.x + 0.5f, mid(strip_button).y)},
        // 0.8 wide, 1.6 tall from top + 4.8: the one column holding its middle, full on row 5.
        {"strip grip", by_look(dark, {82, 82, 82}, {176, 176, 176}),
         px.at(grip_x + 0.4f, grip_header.min.y + 5.5f)},
        {"strip bottom line", strip_line, px.at(mid(grip_header).x, grip_header.max.y + 0.5f)},
        {"strip collapse fill", by_look(dark, {57, 57, 57}, {226, 226, 226}),
         px.at(collapse_header.min.x + 10, mid(collapse_header).y)},
        {"tab strip fill", strip_fill, px.at(strip.max.x - 80, strip.min.y + 5)},
        {"tab strip bottom line", strip_line, px.at(strip.max.x - 80, strip.max.y - 0.5f)},
        {"selected tab fill (the panel's)", panel_fill,
         px.at(selected_tab.min.x + 3, strip.max.y - 0.5f)},
        // 1.0 wide on the tab's right edge: centred half a point inside it, spread over the
        // pixel columns nearest that line.
        {"unselected tab divider",
         covered(
             by_look(dark, {38, 38, 38}, {218, 218, 218}), strip_fill,
             1 - std::abs(std::floor(other_tab.max.x - 0.5f) + 0.5f - (other_tab.max.x - 0.5f))),
         px.at(std::floor(other_tab.max.x - 0.5f) + 0.5f, sy), 3},
        {"right of the unselected tab divider",
         covered(by_look(dark, {38, 38, 38}, {218, 218, 218}), strip_fill,
                 std::max(0.0f, 1 - std::abs(std::floor(other_tab.max.x - 0.5f) + 1.5f -
                                             (other_tab.max.x - 0.5f)))),
         px.at(std::floor(other_tab.max.x - 0.5f) + 1.5f, sy), 3},
        // 0.8 tall, the first at cy − 3.6: the one row holding its middle.
        {"panel menu bar", quiet, px.at(strip.max.x - 10, sy - 3.2f)},
        {"scroll rail track", by_look(dark, {84, 84, 84}, {214, 214, 214}),
         px.at(mid(v_rail).x, v_rail.max.y - 10)},
        {"scroll rail handle", by_look(dark, {209, 209, 209}, {150, 150, 150}),
         px.at(mid(v_rail).x, v_rail.min.y + 10)},
        {"horizontal rail track", by_look(dark, {84, 84, 84}, {214, 214, 214}),
         px.at(h_rail.max.x - 10, mid(h_rail).y)},
        {"horizontal rail handle", by_look(dark, {209, 209, 209}, {150, 150, 150}),
         px.at(h_rail.min.x + 10, mid(h_rail).y)},
        {"document strip fill", strip_fill, px.at(doc_strip.max.x - 20, doc_strip.min.y + 5)},
        // 1.0 wide at right − 22.4: 0.9 of the column left of right − 22.
        {"flyout collapse divider", covered(quiet, strip_fill, 0.9), px.at(strip.max.x - 22.5f, sy),
         3},
    });
    const auto box = [](float l, float t, float r, float b) {
      return ui::ScreenRect{{l, t}, {r, b}};
    };
    // Icons and slanted strokes have no one pixel sure to be fully covered, so a region is
    // searched for the nearest match. Each box is cut down to the part of the control that holds
    // the glyph; the strip button's is shrunk by 2 to leave out its border.
    expect_near_rows({
        {"strip button icon and name", bright, nearest_in(px, strip_button.expand(-2), bright), 12},
        {"strip collapse glyph", quiet,
         nearest_in(px,
                    box(collapse_header.max.x - 20, collapse_header.min.y,
                        collapse_header.max.x - 6, collapse_header.max.y),
                    quiet),
         12},
        {"blocked collapse glyph", by_look(dark, {110, 110, 110}, {150, 150, 150}),
         nearest_in(px,
                    box(blocked_header.max.x - 20, blocked_header.min.y, blocked_header.max.x - 6,
                        blocked_header.max.y),
                    by_look(dark, {110, 110, 110}, {150, 150, 150})),
         12},
        {"flyout collapse glyph", quiet,
         nearest_in(px, box(strip.max.x - 45, strip.min.y, strip.max.x - 25, strip.max.y), quiet),
         12},
        {"document close cross", quiet,
         nearest_in(px,
                    box(other_doc.max.x - 22, doc_strip.min.y, other_doc.max.x, doc_strip.max.y),
                    quiet),
         12},
    });

    // The plus's strokes are 1.2 wide, centred on the button's middle, a pixel edge: the rows on
    // either side show 0.6 of the grey each.
    const ui::Vec2 plus_mid = mid(plus);
    expect_rows({
        {"new document plus, above the middle", covered({125, 125, 125}, strip_fill, 0.6),
         px.at(plus_mid.x + 2.5f, plus_mid.y - 0.5f), 4},
        {"new document plus, below the middle", covered({125, 125, 125}, strip_fill, 0.6),
         px.at(plus_mid.x + 2.5f, plus_mid.y + 0.5f), 4},
    });
    // Each title is measured against the fill it lies on: the selected tab takes the panel's fill,
    // the other shows the strip's. With the wrong background the glyph edges would not be mixes of
    // the pair and would be passed over.
    expect_text_rows({
        {"selected tab title", bright, text_share(px, selected_tab, bright, panel_fill)},
        {"unselected tab title",
         {125, 125, 125},
         text_share(px, other_tab, {125, 125, 125}, strip_fill)},
    });

    // The pointer on the unselected tab: its hover fill down to the strip's line.
    const auto on_tab = [&](int frame, ui::RawInput& in) {
      // Near the tab's top right corner, which is also the spot measured afterwards, so the hover
      // fill is read away from the title. The tab's rectangle comes from the run without a
      // pointer.
      if (frame == 3) in.events.push_back(testing::move_to({other_tab.max.x - 4, strip.min.y + 4}));
    };
    const auto hovered = picture("panel_chrome_hovered", dark, body, on_tab);
    ASSERT_TRUE(hovered.has_value());
    const testing::Pixels hp{*hovered};
    // The hover fill has to stop above the strip's bottom line, unlike that of the selected tab,
    // whose fill was checked on that very row of pixels and covers the line.
    expect_rows({
        {"hovered tab fill", by_look(dark, {56, 56, 56}, {242, 242, 242}),
         hp.at(other_tab.max.x - 4, strip.min.y + 4)},
        {"hovered tab's strip line", strip_line, hp.at(other_tab.max.x - 4, strip.max.y - 0.5f)},
    });
  }
}

// The value and text fields: a number field with a unit and a disabled one, the slider, a text
// box, the search box, the hex field, a colour row with and without a colour and a swatch
// button; then hovered (the underlines) and typed in (the edit box and the focus ring).
TEST_F(ClassicControlsLooksGui, TheValueAndTextFieldsShowTheClassicColours) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    double percent = 50;  // a level in dB
    double gain = 12;
    // Half of the range 0 to 1, which puts the knob 50 points along a slider 100 wide. The knob's
    // measuring point below counts on this value and that width together.
    float slide = 0.5f;
    std::string name = "Name";
    std::string search;
    std::string hex = "#FF0000";
    // Half transparent, so the row's swatch shows the light checker square through it: at 128 /
    // 255 over 196 the dark theme's pixel is 226, 98, 98, and over 170 the light theme's is 213,
    // 85, 85.
    core::Rgba8 half_red{255, 0, 0, 128};
    core::Rgba8 unset{255, 0, 0, 255};
    core::Rgba8 blue{0, 0, 255, 255};
    // While this is false the "Stroke" row shows the white swatch with the red diagonal in place
    // of the red held in `unset`.
    bool use_colour = false;
    ui::ScreenRect number, disabled, slider, text_box, search_box, hex_field, row, empty_row,
        swatch;
    Rgb panel_fill{}, swatch_border{};
    const auto body = [&](ui::Context& ctx) {
      panel_fill = rgb_of(ctx.style().visuals.panel_fill);
      swatch_border = rgb_of(ctx.style().visuals.widgets.inactive.weak_bg_fill);
      // The window's first widget takes the keyboard focus when it opens: not one measured.
      widgets::set_cursor_screen_pos({900, 660});
      widgets::toolkit_button(ctx, "First");
      widgets::set_cursor_screen_pos({20, 500});
      {
        // The unit is drawn as a suffix in its own text format, which is why digits and unit are
        // checked as two colours within one rectangle. The fixed id names the field apart from its
        // value and its place.
        ui::DragValue f =
            widgets::drag_value_styled_suffix(percent, 1, widgets::field_text_format(ctx, " dB"));
        f.range(0, 100);
        f.id = ui::make_id("looks_percent");
        number = classic::classic_drag_value(ctx, std::move(f), true, 53).rect;
      }
      widgets::set_cursor_screen_pos({120, 500});
      {
        ui::DragValue f =
            widgets::drag_value_styled_suffix(gain, 1, widgets::field_text_format(ctx, " dB"));
        f.id = ui::make_id("looks_gain");
        // The false here is what disables the field; otherwise it is built like the one before it,
        // with the same decimals, unit and width, so that the digits' colour is the difference
        // measured.
        disabled = classic::classic_drag_value(ctx, std::move(f), false, 53).rect;
      }
      widgets::set_cursor_screen_pos({20, 560});
      slider = classic::classic_slider(ctx, slide, {0, 1}, 100).rect;
      widgets::set_cursor_screen_pos({300, 500});
      text_box = classic::text_field_frame(ctx, name, 96, 26, ui::make_id("looks_text")).rect;
      widgets::set_cursor_screen_pos({300, 550});
      search_box = classic::search_field(ctx, search, 160, ui::make_id("looks_search")).rect;
      widgets::set_cursor_screen_pos({500, 500});
      hex_field = classic::hex_field_layout(ctx, ui::make_id("looks_hex"), hex, 80).rect;
      widgets::set_cursor_screen_pos({500, 560});
      if (widgets::begin_child(ui::make_id("looks_row"), {300, 24})) {
        // The row's rectangle is rebuilt from the cursor before the row is drawn, 20 tall within a
        // child 24 tall. The swatch is measured from its left end and the opacity glyph from its
        // right end.
        const ui::Vec2 at = widgets::cursor_screen_pos();
        classic::classic_color_row(ctx, "Fill", half_red, std::nullopt, {});
        row = {at, at + ui::Vec2{300, 20}};
      }
      widgets::end_child();
      widgets::set_cursor_screen_pos({500, 600});
      if (widgets::begin_child(ui::make_id("looks_empty_row"), {300, 24})) {
        const ui::Vec2 at = widgets::cursor_screen_pos();
        classic::classic_color_row(ctx, "Stroke", unset,
                                   classic::NoColourSwitch{&use_colour, "Stroke"}, {});
        empty_row = {at, at + ui::Vec2{300, 20}};
      }
      widgets::end_child();
      widgets::set_cursor_screen_pos({300, 600});
      {
        const ui::Vec2 at = widgets::cursor_screen_pos();
        classic::colour_swatch_button(ctx, blue, 60, 30, {});
        // The button takes 60 by 30 points but its swatch is a smaller box in the middle. With the
        // cursor at 300, 600 the swatch spans 310 to 350 across and 606 to 624 down, and its
        // border is read on that inner edge.
        swatch = ui::ScreenRect::from_center_size(at + ui::Vec2{30, 15}, {40, 18});
      }
    };
    const auto shot = picture("value_fields", dark, body, {});
    ASSERT_TRUE(shot.has_value());
    const testing::Pixels px{*shot};
    const Rgb accent = by_look(dark, {92, 168, 255}, {0, 95, 190});
    const Rgb checker_light = by_look(dark, {196, 196, 196}, {170, 170, 170});
    // The track fills the pixel row on either side of this line. The knob's middle is read on the
    // lower of these rows too and has to show the panel's fill, so the track must not be visible
    // inside the ring.
    const float slider_mid = mid(slider).y;
    const float knob_x = slider.min.x + 50;
    // The glyph's left edge, counted from the row's right end. Its squares are 3.6 points wide, so
    // samples at 1.5 and 5.1 fall at the same depth inside the first and the second square and
    // catch one light and one dark.
    const float glyph_left = row.max.x - 65.6f;
    const float row_y = mid(row).y;
    expect_rows({
        // 1.5 tall on the middle line: the painter fills the two rows whose centres it covers.
        {"slider track", by_look(dark, {60, 60, 60}, {190, 190, 190}),
         px.at(slider.min.x + 20, slider_mid - 0.5f)},
        {"slider track's lower row", by_look(dark, {60, 60, 60}, {190, 190, 190}),
         px.at(slider.min.x + 20, slider_mid + 0.5f)},
        {"above the slider track", panel_fill, px.at(slider.min.x + 20, slider_mid - 1.5f)},
        {"slider knob ring", by_look(dark, {205, 205, 205}, {80, 80, 80}),
         px.at(knob_x + 4.5f, slider_mid + 0.5f)},
        {"slider knob has no fill", panel_fill, px.at(knob_x + 0.5f, slider_mid + 0.5f)},
        {"text box fill", by_look(dark, {29, 29, 29}, {252, 252, 252}),
         px.at(text_box.max.x - 5, mid(text_box).y)},
        {"text box border", by_look(dark, {58, 58, 58}, {190, 190, 190}),
         px.at(text_box.min.x + 0.5f, mid(text_box).y)},
        {"search box fill", by_look(dark, {29, 29, 29}, {252, 252, 252}),
         px.at(search_box.max.x - 5, mid(search_box).y)},
        {"search box border", by_look(dark, {120, 120, 120}, {150, 150, 150}),
         px.at(search_box.min.x + 0.5f, mid(search_box).y)},
        {"opacity glyph light square", checker_light,
         px.at(glyph_left + 1.5f, row_y - 7.2f + 1.5f)},
        {"opacity glyph dark square", panel_fill, px.at(glyph_left + 5.1f, row_y - 7.2f + 1.5f)},
        {"colour row swatch", covered({255, 0, 0}, checker_light, 128.0 / 255),
         px.at(row.min.x + 1.5f + 3.6f * 0, row_y - 5.5f), 2},
        {"no-colour swatch", {255, 255, 255}, px.at(empty_row.min.x + 24.5f, mid(empty_row).y + 5)},
        {"swatch button fill", {0, 0, 255}, px.at(mid(swatch).x, mid(swatch).y)},
        {"swatch button border", swatch_border, px.at(swatch.min.x + 0.5f, mid(swatch).y)},
    });
    const Rgb disabled_grey = by_look(dark, {120, 120, 120}, {150, 150, 150});
    const Rgb suffix = by_look(dark, {205, 205, 205}, {70, 70, 70});
    expect_near_rows({
        {"disabled digits", disabled_grey, nearest_in(px, disabled, disabled_grey), 6},
        {"search icon", by_look(dark, {205, 205, 205}, {80, 80, 80}),
         nearest_in(px,
                    ui::ScreenRect::from_center_size({search_box.min.x + 14.8f, mid(search_box).y},
                                                     {14.4f, 14.4f}),
                    by_look(dark, {205, 205, 205}, {80, 80, 80})),
         12},
        {"no-colour diagonal",
         {214, 40, 40},
         nearest_in(px, {empty_row.min, empty_row.min + ui::Vec2{28, 20}}, {214, 40, 40}),
         12},
    });

    // These fields have no box of their own until they are typed in, so their text is measured
    // against the bare panel.
    expect_text_rows({
        {"number field digits (accent)", accent, text_share(px, number, accent, panel_fill)},
        {"number field unit", suffix, text_share(px, number, suffix, panel_fill)},
        {"hex text (accent)", accent, text_share(px, hex_field, accent, panel_fill)},
    });

    // Hovered: the underline under the digits, 0.8 tall from 6.4 below the middle: the one row
    // holding its middle, in the text's colour.
    const auto hover_at = [](ui::Vec2 at) {
      // `at` is captured by value because the returned function is called during the run, long
      // after hover_at has returned. The argument is worked out before the run starts, from the
      // rectangles of the run before it.
      return [at](int frame, ui::RawInput& in) {
        if (frame == 3) in.events.push_back(testing::move_to(at));
      };
    };
    {
      const auto hovered = picture("number_field_hovered", dark, body, hover_at(mid(number)));
      ASSERT_TRUE(hovered.has_value());
      const testing::Pixels hp{*hovered};
      // Counts the pixels of the exact accent colour along the underline's row. The digits "50"
      // should give a short run: fewer than 8 means no underline, more than 16 means that it goes
      // on below the unit.
      int run = 0;
      for (float x = number.min.x; x < number.max.x; x += 1)
        run += hp.at(x + 0.5f, mid(number).y + 6.8f) == accent ? 1 : 0;
      EXPECT_GE(run, 8) << "the underline under the digits in " << text_of(accent);
      EXPECT_LE(run, 16) << "the underline stops where the unit begins";
    }
    {
      const auto hovered = picture("hex_field_hovered", dark, body, hover_at(mid(hex_field)));
      ASSERT_TRUE(hovered.has_value());
      const testing::Pixels hp{*hovered};
      // There is no upper limit here because the field has no unit: the underline may run below
      // the whole of "#FF0000".
      int run = 0;
      for (float x = hex_field.min.x; x < hex_field.max.x; x += 1)
        run += hp.at(x + 0.5f, mid(hex_field).y + 6.8f) == accent ? 1 : 0;
      EXPECT_GE(run, 30) << "the underline under the text in " << text_of(accent);
    }
    // Typed in: the edit box and the focus ring, 1.6 wide outside the field.
    const auto click_at = [](ui::Vec2 at) {
      return [at](int frame, ui::RawInput& in) {
        if (frame == 3)
          in.events.insert(in.events.end(), {testing::move_to(at), testing::primary(at, true)});
        // The move and the press arrive together in frame 3, in that order, so the press lands on
        // the field. The release follows one frame later, which makes a full click and puts the
        // field into typing.
        if (frame == 4) in.events.push_back(testing::primary(at, false));
      };
    };
    const Rgb ring = by_look(dark, {84, 163, 246}, {0, 95, 190});
    const Rgb box_fill = by_look(dark, {29, 29, 29}, {252, 252, 252});
    {
      const auto typing = picture("number_field_typing", dark, body, click_at(mid(number)));
      ASSERT_TRUE(typing.has_value());
      const testing::Pixels tp{*typing};
      // The edit box need not end where the number's rectangle does, so its right edge is looked
      // for: from 20 points right of the field leftwards until a pixel has the box's fill. Reading
      // 6 below the middle keeps the scan near the box's lower edge, away from the digits.
      std::optional<float> box_right;
      for (float x = number.max.x + 20; x > number.min.x && !box_right; x -= 1) {
        if (tp.at(x, mid(number).y + 6) == box_fill) box_right = x;
      }
      ASSERT_TRUE(box_right.has_value()) << "an edit box in " << text_of(box_fill);
      // From the edge just found the scan goes right for up to 6 pixels. The ring is thin and may
      // begin between two pixels, so a pixel within 2 of its colour at any of these places will
      // do.
      std::optional<float> ring_x;
      for (float x = *box_right; x < *box_right + 6 && !ring_x; x += 1) {
        if (distance(tp.at(x, mid(number).y), ring) <= 2) ring_x = x;
      }
      EXPECT_TRUE(ring_x.has_value()) << "the focus ring right of the edit box in " << text_of(ring)
                                      << ", seen " << text_of(tp.at(*box_right + 1, mid(number).y));
    }
    {
      const auto typing = picture("text_box_typing", dark, body, click_at(mid(text_box)));
      ASSERT_TRUE(typing.has_value());
      const testing::Pixels tp{*typing};
      expect_rows(
          {{"text box focus ring", ring, tp.at(text_box.min.x - 0.5f, mid(text_box).y), 2}});
    }
    {
      const auto typing = picture("hex_field_typing", dark, body, click_at(mid(hex_field)));
      ASSERT_TRUE(typing.has_value());
      const testing::Pixels tp{*typing};
      // The ring's middle lies 0.8 outside the field, half of its width. Rounding down and adding
      // a half picks the middle of the pixel that holds it: with a left edge at 500 this is 499.2,
      // read at 499.5.
      expect_rows(
          {{"hex field edit box", box_fill, tp.at(hex_field.max.x - 3, mid(hex_field).y + 6)},
           {"hex field focus ring", ring,
            tp.at(std::floor(hex_field.min.x - 0.8f) + 0.5f, mid(hex_field).y), 2}});
    }
  }
}

// The Classic library in the studio: a symbol, a folder, a bitmap and a bitmap whose file is
// missing. `play` opens the Library tab, clicks the rows and rests on the widgets named, in order,
// and hands the tree to `look` before the picture.
struct ClassicLibraryLooksGui : testing::WindowTest {
  // Declared before `app` because members are built in order and destroyed in reverse: the
  // temporary folder is there before the App is made and stays until the App is gone.
  testing::TempConfigDir config{"classic_controls_looks_gui"};
  App app{testing::classic_studio_prefs()};

  void SetUp() override {
    testing::WindowTest::SetUp();
    core::Document doc = core::fixture::scene();  // "Ball" (S30) and the bitmap "picture" (A40)
    testing::add_library_symbol(doc, 60, "Star", "Shapes", core::SymbolKind::Graphic, true);
    // A new Asset copied from the fixture's bitmap. Clearing the content on this copy leaves
    // "picture" its own bytes, and the new id keeps the two apart in the asset map.
    auto lost = std::make_shared<core::Asset>(*doc.assets.at(core::AssetId{40}));
    lost->id = core::AssetId{42};
    lost->name = "lost";
    lost->content = nullptr;
    doc.assets.emplace(lost->id, lost);
    // The sound the fixture's clip plays: a tenth of a second swinging between ±0.5.
    std::vector<std::int16_t> samples(4800);
    // The sign flips every 24 samples, so a full swing takes 48 of them, 1000 a second at 48000.
    // The size 16384 is half of the 16-bit range, and samples 0 to 23 are the low half of the
    // first swing.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 24) % 2 ? 16384 : -16384;
    auto wav = std::make_shared<core::Bytes>(testing::wav_bytes(samples));
    auto tone = std::make_shared<core::Asset>();
    tone->id = core::AssetId{41};
    tone->name = "tone";
    // Rate, channels and length have to agree with the samples above: 4800 at 48000 a second is
    // the tenth of a second. The hash below is taken from the same bytes that become the content.
    tone->kind.type = core::AssetKind::Audio{48000, 1, 4800};
    tone->sha256 = core::sha256_hex(*wav);
    tone->ext = "wav";
    tone->content = wav;
    doc.assets.emplace(tone->id, tone);
    // Well above the ids given by hand here, such as 41, 42 and 60, so that ids taken from this
    // counter later do not run into them.
    doc.next_id = 10000;
    // The document is moved into the app, so what it should contain has to be added before this
    // line. The active layer is set afterwards, through the app's own copy.
    app.add_document(std::move(doc));
    app.active_doc_mut().active_layer_id = core::LayerId{1};
    open_sound_cache(app.media());  // the waveform's sound
  }

  // One thing done to a widget found by its name and role. With neither `rest` nor `key` it is a
  // click. A key takes precedence: the pointer then moves to the widget and the key is pressed
  // without a click, whatever `rest` says.
  struct Act {
    std::string name;
    ui::Role role;
    bool rest = false;
    std::optional<ui::Key> key;  // pressed with the pointer resting on the widget
  };
  bool play(const std::string& shot, const std::vector<Act>& acts,
            const std::function<void(ui::Context&)>& look,
            std::optional<ui::WindowImage>& picture) {
    // One App serves all the plays of both themes. The record of the visuals already applied is
    // dropped so that app.update does not take those of the play before as still in force.
    app.services().applied_visuals.reset();
    testing::StepScript script;
    for (const Act& a : acts) {
      // The act is captured by value, since the step runs after this loop has ended. The widget is
      // looked up when its step is due and not now: the library's rows are in the tree only once
      // the Library tab has been opened.
      script.steps.push_back(
          {"'" + a.name + "'",
           [a](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
             const ui::AccessNode* n = ctx.access().find(a.name, a.role);
             if (n == nullptr) return std::nullopt;
             testing::StepPlan plan;
             if (a.key) {
               plan.then({testing::move_to(testing::centre_of(*n))}).key(*a.key);
             } else if (a.rest) {
               plan.then({testing::move_to(testing::centre_of(*n))});
             } else {
               plan.click(testing::centre_of(*n));
             }
             // A library row is given a longer wait than other widgets, 12 against 4, as choosing
             // one changes the preview that the pictures measure.
             return plan.after(a.role == ui::Role::ListBoxOption ? 12 : 4);
           }});
    }
    // The tree is read directly before the picture is taken, after all the acts, so the rectangles
    // that `look` stores belong to the layout the picture shows.
    script.steps.push_back(testing::check_step(look, 1));
    script.steps.push_back(testing::picture_step(
        shot, [&picture](ui::WindowImage image) { picture = std::move(image); }, 1));
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      return true;
    };
    script.first = 6;
    const bool played = run_steps(shot.c_str(), script).all(script);
    // Saved even when a step was not played, so that a failed run leaves something to look at.
    // Callers pass in an empty optional for each play; one left full would be taken for this
    // play's picture.
    if (picture) save_picture(shot, *picture);
    return played;
  }
};

ui::ScreenRect rect_of(const ui::AccessNode& n) {
  return {{static_cast<float>(n.bounds.left), static_cast<float>(n.bounds.top)},
          {static_cast<float>(n.bounds.right), static_cast<float>(n.bounds.bottom)}};
}

TEST_F(ClassicLibraryLooksGui, TheLibraryShowsTheClassicColours) {
  for (const bool dark : {true, false}) {
    const std::string theme = dark ? "_dark" : "_light";
    SCOPED_TRACE(theme);
    // Set before play, which clears the applied visuals; the next update then works from this
    // setting. The App and its document stay the same for both themes.
    app.settings().prefs.dark_theme = dark;
    std::map<std::string, ui::ScreenRect> at;
    Rgb text_colour{}, weak_colour{};
    const auto look = [&](ui::Context& ctx) {
      // Name and folder texts are compared with the style's own text colours, read from the
      // running window, so these two rows check which colour is used and not its value.
      text_colour = rgb_of(ctx.style().visuals.text_color());
      weak_colour = rgb_of(ctx.style().visuals.weak_text_color());
      for (const auto& [name, role] :
           std::vector<std::pair<std::string, ui::Role>>{{"Library preview", ui::Role::Image},
                                                         {"Name", ui::Role::Button},
                                                         {"Use Count", ui::Role::Button},
                                                         {"Type", ui::Role::Button},
                                                         {"Ball", ui::Role::ListBoxOption},
                                                         {"lost", ui::Role::ListBoxOption},
                                                         {"Shapes (folder)", ui::Role::Button},
                                                         {"picture", ui::Role::ListBoxOption}}) {
        // A widget missing from the tree leaves no entry. The names needed are checked with
        // contains before use, because operator[] on the map would add an empty rectangle at the
        // origin and the samples would be taken there.
        if (const ui::AccessNode* n = ctx.access().find(name, role)) at[name] = rect_of(*n);
      }
    };
    std::optional<ui::WindowImage> shot;
    ASSERT_TRUE(play("library" + theme,
                     {{"Library", ui::Role::Button}, {"Ball", ui::Role::ListBoxOption}}, look,
                     shot));
    ASSERT_TRUE(shot.has_value());
    for (const char* name :
         {"Library preview", "Name", "Use Count", "Type", "Ball", "lost", "Shapes (folder)"})
      ASSERT_TRUE(at.contains(name)) << name;
    const testing::Pixels px{*shot};
    const ui::ScreenRect preview = at["Library preview"];
    const ui::ScreenRect use_count = at["Use Count"];
    const ui::ScreenRect name = at["Name"];
    const ui::ScreenRect ball = at["Ball"];
    const ui::ScreenRect lost = at["lost"];
    const float header_bottom = use_count.max.y;
    const Rgb label = by_look(dark, {190, 190, 190}, {70, 70, 70});
    const Rgb box_fill = by_look(dark, {47, 47, 47}, {244, 244, 244});
    // The list's own rectangle is not collected, so its parts are placed by the header buttons:
    // the outline lies half a point left of "Name", and the selected fill is read 10 points left
    // of "Use Count", at the far end of the name column.
    expect_rows({
        {"preview background", {255, 255, 255}, px.at(preview.min.x + 3, preview.min.y + 3)},
        {"separator bar under the preview", by_look(dark, {84, 84, 84}, {200, 200, 200}),
         px.at(preview.min.x + 40, preview.max.y + 2.5f)},
        {"column header separator", by_look(dark, {70, 70, 70}, {200, 200, 200}),
         px.at(use_count.min.x + 0.5f, header_bottom - 8)},
        {"list box fill", box_fill, px.at(ball.max.x - 30, ball.max.y + 40)},
        {"list box outline", by_look(dark, {81, 81, 81}, {190, 190, 190}),
         px.at(name.min.x - 0.5f, header_bottom + 20)},
        {"selected row", by_look(dark, {53, 64, 77}, {200, 212, 226}),
         px.at(use_count.min.x - 10, mid(ball).y)},
        // The selected fill leaves 1.2 points at the top and bottom.
        {"above the selected fill", box_fill, px.at(use_count.min.x - 10, ball.min.y + 0.5f)},
    });
    const auto box = [](float l, float t, float r, float b) {
      return ui::ScreenRect{{l, t}, {r, b}};
    };
    const Rgb icon = by_look(dark, {195, 195, 195}, {80, 80, 80});
    const Rgb amber{230, 170, 40};
    expect_near_rows({
        {"sort mark", label,
         nearest_in(px, box(name.max.x - 13, mid(name).y - 3, name.max.x - 5, mid(name).y + 4),
                    label),
         4},
        {"registration cross", {20, 20, 20}, nearest_in(px, preview, {20, 20, 20}), 6},
        {"row icon", icon,
         nearest_in(px, box(ball.min.x + 20, ball.min.y, ball.min.x + 44, ball.max.y), icon), 12},
    });
    const ui::ScreenRect folder = at["Shapes (folder)"];
    // The header's fill is read from the picture, 30 points from the right end of "Name" and near
    // its top, clear of the sort mark. It serves only as the background for measuring the label.
    const Rgb header_fill = px.at(name.max.x - 30, name.min.y + 3);
    // "Ball" is the selected row, so its name is measured over the selected fill, while "lost" and
    // the folder lie on the box's fill. The boxes begin right of "Use Count" for the type texts
    // and 44 points in for the name, past the row's icon.
    expect_text_rows({
        {"column header label", label, text_share(px, name, label, header_fill)},
        {"missing type text", amber,
         text_share(px, box(use_count.max.x, lost.min.y, lost.max.x, lost.max.y), amber, box_fill)},
        {"folder type text (weak)", weak_colour,
         text_share(px, box(use_count.max.x, folder.min.y, folder.max.x, folder.max.y), weak_colour,
                    box_fill)},
        {"item name text", text_colour,
         text_share(px, box(ball.min.x + 44, ball.min.y, use_count.min.x, ball.max.y), text_colour,
                    by_look(dark, {53, 64, 77}, {200, 212, 226}))},
    });

    // The bitmap that cannot be decoded: the preview's caption.
    std::optional<ui::WindowImage> failed;
    // Cleared before each further play, so that a rectangle left from the play before cannot
    // satisfy the contains check or point at a place in an older layout.
    at.clear();
    ASSERT_TRUE(play("library_undecodable" + theme,
                     {{"Library", ui::Role::Button}, {"picture", ui::Role::ListBoxOption}}, look,
                     failed));
    ASSERT_TRUE(failed.has_value() && at.contains("Library preview"));
    const testing::Pixels fp{*failed};
    const ui::ScreenRect pv = at["Library preview"];
    // The preview is white in both themes, so the caption's grey and its background are fixed
    // values and do not go through by_look. The box is the strip along the preview's bottom edge
    // where the caption lies.
    expect_text_rows(
        {{"preview caption",
          {70, 70, 70},
          text_share(fp, box(pv.min.x + 6, pv.max.y - 16, pv.min.x + 200, pv.max.y - 3),
                     {70, 70, 70}, {255, 255, 255})}});

    // A sound: its waveform, one 1-point line per column of the preview, and its caption.
    std::optional<ui::WindowImage> sound;
    at.clear();
    ASSERT_TRUE(play("library_waveform" + theme,
                     {{"Library", ui::Role::Button}, {"tone", ui::Role::ListBoxOption}}, look,
                     sound));
    ASSERT_TRUE(sound.has_value() && at.contains("Library preview"));
    const testing::Pixels sp{*sound};
    const ui::ScreenRect wave = at["Library preview"];
    // Column 10's line runs from the band's middle minus half its height × 0.5 to the middle
    // plus as much (and half a point), centred 10.5 points from the band's left end.
    const float line_x = wave.min.x + 6 + 10 + 0.5f;
    // The band leaves 8 points free above and 20 below, where the caption goes. Each line runs
    // both ways from the band's middle, so this row meets it however loud the sound is.
    const float band_mid = ((wave.min.y + 8) + (wave.max.y - 20)) / 2;
    // The line is as wide as a pixel but may lie across two. With the preview's left edge at 100.2
    // it is centred on 116.7; the column centred on 116.5 is then covered to 0.8 and shows 107
    // over white.
    const float column = std::floor(line_x);
    expect_rows({
        {"waveform line",
         covered({70, 70, 70}, {255, 255, 255}, 1 - std::abs(column + 0.5f - line_x)),
         sp.at(column + 0.5f, band_mid), 3},
    });
    expect_text_rows(
        {{"waveform caption",
          {70, 70, 70},
          text_share(sp, box(wave.min.x + 6, wave.max.y - 16, wave.min.x + 200, wave.max.y - 3),
                     {70, 70, 70}, {255, 255, 255})}});

    // Delete over the list with nothing selected: the message line in amber above the toolbar.
    std::optional<ui::WindowImage> told;
    at.clear();
    // The plays before this one left a row selected, and the App keeps it. Delete has to find
    // nothing selected, and resting on "Star" without clicking leaves it so.
    app.views().library->selection.reset();
    ASSERT_TRUE(play(
        "library_message" + theme,
        {{"Library", ui::Role::Button}, {"Star", ui::Role::ListBoxOption, false, ui::Key::Delete}},
        look, told));
    ASSERT_TRUE(told.has_value() && at.contains("Name") && at.contains("Use Count"));
    const testing::Pixels tp{*told};
    // The box stops left of "Use Count" because the missing bitmap's type text has the same amber
    // further right and would pass for the message. Downwards it reaches the picture's lower edge,
    // so the message's exact height need not be known.
    expect_text_rows({{"library message line", amber,
                       text_share(tp,
                                  box(at["Name"].min.x + 8, at["Name"].max.y + 60,
                                      at["Use Count"].min.x - 2, static_cast<float>(told->height)),
                                  amber, box_fill)}});

    // A column header under the pointer.
    std::optional<ui::WindowImage> hovered;
    at.clear();
    ASSERT_TRUE(play("library_header_hovered" + theme,
                     {{"Library", ui::Role::Button}, {"Use Count", ui::Role::Button, true}}, look,
                     hovered));
    ASSERT_TRUE(hovered.has_value() && at.contains("Use Count"));
    const testing::Pixels hp{*hovered};
    const ui::ScreenRect uc = at["Use Count"];
    // Read near the header's top right corner, away from its label. The act rests on the header
    // without clicking it, so this is the hover fill alone.
    expect_rows({{"hovered column header", by_look(dark, {62, 62, 62}, {226, 226, 226}),
                  hp.at(uc.max.x - 4, uc.min.y + 4)}});
  }
}

}  // namespace
}  // namespace kinu::app::controls_looks_gui
