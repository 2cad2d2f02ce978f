// The widget gallery's screen: option rows and check boxes, strip buttons, number fields
// and sliders, panel headers, menu marks, a tooltip, the three framed scopes and the
// colour popup's body.
#include "gallery/gallery.hpp"

#include <imgui.h>

#include <cmath>
#include <optional>

#include "classic/number_fields.hpp"
#include "colour_ui/panel_scope.hpp"
#include "ui/areas.hpp"
#include "ui/painter.hpp"
#include "ui/rich_text.hpp"
#include "ui/style.hpp"
#include "ui/tooltips.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/colour_shield.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"
#include "widgets/option_rows.hpp"
#include "widgets/panel_header.hpp"
#include "widgets/scopes.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::gallery {
namespace {

using namespace widgets;

// Draws a screen of sample widgets in four columns, in one of four looks. apply_visuals puts the
// style, the theme and the Classic switches into the context, and draw_gallery then draws from the
// context without choosing a look itself. Edited values live in the caller's GalleryState, except
// the colour popup's, which are kept in this code. The rows and headers columns note where some
// widgets landed and return that as marks, while the last column closes its panel early and places
// free-standing areas over its part of the screen.
constexpr float column_width = 400;
constexpr float menu_row_height = 22;
constexpr float menu_label_x = 30;  // the check-mark column of a Classic menu

void heading(ui::Context& ctx, const char* text) {
  ImGui::Spacing();
  ui::rich_text_label(ctx, ui::RichText(text), ctx.style().visuals.weak_text_color());
  ImGui::Spacing();
}

// A neutral picture for the headers: a rounded square with a dot.
void test_icon(const ui::Painter& p, ui::ScreenRect sq, ui::Color c) {
  // Drawn in by 1.5: the stroke is 1.4 wide and centred on the edge, so it reaches 0.7 outwards
  // and stays within the given square.
  p.rect_stroke(sq.expand(-1.5f), ui::Rounding::same(3), ui::Stroke{1.4f, c},
                ui::StrokeKind::Middle);
  p.circle_filled(sq.center(), 2.5f, c);
}

ui::ScreenRect column(int i, ui::Context& ctx) {
  // Measured from the screen's edge by index, so column 3 runs from 1200 to 1600 whatever was
  // drawn before.
  const ui::ScreenRect screen = ctx.screen_rect();
  return {{screen.min.x + column_width * static_cast<float>(i), screen.min.y},
          {screen.min.x + column_width * static_cast<float>(i + 1), screen.max.y}};
}

void rows_column(ui::Context& ctx, GalleryState& s, GalleryMarks& marks) {
  ui::begin_panel(ctx, "gallery_rows", column(0, ctx));
  heading(ctx, "Option rows");
  // The rate's text is both the stored value and the label, so the row equal to frame_rate is the
  // chosen one.
  for (const char* rate : {"24", "25", "30"}) text_value_row(ctx, s.frame_rate, rate, rate);
  // Two rows write different numbers to one value, so choosing either gives up the other.
  option_value_row(ctx, s.symbol_kind, 0, "Graphic");
  option_value_row(ctx, s.symbol_kind, 1, "Movie Clip");
  labelled_row(ctx, false, false, "Button (unavailable)");
  heading(ctx, "Radio rows");
  radio_value_row(ctx, s.fill_scope, 0, "This layer");
  radio_value_row(ctx, s.fill_scope, 1, "All visible layers");
  heading(ctx, "Check boxes");
  const ui::Response on = classic_checkbox(ctx, s.snap_to_pixels, "Snap to pixels");
  const ui::Response off = classic_checkbox(ctx, s.show_grid, "Show grid");
  // The response covers box and label; the box is the 12 points at its left end, so its centre is
  // 6 in. Both marks keep their names even after a click changes the state.
  marks.checked_box =
      ui::ScreenRect::from_center_size({on.rect.min.x + 6, on.rect.center().y}, {12, 12});
  marks.unchecked_box =
      ui::ScreenRect::from_center_size({off.rect.min.x + 6, off.rect.center().y}, {12, 12});
  align_to_stage_toggle(ctx, s.align_to_stage);
  heading(ctx, "Strip buttons");
  std::optional<std::size_t> clicked;
  // The last entry carries false and a reason, which shows an unavailable button with its
  // explanation.
  const StripButton buttons[] = {
      {"OK", std::nullopt, std::nullopt, 0, true},
      {"Cancel", "Close without saving", std::nullopt, 1, true},
      {"Apply", std::nullopt, std::nullopt, 3, true},
      {"Export", std::nullopt, "Nothing to export", 2, false},
  };
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    // Skipped for the first button, which would otherwise join the line of the heading.
    if (i > 0) ImGui::SameLine(0, 10);
    strip_button(clicked, ctx, i, buttons[i]);
  }
  ui::end_panel(ctx);
}

