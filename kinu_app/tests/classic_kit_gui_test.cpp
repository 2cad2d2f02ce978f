// The Classic kit's value and text fields in a real window (Xvfb in CI), driven through the
// toolkit's raw-input hook and found by name in the accessibility tree: typed numbers apply
// once when typing ends and never on Escape, clamped to the range; the hex field commits its
// text once when the focus leaves it; a text field takes the focus and selects its text when
// it appears; the colour row's opacity field stores the rounded alpha; the kit's texts take
// the Classic font set's sizes while the Classic workspace is applied and the plain ones
// after the Modern one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "classic/chrome.hpp"
#include "classic/choices.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "classic/number_fields.hpp"
#include "classic/text_fields.hpp"
#include "app/visuals.hpp"
#include "env_var.hpp"
#include "prefs/prefs.hpp"
#include "ui/rich_text.hpp"
#include "ui/access.hpp"
#include "ui_harness.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

using testing::FrameScript;

constexpr ui::ScreenRect panel{{0, 0}, {700, 500}};
constexpr ui::Vec2 elsewhere{600, 450};  // empty panel

using ClassicKitGui = testing::WindowTest;

void in_panel(ui::Context& ctx, bool dark, const std::function<void()>& body) {
  ctx.set_dark_theme(dark);
  apply_classic_style(ctx, true);
  testing::begin_test_panel(ctx, "kit_test_panel", panel);
  widgets::set_cursor_screen_pos({40, 40});
  body();
  testing::end_test_panel(ctx);
}

// The centre of the widget named `name` in this frame's tree.
std::optional<ui::Vec2> centre_of(ui::Context& ctx, std::string_view name) {
  const ui::AccessNode* n = ctx.access().find(name);
  if (!n) return std::nullopt;
  return ui::Vec2{static_cast<float>((n->bounds.left + n->bounds.right) / 2),
                  static_cast<float>((n->bounds.top + n->bounds.bottom) / 2)};
}

// Steps of injected input, by frame: a click at a named widget (press, then release in the
// next frame), typed text, or a key press and its release.
struct Step {
  enum Kind { ClickNamed, ClickAt, Type, Press } kind;
  std::string text;  // the widget's name, the typed text
  ui::Key key = ui::Key::Enter;
  ui::Vec2 at{};
};

// Runs `steps` two frames apart from frame 4, remembering each named widget's centre.
struct Driver {
  std::map<int, Step> steps;
  std::map<std::string, ui::Vec2> centres;
  void add(int frame, Step s) { steps.emplace(frame, std::move(s)); }
  void input(int frame, ui::RawInput& in) {
    if (auto it = steps.find(frame); it != steps.end()) {
      const Step& s = it->second;
      const ui::Vec2 at = s.kind == Step::ClickNamed ? centres[s.text] : s.at;
      switch (s.kind) {
        case Step::ClickNamed:
        case Step::ClickAt:
          in.events.insert(in.events.end(), {testing::move_to(at), testing::primary(at, true)});
          break;
        case Step::Type: in.events.push_back(testing::typed(s.text)); break;
        case Step::Press: in.events.push_back(testing::key(s.key, true)); break;
      }
    }
    if (auto it = steps.find(frame - 1); it != steps.end()) {
      const Step& s = it->second;
      if (s.kind == Step::ClickNamed) in.events.push_back(testing::primary(centres[s.text], false));
      if (s.kind == Step::ClickAt) in.events.push_back(testing::primary(s.at, false));
      if (s.kind == Step::Press) in.events.push_back(testing::key(s.key, false));
    }
  }
  void see(ui::Context& ctx, std::string_view name) {
    if (auto c = centre_of(ctx, name)) centres[std::string(name)] = *c;
  }
  int last() const { return steps.empty() ? 0 : steps.rbegin()->first; }
};

