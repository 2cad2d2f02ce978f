// The toolkit's style: the visuals record (dark, light and the Classic dark
// chrome), spacing, text styles and the tooltip delay, and their mapping onto the
// immediate-mode library's style.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "ui/color.hpp"
#include "ui/fonts.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"

struct ImGuiStyle;

namespace kinu::ui {

// The look of a widget in one interaction state.
struct WidgetVisuals {
  Color bg_fill;       // background of frames that hold a value (sliders, check boxes)
  Color weak_bg_fill;  // background of buttons and similar frames
  Stroke bg_stroke;    // outline
  Stroke fg_stroke;    // text and icons
  float rounding = 2;
  float expansion = 0;  // grows the frame by this much in points
  bool operator==(const WidgetVisuals&) const = default;
};

struct WidgetsVisuals {
  WidgetVisuals noninteractive;  // labels, separators, frames of windows
  WidgetVisuals inactive;        // interactive but untouched
  WidgetVisuals hovered;
  WidgetVisuals active;  // pressed or dragged
  WidgetVisuals open;    // a combo box or menu that is open
  bool operator==(const WidgetsVisuals&) const = default;
};

struct Selection {
  Color bg_fill;
  Stroke stroke;
  bool operator==(const Selection&) const = default;
};

struct Visuals {
  bool dark_mode = true;
  std::optional<Color> override_text_color;
  WidgetsVisuals widgets;
  Selection selection;
  Color hyperlink_color;
  Color faint_bg_color;    // striped rows
  Color extreme_bg_color;  // text fields, scroll areas
  Color code_bg_color;
  Color warn_fg_color;
  Color error_fg_color;
  float window_rounding = 6;
  Shadow window_shadow;
  Color window_fill;
  Stroke window_stroke;
  float menu_rounding = 6;
  Color panel_fill;
  Shadow popup_shadow;
  std::optional<Color> text_edit_bg_color;  // none: extreme_bg_color
  bool indent_has_left_vline = true;
  float disabled_alpha = 0.6f;  // opacity of everything in a disabled scope
  std::optional<Color> override_weak_text_color;

  Color text_color() const {
    return override_text_color.value_or(widgets.noninteractive.fg_stroke.color);
  }
  // The override when set, else the text colour halfway towards the window fill.
  Color weak_text_color() const;
  bool operator==(const Visuals&) const = default;
};

Visuals dark_visuals();
Visuals light_visuals();
// The dark visuals with the Classic workspace's chrome palette.
Visuals classic_dark_visuals();

enum class TextStyle : std::uint8_t { Small, Body, Button, Heading, Monospace };

struct Margin {
  float left = 0, right = 0, top = 0, bottom = 0;
  static constexpr Margin same(float m) { return {m, m, m, m}; }
  static constexpr Margin symmetric(float x, float y) { return {x, x, y, y}; }
  bool operator==(const Margin&) const = default;
};

struct Spacing {
  Vec2 item_spacing{8, 3};
  Margin window_margin = Margin::same(6);
  Vec2 button_padding{4, 1};
  Margin menu_margin = Margin::same(6);
  float indent = 18;
  Vec2 interact_size{40, 18};  // the least size of an interactive widget
  float icon_width = 14;
  float scroll_bar_width = 10;
  float slider_width = 100;
  bool operator==(const Spacing&) const = default;
};

struct Style {
  Visuals visuals;
  Spacing spacing;
  std::map<TextStyle, FontId> text_styles;
  double tooltip_delay_secs = 0.5;  // the pointer rests this long before a tooltip shows

  const FontId& text_style(TextStyle s) const;
  bool operator==(const Style&) const = default;
};

// Changes a style for one container (a popup, a tooltip, a row of widgets).
using StyleModifier = std::function<void(Style&)>;

// The toolkit's default text styles: small 9, body 12.5, button 12.5, heading 18,
// monospace 12 points.
std::map<TextStyle, FontId> default_text_styles();
Style default_style(bool dark);

// A frame around an area's content: margin inside the outline, corners, shadow, fill, outline.
struct FrameStyle {
  Margin inner_margin;
  Rounding rounding;
  Shadow shadow;
  Color fill;
  Stroke stroke;

  static FrameStyle none() { return {}; }
  // The frame of menus, popups and tooltips.
  static FrameStyle menu(const Style& style);
  static FrameStyle window(const Style& style);
  static FrameStyle panel(const Style& style);
  bool operator==(const FrameStyle&) const = default;
};

// Writes the style into the library's style record (colours, rounding, padding, borders).
void apply_to_imgui(const Style& style, ImGuiStyle& out);

}  // namespace kinu::ui