void fields_column(ui::Context& ctx, GalleryState& s) {
  ui::begin_panel(ctx, "gallery_fields", column(1, ctx));
  heading(ctx, "Drag fields");
  drag_field(ctx, drag_value_suffixed(s.width_px, 1.0, " px"));
  drag_field(ctx, drag_value_styled_suffix(s.opacity, 1.0, field_text_format(ctx, " %")));
  heading(ctx, "Number fields");
  // The caption centred on the field's 20-point row.
  auto row = [&](const char* caption, auto&& field) {
    // Remembered because caption and field need different heights on one row.
    const float y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y + 2);
    ui::rich_text_label(ctx, ui::RichText(caption), ctx.style().visuals.text_color());
    ImGui::SameLine(90);
    // Must follow SameLine, which puts the cursor back at the caption's height, 2 points too low
    // for the field. SameLine's 90 starts the fields at one x however long their captions are.
    ImGui::SetCursorPosY(y);
    field();
  };
  row("Width", [&] {
    classic::number_field_body(ctx,
                               classic::NumberFieldCapture{s.field_width, 1, 0, 1000, "Width", {}});
  });
  row("Frames", [&] {
    classic::whole_number_field_body(
        ctx, classic::NumberFieldCapture{s.frames, 0.25, 1, 100, "Frames", {}});
  });
  // Encloses the whole row, so the caption is dimmed with its field. The matching end comes before
  // the next heading, or the sliders would be disabled too.
  ImGui::BeginDisabled();
  row("Locked", [&] {
    classic::number_field_body(ctx, classic::NumberFieldCapture{s.locked, 1, 0, 10, "Locked", {}});
  });
  ImGui::EndDisabled();
  heading(ctx, "Sliders");
  auto slider_row = [&](const char* caption, auto&& body) {
    ui::rich_text_label(ctx, ui::RichText(caption), ctx.style().visuals.text_color());
    body();
  };
  // The sliders differ in number type, from floating point to 8-bit and 64-bit integers, and each
  // pair of limits is written in its value's type.
  slider_row("Zoom", [&] { slider_body(ctx, s.zoom, 0.0, 1000.0, true); });
  slider_row("Softness", [&] { slider_body(ctx, s.softness, 0.0f, 1.0f, false); });
  slider_row("Alpha",
             [&] { slider_body(ctx, s.alpha, std::uint8_t{0}, std::uint8_t{255}, false); });
  slider_row("Samples", [&] { slider_body(ctx, s.samples, 1u, 100u, false); });
  slider_row("Budget",
             [&] { slider_body(ctx, s.budget, std::uint64_t{0}, std::uint64_t{1000000}, true); });
  ui::end_panel(ctx);
}