TEST_F(ClassicKitGui, TypedNumbersApplyOnceWhenTypingEndsAndNeverOnEscape) {
  for (bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    double value = 20;
    std::map<int, double> changes;  // frame -> value reported changed
    Driver d;
    // Fifty typed, then Escape: the twenty stays.
    d.add(4, {Step::ClickNamed, "Opacity"});
    d.add(8, {Step::Type, "50"});
    d.add(10, {Step::Press, "", ui::Key::Escape});
    // Fifty typed, then Enter: one change, to fifty.
    d.add(16, {Step::ClickNamed, "Opacity"});
    d.add(20, {Step::Type, "50"});
    d.add(22, {Step::Press, "", ui::Key::Enter});
    // Above the range: the range's end.
    d.add(28, {Step::ClickNamed, "Opacity"});
    d.add(32, {Step::Type, "500"});
    d.add(34, {Step::Press, "", ui::Key::Enter});
    // Typed, then a click elsewhere applies it too.
    d.add(40, {Step::ClickNamed, "Opacity"});
    d.add(44, {Step::Type, "7"});
    d.add(46, {Step::ClickAt, "", ui::Key::Enter, elsewhere});
    std::map<int, double> seen;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) { d.input(frame, in); };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      in_panel(ctx, dark, [&] {
        ui::DragValue field =
            widgets::drag_value_styled_suffix(value, 1, widgets::field_text_format(ctx, " %"));
        field.range(0, 100);
        field.id = ui::make_id("opacity_field");
        const ui::Response r = classic_drag_value(ctx, std::move(field), true, 53);
        widgets::set_accessible_label(ctx, r, "Opacity");
        if (r.changed) changes[frame] = value;
      });
      d.see(ctx, "Opacity");
      seen[frame] = value;
      return frame < d.last() + 6;
    };
    run("classic_number_field", script);
    EXPECT_EQ(seen[14], 20) << "Escape gave the typed text back";
    for (int f = 8; f <= 14; ++f)
      EXPECT_FALSE(changes.contains(f)) << "no change reported in frame " << f;
    EXPECT_EQ(seen[26], 50);
    int fifty = 0;
    for (const auto& [f, v] : changes) fifty += f >= 16 && f < 28 ? 1 : 0;
    EXPECT_EQ(fifty, 1) << "Enter reports one change";
    EXPECT_EQ(seen[38], 100) << "clamped to the range";
    EXPECT_EQ(seen.rbegin()->second, 7) << "a click elsewhere applies the text";
  }
}

TEST_F(ClassicKitGui, LabelledNumberRowEndsItsFieldTheMarginBeforeTheRowsEnd) {
  const struct {
    const char* label;
    float margin;
  } rows[] = {{"Miter", 80}, {"Width", 0}, {"A longer label", 200}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    double value = 4;
    float left = 0, right = 0, top = 0, next_top = 0, spacing = 0;
    ui::Id field_id, caption_id;
    std::optional<ui::AccessNode> field, caption;
    FrameScript script;
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      in_panel(ctx, true, [&] {
        left = widgets::cursor_screen_pos().x;
        top = widgets::cursor_screen_pos().y;
        right = left + widgets::available_size().x;
        const ui::Response r = classic_labelled_number_row(
            ctx, row.label, row.margin, widgets::drag_value_suffixed(value, 0.1, ""), true);
        field_id = r.id;
        next_top = widgets::cursor_screen_pos().y;
        spacing = ctx.style().spacing.item_spacing.y;
      });
      if (const ui::AccessNode* n = ctx.access().node(field_id)) field = *n;
      if (const ui::AccessNode* n = ctx.access().find(row.label, ui::Role::Label)) {
        caption = *n;
        caption_id = n->id;
      }
      return frame < 6;
    };
    run("classic_labelled_number_row", script);
    ASSERT_TRUE(field.has_value());
    ASSERT_TRUE(caption.has_value());
    EXPECT_NEAR(field->bounds.right, right - row.margin, 0.01);
    EXPECT_GT(field->bounds.left, caption->bounds.right) << "the field follows its label";
    EXPECT_NEAR(caption->bounds.left, left, 0.01);
    EXPECT_NEAR(next_top - top - spacing, 20, 0.01) << "one row 20 high";
    EXPECT_EQ(field->labelled_by, std::vector<ui::Id>{caption_id});
  }
}

