// The edit bar above the stage: where the user is editing (the scene and the symbols entered,
// with a back button) on its left, and the view controls (zoom button, zoom field and stepper,
// clip, rotation reset and centre buttons) on its right. Every control runs an action or leaves
// a symbol; the bar keeps nothing but the zoom text being typed.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "actions/menu_command.hpp"
#include "doc/session.hpp"
#include "keymap/keymap_fwd.hpp"
#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"

namespace kinu::app {

class App;

// "Scene 1", then the name of every symbol entered, innermost last ("symbol {id}" for one the
// document no longer has).
std::vector<std::string> breadcrumb_names(const doc::DocSession& session);
// The kind of each symbol crumb after the scene, in the same order (a deleted one: graphic).
std::vector<core::SymbolKind> breadcrumb_kinds(const doc::DocSession& session);

inline constexpr double zoom_field_min_percent = 2;
inline constexpr double zoom_field_max_percent = 6400;
// The typed zoom: white space and trailing "%" signs removed, a positive number clamped to
// 2 … 6400 and rounded; otherwise the Warn text naming what was typed.
std::expected<std::uint16_t, std::string> zoom_field_percent(std::string_view typed);

// "{text} ({shortcut})", or the text alone when the action has no keys.
std::string hover_with_shortcut(const keymap::Keymap& keymap, actions::MenuCommand action,
                                std::string_view text);
// The rotation button's hover text for a view rotated by `degrees`.
std::string rotation_button_hover(double degrees);

// The bar's glyphs, by icon kind 0 … 6.
enum class EditBarIcon : std::uint8_t { Scene, Back, Centre, Rotation, Clip, Up, Down };
// One glyph drawn into `square` (its side s) in `colour`, strokes 1.4 points wide. Rotation is
// the reset arrow: three quarters of a circle open on the left, from −150° to +120°, with a
// filled head at its end.
void edit_bar_icon(const ui::Painter& painter, ui::ScreenRect square, EditBarIcon icon,
                   ui::Color colour);

// Both parts of the bar in the edit bar's area.
void edit_bar(App& app, ui::Context& ctx);

}  // namespace kinu::app