// A Classic menu drawn as its entries would be: the check mark in the left column, the
// submenu arrow after the label.
void menu_sample(ui::Context& ctx, GalleryMarks& marks) {
  // Lasts to the end of the function, so the font, colours and frame read below are those of the
  // menu.
  ui::StyleScope scope(ctx, classic_menu_style(classic_text_font(ctx)));
  const ui::Style& st = ctx.style();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = 220;
  // Three rows of 22 and 4 free points above and below give 74. Only hovering is sensed, since
  // this is a picture of a menu and takes no clicks.
  const ui::Response frame =
      ui::allocate_exact_size(ctx, {width, 3 * menu_row_height + 8}, ui::Sense::hover());
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::FrameStyle f = ui::FrameStyle::menu(st);
  // Before the frame, whose fill then hides the part of the shadow beneath it.
  painter.shadow(frame.rect, f.rounding, f.shadow);
  painter.rect(frame.rect, f.rounding, f.fill, f.stroke, ui::StrokeKind::Inside);
  const ui::FontId font = st.text_style(ui::TextStyle::Body);
  const ui::Color text = st.visuals.text_color();
  const char* labels[] = {"Snap to Grid", "Snap to Objects", "Onion Skin"};
  for (int i = 0; i < 3; ++i) {
    // Row tops fall at 4, 26 and 48 below the corner; adding half a row centres the label at 15,
    // 37 and 59.
    const float top = at.y + 4 + menu_row_height * static_cast<float>(i);
    const ui::ScreenRect label = painter.text({at.x + menu_label_x, top + menu_row_height / 2},
                                              ui::Align2::left_center(), labels[i], font, text);
    if (i == 0) marks.checked_item = label;
    // The call returns a painting function, which is run at once. It is made for each row, with
    // true for the first alone.
    menu_check_mark(i == 0)(painter, label, text);
    if (i == 2) {
      // Widens the label's rectangle to 30 short of the menu's right edge, from x 30 to 190 of the
      // 220, so the arrow is placed by the entry and not by the length of its text.
      const ui::ScreenRect item{{label.min.x, label.min.y}, {at.x + width - 30, label.max.y}};
      submenu_arrow(painter, item, text);
      marks.submenu_item = item;
    }
  }
}

void header_column(ui::Context& ctx, GalleryMarks& marks) {
  ui::begin_panel(ctx, "gallery_headers", column(2, ctx));
  heading(ctx, "Panel headers");
  // Removes the gap between the two headers. It is popped after the second one, so the headings
  // below keep their usual spacing.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  panel_header(ctx, PanelHeader{"walk_cycle.kinu", "Document", "Document settings", std::nullopt},
               test_icon);
  // Gives the second header 150 points of width in place of the column's 400.
  ImGui::BeginChild("narrow_header", ImVec2(150, 40), false, ImGuiWindowFlags_NoScrollbar);
  panel_header(ctx, PanelHeader{"Bouncing ball symbol", std::nullopt, std::nullopt, "Movie clip"},
               test_icon);
  ImGui::EndChild();
  ImGui::PopStyleVar();
  heading(ctx, "Menu marks");
  menu_sample(ctx, marks);
  heading(ctx, "Hover text");
  // Kept past the end of the panel, because the tooltip below is anchored to this response.
  const ui::Response target = ui::allocate_exact_size(ctx, {120, 24}, ui::Sense::hover());
  ui::Painter::current(ctx).rect(target.rect, ui::Rounding::same(3),
                                 ctx.style().visuals.widgets.inactive.weak_bg_fill,
                                 ctx.style().visuals.widgets.noninteractive.bg_stroke);
  ui::Painter::current(ctx).text(target.rect.center(), ui::Align2::center_center(), "Hover here",
                                 ctx.style().text_style(ui::TextStyle::Body),
                                 ctx.style().visuals.text_color());
  marks.tooltip_widget = target.rect;
  ui::end_panel(ctx);
  // The tooltip shown open, as the pointer resting on the widget would show it.
  const ui::RichText tip("Distribute the selection evenly");
  // Drawn after the panel has ended, so it is not part of the panel's content. The Classic look
  // has its own hover text body; the other looks open a plain tooltip with the menu's frame.
  if (is_classic_chrome_on(ctx)) {
    hover_text_body(ctx, Tooltip{target, true}, tip);
  } else {
    ui::begin_tooltip(ctx, target, ui::FrameStyle::menu(ctx.style()));
    ui::rich_text_label(ctx, tip, ctx.style().visuals.text_color());
    ui::end_tooltip(ctx);
  }
}

