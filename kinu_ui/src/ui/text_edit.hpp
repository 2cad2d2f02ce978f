// The one-line text edit: a box over a growable string with its own frame (fill, outline,
// corners, margins), keyboard focus and selection that callers may ask for, and the
// response of a widget (changed on every edit, focus gained and lost).
#pragma once

#include <optional>
#include <string>

#include "ui/color.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "ui/style.hpp"

struct ImGuiInputTextCallbackData;

namespace kinu::ui {

class Context;

struct TextEdit {
  std::string* text = nullptr;  // read and written
  Id id;
  float desired_width = 100;  // of the text, inside the margins
  Vec2 min_size;              // of the whole box
  Margin margin;
  Color fill;
  Stroke stroke;  // drawn inside the box
  Rounding rounding;
  std::optional<Color> text_color;  // none: the style's inactive text colour
  bool take_focus = false;          // keyboard focus from this frame on
  bool select_all = false;          // the whole text selected in this frame, unless it is already

  TextEdit(std::string& t, Id i) : text(&t), id(i) {}
};

// Shows the edit. `has_focus` while it takes keys; `lost_focus` in the frame typing ended
// (Enter, Escape, a click elsewhere); Escape gives back the text it had when focus came.
Response add_text_edit(Context& ctx, TextEdit edit);

// Whether the edit of this id takes keys now (as of the last frame's end or this frame).
bool text_edit_focused(Id id);

// Escape was pressed (not repeated) in this frame.
bool escape_pressed();

// The library's input-text callback for a std::string (the user data): grows the string with
// the text, for the toolkit's text fields.
int resize_string_callback(ImGuiInputTextCallbackData* data);

}  // namespace kinu::ui
