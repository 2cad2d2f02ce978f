// The Classic properties panel: its frame sequence, the tab strip, and the Tool, Object, Frame
// and Doc tabs.
#include "panels_classic/props_panel.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include "actions/action_lists.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "colour_ui/popup.hpp"
#include "doc/stage_view.hpp"
#include "doc/symbol_choices.hpp"
#include "feature/outbox.hpp"
#include "icons/option_icons.hpp"
#include "icons/small_icons.hpp"
#include "icons/tool_icons.hpp"
#include "keymap/keymap.hpp"
#include "keymap/tool_titles.hpp"
#include "panels_classic/props_doc.hpp"
#include "panels_classic/props_frame.hpp"
#include "panels_classic/props_object.hpp"
#include "panels_classic/props_rules.hpp"
#include "panels_classic/props_sections.hpp"
#include "panels_classic/props_square.hpp"
#include "panels_classic/props_tool.hpp"
#include "panels_classic/props_view.hpp"
#include "ui/areas.hpp"
#include "ui/input.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/panel_header.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels_classic {
namespace {

// Draws the panel anew each frame, in one pass from top to bottom. The saved tab, snapshot and
// pending switch are read from ui memory, the change rule and then the pending switch propose a
// tab, the strip lets a click override that, and the result is stored before the chosen tab's body
// is drawn. The tab functions pick a header from what is active or selected and then stack cards
// and sections under it. Bitmap and instance bodies edit local working values, which are posted to
// the outbox once the sections that edit them have been drawn. Bodies shared with other panels
// arrive as callbacks in SharedSections.
constexpr float strip_height = 44.6f;
// Taken once from the whole strip width, so it leaves 10 on either side of the segments.
constexpr float strip_margin = 20.0f;
constexpr float least_segment = 36.0f;
// Top, height and centre belong together: 11 + 28 / 2 = 25. The click area is placed from the top
// and the pill from the centre, so changing one value alone would move them apart.
constexpr float segment_top = 11.0f;
constexpr float segment_height = 28.0f;
constexpr float segment_centre = 25.0f;
constexpr float segment_fill_most = 59.2f;
constexpr float segment_divider = 1.6f;
constexpr float segment_divider_half = 12.8f;

// Headers.

widgets::IconPainter small_icon(icons::SmallIcon kind) {
  // The kind is captured by value, so the painter stays valid after this function has returned.
  return [kind](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
    icons::paint_small_icon(p, r, kind, c);
  };
}
widgets::IconPainter tool_icon(tools::ToolKind tool) {
  return [tool](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
    icons::paint_ui_icon(p, r, tool, c);
  };
}
widgets::IconPainter option_icon(icons::OptionIcon kind) {
  return [kind](const ui::Painter& p, ui::ScreenRect r, ui::Color c) {
    icons::paint_option_icon(p, r, kind, 0, c);
  };
}

// The three optional texts have the same type and come in another order than the fields of
// PanelHeader, so a swapped pair would still compile. They are views: a string built by the caller
// has to live until this call ends.
void header(ui::Context& ctx, std::string_view title, const widgets::IconPainter& icon,
            std::optional<std::string_view> hover = std::nullopt,
            std::optional<std::string_view> label = std::nullopt,
            std::optional<std::string_view> subtitle = std::nullopt) {
  widgets::panel_header(ctx, widgets::PanelHeader{title, subtitle, label, hover}, icon);
}

// Presses on the stage.

// A primary press in this frame with a selecting tool, over the last frame's canvas, with
// nothing floating over it there.
bool stage_press_seen(ui::Context& ctx, tools::ToolKind tool, bool temporary_pan) {
  if (!selects_on_stage(tool) || temporary_pan) return false;
  // The events are searched rather than the button state, so a press that is released again within
  // the same frame still counts.
  const bool pressed = std::ranges::any_of(ctx.input().events, [](const ui::Event& e) {
    const auto* b = std::get_if<ui::PointerButtonEvent>(&e);
    return b != nullptr && b->button == ui::PointerButton::Primary && b->pressed;
  });
  if (!pressed) return false;
  const std::optional<ui::Vec2> at = ctx.pointer_pos();
  const std::optional<ui::ScreenRect> canvas = doc::last_canvas_rect();
  if (!at || !canvas) return false;
  // The canvas edges themselves count as inside.
  if (at->x < canvas->min.x || at->x > canvas->max.x || at->y < canvas->min.y ||
      at->y > canvas->max.y)
    return false;
  // No area under the pointer, or one of Background order, means the stage itself was pressed. A
  // popup or window of any other order that covers the canvas keeps the press for itself.
  const std::optional<ui::AreaLayer> over = ctx.areas().layer_at(*at);
  return !over || over->order == ui::Order::Background;
}

// The Convert to Symbol row.

void convert_to_symbol_row(const feature::FeatureContext& fc, std::string_view label,
                           std::string_view hover) {
  const ui::ScreenRect row = square_row(fc.ui);
  const SquareButton button{.kind = SquareKind::Plain,
                            .label = label,
                            .hover = hover,
                            .icon = icons::OptionIcon::IntoSymbol};
  // The click only queues the command in the outbox. The row is closed after it in either case, so
  // a new early return here must not skip square_row_end.
  if (classic_square_button(fc.ui, row, button, row.min.x + square_first_left).clicked) {
    fc.out.run_action(actions::MenuCommand(actions::ActionId::ConvertToSymbol));
  }
  square_row_end(fc.ui);
}

void convert_to_symbol_button(const feature::FeatureContext& fc) {
  // Without a keymap the shortcut stays empty and the hover text is the bare command label.
  std::optional<std::string> shortcut;
  std::string hover =
      std::string(actions::command_label(actions::MenuCommand(actions::ActionId::ConvertToSymbol)));
  if (fc.keymap != nullptr) {
    shortcut = keymap::command_shortcut_text(
        *fc.keymap, actions::MenuCommand(actions::ActionId::ConvertToSymbol));
    hover = classic::command_label_with_shortcut(
        *fc.keymap, actions::MenuCommand(actions::ActionId::ConvertToSymbol));
  }
  constexpr std::string_view ellipsis = "\u2026";
  // Erases by the byte length of the ellipsis, as it takes several bytes in UTF-8 and removing
  // fewer would leave a broken character. Each pass removes one, so the loop ends; "Name… (K)"
  // becomes "Name (K)".
  for (std::size_t at = hover.find(ellipsis); at != std::string::npos; at = hover.find(ellipsis))
    hover.erase(at, ellipsis.size());
  convert_to_symbol_row(fc, convert_to_symbol_label(shortcut), hover);
}

// Tabs.

void tool_tab(const feature::FeatureContext& fc, const SharedSections& shared) {
  ui::Context& ctx = fc.ui;
  // The tools and the session are used without a test here and in the other tabs, because
  // classic_properties_panel_show returns early when either is null.
  const tools::ToolKind tool = fc.tools->tool;
  const core::Layer* layer = fc.session->active_layer();
  const bool paint_layer = layer != nullptr && layer->kind == core::LayerKind::Raster;
  // Without preferences the hint is chosen as if the brush paints with the fill colour and the
  // eraser is in its normal mode.
  const bool as_fill = fc.prefs == nullptr || fc.prefs->brush_as_fill;
  const prefs::EraserMode eraser =
      fc.prefs != nullptr ? fc.prefs->eraser_mode : prefs::EraserMode::Normal;
  std::string hover(tool_description(tool));
  // The hint goes on a line of its own below the description; a tool without one gets no trailing
  // line break.
  if (const std::string_view hint = tool_hint(tool, paint_layer, as_fill, eraser); !hint.empty()) {
    hover += "\n" + std::string(hint);
  }
  const std::string label = std::string(keymap::tool_title_name(tool)) + " Tool";
  header(ctx, keymap::tool_title_name(tool), tool_icon(tool), hover, label);
  tool_tab_body(fc, shared.tool_options);
}

// The callback is tested inside the body, since calling an empty std::function throws. Without
// one, the section is still shown but has nothing in it.
void blending_section(const feature::FeatureContext& fc, const SharedSections& shared,
                      const ObjectPlace& at, const core::ElementList& targets) {
  classic_section_show(fc.ui, "Blend", "Blending", [&](ui::Context&) {
    if (shared.blend) shared.blend(fc, at, targets);
  });
}

void position_section(const feature::FeatureContext& fc, const ObjectPlace& at,
                      const core::ElementList& targets) {
  // Kept in a local because the size section takes it as a view, which must stay valid while the
  // body runs.
  const std::string suffix = size_key_suffix(targets);
  classic_section_show(fc.ui, "Position and Size",
                       [&](ui::Context&) { classic_size_section(fc, at, targets, suffix); });
}

// The shape is the first target only: it supplies the notes and is handed to the stroke and fill
// body beside the full list. The title, position, style and blending work from all targets.
void shape_object(const feature::FeatureContext& fc, const SharedSections& shared,
                  const ObjectPlace& at, const core::Layer& layer, const core::ElementList& targets,
                  const core::VectorPath& shape) {
  const std::vector<std::string> notes =
      shared.shape_note ? shared.shape_note(shape) : std::vector<std::string>{};
  const std::string hover = shape_header_hover(layer.name, notes);
  header(fc.ui, shape_header_title(targets.size()), option_icon(icons::OptionIcon::ShapeObjects),
         hover);
  convert_to_symbol_button(fc);
  position_section(fc, at, targets);
  classic_section_show(fc.ui, "Color and Style", [&](ui::Context&) {
    if (shared.stroke_fill) shared.stroke_fill(fc, at, targets, shape);
  });
  if (has_blendable(targets)) blending_section(fc, shared, at, targets);
}

void bitmap_object(const feature::FeatureContext& fc, const SharedSections& shared,
                   const ObjectPlace& at, const core::ElementList& targets,
                   const core::BitmapElement& bitmap) {
  header(fc.ui, "Bitmap", small_icon(icons::SmallIcon::BitmapItem));
  // An asset that is not found gives an empty name, and the source card is drawn all the same. The
  // name is a view into the document, not a copy.
  const auto asset = fc.document()->asset(bitmap.asset);
  const std::optional<std::string_view> name =
      asset ? std::optional<std::string_view>((*asset)->name) : std::nullopt;
  classic_text_card(fc.ui, bitmap_source_text(name));
  convert_to_symbol_button(fc);
  position_section(fc, at, targets);
  // The stored alpha is a factor and the field works in percent, so 0.25 is edited as 25.
  double alpha = static_cast<double>(bitmap.color.mul[3]) * 100.0;
  bool changed = false;
  classic_section_show(fc.ui, "Color Effects",
                       [&](ui::Context& c) { changed = bitmap_colour_body(c, alpha); });
  // Posted only after a change, so merely drawing the panel creates no edit. The command gets this
  // one bitmap, not the whole target list, and the merge key carries its id so that edits of
  // different bitmaps stay apart.
  if (changed)
    fc.out.panel_edit(bitmap_alpha_command(at, bitmap, alpha), bitmap_merge_key(bitmap.id));
  blending_section(fc, shared, at, targets);
}

void instance_object(const feature::FeatureContext& fc, const SharedSections& shared,
                     const ObjectPlace& at, const core::ElementList& targets,
                     const core::SymbolInstance& inst) {
  const core::Document& doc = *fc.document();
  const auto found = doc.symbol(inst.symbol);
  // Null when the symbol is missing from the document. The card is still drawn then, but the
  // Looping section is left out.
  const core::SymbolDef* symbol = found ? *found : nullptr;
  const std::vector<doc::SymbolChoice> choices = doc::symbol_choices(doc);
  InstanceEdit edit = instance_edit(inst);
  // The card refers to the choices and to the working edit instead of owning them, so both must
  // outlive it. What the card body writes lands directly in edit, which the later sections go on
  // filling.
  InstanceCard card{inst, symbol, choices, edit};
  classic_card(fc.ui, [&](ui::Context& c) {
    SectionBodyStyle style(c);
    instance_card_body(c, card);
  });
  convert_to_symbol_button(fc);
  position_section(fc, at, targets);
  classic_section_show(fc.ui, "Color Effects", [&](ui::Context& c) {
    // The tint swatch opens the colour popup without alpha: the tint's colour is always opaque.
    const classic::ColourPopup tint_popup =
        colour_ui::classic_colour_popup(colour_ui::place::BelowButton{}, {}, false);
    // Uses |= and not a short-circuiting ||, because the body must be drawn even when an earlier
    // part has already reported a change.
    edit.changed |= instance_colour_body(c, edit.colour, tint_popup);
  });
  blending_section(fc, shared, at, targets);
  // Looping is offered for Graphic symbols only. The null test has to come first, as the labels
  // and the length are read from the symbol.
  if (symbol != nullptr && symbol->kind == core::SymbolKind::Graphic) {
    const std::vector<core::FrameLabel> poses = core::frame_labels(*symbol);
    const std::uint32_t length = core::symbol_length(*symbol);
    classic_section_show(fc.ui, "Looping", [&](ui::Context& c) {
      edit.changed |= looping_body(c, edit.loop_mode, edit.first_shown, length, poses);
    });
  }
  // Entering the symbol replaces every other edit of this frame.
  if (edit.edit_requested) {
    fc.out.enter_symbol(inst.symbol);
    return;
  }
  // One command carries the changes of the card, the colour and the looping sections together. A
  // swap is tested separately, so it is posted even when no other value changed.
  if (edit.changed || edit.swap)
    fc.out.panel_edit(instance_set_command(at, inst, edit), instance_merge_key(inst.id));
}

void object_tab(const feature::FeatureContext& fc, const SharedSections& shared) {
  ui::Context& ctx = fc.ui;
  const doc::DocSession& s = *fc.session;
  const core::Layer* layer = s.active_layer();
  // The targets are collected from the active layer's current keyframe. What follows depends on
  // the elements found, not on whether the selection itself is empty.
  const core::ElementList targets =
      layer != nullptr ? actions::target_elements_collect(s.current_keyframe(), s.selection)
                       : core::ElementList{};
  // Names the Selection tool and, where the keymap has them, its key and the Select All shortcut.
  // With the key text "V" the label ends in " Tool (V)"; without a key no empty brackets appear.
  if (layer == nullptr || targets.empty()) {
    std::string tool_label =
        std::string(keymap::tool_title_name(tools::ToolKind::Selection)) + " Tool";
    std::optional<std::string> select_all;
    if (fc.keymap != nullptr) {
      const std::string keys = keymap::tool_shortcut_text(*fc.keymap, tools::ToolKind::Selection);
      if (!keys.empty()) tool_label += " (" + keys + ")";
      select_all = keymap::command_shortcut_text(
          *fc.keymap, actions::MenuCommand(actions::ActionId::SelectAll));
    }
    header(ctx, "No Selection", option_icon(icons::OptionIcon::ShapeObjects),
           no_selection_hint(tool_label, select_all));
    return;
  }
  const ObjectPlace at{s.edit_context, layer->id, s.current_frame};
  // The list is known not to be empty here. In a mixed selection the first element alone decides
  // which body is drawn, while the whole list is still passed on.
  const core::Element& first = *targets.front();
  if (const auto* shape = std::get_if<core::VectorPath>(&first.type)) {
    shape_object(fc, shared, at, *layer, targets, *shape);
  } else if (const auto* bitmap = std::get_if<core::BitmapElement>(&first.type)) {
    bitmap_object(fc, shared, at, targets, *bitmap);
  } else if (const auto* inst = std::get_if<core::SymbolInstance>(&first.type)) {
    instance_object(fc, shared, at, targets, *inst);
  } else {
    // Reached by every element that is not a shape, bitmap or instance. It gets neither a Convert
    // to Symbol row nor a position section, only blending where something can be blended.
    header(ctx, "Painted Pixels", tool_icon(tools::ToolKind::Brush),
           std::string_view("Painted pixels (paint layer)."));
    if (has_blendable(targets)) blending_section(fc, shared, at, targets);
  }
}

std::string frame_hover(std::uint32_t frame, std::string_view layer_name, std::uint32_t key_frame) {
  // Frames count from 0 inside and from 1 on screen: frame 11 with its keyframe at 4 reads "Frame
  // 12" and "keyframe at 5". Widening to 64 bits before adding keeps the largest frame number from
  // wrapping to 0.
  return "Frame " + std::to_string(std::uint64_t{frame} + 1) + " on '" + std::string(layer_name) +
         "', keyframe at " + std::to_string(std::uint64_t{key_frame} + 1);
}

void frame_tab(const feature::FeatureContext& fc, const SharedSections& shared) {
  ui::Context& ctx = fc.ui;
  const doc::DocSession& s = *fc.session;
  const core::Layer* layer = s.active_layer();
  const widgets::IconPainter frame_mark = option_icon(icons::OptionIcon::FrameMark);
  // The cases run from no layer, through folder and sound layers, to layers with keyframes, and
  // each returns after its own header. The layer must be known to exist before its kind is read.
  if (layer == nullptr) {
    header(ctx, "Frame", frame_mark);
    classic_text_card(ctx, no_layer_text);
    return;
  }
  if (layer->kind == core::LayerKind::Folder) {
    header(ctx, "Folder", small_icon(icons::SmallIcon::FolderClosed));
    classic_text_card(ctx, folder_card_text(layer->name));
    return;
  }
  if (layer->kind == core::LayerKind::Audio) {
    header(ctx, "Sound", small_icon(icons::SmallIcon::SoundItem));
    classic_section_show(ctx, "Sound", [&](ui::Context&) {
      if (shared.sound) shared.sound(fc, *layer);
    });
    return;
  }
  // Empty when no keyframe covers the current frame. Everything below dereferences the span, so
  // this test has to stay ahead of it.
  const std::optional<KeyframeSpan> span = frame_span(s.edit_context, *layer, s.current_frame);
  if (!span) {
    header(ctx, "Frame", frame_mark);
    classic_text_card(ctx, empty_frame_text(layer->name, s.current_frame));
    return;
  }
  header(ctx, frame_tab_title(*span->key), frame_mark,
         frame_hover(s.current_frame, layer->name, span->frame));
  classic_section_show(ctx, "Label", [&](ui::Context&) { frame_label_section_body(fc, *span); });
  // Needs both a camera layer and a callback, so unlike the Sound section it leaves no empty card
  // behind.
  if (span->camera_layer && shared.camera) {
    classic_card(ctx, [&](ui::Context& c) {
      SectionBodyStyle style(c);
      shared.camera(fc, layer->id, span->frame);
    });
  }
  classic_section_show(ctx, "Tweening", [&](ui::Context&) { tweening_section_body(fc, *span); });
}

void doc_tab(const feature::FeatureContext& fc) {
  // Held in a local so that the view given to the header stays valid.
  const std::string title = fc.session->title_star();
  header(fc.ui, title, option_icon(icons::OptionIcon::DocumentPage), std::nullopt, std::nullopt,
         std::string_view("Document"));
  // The view toggles are read from the preferences for the current workspace, so without
  // preferences the row is left out.
  if (fc.prefs != nullptr)
    view_toggle_buttons(fc, doc_view_toggles(fc.prefs->stage_view.of(fc.workspace)));
  classic_section_show(fc.ui, "Document Settings", [&](ui::Context&) {
    document_settings_section_body(
        fc, colour_ui::classic_colour_popup(colour_ui::place::BelowButton{}));
  });
}

}  // namespace

