// The properties panel's sections: fill and stroke, blend, camera, tween and audio layer.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actions/menu_command.hpp"
#include "classic/choices.hpp"
#include "classic/text_fields.hpp"
#include "colour_ui/edit_button.hpp"
#include "colour_ui/popup.hpp"
#include "eval.hpp"
#include "classic/property_rows.hpp"
#include "feature/outbox.hpp"
#include "notices/notices.hpp"
#include "panels/classic_rows.hpp"
#include "panels/properties.hpp"
#include "panels/rows.hpp"
#include "prefs/prefs.hpp"
#include "tools/motion_path_pick.hpp"
#include "tools/tool_state.hpp"
#include "tween.hpp"
#include "widgets/access.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"
#include "widgets/backdrop.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels {
namespace {

// Draws the sections that edit a shape's paint, the camera, a keyframe's tween with its motion
// path, and an audio layer's clips. Each section copies the stored values, lets the fields change
// the copy and posts the outcome to the outbox, so the document itself is only read. Edits that
// can come in a stream go out through panel_edit with a key naming what they touch; single clicks
// such as removing a clip or setting a path go through apply. tween_section calls motion_path_row,
// whose commands are posted before the tween's own.
constexpr ui::Color warn_amber = ui::Color::from_rgb(230, 170, 40);
// Both are factors, not percents: the zoom field's value is held to 1 % up to 10000 %.
constexpr double zoom_min = 0.01;
constexpr double zoom_max = 100.0;
constexpr double max_turns = 1000.0;
constexpr float clip_box_margin = 6.0f;  // inside each clip's frame, every side

// Compares the kind of ease only, so a Classic ease finds its entry whatever its amount. When no
// entry fits, the size of the list comes back as "not found", and callers must test for it before
// indexing.
std::size_t ease_index(const core::Ease& ease, const std::vector<core::Ease>& choices) {
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].type.index() == ease.type.index()) return i;
  }
  return choices.size();
}

// The variant's position doubles as the index in the choice box, so its order has to agree with
// the cases in rotate_of and with rotate_choice_names.
std::size_t rotate_index(const core::RotateMode& r) { return r.mode.index(); }

// None and Auto carry no count and give 0, so changing from Auto to Cw starts at 0 turns.
std::uint32_t rotate_turns(const core::RotateMode& r) {
  if (const auto* cw = std::get_if<core::RotateMode::Cw>(&r.mode)) return cw->turns;
  if (const auto* ccw = std::get_if<core::RotateMode::Ccw>(&r.mode)) return ccw->turns;
  return 0;
}

// Inverse of rotate_index and rotate_turns; None and Auto drop `turns`, and an index out of range
// becomes None.
core::RotateMode rotate_of(std::size_t index, std::uint32_t turns) {
  switch (index) {
    case 1: return {core::RotateMode::Auto{}};
    case 2: return {core::RotateMode::Cw{turns}};
    case 3: return {core::RotateMode::Ccw{turns}};
    default: return {core::RotateMode::None{}};
  }
}

// The Classic face: the Fill and Stroke colour rows, Stroke size, the caps and joins and Miter.
void classic_stroke_fill_rows(ui::Context& ctx, StrokeFillValues& v, bool& stroke_changed,
                              bool& fill_changed) {
  // Each row's swatch opens the colour popup, whose "No color" switch turns the paint off.
  if (v.fill_applies) {
    fill_changed |= classic::classic_color_row(
        ctx, "Fill", v.fill_colour, classic::NoColourSwitch{&v.has_fill, "Fill"},
        colour_ui::classic_colour_popup(colour_ui::place::BelowButton{}, "Fill"));
  }
  stroke_changed |= classic::classic_color_row(
      ctx, "Stroke", v.stroke_colour, classic::NoColourSwitch{&v.has_stroke, "Stroke"},
      colour_ui::classic_colour_popup(colour_ui::place::BelowButton{}, "Stroke"));
  stroke_changed |=
      classic::classic_slider_row(ctx, "Stroke size", v.stroke.width, 0, 500, "px", true).changed;
  // Asked after the Stroke row has run, so a stroke switched off there counts in this very frame.
  const std::optional<std::string_view> reason = stroke_style_reason(v.has_stroke, v.stroke);
  classic::CapsAndJoins caps{v.stroke.cap, v.stroke.join, reason};
  classic::classic_segmented_control(ctx, caps);
  stroke_changed |= caps.changed;
  // The Miter field follows the join just chosen in this frame.
  stroke_changed |=
      classic_miter_field(ctx, v.stroke.miter_limit, miter_reason(v.has_stroke, v.stroke)).changed;
}

