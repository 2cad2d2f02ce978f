// The properties panel's texts, working copies and commands.
#include "panels/values.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actions/action_lists.hpp"
#include "doc/ui_command.hpp"
#include "prefs/text_rules.hpp"
#include "tween.hpp"

namespace kinu::app::panels {
namespace {

// Turns document state into the text and plain-number working copies a properties panel shows, and
// turns edited copies back into commands. Data makes a round trip: stroke_fill_values,
// instance_values, tween_values and clip_values read the model into value structs, and the
// matching command builders read those structs after an edit. Nothing here changes the document;
// the builders only return commands, and the merge-key functions return the strings that go with
// them. Percentages, frames counted from 1 and seconds exist only in the value structs, so each
// reader and its builder must use inverse conversions.
constexpr std::uint64_t clip_rate = clip_samples_per_sec;
constexpr double default_stroke_width = 2.0;
constexpr double default_miter_limit = 4.0;
// Multiplying a percentage by this before rounding and dividing after keeps four decimals.
constexpr double ease_percent_steps = 1e4;  // per percent

// Reduces a paint to one colour: a gradient gives its first stop, or opaque black when it has no
// stops. The last branch assumes Radial, and std::get throws for any other kind, so a new paint
// kind needs its own branch before it.
core::Rgba8 paint_colour(const core::Paint& paint) {
  if (const auto* solid = std::get_if<core::Paint::Solid>(&paint.kind)) return solid->color;
  const auto first_stop = [](const std::vector<core::GradientStop>& stops) {
    return stops.empty() ? core::Rgba8{0, 0, 0, 255} : stops.front().color;
  };
  if (const auto* linear = std::get_if<core::Paint::Linear>(&paint.kind))
    return first_stop(linear->stops);
  return first_stop(std::get<core::Paint::Radial>(paint.kind).stops);
}

core::Paint solid(core::Rgba8 colour) {
  core::Paint p;
  p.kind = core::Paint::Solid{colour};
  return p;
}

}  // namespace

// Clamping the decimals bounds the precision, and snprintf cuts longer output to 63 characters, so
// a huge value is shortened rather than written past the buffer.
std::string fixed_text(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 9), value);
  return buf;
}

// The result is empty without an active layer, without a selection or, when automatic keyframing
// is off, without a keyframe at the current frame.
core::ElementList panel_targets(const doc::DocSession& session, bool auto_keyframe) {
  const core::Layer* layer = session.active_layer();
  if (layer == nullptr || session.selection.empty()) return {};
  if (auto_keyframe)
    return actions::target_elements_collect(session.current_keyframe(), session.selection);
  const auto key = layer->keyframe_at(session.current_frame);
  if (!key) return {};
  return actions::target_elements_collect(key->key->elements, session.selection);
}

std::string_view element_kind_word(const core::Element& element) {
  // The cases follow the order of the alternatives in the element's variant; reordering them would
  // mislabel elements without a compile error.
  switch (element.type.index()) {
    case 0: return "path";
    case 1: return "symbol instance";
    case 2: return "bitmap";
    default: return "raster";
  }
}

std::string selection_header(const core::ElementList& targets, std::string_view layer_name) {
  const std::string what = targets.size() == 1 ? std::string(element_kind_word(*targets.front()))
                                               : std::to_string(targets.size()) + " objects";
  return what + " selected on '" + std::string(layer_name) + "'";
}

std::string document_line(const core::Document& doc) {
  return "Document: " + std::to_string(doc.stage.width) + " \u00d7 " +
         std::to_string(doc.stage.height) + " px \u00b7 " + doc.stage.fps.to_text() + " fps";
}

std::string keyframe_line(std::uint32_t key_frame, std::string_view layer_name) {
  // Widened to 64 bits before adding 1, so frame 4294967295 reads as 4294967296 instead of
  // wrapping to 0.
  return "Keyframe at " + std::to_string(std::uint64_t{key_frame} + 1) + " on '" +
         std::string(layer_name) + "'";
}