TEST_F(ClassicKitGui, SliderRowNumberFieldKeepsItsWidthForTextsUpToFiftyPoints) {
  // Digits as wide as 39 to 50 points fit the 53 points only with the row field's narrow
  // padding; a wider text widens the field by the same padding.
  const struct {
    const char* name;
    double value;
    bool whole;
    bool narrow_room;  // the text is wider than the Classic field's padding leaves room for
  } rows[] = {
      {"one digit", 5, false, false},           {"five digits", 12345, false, false},
      {"seven digits", 1234567, false, true},   {"whole eight digits", 87654321, true, true},
      {"nine digits", 123456789, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    double value = row.value;
    std::optional<ui::AccessNode> field;
    float text = 0;
    FrameScript script;
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      in_panel(ctx, true, [&] {
        const NumberFieldCapture capture{value, 1, 0, 1e9, "Size", {}};
        const ui::Response r =
            row.whole ? whole_number_field_body(ctx, capture) : number_field_body(ctx, capture);
        if (const ui::AccessNode* n = ctx.access().node(r.id)) {
          field = *n;
          text = ui::text_width(ctx, n->value.value_or(""),
                                ctx.style().text_style(ui::TextStyle::Button));
        }
      });
      return frame < 4;
    };
    run("number_field_body", script);
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(text > 53 - 2 * 7 && text + 2 * 1.5 <= 53, row.narrow_room) << text;
    const double width = field->bounds.right - field->bounds.left;
    EXPECT_NEAR(width, std::max(53.0, text + 2 * 1.5), 0.51) << "text " << text;
  }
}

TEST_F(ClassicKitGui, HexFieldCommitsOnceWhenTheFocusLeavesWithoutEscape) {
  std::string hex = "4f8fff";
  std::map<int, std::string> commits;
  Driver d;
  d.add(4, {Step::ClickNamed, "Hex"});
  d.add(8, {Step::Type, "ff0000"});
  d.add(10, {Step::ClickAt, "", ui::Key::Enter, elsewhere});
  d.add(16, {Step::ClickNamed, "Hex"});
  d.add(20, {Step::Type, "00ff00"});
  d.add(22, {Step::Press, "", ui::Key::Escape});
  d.add(28, {Step::ClickNamed, "Hex"});
  d.add(32, {Step::ClickAt, "", ui::Key::Enter, elsewhere});
  std::map<int, bool> focused;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) { d.input(frame, in); };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    in_panel(ctx, true, [&] {
      const ui::Id id = ui::make_id("test_hex");
      std::string text = hex_field_edit_text(ctx, id, hex);
      const ui::Response r = hex_field_layout(ctx, id, text, 80);
      widgets::set_accessible_label(ctx, r, "Hex");
      focused[frame] = r.has_focus;
      if (auto c = hex_field_text_buffer(ctx, r, id, text, hex)) {
        commits[frame] = *c;
        hex = *c;
      }
    });
    d.see(ctx, "Hex");
    return frame < d.last() + 6;
  };
  run("classic_hex_field", script);
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits.begin()->second, "ff0000") << "the typed text replaced the selected whole";
  EXPECT_GE(commits.begin()->first, 10) << "the press elsewhere takes the focus";
  EXPECT_LT(commits.begin()->first, 16);
  EXPECT_EQ(hex, "ff0000") << "Escape and an unchanged text commit nothing";
  EXPECT_TRUE(focused[8]) << "the click gave the field the focus";
}

