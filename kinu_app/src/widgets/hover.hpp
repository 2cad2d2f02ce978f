// Hover texts: the toolkit's tooltip in the Modern workspace, the Classic tooltip (dark
// text on white) while the Classic chrome is on, the text reaching the accessibility
// tree either way. Callers pick the routine by the kind of text and whether the tip is
// for an enabled widget or explains why one is disabled.
#pragma once

#include <string>
#include <string_view>

#include "ui/context.hpp"
#include "ui/response.hpp"
#include "ui/rich_text.hpp"

namespace kinu::app::widgets {

const ui::Response& hover_text(ui::Context& ctx, const ui::Response& r, std::string_view text);
// Styled text; the tree receives its plain text.
const ui::Response& hover_text_rich(ui::Context& ctx, const ui::Response& r,
                                    const ui::RichText& text);
// A text the caller built (copied).
const ui::Response& hover_text_owned(ui::Context& ctx, const ui::Response& r,
                                     const std::string& text);
// Shown only while the widget is disabled; the tree keeps the text apart from the widget's
// description.
const ui::Response& disabled_hover_text(ui::Context& ctx, const ui::Response& r,
                                        std::string_view text);
const ui::Response& disabled_hover_text_string(ui::Context& ctx, const ui::Response& r,
                                               std::string&& text);

// The toolkit's tooltip prepared for a widget: whether it is open in this frame.
struct Tooltip {
  const ui::Response& widget;
  bool open = false;
};
// The Classic tooltip's body: the text in the Classic tooltip style (12 / 0.86 points while
// the Classic fonts are on); nothing when the tooltip is not open.
void hover_text_body(ui::Context& ctx, const Tooltip& tooltip, const ui::RichText& text);

}  // namespace kinu::app::widgets