void classic_segment_switch(ui::Context& ctx,
                            std::span<const std::pair<std::uint8_t, std::string_view>> items,
                            std::uint8_t& selected,
                            std::span<const std::pair<std::uint8_t, bool>> dimmed) {
  // Clamped because the available width may be negative in a very narrow area.
  const float width = std::max(0.0f, widgets::available_size().x);
  // The strip senses nothing itself, so that its segments get the pointer.
  const ui::ScreenRect strip = widgets::reserve_space({width, strip_height});
  // Returns after the space is reserved, so an empty strip keeps its height, and before the
  // division by the number of items.
  if (items.empty()) return;
  const float l = strip.min.x;
  const float r = strip.max.x;
  const auto n = static_cast<float>(items.size());
  // At a width of 260 four items get (260 - 20) / 4 = 60 each and start at 130 - 120 = 10 from the
  // left. At 100 the least width of 36 applies: 144 in all, so the row stays centred and runs 22
  // past either side.
  const float w = std::max((r - l - strip_margin) / n, least_segment);
  const float first = (l + r) / 2 - n * w / 2;
  const float top = strip.min.y + segment_top;
  const float cy = strip.min.y + segment_centre;
  const bool dark = ctx.dark_theme();
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  // A copy, so that a click handled inside the loop cannot make two segments look selected in the
  // same frame. The highlight moves with the next frame.
  const std::uint8_t shown = selected;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto [value, label] = items[i];
    const ui::ScreenRect seg = ui::ScreenRect::from_min_size(
        {first + w * static_cast<float>(i), top}, {w, segment_height});
    // The id is made from the label, so the labels in a strip must differ. The whole segment takes
    // clicks, not just the narrower pill, which leaves no dead gaps between neighbours.
    const ui::Response sr =
        ui::interact(ctx, seg, ui::make_id("classic_switch", label), ui::Sense::clicks());
    const bool is_selected = value == shown;
    widgets::widget_info_toggle_button(ctx, sr, label, is_selected);
    // The pill stays 1.6 clear of each segment edge and stops growing at its limit: a segment of
    // 60 gets 56.8, one of 70 gets 59.2 instead of 66.8.
    const ui::ScreenRect pill = ui::ScreenRect::from_center_size(
        {seg.center().x, cy}, {std::min(w - 3.2f, segment_fill_most), segment_height});
    if (is_selected) {
      painter.rect_filled(pill, ui::Rounding::same(3), widgets::by_theme(dark, 0x555555, 0xcecece));
    } else if (sr.hovered) {
      painter.rect_filled(pill, ui::Rounding::same(3), widgets::by_theme(dark, 0x3e3e3e, 0xe2e2e2));
    }
    const bool dim = std::ranges::any_of(
        dimmed, [value](const auto& d) { return d.first == value && d.second; });
    // Being selected wins over being dimmed. Dimming changes only the text colour, and a dimmed
    // segment can still be clicked.
    const ui::Color text =
        is_selected ? (dark ? ui::Color::from_rgb(255, 255, 255) : ui::Color::from_rgb(15, 15, 15))
        : dim       ? widgets::by_theme(dark, 0x6e6e6e, 0x969696)
                    : ctx.style().visuals.text_color();
    painter.text({seg.center().x, cy}, ui::Align2::center_center(), label, font, text);
    // Drawn on the shared edge of two neighbours, so the last segment has none.
    if (i + 1 < items.size()) {
      const float x = seg.max.x;
      painter.rect_filled(ui::ScreenRect{{x - segment_divider / 2, cy - segment_divider_half},
                                         {x + segment_divider / 2, cy + segment_divider_half}},
                          {}, widgets::by_theme(dark, 0x646464, 0xaaaaaa));
    }
    if (sr.clicked) selected = value;
  }
}