void scopes_column(ui::Context& ctx) {
  const ui::ScreenRect col = column(3, ctx);
  ui::begin_panel(ctx, "gallery_scopes", col);
  heading(ctx, "Scopes and the colour popup");
  // Ends after the heading, since what follows is placed in areas by fixed position. Measured down
  // from the column's top, the flyout covers 40 to 120, the toasts start at 140, 184 and 228, the
  // drag label at 280 and the popup at 330.
  ui::end_panel(ctx);

  ui::AreaOptions flyout;
  flyout.id = "classic_strip_flyout";
  flyout.order = ui::Order::Middle;
  flyout.fixed_pos = col.min + ui::Vec2{20, 40};
  flyout.fixed_size = ui::Vec2{220, 80};
  classic_strip_flyout_scope(
      ctx, flyout,
      FlyoutContent{ctx.style().visuals.widgets.noninteractive.bg_stroke.color, [](ui::Context& c) {
                      ImGui::SetCursorPos(ImVec2(10, 8));
                      ui::rich_text_label(c, ui::RichText("Library flyout"),
                                          c.style().visuals.text_color());
                    }});

  float y = 140;
  for (notices::NoticeLevel level :
       {notices::NoticeLevel::Info, notices::NoticeLevel::Warn, notices::NoticeLevel::Error}) {
    ui::AreaOptions toast;
    // The level's number makes the id unique; with one shared id the three toasts would be the
    // same area.
    toast.id = "gallery_toast_" + std::to_string(static_cast<int>(level));
    toast.order = ui::Order::Foreground;
    toast.fixed_pos = col.min + ui::Vec2{20, y};
    ToastContent content;
    content.level = level;
    content.text = level == notices::NoticeLevel::Info   ? "Saved walk_cycle.kinu"
                   : level == notices::NoticeLevel::Warn ? "The clip is longer than the layer"
                                                         : "Could not open the file";
    // Both are derived from the level, as the text is, so the three stay in agreement.
    content.live = toast_live(level);
    content.role = toast_role(level);
    content.draw = [](ui::Context& c, ToastContent& t, ui::Color) {
      ui::rich_text_label(c, ui::RichText(std::string(t.text)), c.style().visuals.text_color());
    };
    toast_scope(ctx, toast, content);
    y += 44;
  }

  classic_library_drag_scope(ctx, classic_library_drag_area(col.min + ui::Vec2{20, 280}),
                             "Ball (symbol)");

  // The colour popup's body over simple rows of the gallery's own.
  colour_ui::ColourPanelParts parts;
  // Draws a line of text in the row's place and returns false, as it changes nothing.
  parts.tools_row = [](ui::Context& c, ui::ScreenRect r, colour_ui::ColourTarget&,
                       ColourPopupRecord&) {
    ui::Painter::current(c).text(r.min + ui::Vec2{8, 13}, ui::Align2::left_center(), "Alpha 100%",
                                 c.style().text_style(ui::TextStyle::Body),
                                 c.style().visuals.text_color());
    return false;
  };
  parts.swatch_grid = [](ui::Context& c, ui::ScreenRect r, ui::Id, const SwatchList&,
                         float cell) -> colour_ui::SwatchPick {
    const ui::Painter p = ui::Painter::current(c);
    for (int row = 0; row < 12; ++row) {
      for (int col_i = 0; col_i < 21; ++col_i) {
        // The hue counts in sixths of the circle: column 0 is 0 and column 20 about 5.7, short of
        // the 6 that would repeat the first column.
        const float h = static_cast<float>(col_i) / 21.0f * 6.0f;
        // Brightness falls from 1 in the top row to 1 - 11/14, about 0.21, in the last, so no row
        // is fully black.
        const float v = 1.0f - static_cast<float>(row) / 14.0f;
        // One colour channel at full saturation, with 5, 3 and 1 standing for red, green and blue.
        // In the top row, column 0 has h = 0: red gets k = 5 and the full 255, while green (k = 3)
        // and blue (k = 1) get 0. Column 7 has h = 2, which gives pure green.
        auto channel = [&](float n) {
          const float k = std::fmod(n + h, 6.0f);
          return static_cast<std::uint8_t>(255 * v *
                                           (1 - std::max(0.0f, std::min({k, 4 - k, 1.0f}))));
        };
        const ui::Color colour = ui::Color::from_rgb(channel(5), channel(3), channel(1));
        const ui::Vec2 at =
            r.min + ui::Vec2{cell * static_cast<float>(col_i), cell * static_cast<float>(row)};
        // One point smaller than the step from cell to cell, which leaves a thin gap between
        // swatches.
        p.rect_filled(ui::ScreenRect::from_min_size(at, {cell - 1, cell - 1}), {}, colour);
      }
    }
    // An empty pick: the sample grid can be looked at but chooses nothing.
    return {};
  };
  // Static, so the colour and the popup's record last from frame to frame. They are shared by all
  // calls in the process, unlike the values in GalleryState.
  static core::Rgba8 colour{200, 60, 40, 255};
  static ColourPopupRecord record;
  bool changed = false, close = false;
  colour_ui::ColourPanelInputs in{{302, 240},
                                  changed,
                                  colour_ui::ColourTarget{colour},
                                  record,
                                  nullptr,
                                  true,
                                  ui::make_id("velmora_swatch_folder_open", "tools"),
                                  close,
                                  ui::make_id("gallery_colour")};
  ui::AreaOptions popup;
  popup.id = std::string(colour_popup_area);
  popup.order = ui::Order::Foreground;
  popup.fixed_pos = col.min + ui::Vec2{20, 330};
  colour_ui::colour_panel_scope(ctx, popup, in, parts);
}

}  // namespace

