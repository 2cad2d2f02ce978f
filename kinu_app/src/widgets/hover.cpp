// Hover texts in both workspaces.
#include "widgets/hover.hpp"

#include "ui/access.hpp"
#include "ui/tooltips.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::widgets {
namespace {

// The Classic path of the routines for enabled widgets.
void classic_enabled(ui::Context& ctx, const ui::Response& r, const ui::RichText& text) {
  // The text goes to the tree on each call, whether or not the tooltip is open; a widget the tree
  // has no node for is passed over.
  if (ctx.access().node(r.id)) hover_text_accessibility(ctx, r.id, text.text());
  hover_text_body(
      ctx,
      Tooltip{r, ui::tooltip_phase(ctx, r, ui::TooltipFor::Enabled) != ui::TooltipPhase::Hidden},
      text);
}

// The counterpart for disabled widgets asks for the phase meant for them, and hands the text to
// the tree without testing for a node first.
void classic_disabled(ui::Context& ctx, const ui::Response& r, const ui::RichText& text) {
  ctx.access().apply_disabled_hover_text(r.id, text.text());
  hover_text_body(
      ctx,
      Tooltip{r, ui::tooltip_phase(ctx, r, ui::TooltipFor::Disabled) != ui::TooltipPhase::Hidden},
      text);
}

}  // namespace

// Both paths give a response back, so a call can be chained; the Classic path returns `r` itself,
// which must outlive any use of the result.
const ui::Response& hover_text(ui::Context& ctx, const ui::Response& r, std::string_view text) {
  if (!is_classic_chrome_on(ctx)) return ui::show_hover_text(ctx, r, text);
  classic_enabled(ctx, r, ui::RichText(std::string(text)));
  return r;
}

const ui::Response& hover_text_rich(ui::Context& ctx, const ui::Response& r,
                                    const ui::RichText& text) {
  if (!is_classic_chrome_on(ctx)) return ui::show_rich_hover_text(ctx, r, text);
  classic_enabled(ctx, r, text);
  return r;
}

const ui::Response& hover_text_owned(ui::Context& ctx, const ui::Response& r,
                                     const std::string& text) {
  return hover_text(ctx, r, text);
}

const ui::Response& disabled_hover_text(ui::Context& ctx, const ui::Response& r,
                                        std::string_view text) {
  if (!is_classic_chrome_on(ctx)) return ui::show_disabled_hover_text(ctx, r, text);
  classic_disabled(ctx, r, ui::RichText(std::string(text)));
  return r;
}

const ui::Response& disabled_hover_text_string(ui::Context& ctx, const ui::Response& r,
                                               std::string&& text) {
  // `text` is a named variable here, so this path does not move from it; only the Classic path
  // below takes over the caller's string.
  if (!is_classic_chrome_on(ctx)) return ui::show_disabled_hover_text(ctx, r, text);
  classic_disabled(ctx, r, ui::RichText(std::move(text)));
  return r;
}

void hover_text_body(ui::Context& ctx, const Tooltip& tooltip, const ui::RichText& text) {
  if (!tooltip.open) return;
  // The scope is made before the tooltip begins because the frame and the text colour are both
  // read from the context's style, and it lasts until the tooltip has ended.
  ui::StyleScope scope(ctx, classic_tooltip_style(classic_text_font(ctx)));
  ui::begin_tooltip(ctx, tooltip.widget, ui::FrameStyle::menu(ctx.style()));
  ui::rich_text_label(ctx, text, ctx.style().visuals.text_color());
  ui::end_tooltip(ctx);
}

}  // namespace kinu::app::widgets