void classic_properties_panel_show(const feature::FeatureContext& fc,
                                   const SharedSections& shared) {
  if (fc.session == nullptr || fc.tools == nullptr) return;
  ui::Context& ctx = fc.ui;
  const ui::Id memory_id = ui::make_id(widgets::key::classic_properties_panel);
  ClassicPropertiesState state =
      ctx.memory().get<ClassicPropertiesState>(memory_id).value_or(ClassicPropertiesState{});
  const PanelContextSnapshot now = panel_context_snapshot(*fc.session, fc.active_index, *fc.tools);
  // The tab is stored as a plain byte. A value past Doc, the last tab, counts as nothing
  // remembered, and the rule then starts from the default tab.
  const std::optional<PropertiesTab> remembered =
      state.tab <= static_cast<std::uint8_t>(PropertiesTab::Doc)
          ? std::optional(static_cast<PropertiesTab>(state.tab))
          : std::nullopt;
  const PropertiesTab by_rule = tab_by_change_rule(remembered, state.last, now);
  const bool press = stage_press_seen(ctx, fc.tools->tool, fc.tools->space_held);
  // Runs on the result of the change rule, so a switch that has become due replaces the tab the
  // rule chose.
  const TabSwitch next = pending_switch(by_rule, static_cast<PendingSwitch>(state.pending),
                                        default_tab(now), press, ctx.primary_down());

  const ui::StyleScope panel_style(ctx, [](ui::Style& s) { s.spacing.item_spacing.y = 0; });
  std::array<std::pair<std::uint8_t, std::string_view>, 4> items;
  // The index serves as the tab's value, so the order of the labels must match the order of
  // PropertiesTab.
  for (std::size_t i = 0; i < items.size(); ++i)
    items[i] = {static_cast<std::uint8_t>(i), properties_tab_labels[i]};
  const std::array<bool, 4> dim = dimmed_tabs(now);
  // The Doc entry is left out because its flag is always false.
  std::array<std::pair<std::uint8_t, bool>, 3> dimmed{{{0, dim[0]}, {1, dim[1]}, {2, dim[2]}}};
  std::uint8_t chosen = static_cast<std::uint8_t>(next.tab);
  classic_segment_switch(ctx, items, chosen, dimmed);

  // Saved after the strip, so a click is remembered, and after the rule has compared the old
  // snapshot with the new one. Storing the snapshot earlier would hide every change from the rule.
  state.last = now;
  state.pending = static_cast<std::uint8_t>(next.pending);
  state.tab = chosen;
  ctx.memory().insert(memory_id, state);

  classic::classic_separator_line(ctx);
  switch (static_cast<PropertiesTab>(chosen)) {
    case PropertiesTab::Tool: tool_tab(fc, shared); break;
    case PropertiesTab::Object: object_tab(fc, shared); break;
    case PropertiesTab::Frame: frame_tab(fc, shared); break;
    case PropertiesTab::Doc: doc_tab(fc); break;
  }
}

}  // namespace kinu::app::panels_classic
