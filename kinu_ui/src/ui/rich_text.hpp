// Styled text: sections with their own colour and font laid out one after another on
// a line (a line feed starts the next line), texts cut to a width with "…", and words wrapped
// to a width.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/color.hpp"
#include "ui/fonts.hpp"
#include "ui/geometry.hpp"

namespace kinu::ui {

class Context;
class Painter;

struct TextSection {
  std::string text;
  std::optional<Color> color;  // none: the colour of the place it is shown in
  std::optional<FontId> font;  // none: the font of the place it is shown in
  bool operator==(const TextSection&) const = default;
};

struct RichText {
  std::vector<TextSection> sections;

  RichText() = default;
  // Plain text: one section without colour or font of its own.
  RichText(std::string text);                                  // NOLINT: plain text is a rich text
  RichText(const char* text) : RichText(std::string(text)) {}  // NOLINT

  RichText& append(std::string text, std::optional<Color> color = std::nullopt,
                   std::optional<FontId> font = std::nullopt);
  RichText& append(const RichText& more);
  // The sections' texts joined.
  std::string text() const;
  bool empty() const;
  bool operator==(const RichText&) const = default;
};

// The size of the text laid out with `font` where a section names none.
Vec2 rich_text_size(Context& ctx, const RichText& text, const FontId& font);
// Paints the text with its top-left corner at `pos`, in `color` where a section names
// none; returns the rectangle it covers.
ScreenRect paint_rich_text(const Painter& painter, Vec2 pos, const RichText& text,
                           const FontId& font, Color color);
// Adds the text to the current layout as a label, in the style's body font.
void rich_text_label(Context& ctx, const RichText& text, Color color);

// A text laid out on one row at most `max_width` points wide (1 at least), cut anywhere
// and ended with "…" when it does not fit; a line feed also ends the row.
struct ElidedText {
  std::string text;
  bool cut = false;
};
ElidedText elide_to_width(Context& ctx, std::string_view text, const FontId& font, float max_width);

// Width of a text on one line in `font`.
float text_width(Context& ctx, std::string_view text, const FontId& font);
// The words of a text (split at spaces) in lines no wider than `max_width`; a word wider than
// that stands on a line of its own.
std::vector<std::string> wrap_words(Context& ctx, std::string_view text, const FontId& font,
                                    float max_width);

}  // namespace kinu::ui