std::string no_keyframe_line(std::string_view layer_name, std::uint32_t frame) {
  return "Layer '" + std::string(layer_name) + "' has no frame " +
         std::to_string(std::uint64_t{frame} + 1) + ".";
}

std::vector<std::string> shape_info_lines(const core::VectorPath& shape) {
  std::size_t nodes = 0;
  for (const auto& c : shape.contours) nodes += c.nodes.size();
  const bool varying = shape.stroke && shape.stroke->variable;
  std::vector<std::string> lines{std::to_string(nodes) + " point(s)" +
                                 (varying ? " \u00b7 pressure-varying width" : "")};
  // The line depends on samples being present, not on their number, so a present but empty list
  // still reports 0.
  if (shape.samples)
    lines.push_back("Recorded pen samples: " + std::to_string(shape.samples->size()));
  return lines;
}

// The ids come from every path among the targets, but the stroke, fill and closed-contour state
// come from `shape` alone. An edit therefore applies one shape's values to all the listed shapes.
StrokeFillValues stroke_fill_values(const core::ElementList& targets, const core::VectorPath& shape,
                                    core::Rgba8 pref_stroke, core::Rgba8 pref_fill) {
  StrokeFillValues v;
  for (const auto& e : targets) {
    if (std::holds_alternative<core::VectorPath>(e->type)) v.shape_ids.push_back(e->id());
  }
  v.has_stroke = shape.stroke.has_value();
  if (shape.stroke) {
    v.stroke = *shape.stroke;
    v.stroke_colour = paint_colour(shape.stroke->paint);
  } else {
    // These defaults fill the copy while has_stroke stays false, so switching the stroke on has a
    // complete style to send.
    v.stroke.paint = solid(pref_stroke);
    v.stroke.width = default_stroke_width;
    v.stroke.miter_limit = default_miter_limit;
    v.stroke.cap = core::LineCap::Round;
    v.stroke.join = core::LineJoin::Round;
    v.stroke_colour = pref_stroke;
  }
  v.has_fill = shape.fill.has_value();
  v.fill_colour = shape.fill ? paint_colour(*shape.fill) : pref_fill;
  v.fill_applies = std::any_of(shape.contours.begin(), shape.contours.end(),
                               [](const core::Contour& c) { return c.closed; });
  return v;
}

core::Command set_stroke_command(const doc::EditPlace& at, const StrokeFillValues& v) {
  std::optional<core::StrokeStyle> stroke;
  if (v.has_stroke) {
    stroke = v.stroke;
    // The paint is always rebuilt from the single colour, so sending a stroke that had a gradient
    // replaces the gradient with a solid, even if only its width was edited.
    stroke->paint = solid(v.stroke_colour);
  }
  return core::Command::ElementSetStroke{at.tl, at.layer, at.frame, v.shape_ids, std::move(stroke)};
}

core::Command set_fill_command(const doc::EditPlace& at, const StrokeFillValues& v) {
  core::Command::ElementSetFill c{at.tl, at.layer, at.frame, v.shape_ids, std::nullopt};
  // Without has_fill the command carries nullopt, which stands for no fill.
  if (v.has_fill) c.fill = solid(v.fill_colour);
  return c;
}

std::string stroke_merge_key(const core::ElementList& targets) {
  return "stroke_props" + doc::merge_ids_text(actions::key_element_ids(targets));
}
std::string fill_merge_key(const core::ElementList& targets) {
  return "fill_props" + doc::merge_ids_text(actions::key_element_ids(targets));
}

std::string symbol_line(const core::SymbolDef& symbol) {
  const char* kind = symbol.kind == core::SymbolKind::MovieClip ? "Movie Clip" : "Graphic";
  return "Symbol: " + symbol.name + " (" + kind + ") \u00b7 " +
         std::to_string(core::symbol_length(symbol)) + " frame(s)";
}

std::string image_line(const core::Asset& asset) {
  return "Image: " + asset.name + " (" + prefs::asset_kind_description(asset.kind) + ")";
}