constexpr float path_label_column = 58.0f;
constexpr float path_row_height = 24.0f;
constexpr std::string_view pick_path_text = "Pick a path on stage\u2026";

// The keyframe's motion path: its orientation and removal, or the pick of a line or shape on
// the stage that the canvas finishes. Its edits are one step each, whatever else the tween
// section sends in the same frame.
void motion_path_row(const feature::FeatureContext& fc, core::TimelineRef tl, core::LayerId layer,
                     std::uint32_t key_frame, const core::Keyframe& key) {
  ui::Context& ctx = fc.ui;
  const bool classic_face = widgets::is_classic_chrome_on(ctx);
  // The row's start is kept because the widgets move the cursor; the Classic face needs it for the
  // column and for the row's height.
  const ui::Vec2 start = widgets::cursor_screen_pos();
  label(ctx, "Path");
  widgets::same_line();
  if (classic_face) widgets::set_cursor_screen_pos({start.x + path_label_column, start.y});
  widgets::begin_group();
  if (key.motion) {
    bool orient = key.motion->orient;
    if (checkbox(ctx, orient, "Orient to path").changed) {
      // The command replaces the whole path, so the stored contour is sent along with the new
      // orientation.
      fc.out.apply(core::Command::TweenSetMotionPath{
          tl, layer, key_frame, core::MotionPath{key.motion->contour, orient}});
    }
    widgets::same_line();
    const ui::Response remove = button(ctx, "Remove");
    widgets::hover_text(ctx, remove, "Move in a straight line again");
    if (remove.clicked)
      fc.out.apply(core::Command::TweenSetMotionPath{tl, layer, key_frame, std::nullopt});
  } else {
    const tools::MotionPathPick here{tl, layer, key_frame};
    // A pick belongs to one timeline, layer and keyframe. One that runs for another keyframe
    // leaves this entry unmarked, and a click here then puts this keyframe in its place.
    const std::optional<tools::MotionPathPick> running =
        fc.tools != nullptr ? fc.tools->motion_path_pick : std::nullopt;
    const bool picking = running && running->tl == here.tl && running->layer == here.layer &&
                         running->frame == here.frame;
    const ui::Response pick = classic::classic_option_entry(ctx, picking, pick_path_text);
    widgets::hover_text(
        ctx, pick,
        "Then click a line or shape on another layer; draw it on a guide layer to keep it visible while "
        "editing. Esc cancels.");
    if (pick.clicked && picking) {
      fc.out.set_motion_path_pick(std::nullopt);
    } else if (pick.clicked) {
      fc.out.set_motion_path_pick(here);
      fc.out.notice(notices::NoticeLevel::Info,
                    "Click the line or shape the tween should follow (Esc cancels).");
    }
  }
  const ui::ScreenRect content = widgets::end_group();
  // The Classic row is at least 24 points high: controls that end 18 points below the start still
  // put the next row at 24.
  if (classic_face && content.max.y < start.y + path_row_height) {
    widgets::set_cursor_screen_pos({start.x, start.y + path_row_height});
  }
}

}  // namespace

