// The properties panel: its four parts in order, and the rows of a symbol instance and a bitmap.
#include "panels/properties.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "actions/menu_command.hpp"
#include "classic/choices.hpp"
#include "classic/instance_lists.hpp"
#include "colour_ui/edit_button.hpp"
#include "doc/symbol_choices.hpp"
#include "feature/outbox.hpp"
#include "panels/rows.hpp"
#include "panels/transform_fields.hpp"
#include "prefs/prefs.hpp"
#include "tools/tool_state.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels {
namespace {

// Draws the properties panel anew in every frame and turns what the user does in it into outbox
// commands. properties_panel checks the session, gathers the targets for the active layer and runs
// the selection, layer, tool and document parts in that order. The rows copy the stored values
// into locals, hand those to the widgets and post a command only when one reports a change, so
// nothing here writes to the document. The first target alone decides which rows appear, while the
// stroke, fill and blend sections receive the whole target list.
constexpr ui::Color missing_red = ui::Color::from_rgb(230, 80, 80);
constexpr float row_label_width = 80.0f;
constexpr float name_field_width = 140.0f;
// 2^32, the one-based number of the highest frame a 32-bit index can hold (4294967295 + 1); a
// double still holds it exactly.
constexpr double max_first_frame = 4294967296.0;

// A caption in a column of its own, so that the fields after it line up.
void row_caption(ui::Context& ctx, std::string_view text) {
  // The position is read before the caption is drawn, since `label` moves the cursor; the field
  // then starts 80 points right of the row's left edge, however short the caption is.
  const ui::Vec2 at = widgets::cursor_screen_pos();
  label(ctx, text);
  widgets::same_line();
  widgets::set_cursor_screen_pos({at.x + row_label_width, at.y});
}

// The transform fields over an element's transform; `sky` passes through.
bool transform_grid(ui::Context& ctx, core::Xform& xform) {
  bool changed = false;
  transform_fields_grid(ctx, changed, xform.x, xform.y, xform.sx, xform.sy, xform.rot, xform.skx);
  return changed;
}

bool alpha_row(ui::Context& ctx, double& alpha_percent) {
  row_caption(ctx, "Alpha");
  // The range reaches far beyond 0 to 100, so an alpha such as 150 % stays as entered.
  return number_field(ctx, "Alpha", alpha_percent, 1.0, -1e9, 1e9, " %", field_width).changed;
}

void instance_rows(const feature::FeatureContext& fc, const doc::EditPlace& at,
                   const core::SymbolInstance& inst) {
  ui::Context& ctx = fc.ui;
  const core::Document& doc = *fc.document();
  // The scope carries the instance's id, so fixed names such as "loop" and "swap" give different
  // widget ids for each instance, and an open list or half-typed name does not pass to the next
  // one selected.
  widgets::IdScope scope(ui::make_id("instance").with(inst.id.value));
  const auto found = doc.symbol(inst.symbol);
  const core::SymbolDef* symbol = found ? *found : nullptr;
  const std::uint32_t frames = symbol ? core::symbol_length(*symbol) : 1;
  if (symbol) {
    label(ctx, symbol_line(*symbol));
  } else {
    coloured_label(ctx, "Missing symbol!", missing_red);
  }
  InstanceValues v = instance_values(inst);
  v.changed |= transform_grid(ctx, v.xform);
  v.changed |= alpha_row(ctx, v.alpha_percent);

  row_caption(ctx, "Tint");
  if (colour_ui::colour_edit_button(ctx, ui::make_id("tint_colour"), v.tint)) v.tint_changed = true;
  widgets::same_line();
  if (number_field(ctx, "Tint amount", v.tint_percent, 1.0, 0, 100, " %", field_width).changed)
    v.tint_changed = true;
  widgets::same_line();
  const ui::Response reset = button(ctx, "Reset");
  widgets::hover_text(ctx, reset, "Remove tint/brightness, keep alpha");
  if (reset.clicked) {
    // Only the amount goes to zero: the tint colour and `alpha_percent` keep their values.
    v.tint_percent = 0;
    v.tint_changed = true;
  }
  // The tint has a flag of its own in `v`; folding it into `changed` makes sure that an edit of
  // the tint alone is posted too.
  v.changed |= v.tint_changed;

  // A missing symbol shares the movie clip's branch, which keeps the `*symbol` further down from
  // reading through null.
  if (symbol == nullptr || symbol->kind == core::SymbolKind::MovieClip) {
    label(ctx, "Movie clips play their own timeline independently.");
  } else {
    row_caption(ctx, "Looping");
    const widgets::ComboResponse loop =
        widgets::begin_combo(ctx, ui::make_id("loop"),
                             std::string(loop_mode_names[static_cast<std::size_t>(v.loop_mode)]),
                             combo_width, classic::classic_combo_box(ctx, {}));
    widgets::set_accessible_label(ctx, loop.button, "Looping");
    if (loop.open) {
      classic::loop_mode_list(ctx, v.changed, v.loop_mode);
      widgets::end_combo(ctx);
    }
    row_caption(ctx, "First frame");
    // Frames count from 1 here and end at the symbol's length, so a symbol of 24 frames takes 1 to
    // 24.
    v.changed |= number_field(ctx, "First frame", v.first_frame, 1.0, 1,
                              std::min<double>(frames, max_first_frame), "", field_width, true)
                     .changed;
    const std::vector<core::FrameLabel> labels = core::frame_labels(*symbol);
    if (!labels.empty()) {
      row_caption(ctx, "Pose");
      for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) widgets::same_line();
        // The index makes the ids differ even where two frames bear the same label.
        widgets::IdScope pose(ui::make_id("pose", i));
        const ui::Response r = button(ctx, labels[i].label);
        // Widened to 64 bits before the 1 is added, as 4294967295 + 1 would wrap to 0 in 32 bits;
        // a label on frame index 11 reads "Show frame 12".
        widgets::hover_text_owned(ctx, r,
                                  "Show frame " +
                                      std::to_string(std::uint64_t{labels[i].frame} + 1) + " ('" +
                                      labels[i].label + "')");
        // A pose is a still: the click also switches the loop mode to SingleFrame, and index 11
        // becomes first frame 12.
        if (r.clicked) {
          v.loop_mode = core::LoopMode::SingleFrame;
          v.first_frame = static_cast<double>(labels[i].frame) + 1.0;
          v.changed = true;
        }
      }
    }
  }

  row_caption(ctx, "Instance name");
  if (auto typed = commit_text_field(ctx, ui::make_id("instance_name"), "Instance name", inst.name,
                                     name_field_width)) {
    v.name = std::move(*typed);
    v.changed = true;
  }

  row_caption(ctx, "Swap");
  const std::vector<doc::SymbolChoice> choices = doc::symbol_choices(doc);
  // Drawn for a missing symbol too, with an empty caption, so that the instance can be pointed at
  // another one.
  const widgets::ComboResponse swap =
      widgets::begin_combo(ctx, ui::make_id("swap"), symbol ? symbol->name : std::string(),
                           combo_width, classic::classic_combo_box(ctx, {}));
  widgets::set_accessible_label(ctx, swap.button, "Swap");
  if (swap.open) {
    classic::swap_symbol_list(ctx, choices, inst, v.swap);
    widgets::end_combo(ctx);
  }

  if (button(ctx, "Edit Symbol").clicked) {
    // Entering the symbol replaces every other edit of this frame.
    fc.out.enter_symbol(inst.symbol);
    return;
  }
  // A swap does not set `changed` and is tested by itself. The key, such as "inst_7", is the same
  // for every row of this instance, so a drag's edits share it from frame to frame.
  if (v.changed || v.swap)
    fc.out.panel_edit(instance_set_command(at, inst, v), "inst_" + std::to_string(inst.id.value));
}