InstanceValues instance_values(const core::SymbolInstance& inst) {
  InstanceValues v;
  v.xform = inst.xform;
  v.alpha_percent = static_cast<double>(inst.color.mul[3]) * 100.0;
  v.tint = doc::tint_colour_of(inst.color);
  // Reads the tint strength from the red multiplier alone, relying on the equal red, green and
  // blue multipliers that instance_set_command writes: 0.75 shows as 25 %.
  v.tint_percent = (1.0 - static_cast<double>(inst.color.mul[0])) * 100.0;
  v.loop_mode = inst.loop_mode;
  v.first_frame = static_cast<double>(inst.first_frame) + 1.0;
  v.name = inst.name;
  return v;
}

core::Command instance_set_command(const doc::EditPlace& at, const core::SymbolInstance& inst,
                                   const InstanceValues& v) {
  const auto a = static_cast<float>(std::clamp(v.alpha_percent / 100.0, 0.0, 1.0));
  core::ColorFx fx = inst.color;
  // Only an edited tint rebuilds the effect. Otherwise the stored multipliers and offsets pass
  // through with just alpha replaced, so moving an instance does not flatten a colour effect that
  // a tint cannot express.
  if (v.tint_changed) {
    const double t = std::clamp(v.tint_percent, 0.0, 100.0) / 100.0;
    if (t > 0) {
      // The tint blends toward its colour: at 25 % the multipliers become 0.75, and a red of 200
      // adds 200 / 255 × 0.25, about 0.196.
      const auto m = static_cast<float>(1.0 - t);
      fx.mul = {m, m, m, a};
      fx.add = {static_cast<float>(v.tint.r / 255.0 * t), static_cast<float>(v.tint.g / 255.0 * t),
                static_cast<float>(v.tint.b / 255.0 * t), 0.0f};
    } else {
      fx.mul = {1.0f, 1.0f, 1.0f, a};
      fx.add = {0.0f, 0.0f, 0.0f, 0.0f};
    }
  } else {
    fx.mul[3] = a;
  }
  // Back to counting from 0, clamped before the cast because converting an out-of-range double to
  // an unsigned integer is undefined. A field value of 1 gives 0, and 2.7 gives 1.
  const auto first = static_cast<std::uint32_t>(std::clamp(v.first_frame - 1.0, 0.0, 4294967295.0));
  return doc::instance_settings_command(at, inst.id,
                                        {v.xform, fx, v.loop_mode, first, v.name, v.swap});
}

core::Command bitmap_replace_command(const doc::EditPlace& at, const core::BitmapElement& bitmap,
                                     const core::Xform& xform, double alpha_percent) {
  return doc::bitmap_settings_command(at, bitmap, xform, alpha_percent);
}

std::vector<core::Ease> ease_choices() {
  using E = core::Ease;
  // Each entry is default-constructed, so Classic comes with its type's default amount, not that
  // of the keyframe's current ease.
  return {E{E::Linear{}},    E{E::Classic{}}, E{E::QuadIn{}},   E{E::QuadOut{}},
          E{E::QuadInOut{}}, E{E::CubicIn{}}, E{E::CubicOut{}}, E{E::CubicInOut{}},
          E{E::SineInOut{}}, E{E::Hold{}}};
}

TweenValues tween_values(const core::Keyframe& key) {
  TweenValues v;
  // A keyframe without a tween keeps the struct's defaults, whose kind is None.
  if (!key.tween) return v;
  v.kind = key.tween->kind == core::TweenKind::Classic ? TweenChoice::Classic : TweenChoice::Shape;
  v.ease = key.tween->ease;
  if (const auto* c = std::get_if<core::Ease::Classic>(&v.ease.type)) {
    // The stored 32-bit amount shown to a ten-thousandth of a percent, not with its binary tail.
    v.ease_percent = std::round(static_cast<double>(c->amount) * 100.0 * ease_percent_steps) /
                     ease_percent_steps;
  }
  v.rotate = key.tween->rotate;
  return v;
}