void stroke_fill_section(const feature::FeatureContext& fc, const doc::EditPlace& at,
                         const core::ElementList& targets, const core::VectorPath& shape) {
  ui::Context& ctx = fc.ui;
  widgets::IdScope scope(ui::make_id("stroke_fill"));
  // Has to live as long as `prefs`, which refers to it when the context brings no preferences.
  const prefs::Prefs defaults;
  const prefs::Prefs& prefs = fc.prefs != nullptr ? *fc.prefs : defaults;
  StrokeFillValues v = stroke_fill_values(targets, shape, prefs.stroke_color, prefs.fill_color);
  bool stroke_changed = false;
  bool fill_changed = false;
  if (widgets::is_classic_chrome_on(ctx)) {
    classic_stroke_fill_rows(ctx, v, stroke_changed, fill_changed);
  } else {
    for (const std::string& line : shape_info_lines(shape)) label(ctx, line);
    stroke_changed = checkbox(ctx, v.has_stroke, "Stroke").changed;
    widgets::same_line();
    // `|=` and not `||`: the right side has to run even after a change, or its widget would be
    // missing for that frame.
    stroke_changed |=
        colour_ui::colour_edit_button(ctx, ui::make_id("stroke_colour"), v.stroke_colour);
    widgets::same_line();
    stroke_changed |=
        number_field(ctx, "Stroke width", v.stroke.width, 0.1, 0, 500, " px", field_width).changed;
    if (v.fill_applies) {
      fill_changed = checkbox(ctx, v.has_fill, "Fill").changed;
      widgets::same_line();
      fill_changed |= colour_ui::colour_edit_button(ctx, ui::make_id("fill_colour"), v.fill_colour);
    }
  }
  // The stroke goes first when both changed in one frame.
  if (stroke_changed) fc.out.panel_edit(set_stroke_command(at, v), stroke_merge_key(targets));
  if (fill_changed) fc.out.panel_edit(set_fill_command(at, v), fill_merge_key(targets));
}

void camera_section(const feature::FeatureContext& fc, core::LayerId layer,
                    std::uint32_t key_frame) {
  ui::Context& ctx = fc.ui;
  widgets::IdScope scope(ui::make_id("camera").with(layer.value));
  const doc::DocSession& s = *fc.session;
  const core::Document& doc = *fc.document();
  // The camera is read at the current frame, not at `key_frame`, as the two can differ; an edit
  // starts from what is in force at this frame.
  const std::optional<core::CameraState> read = core::camera_at(doc, s.current_frame);
  if (!read) {
    label(ctx, "The camera layer is hidden; show it to use the camera.");
    return;
  }
  label(ctx, "Camera", LabelTone::Strong);
  core::CameraState state = *read;
  // 1.25 is shown as 125 %. Entering 0 gives the factor 0.01 through the clamp below.
  double zoom_percent = state.zoom * 100.0;
  bool changed = false;
  // Draws one row, adds its result to `changed` and returns it too, which the zoom needs to know
  // whether to convert its percent back.
  const auto row = [&](std::string_view name, double& value, std::string_view suffix,
                       double speed) {
    label(ctx, name);
    widgets::same_line();
    const bool edited =
        number_field(ctx, name, value, speed, -1e9, 1e9, suffix, field_width).changed;
    changed |= edited;
    return edited;
  };
  row("Center X", state.x, " px", 1.0);
  row("Center Y", state.y, " px", 1.0);
  // Taken back only when edited, so that the percent round trip never moves the zoom.
  if (row("Zoom", zoom_percent, " %", 1.0))
    state.zoom = std::clamp(zoom_percent / 100.0, zoom_min, zoom_max);
  row("Rotation", state.rot, "\u00b0", 0.5);
  const ui::Response reset = button(ctx, "Reset");
  widgets::hover_text(ctx, reset, "Stage center, 100%, no rotation");
  if (reset.clicked) {
    state = core::CameraState{doc.stage.width * 0.5, doc.stage.height * 0.5, 1.0, 0.0};
    changed = true;
  }
  widgets::same_line();
  bool preview = fc.camera_preview;
  const ui::Response toggle = checkbox(ctx, preview, "Preview");
  widgets::hover_text(ctx, toggle, "View \u203a Camera Preview");
  if (toggle.changed)
    fc.out.run_action(actions::MenuCommand(actions::ActionId::ToggleCameraPreview));
  if (key_frame != s.current_frame)
    label(ctx, "Changing a value adds a camera keyframe at this frame.", LabelTone::Weak);
  // Keeps infinite and NaN values from being posted.
  const bool finite = std::isfinite(state.x) && std::isfinite(state.y) &&
                      std::isfinite(state.rot) && std::isfinite(state.zoom);
  // Comparing with `read` drops edits that end where they began, such as Reset on a camera that is
  // already centred.
  if (changed && finite && state != *read) {
    core::Command set = core::Command::CameraSet{layer, s.current_frame, state};
    // The frame is part of the key, such as "camera_3_12", so edits at another frame have a key of
    // their own.
    const std::string key =
        "camera_" + std::to_string(layer.value) + "_" + std::to_string(s.current_frame);
    if (key_frame == s.current_frame) {
      fc.out.panel_edit(std::move(set), key);
    } else {
      // The key has to exist before its camera is set, so the insertion comes first; the batch
      // makes both one edit.
      core::Command insert =
          core::Command::InsertKeyframe{core::TimelineRef::root(), {layer}, s.current_frame, false};
      fc.out.panel_edit(core::Command::Batch{"Camera", {std::move(insert), std::move(set)}}, key);
    }
  }
  separator(ctx);
}