std::string_view visuals_name(Visuals v) {
  // Has no default, so a compiler can warn when a new look is not named here. The return after it
  // covers a value outside the enumeration. The views point to literals and stay valid.
  switch (v) {
    case Visuals::Dark: return "dark";
    case Visuals::Light: return "light";
    case Visuals::Classic: return "classic";
    case Visuals::ClassicLight: return "classic-light";
  }
  return "dark";
}

void apply_visuals(ui::Context& ctx, Visuals v) {
  // The light looks also begin with the default dark style; what makes them light is the theme
  // flag below.
  ui::Style dark = ui::default_style(true);
  if (v == Visuals::Classic) dark.visuals = ui::classic_dark_visuals();
  const bool dark_theme = v != Visuals::Light && v != Visuals::ClassicLight;
  // Compared before the move, since `dark` cannot be relied on afterwards. The context is written
  // to only if the style or the theme differs.
  if (ctx.theme_style() != dark || ctx.dark_theme() != dark_theme) {
    ctx.style_make_mut(true) = std::move(dark);
    ctx.set_dark_theme(dark_theme);
  }
  // Outside the condition because Light and ClassicLight have the same style and theme here; going
  // from one to the other changes this switch alone.
  set_classic_chrome_on(ctx, v == Visuals::Classic || v == Visuals::ClassicLight);
  // Off for each of the four looks, the Classic ones included.
  set_classic_fonts_on(ctx, false);
}

// Call it after apply_visuals within a frame. Marks are filled by the rows and headers columns and
// hold for this frame; `state` must live on between frames for edits to last.
GalleryMarks draw_gallery(ui::Context& ctx, GalleryState& state, Visuals) {
  GalleryMarks marks;
  rows_column(ctx, state, marks);
  fields_column(ctx, state);
  header_column(ctx, marks);
  scopes_column(ctx);
  return marks;
}

}  // namespace kinu::app::gallery
