/*
 * Builds the colour and shape values the interface is drawn with and copies them into Dear ImGui's
 * own style record. The visuals functions each return a complete record, and default_style joins
 * the dark or light one with text sizes and spacing. From such a Style, the FrameStyle functions
 * pick margins, fills and shadows for containers, while apply_to_imgui flattens the per-state
 * widget looks into ImGui's single sizes and its colour table. Nothing here keeps a link between
 * the two records, so a changed Style reaches ImGui only through another apply_to_imgui call.
 */
#include "ui/style.hpp"

#include <imgui.h>

#include <algorithm>

namespace kinu::ui {
namespace {

Stroke stroke(float width, Color c) { return {width, c}; }

// ImGui takes straight alpha with channels from 0 to 1, so the colour is unmultiplied before
// scaling: an opaque gray of 27 gives about 0.106 in each colour channel and 1 for alpha.
ImVec4 vec4(Color c) {
  const auto s = c.to_unmultiplied();
  return ImVec4(s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f);
}

ImVec2 vec2(Vec2 v) { return ImVec2(v.x, v.y); }

}  // namespace

// Worked out on each call, so it follows later changes to the window fill or to either text
// override; text_color() applies its own override first.
Color Visuals::weak_text_color() const {
  return override_weak_text_color.value_or(text_color().faded_towards(window_fill));
}

// Each widget state is filled by position: fill, weak fill, outline, text stroke, rounding,
// expansion. Both fills have the same type, so swapping them or reordering the struct's fields
// would still compile. Fields not set here, such as disabled_alpha and the optional overrides,
// keep the defaults of Visuals.
Visuals dark_visuals() {
  Visuals v;
  v.dark_mode = true;
  v.widgets.noninteractive = {Color::gray(27),
                              Color::gray(27),
                              stroke(1, Color::gray(60)),
                              stroke(1, Color::gray(190)),
                              2,
                              0};
  // The outline width of 0 also becomes ImGui's FrameBorderSize, so frames have no border in this
  // look.
  v.widgets.inactive = {Color::gray(60),
                        Color::gray(60),
                        stroke(0, Color::transparent),
                        stroke(1, Color::gray(200)),
                        2,
                        0};
  v.widgets.hovered = {Color::gray(70),
                       Color::gray(70),
                       stroke(1, Color::gray(150)),
                       stroke(1.5f, Color::gray(240)),
                       3,
                       1};
  v.widgets.active = {
      Color::gray(55), Color::gray(55), stroke(1, Color::white), stroke(2, Color::white), 2, 1};
  // The two fills differ here, 27 and 45; apply_to_imgui uses only the weak one, for the selected
  // tab of an unfocused window.
  v.widgets.open = {Color::gray(27),
                    Color::gray(45),
                    stroke(1, Color::gray(60)),
                    stroke(1, Color::gray(210)),
                    2,
                    0};
  v.selection = {Color::from_rgb(0, 92, 128), stroke(1, Color::from_rgb(192, 222, 255))};
  v.hyperlink_color = Color::from_rgb(90, 170, 255);
  v.faint_bg_color = Color::gray(32);
  v.extreme_bg_color = Color::gray(10);
  v.code_bg_color = Color::gray(64);
  v.warn_fg_color = Color::from_rgb(255, 143, 0);
  v.error_fg_color = Color::from_rgb(255, 0, 0);
  v.window_rounding = 6;
  v.window_shadow = {{10, 20}, 15, 0, Color::black_alpha(96)};
  v.window_fill = Color::gray(27);
  v.window_stroke = stroke(1, Color::gray(60));
  v.menu_rounding = 6;
  v.panel_fill = Color::gray(27);
  v.popup_shadow = {{6, 10}, 8, 0, Color::black_alpha(96)};
  return v;
}

// Sets the same fields as dark_visuals, so a field given a value in one needs one in the other, or
// it falls back to the struct's default.
Visuals light_visuals() {
  Visuals v;
  v.dark_mode = false;
  v.widgets.noninteractive = {Color::gray(248),
                              Color::gray(248),
                              stroke(1, Color::gray(190)),
                              stroke(1, Color::gray(70)),
                              2,
                              0};
  v.widgets.inactive = {Color::gray(230),
                        Color::gray(230),
                        stroke(0, Color::transparent),
                        stroke(1, Color::gray(60)),
                        2,
                        0};
  v.widgets.hovered = {Color::gray(220),
                       Color::gray(220),
                       stroke(1, Color::gray(105)),
                       stroke(1.5f, Color::black),
                       3,
                       1};
  v.widgets.active = {
      Color::gray(165), Color::gray(165), stroke(1, Color::black), stroke(2, Color::black), 2, 1};
  v.widgets.open = {Color::gray(220),
                    Color::gray(220),
                    stroke(1, Color::gray(160)),
                    stroke(1, Color::black),
                    2,
                    0};
  v.selection = {Color::from_rgb(144, 209, 255), stroke(1, Color::from_rgb(0, 83, 125))};
  v.hyperlink_color = Color::from_rgb(0, 155, 255);
  v.faint_bg_color = Color::gray(242);
  v.extreme_bg_color = Color::gray(255);
  v.code_bg_color = Color::gray(230);
  v.warn_fg_color = Color::from_rgb(255, 100, 0);
  v.error_fg_color = Color::from_rgb(255, 0, 0);
  v.window_rounding = 6;
  v.window_shadow = {{10, 20}, 15, 0, Color::black_alpha(25)};
  v.window_fill = Color::gray(248);
  v.window_stroke = stroke(1, Color::gray(190));
  v.menu_rounding = 6;
  v.panel_fill = Color::gray(248);
  v.popup_shadow = {{6, 10}, 8, 0, Color::black_alpha(25)};
  return v;
}

// Starts from the dark record, so whatever is not assigned below follows dark_visuals: a change to
// its warning colours, link colour or popup shadow shows up here too.
Visuals classic_dark_visuals() {
  Visuals v = dark_visuals();
  auto& w = v.widgets;
  w.noninteractive.bg_fill = w.noninteractive.weak_bg_fill = Color::gray(50);
  // Setting only the colour keeps the dark stroke's width, here 1; likewise the hovered text
  // stroke stays 1.5 wide and the active one 2.
  w.noninteractive.bg_stroke.color = Color::gray(43);
  w.noninteractive.fg_stroke.color = Color::gray(225);
  w.noninteractive.rounding = 3;
  w.inactive.bg_fill = w.inactive.weak_bg_fill = Color::gray(96);
  // The whole stroke is replaced because the dark one has width 0, and a new colour alone would
  // leave it undrawn. ImGui frames get a border of 1 from this.
  w.inactive.bg_stroke = stroke(1, Color::gray(106));
  w.inactive.fg_stroke.color = Color::gray(235);
  w.inactive.rounding = 3;
  w.hovered.bg_fill = Color::gray(66);
  w.hovered.weak_bg_fill = Color::gray(38);
  w.hovered.bg_stroke = stroke(1, Color::gray(106));
  w.hovered.fg_stroke.color = Color::gray(225);
  w.hovered.rounding = 3;
  // Cancels the dark look's growth of 1 point, so a frame keeps its size when hovered; the active
  // state does the same below.
  w.hovered.expansion = 0;
  w.active.bg_fill = Color::gray(82);
  w.active.weak_bg_fill = Color::gray(47);
  w.active.fg_stroke.color = Color::gray(240);
  w.active.rounding = 3;
  w.active.expansion = 0;
  w.open.bg_fill = Color::gray(66);
  w.open.weak_bg_fill = Color::gray(30);
  w.open.bg_stroke = stroke(1, Color::gray(130));
  w.open.fg_stroke.color = Color::gray(240);
  w.open.rounding = 3;
  v.selection.bg_fill = Color::from_rgb(53, 94, 140);
  // Weak text fades towards this fill, so changing it shifts the weak text colour as well.
  v.window_fill = Color::gray(50);
  v.panel_fill = Color::gray(50);
  v.window_stroke.color = Color::gray(34);
  v.window_rounding = 6;
  v.menu_rounding = 3;
  v.window_shadow = {{0, 6}, 28, 0, Color::black_alpha(120)};
  v.faint_bg_color = Color::gray(59);
  v.extreme_bg_color = Color::gray(29);
  v.code_bg_color = Color::gray(38);
  // Once set, text fields no longer follow extreme_bg_color, so the two have to be changed
  // separately.
  v.text_edit_bg_color = Color::gray(30);
  v.indent_has_left_vline = false;
  return v;
}

// Returns a reference, either into this Style's map or to the static fallback. The first kind
// lasts only as long as the Style and its entry do. A Style with an empty map gets the
// proportional 13-point font for every text style, Monospace included.
const FontId& Style::text_style(TextStyle s) const {
  static const FontId fallback{13, FontFamily::proportional()};
  auto it = text_styles.find(s);
  return it == text_styles.end() ? fallback : it->second;
}

// Has an entry for every TextStyle, so a default style never reaches the fallback in text_style; a
// new enumerator without an entry here would.
std::map<TextStyle, FontId> default_text_styles() {
  return {
      {TextStyle::Small, {9, FontFamily::proportional()}},
      {TextStyle::Body, {13, FontFamily::proportional()}},
      {TextStyle::Button, {13, FontFamily::proportional()}},
      {TextStyle::Heading, {18, FontFamily::proportional()}},
      {TextStyle::Monospace, {13, FontFamily::monospace()}},
  };
}

// A plain Style{} has no text styles and a button padding of 4 by 1; both are filled in here. The
// flag chooses between dark and light only, so the classic visuals must be assigned by the caller.
Style default_style(bool dark) {
  Style s;
  s.visuals = dark ? dark_visuals() : light_visuals();
  s.text_styles = default_text_styles();
  s.spacing.button_padding = {8, 2};
  return s;
}

// Shares the fill and outline of windows; only the margin, corner radius and shadow are a menu's
// own.
FrameStyle FrameStyle::menu(const Style& style) {
  const Visuals& v = style.visuals;
  return {style.spacing.menu_margin, Rounding::from_points(v.menu_rounding), v.popup_shadow,
          v.window_fill, v.window_stroke};
}

FrameStyle FrameStyle::window(const Style& style) {
  const Visuals& v = style.visuals;
  return {style.spacing.window_margin, Rounding::from_points(v.window_rounding), v.window_shadow,
          v.window_fill, v.window_stroke};
}

// The margin is fixed, 8 at the sides and 2 above and below, and does not follow the style's
// spacing. Corners, shadow and outline are left at their defaults.
FrameStyle FrameStyle::panel(const Style& style) {
  return {Margin::symmetric(8, 2), {}, {}, style.visuals.panel_fill, {}};
}

// Writes only the fields assigned below and leaves the rest of `out` as it was. Widget expansion
// has no counterpart in ImGui's style and is not carried over.
void apply_to_imgui(const Style& style, ImGuiStyle& out) {
  const Visuals& v = style.visuals;
  const WidgetsVisuals& w = v.widgets;
  const Spacing& sp = style.spacing;

  // ImGui keeps one horizontal and one vertical padding, so left and top stand for both sides: a
  // margin of 6 left and 10 right pads 6 on each.
  out.WindowPadding = ImVec2(sp.window_margin.left, sp.window_margin.top);
  out.WindowRounding = v.window_rounding;
  out.WindowBorderSize = v.window_stroke.width;
  out.ChildRounding = v.window_rounding;
  out.PopupRounding = v.menu_rounding;
  out.PopupBorderSize = v.window_stroke.width;
  out.FramePadding = vec2(sp.button_padding);
  // ImGui has one frame rounding for all states, so the inactive one stands for them; a different
  // hovered rounding has no effect here.
  out.FrameRounding = w.inactive.rounding;
  out.FrameBorderSize = w.inactive.bg_stroke.width;
  out.ItemSpacing = vec2(sp.item_spacing);
  // Both parts come from the vertical spacing: the default item spacing of 8 by 3 gives 6 by 3.
  out.ItemInnerSpacing = ImVec2(sp.item_spacing.y * 2, sp.item_spacing.y);
  out.IndentSpacing = sp.indent;
  out.ScrollbarSize = sp.scroll_bar_width;
  out.ScrollbarRounding = w.inactive.rounding;
  out.GrabRounding = w.inactive.rounding;
  out.TabRounding = w.inactive.rounding;
  out.DisabledAlpha = v.disabled_alpha;

  ImVec4* c = out.Colors;
  const Color text = v.text_color();
  c[ImGuiCol_Text] = vec4(text);
  c[ImGuiCol_TextDisabled] = vec4(v.weak_text_color());
  c[ImGuiCol_WindowBg] = vec4(v.window_fill);
  c[ImGuiCol_ChildBg] = vec4(Color::transparent);
  c[ImGuiCol_PopupBg] = vec4(v.window_fill);
  c[ImGuiCol_Border] = vec4(v.window_stroke.color);
  c[ImGuiCol_BorderShadow] = vec4(Color::transparent);
  // The library fills check boxes, radio buttons and sliders with this; text fields set the
  // text-edit colour themselves.
  c[ImGuiCol_FrameBg] = vec4(w.inactive.bg_fill);
  c[ImGuiCol_FrameBgHovered] = vec4(w.hovered.bg_fill);
  c[ImGuiCol_FrameBgActive] = vec4(w.active.bg_fill);
  c[ImGuiCol_TitleBg] = vec4(v.panel_fill);
  c[ImGuiCol_TitleBgActive] = vec4(v.faint_bg_color);
  c[ImGuiCol_TitleBgCollapsed] = vec4(v.panel_fill);
  c[ImGuiCol_MenuBarBg] = vec4(v.panel_fill);
  c[ImGuiCol_ScrollbarBg] = vec4(v.extreme_bg_color);
  c[ImGuiCol_ScrollbarGrab] = vec4(w.inactive.bg_fill);
  c[ImGuiCol_ScrollbarGrabHovered] = vec4(w.hovered.bg_fill);
  c[ImGuiCol_ScrollbarGrabActive] = vec4(w.active.bg_fill);
  c[ImGuiCol_CheckMark] = vec4(w.inactive.fg_stroke.color);
  c[ImGuiCol_SliderGrab] = vec4(w.inactive.fg_stroke.color);
  c[ImGuiCol_SliderGrabActive] = vec4(w.active.fg_stroke.color);
  // Buttons take the weak fills where frames take the full ones. In the classic look a hovered
  // button is therefore gray 38 and a hovered frame gray 66.
  c[ImGuiCol_Button] = vec4(w.inactive.weak_bg_fill);
  c[ImGuiCol_ButtonHovered] = vec4(w.hovered.weak_bg_fill);
  c[ImGuiCol_ButtonActive] = vec4(w.active.weak_bg_fill);
  // ImGui draws this behind a selected row at rest, hence the selection fill; hovering or pressing
  // switches to the ordinary widget fills.
  c[ImGuiCol_Header] = vec4(v.selection.bg_fill);
  c[ImGuiCol_HeaderHovered] = vec4(w.hovered.bg_fill);
  c[ImGuiCol_HeaderActive] = vec4(w.active.bg_fill);
  c[ImGuiCol_Separator] = vec4(w.noninteractive.bg_stroke.color);
  c[ImGuiCol_SeparatorHovered] = vec4(w.hovered.bg_stroke.color);
  c[ImGuiCol_SeparatorActive] = vec4(w.active.bg_stroke.color);
  c[ImGuiCol_ResizeGrip] = vec4(w.inactive.bg_fill);
  c[ImGuiCol_ResizeGripHovered] = vec4(w.hovered.bg_fill);
  c[ImGuiCol_ResizeGripActive] = vec4(w.active.bg_fill);
  c[ImGuiCol_Tab] = vec4(w.inactive.weak_bg_fill);
  c[ImGuiCol_TabHovered] = vec4(w.hovered.weak_bg_fill);
  c[ImGuiCol_TabActive] = vec4(v.selection.bg_fill);
  c[ImGuiCol_TabUnfocused] = vec4(w.inactive.weak_bg_fill);
  c[ImGuiCol_TabUnfocusedActive] = vec4(w.open.weak_bg_fill);
  c[ImGuiCol_PlotLines] = vec4(text);
  c[ImGuiCol_PlotLinesHovered] = vec4(v.hyperlink_color);
  c[ImGuiCol_PlotHistogram] = vec4(text);
  c[ImGuiCol_PlotHistogramHovered] = vec4(v.hyperlink_color);
  c[ImGuiCol_TableHeaderBg] = vec4(v.faint_bg_color);
  c[ImGuiCol_TableBorderStrong] = vec4(w.noninteractive.bg_stroke.color);
  c[ImGuiCol_TableBorderLight] = vec4(w.noninteractive.bg_stroke.color);
  // Plain rows let the background through and alternate rows get the faint fill, which makes the
  // stripes in tables that ask for row backgrounds.
  c[ImGuiCol_TableRowBg] = vec4(Color::transparent);
  c[ImGuiCol_TableRowBgAlt] = vec4(v.faint_bg_color);
  c[ImGuiCol_TextSelectedBg] = vec4(v.selection.bg_fill);
  c[ImGuiCol_DragDropTarget] = vec4(v.selection.stroke.color);
  c[ImGuiCol_NavHighlight] = vec4(v.selection.stroke.color);
  c[ImGuiCol_NavWindowingHighlight] = vec4(v.selection.stroke.color);
  c[ImGuiCol_NavWindowingDimBg] = vec4(Color::black_alpha(80));
  c[ImGuiCol_ModalWindowDimBg] = vec4(Color::black_alpha(80));
}

}  // namespace kinu::ui