void tween_section(const feature::FeatureContext& fc, core::TimelineRef tl, core::LayerId layer,
                   std::uint32_t key_frame, const core::Keyframe& key, bool has_end,
                   bool camera_layer) {
  ui::Context& ctx = fc.ui;
  widgets::IdScope scope(ui::make_id("tween").with(layer.value).with(key_frame));
  TweenValues v = tween_values(key);
  // The path row waits until the tween is stored as classic: a path needs the stored tween.
  const bool stored_classic = key.tween && key.tween->kind == core::TweenKind::Classic;
  label(ctx, "Tween");
  widgets::same_line();
  if (const auto kind = choice_box(ctx, ui::make_id("tween_kind"), "Tween", tween_choice_names,
                                   static_cast<std::size_t>(v.kind), combo_width)) {
    // choice_box also reports a click on the current entry; the test keeps that from becoming an
    // edit.
    if (static_cast<TweenChoice>(*kind) != v.kind) {
      v.kind = static_cast<TweenChoice>(*kind);
      v.changed = true;
    }
  }
  // Tests the kind chosen just now, not the stored one, so the rows follow in the same frame.
  if (v.kind != TweenChoice::None) {
    if (!has_end) coloured_label(ctx, "This tween has no end keyframe yet.", warn_amber);
    const std::vector<core::Ease> eases = ease_choices();
    std::vector<std::string> names;
    for (const core::Ease& e : eases)
      names.push_back(e.type.index() == 1 ? "Classic" : core::display_name(e));
    const std::size_t current = ease_index(v.ease, eases);
    // A stored ease that the list lacks is shown under an extra name: with 5 choices `current` is
    // 5, and the name goes to place 5.
    if (current == eases.size()) names.push_back(core::display_name(v.ease));
    // The views point into `names`, so they are made after its last push_back; a later one could
    // move the strings.
    const std::vector<std::string_view> views(names.begin(), names.end());
    label(ctx, "Ease");
    widgets::same_line();
    const auto ease_chooser = [](ui::Context& c, const ui::Response& r) {
      widgets::widget_info_ease_choice(c, r, "Ease");
    };
    if (const auto chosen =
            choice_box(ctx, ui::make_id("ease"), ease_chooser, views, current, combo_width)) {
      // The extra name has no entry in `eases`; choosing it falls outside the size test and
      // changes nothing.
      if (*chosen < eases.size() && *chosen != current) {
        v.ease = eases[*chosen];
        v.changed = true;
      }
    }
    if (std::holds_alternative<core::Ease::Classic>(v.ease.type)) {
      double amount = v.ease_percent;
      // The slider takes the rest of its row, after the text that says which end is which.
      label(ctx, "in .. out");
      const ui::Response slider = widgets::slider_body(ctx, amount, -100.0, 100.0, false);
      widgets::set_accessible_label(ctx, slider, "Ease amount");
      if (slider.changed) {
        // From percent to the range -1 to 1: -50 becomes -0.5.
        v.ease = core::Ease{
            core::Ease::Classic{static_cast<float>(std::clamp(amount, -100.0, 100.0) / 100.0)}};
        v.changed = true;
      }
    }
    if (v.kind == TweenChoice::Classic) {
      label(ctx, "Rotate");
      widgets::same_line();
      std::size_t mode = rotate_index(v.rotate);
      double turns = rotate_turns(v.rotate);
      if (const auto chosen = choice_box(ctx, ui::make_id("rotate"), "Rotate", rotate_choice_names,
                                         mode, combo_width)) {
        if (*chosen != mode) {
          mode = *chosen;
          v.changed = true;
        }
      }
      // Only Cw (2) and Ccw (3) carry a number of turns.
      if (mode >= 2) {
        widgets::same_line();
        v.changed |=
            number_field(ctx, "Turns", turns, 0.1, 0, max_turns, "", field_width, true).changed;
      }
      // Rebuilt in each frame from index and count, though sent only with `changed`. The clamp
      // precedes the cast because converting a double beyond the 32-bit range is undefined; 2.7
      // would be cut to 2.
      v.rotate = rotate_of(mode, static_cast<std::uint32_t>(std::clamp(turns, 0.0, max_turns)));
      if (!camera_layer && stored_classic) motion_path_row(fc, tl, layer, key_frame, key);
    }
  }
  if (v.changed)
    fc.out.panel_edit(tween_set_command(tl, layer, key_frame, v), tween_merge_key(layer, key_frame),
                      notices::NoticeLevel::Warn);
}