void bitmap_rows(const feature::FeatureContext& fc, const doc::EditPlace& at,
                 const core::BitmapElement& bitmap) {
  ui::Context& ctx = fc.ui;
  widgets::IdScope scope(ui::make_id("bitmap").with(bitmap.id.value));
  core::Xform xform = bitmap.xform;
  double alpha = static_cast<double>(bitmap.color.mul[3]) * 100.0;
  bool changed = transform_grid(ctx, xform);
  changed |= alpha_row(ctx, alpha);
  if (const auto asset = fc.document()->asset(bitmap.asset)) label(ctx, image_line(**asset));
  if (changed) {
    fc.out.panel_edit(bitmap_replace_command(at, bitmap, xform, alpha),
                      "bitmap_props_" + std::to_string(bitmap.id.value));
  }
}

// `targets` must not be empty, as its front is read without a check; properties_panel calls this
// only after testing for that.
void selection_part(const feature::FeatureContext& fc, const core::Layer& layer,
                    const doc::EditPlace& at, const core::ElementList& targets) {
  ui::Context& ctx = fc.ui;
  label(ctx, selection_header(targets, layer.name), LabelTone::Strong);
  const core::Element& first = *targets.front();
  if (const auto* shape = std::get_if<core::VectorPath>(&first.type)) {
    stroke_fill_section(fc, at, targets, *shape);
  } else if (const auto* inst = std::get_if<core::SymbolInstance>(&first.type)) {
    instance_rows(fc, at, *inst);
  } else if (const auto* bitmap = std::get_if<core::BitmapElement>(&first.type)) {
    bitmap_rows(fc, at, *bitmap);
  } else {
    label(ctx, "Painted pixels (paint layer).");
  }
  blend_section(fc, at, targets);
  separator(ctx);
}