// The ease is taken from v.ease and ease_percent is not read, so an edited percentage must be put
// into v.ease before this call.
core::Command tween_set_command(core::TimelineRef tl, core::LayerId layer, std::uint32_t frame,
                                const TweenValues& v) {
  core::Command::TweenSet c{tl, {layer}, frame, std::nullopt};
  if (v.kind != TweenChoice::None) {
    core::Tween t;
    t.kind = v.kind == TweenChoice::Classic ? core::TweenKind::Classic : core::TweenKind::Shape;
    t.ease = v.ease;
    // Rotation belongs to classic tweens only.
    if (v.kind == TweenChoice::Classic) t.rotate = v.rotate;
    c.tween = t;
  }
  return c;
}

// Layer and frame together identify the keyframe, so edits of different keyframes get different
// keys.
std::string tween_merge_key(core::LayerId layer, std::uint32_t frame) {
  return "tween_" + std::to_string(layer.value) + "_" + std::to_string(frame);
}

std::string clip_line(const core::Document& doc, const core::AudioClip& clip) {
  std::string name = "missing";
  if (const auto asset = doc.asset(clip.asset)) name = (*asset)->name;
  const core::Fps fps = doc.stage.fps;
  // The multiplication by the frame rate comes before the division to keep precision, and 128 bits
  // give the product room. A zero fps denominator counts as 1.
  const unsigned __int128 den =
      static_cast<unsigned __int128>(std::max<std::uint32_t>(fps.den, 1)) * clip_rate;
  // At 24 / 1 fps, a start of 96000 samples gives 96000 × 24 / 48000 = 48, shown as frame 49. The
  // division truncates, so a clip starting inside a frame reports that frame.
  const auto frame =
      static_cast<std::uint64_t>(static_cast<unsigned __int128>(clip.start) * fps.num / den) + 1;
  return name + ": starts at frame " + std::to_string(frame) + " (" +
         fixed_text(static_cast<double>(clip.start) / clip_rate, 3) + " s), " +
         fixed_text(static_cast<double>(clip.length) / clip_rate, 2) + " s long";
}

// The fades go out twice, as seconds for the fields and as raw sample counts that set_clip_command
// compares against.
ClipValues clip_values(const core::AudioClip& clip) {
  return {static_cast<double>(clip.gain_db),
          static_cast<double>(clip.fade_in) / clip_rate,
          static_cast<double>(clip.fade_out) / clip_rate,
          clip.muted,
          clip.fade_in,
          clip.fade_out};
}

core::Command set_clip_command(core::LayerId layer, core::ClipId clip, const ClipValues& v) {
  // Toward zero, never below 0; the fields' range keeps the seconds finite and small.
  const auto samples = [](double secs, std::uint64_t stored) {
    // Exact equality works because clip_values made the seconds with this same division; change
    // both together, or untouched fades may shift by a sample.
    if (secs == static_cast<double>(stored) / clip_rate) return stored;
    // The cap at 1e9 seconds keeps the product, 4.8e13, well inside 64 bits. An edited 0.5 s
    // becomes 24000 samples, and a negative entry becomes 0.
    return static_cast<std::uint64_t>(std::max(0.0, std::trunc(std::min(secs, 1e9) * clip_rate)));
  };
  core::Command::AudioSetClip c;
  c.layer = layer;
  c.clip = clip;
  c.fade_in = samples(v.fade_in_secs, v.fade_in_stored);
  c.fade_out = samples(v.fade_out_secs, v.fade_out_stored);
  c.gain_db = static_cast<float>(std::clamp(v.gain_db, -96.0, 24.0));
  c.muted = v.muted;
  return c;
}

std::string_view tool_description(tools::ToolKind tool) {
  const tools::ToolRow& row = tools::tool_row(tool);
  // There is no default case, so compilers that check enum switches can point out a newly added
  // option set; the return after the switch covers values outside the list.
  switch (row.options) {
    // The Pen's options end with its description while no path is being drawn.
    case tools::ToolOptionSet::None:
    case tools::ToolOptionSet::Pen: return row.description;
    case tools::ToolOptionSet::Shape:
    case tools::ToolOptionSet::Brush:
    case tools::ToolOptionSet::Pencil:
    case tools::ToolOptionSet::Eraser:
    case tools::ToolOptionSet::Bucket: return {};
  }
  return {};
}

}  // namespace kinu::app::panels