void audio_layer_section(const feature::FeatureContext& fc, const core::Layer& layer) {
  ui::Context& ctx = fc.ui;
  widgets::IdScope scope(ui::make_id("audio_layer").with(layer.id.value));
  const core::Document& doc = *fc.document();
  label(ctx, "Audio layer '" + layer.name + "'", LabelTone::Strong);
  bool muted = layer.muted;
  bool solo = layer.solo;
  bool flags_changed = checkbox(ctx, muted, "Mute").changed;
  widgets::same_line();
  flags_changed |= checkbox(ctx, solo, "Solo").changed;
  // Both flags are sent although one click changes just one; the other goes out with its stored
  // value.
  if (flags_changed) {
    core::Command::LayerSetProps props;
    props.tl = core::TimelineRef::root();
    props.layer = layer.id;
    props.muted = muted;
    props.solo = solo;
    fc.out.apply(props);
  }
  if (layer.clips.empty()) {
    wrapped_label(ctx, no_clips_text);
    return;
  }
  for (const core::AudioClip& clip : layer.clips) {
    // The captions repeat for each clip, so the clip's id tells their widgets apart.
    widgets::IdScope clip_scope(ui::make_id("clip").with(clip.id.value));
    ClipValues v = clip_values(clip);
    // Declared outside the lambda, which sets them by reference; the commands wait until the frame
    // is closed.
    bool changed = false;
    bool remove = false;
    widgets::framed_group(ctx, clip_box_margin, [&] {
      label(ctx, clip_line(doc, clip));
      label(ctx, "Gain");
      widgets::same_line();
      changed |= number_field(ctx, "Gain", v.gain_db, 0.1, -96, 24, " dB", field_width).changed;
      widgets::same_line();
      changed |= checkbox(ctx, v.muted, "Mute clip").changed;
      label(ctx, "Fade in");
      widgets::same_line();
      changed |=
          number_field(ctx, "Fade in", v.fade_in_secs, 0.01, 0, 60, " s", field_width).changed;
      widgets::same_line();
      label(ctx, "out");
      widgets::same_line();
      changed |=
          number_field(ctx, "Fade out", v.fade_out_secs, 0.01, 0, 60, " s", field_width).changed;
      remove = button(ctx, "Remove clip").clicked;
    });
    if (changed)
      fc.out.panel_edit(set_clip_command(layer.id, clip.id, v),
                        "clip_" + std::to_string(clip.id.value));
    // Posted after an edit from the same pass, so that no edit to this clip follows its removal.
    if (remove) fc.out.apply(core::Command::AudioRemoveClip{layer.id, clip.id});
  }
}

}  // namespace kinu::app::panels
