// The swatch rows of the onion popup and the Layer Properties window.
#include "timeline_classic/swatch_row.hpp"

#include <cstdio>

#include "colour_ui/popup.hpp"
#include "colour_ui/swatch_grid.hpp"
#include "ui/access.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::timeline_classic {

// Draws a label, a row of palette swatches and a last chip for other colours, and edits the
// caller's colour in place. onion_colour_row returns true when a swatch click or the popup changed
// it, so the caller knows when to store the value. The hover text and the palette lookup are
// separate functions that the row uses for its names and its selected mark.
std::string swatch_hover_text(std::string_view label, core::Rgba8 c) {
  char hex[8];
  // Six digits and the terminator take 7 of the 8 bytes. Alpha is left out, so colours that differ
  // only in alpha read the same.
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", c.r, c.g, c.b);
  return std::string(label) + " colour #" + hex;
}

// Alpha counts in the match, so a palette colour at another opacity gives none and no swatch is
// marked.
std::optional<std::size_t> swatch_index(core::Rgba8 colour) {
  for (std::size_t i = 0; i < swatch_palette.size(); ++i) {
    const core::Rgba8& s = swatch_palette[i];
    if (s.r == colour.r && s.g == colour.g && s.b == colour.b && s.a == colour.a) return i;
  }
  return std::nullopt;
}

bool onion_colour_row(ui::Context& ctx, std::string_view label, core::Rgba8& colour) {
  const ui::Response text = ui::allocate_exact_size(ctx, {96, swatch_cell}, ui::Sense::hover());
  const ui::Painter pt = ui::Painter::current(ctx);
  pt.text({text.rect.min.x, text.rect.center().y}, ui::Align2::left_center(), label,
          ui::FontId::proportional(12), ctx.style().visuals.text_color());
  widgets::widget_info_text_label(ctx, text, label);
  // Read once before the loop, so on the pass of a click the ring still stands on the old swatch
  // and moves on the next one.
  const std::optional<std::size_t> current = swatch_index(colour);
  bool changed = false;
  for (std::size_t i = 0; i < swatch_palette.size(); ++i) {
    widgets::same_line(0);
    const core::Rgba8 s = swatch_palette[i];
    // The label is part of the id, so two rows with different labels can share a window without
    // their swatches colliding.
    const ui::Response r =
        ui::allocate_exact_size(ctx, {swatch_cell, swatch_cell}, ui::Sense::clicks(),
                                ui::make_id("classic_swatch").with(label).with(std::uint64_t{i}));
    // Swatches touch without spacing; shrinking the fill by 1 on each side leaves a gap of 2
    // between neighbours.
    pt.rect_filled(r.rect.expand(-1), ui::Rounding::same(2),
                   ui::Color::from_rgba_unmultiplied(s.r, s.g, s.b, s.a));
    // An empty optional compares unequal to every index, so a colour outside the palette draws no
    // ring.
    if (current == i) {
      pt.rect_stroke(r.rect, ui::Rounding::same(2), ui::Stroke{2, ctx.style().visuals.text_color()},
                     ui::StrokeKind::Outside);
    }
    const std::string hover = swatch_hover_text(label, s);
    widgets::widget_info_toggle_button(ctx, r, hover, current == i);
    widgets::hover_text_owned(ctx, r, hover);
    if (r.clicked) {
      colour = s;
      changed = true;
    }
  }
  // Any other colour: a chip of the current one that opens the colour popup.
  widgets::same_line(0);
  const ui::Response other =
      ui::allocate_exact_size(ctx, {swatch_cell, swatch_cell}, ui::Sense::clicks(),
                              ui::make_id("classic_swatch_other").with(label));
  // Painted after the loop, so the chip already shows a colour picked on this pass.
  colour_ui::paint_swatch_chip(pt, other.rect.expand(-1), colour, true, 2,
                               colour_ui::chip_checker_colour(ctx.dark_theme()));
  pt.rect_stroke(other.rect.expand(-1), ui::Rounding::same(2),
                 ui::Stroke{1, ctx.style().visuals.text_color()}, ui::StrokeKind::Inside);
  const std::string other_name = std::string(label) + " colour\u2026";
  widgets::widget_info_colour_row(ctx, other, other_name, colour);
  widgets::hover_text_owned(ctx, other, other_name);
  // The result is only ever raised to true here, so a swatch click earlier in the pass is still
  // reported when the popup changes nothing.
  if (colour_ui::colour_shield(ctx, other, colour_ui::place::BelowButton{},
                               colour_ui::ColourBinding{colour, nullptr, label, false})) {
    changed = true;
  }
  return changed;
}

}  // namespace kinu::app::timeline_classic