void layer_part(const feature::FeatureContext& fc, const core::Layer& layer) {
  ui::Context& ctx = fc.ui;
  const doc::DocSession& s = *fc.session;
  if (layer.kind == core::LayerKind::Audio || layer.kind == core::LayerKind::Folder) {
    audio_layer_section(fc, layer);
    return;
  }
  // The keyframe found may start before the current frame, so the label and tween rows are given
  // `key->frame`, not `current_frame`.
  const auto key = layer.keyframe_at(s.current_frame);
  if (!key) {
    label(ctx, no_keyframe_line(layer.name, s.current_frame));
    return;
  }
  label(ctx, keyframe_line(key->frame, layer.name), LabelTone::Strong);
  key_label_row(fc, s.edit_context, layer.id, key->frame, *key->key);
  const bool camera = layer.kind == core::LayerKind::Camera;
  if (camera) camera_section(fc, layer.id, key->frame);
  tween_section(fc, s.edit_context, layer.id, key->frame, *key->key,
                layer.has_key_after(key->frame), camera);
}

void document_part(const feature::FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  label(ctx, document_line(*fc.document()));
  if (button(ctx, "Document Settings\u2026").clicked)
    fc.out.run_action(actions::MenuCommand(actions::ActionId::DocumentSettings));
}

}  // namespace

void key_label_row(const feature::FeatureContext& fc, core::TimelineRef tl, core::LayerId layer,
                   std::uint32_t key_frame, const core::Keyframe& key) {
  row_caption(fc.ui, "Label");
  // Layer and keyframe are part of the id, so text being typed belongs to that keyframe and does
  // not appear in another's field.
  const ui::Id label_id = ui::make_id("key_label").with(layer.value).with(key_frame);
  if (auto typed = commit_text_field(fc.ui, label_id, "Label", key.label, name_field_width)) {
    fc.out.apply(core::Command::SetLabel{tl, layer, key_frame, std::move(*typed)});
  }
}

void properties_panel(const feature::FeatureContext& fc) {
  // With the Classic chrome on, the sections draw their Classic faces in the same order.
  if (fc.session == nullptr) return;
  ui::Context& ctx = fc.ui;
  const doc::DocSession& s = *fc.session;
  const core::Layer* layer = s.active_layer();
  if (layer != nullptr) {
    // Without preferences auto-keyframing counts as off.
    const bool auto_keyframe = fc.prefs != nullptr && fc.prefs->auto_keyframe;
    const core::ElementList targets = panel_targets(s, auto_keyframe);
    const doc::EditPlace at{s.edit_context, layer->id, s.current_frame};
    if (!targets.empty()) selection_part(fc, *layer, at, targets);
    layer_part(fc, *layer);
  }
  separator(ctx);
  const tools::ToolKind tool = fc.tools != nullptr ? fc.tools->tool : tools::ToolKind::Selection;
  label(ctx, std::string(actions::tool_display_name(tool)) + " options", LabelTone::Strong);
  tool_options_section(fc);
  separator(ctx);
  document_part(fc);
}

}  // namespace kinu::app::panels