TEST_F(ClassicKitGui, TextFieldTakesTheFocusAndSelectsItsTextWhenItAppears) {
  std::string name = "Symbol 1";
  std::map<int, std::string> texts;
  Driver d;
  d.add(6, {Step::Type, "Ball"});   // replaces the selected text
  d.add(8, {Step::Type, " red"});   // appended: no second selection while it stays shown
  d.add(20, {Step::Type, "Hoop"});  // shown again after frames away: selected again
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) { d.input(frame, in); };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    const bool shown = frame < 12 || frame > 14;
    in_panel(ctx, false, [&] {
      if (shown) {
        const ui::Response r =
            text_field_frame(ctx, name, 200, 30, ui::make_id("symbol_name"), true);
        widgets::set_accessible_label(ctx, r, "Name");
      }
    });
    texts[frame] = name;
    return frame < 26;
  };
  run("classic_text_field", script);
  EXPECT_EQ(texts[7], "Ball");
  EXPECT_EQ(texts[11], "Ball red");
  EXPECT_EQ(texts[25], "Hoop");
}

TEST_F(ClassicKitGui, ColourRowOpacityStoresTheRoundedAlpha) {
  core::Rgba8 colour{200, 60, 40, 128};
  std::optional<std::string> shown;
  std::map<int, int> alphas;
  Driver d;
  d.add(4, {Step::ClickNamed, "Tint alpha"});
  d.add(8, {Step::Type, "50"});
  d.add(10, {Step::Press, "", ui::Key::Enter});
  d.add(16, {Step::ClickNamed, "Tint alpha"});
  d.add(20, {Step::Type, "100"});
  d.add(22, {Step::Press, "", ui::Key::Enter});
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) { d.input(frame, in); };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    in_panel(ctx, true, [&] {
      if (widgets::begin_child(ui::make_id("rows"), {300, 24}))
        classic_color_row(ctx, "Tint", colour, std::nullopt, {});
      widgets::end_child();
    });
    if (frame == 3) {
      if (const ui::AccessNode* n = ctx.access().find("Tint alpha")) shown = n->value;
    }
    d.see(ctx, "Tint alpha");
    alphas[frame] = colour.a;
    return frame < d.last() + 6;
  };
  run("classic_colour_row", script);
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, "50.2 %");
  EXPECT_EQ(alphas[14], 128) << "127.5 rounds half away from zero";
  EXPECT_EQ(alphas.rbegin()->second, 255);
}

TEST_F(ClassicKitGui, TheKitsTextSizesFollowTheFontSetOfTheWorkspace) {
  // The program's own stand-ins for the two system faces.
  testing::EnvVar fonts("KINU_FONTS_DIR", nullptr);
  testing::EnvVar root("SystemRoot", nullptr);
  // Each workspace is applied in the first frame of its four; the fonts it installs are
  // baked from the next, so the last frame of each is measured.
  const prefs::WorkspaceKind phases[] = {
      prefs::WorkspaceKind::Classic, prefs::WorkspaceKind::Modern, prefs::WorkspaceKind::Classic};
  constexpr int phase_frames = 4;
  // What the kit laid out against what its texts measure at the expected sizes.
  struct Seen {
    bool fonts_on = false;
    float caption = 0, caption_text = 0;
    float heading = 0, heading_text = 0;
    float dialog_heading = 0, dialog_heading_text = 0;
    float menu_title = 0, menu_title_text = 0;
    float document_tab = 0, document_tab_text = 0;
    float title_12 = 0, proportional_12 = 0;
    std::optional<ui::FontId> menu_font;
  };
  std::map<int, Seen> seen;
  prefs::Prefs prefs;
  prefs.dark_theme = true;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    const int phase = (frame - 1) / phase_frames;
    if ((frame - 1) % phase_frames == 0) {
      prefs.workspace = phases[phase];
      app::apply_visuals(ctx, prefs);
    }
    const bool classic = widgets::is_classic_fonts_on(ctx);
    auto width = [&](std::string_view text, float classic_size, float plain_size,
                     bool title_family) {
      const ui::FontFamily family =
          classic && title_family ? ui::FontFamily::named("Title") : ui::FontFamily::proportional();
      return ui::text_width(ctx, text, ui::FontId{classic ? classic_size : plain_size, family});
    };
    Seen s;
    s.fonts_on = classic;
    testing::begin_test_panel(ctx, "kit_test_panel", panel);
    widgets::set_cursor_screen_pos({40, 40});
    s.caption = title_caption_width(ctx, "Properties");
    s.caption_text = width("Properties", 12.972973f, 13, true);
    s.heading = section_heading(ctx, "Panel chrome").rect.width();
    s.heading_text =
        classic ? width("Panel chrome", 12.5f, 0, true)
                : ui::text_width(ctx, "Panel chrome", ctx.style().text_style(ui::TextStyle::Body));
    s.dialog_heading = classic_dialog_heading(ctx, "Export Image").rect.width();
    s.dialog_heading_text = width("Export Image", 11.459459f, 11, true);
    s.menu_title = classic_menu_title(ctx, "Untitled-1", true, false).rect.width();
    s.menu_title_text = width("Untitled-1", 13.72093f, 13, false);
    const ui::ScreenRect strip{{40, 300}, {600, 324}};
    float x = strip.min.x;
    classic_document_tab(ctx, strip, x, 1, "walk_cycle", "", true);
    s.document_tab = x - strip.min.x;
    s.document_tab_text = width("walk_cycle", 12.486486f, 11, true);
    s.title_12 =
        ui::text_width(ctx, "Panel chrome", ui::FontId{12, ui::FontFamily::named("Title")});
    s.proportional_12 =
        ui::text_width(ctx, "Panel chrome", ui::FontId{12, ui::FontFamily::proportional()});
    s.menu_font = widgets::classic_text_font(ctx);
    testing::end_test_panel(ctx);
    seen[frame] = s;
    return frame < phase_frames * static_cast<int>(std::size(phases));
  };
  run("classic_kit_font_sizes", script);
  // Rectangles are kept as corners; their widths lose a little to rounding.
  constexpr float layout_slack = 0.01f;
  for (std::size_t phase = 0; phase < std::size(phases); ++phase) {
    const bool classic = phases[phase] == prefs::WorkspaceKind::Classic;
    SCOPED_TRACE(std::string(classic ? "Classic" : "Modern") + " in phase " +
                 std::to_string(phase));
    ASSERT_TRUE(seen.contains(phase_frames * static_cast<int>(phase + 1)));
    const Seen& s = seen[phase_frames * static_cast<int>(phase + 1)];
    EXPECT_EQ(s.fonts_on, classic);
    EXPECT_GT(s.caption_text, 0);
    EXPECT_NEAR(s.caption, s.caption_text + 34, layout_slack);
    EXPECT_NEAR(s.heading, s.heading_text, layout_slack);
    EXPECT_NEAR(s.dialog_heading, s.dialog_heading_text, layout_slack);
    EXPECT_NEAR(s.menu_title, s.menu_title_text + 19.2f, layout_slack);
    // Both side margins (13 with the Classic fonts, 11 with the plain ones) and the cross's 22.
    EXPECT_NEAR(s.document_tab, s.document_tab_text + 2 * (classic ? 13 : 11) + 22, layout_slack);
    if (classic) {
      EXPECT_NE(s.title_12, s.proportional_12) << "the Title family is the semibold face";
      ASSERT_TRUE(s.menu_font.has_value());
      EXPECT_FLOAT_EQ(s.menu_font->size, 13.953488f);
      EXPECT_EQ(s.menu_font->family, ui::FontFamily::proportional());
    } else {
      EXPECT_FLOAT_EQ(s.title_12, s.proportional_12)
          << "Title falls back to the proportional family";
      EXPECT_FALSE(s.menu_font.has_value()) << "menus and tooltips keep the style's size";
    }
  }
}

}  // namespace
}  // namespace kinu::app::classic
