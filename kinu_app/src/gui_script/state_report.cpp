// Building the state report of a GUI script from the active session.
#include "gui_script/state_report.hpp"

#include <array>
#include <cmath>

#include "doc/stage_clip.hpp"
#include "gestures/selection_frame.hpp"
#include "path.hpp"
#include "prefs/value_tree.hpp"

namespace kinu::app::gui_script {
namespace {

namespace json = core::json;

// Indexed in gui_state_dump by the numeric value of a layer's kind. The order must match that
// enumeration, and a new kind needs its text here, because the lookup does not check its range.
constexpr std::array<std::string_view, 5> layer_kind_texts{"Normal", "Raster", "Audio", "Camera",
                                                           "Folder"};

// A gradient reports its first stop, or opaque black without stops.
json::Value paint_colour(const std::optional<core::Paint>& paint) {
  // No paint gives a default Value, which keeps it apart from a colour.
  if (!paint) return json::Value();
  return std::visit(
      [](const auto& k) -> json::Value {
        using K = std::decay_t<decltype(k)>;
        // A solid paint is written by the shared preference conversion. Every other kind is taken
        // to have `stops`, so a paint kind without them would not compile here.
        if constexpr (std::is_same_v<K, core::Paint::Solid>) {
          return prefs::field_value(k.color);
        } else {
          return json::Value(k.stops.empty() ? std::string("#000000")
                                             : k.stops.front().color.to_text());
        }
      },
      paint->kind);
}

// Writes the id for every element and then the entries of its own type, so readers of the report
// should look at "kind" before expecting others such as "bounds" or "xform".
json::Value element_object(const core::Element& e) {
  json::Value o{json::Value::Object{}};
  o.insert("id", e.id().value);
  std::visit(
      [&](const auto& el) {
        using E = std::decay_t<decltype(el)>;
        if constexpr (std::is_same_v<E, core::VectorPath>) {
          o.insert("kind", "path");
          // A path may have no bounds. It then reports a default Value instead of a box of zeros,
          // which could pass for a real one at the origin. Otherwise the order is x0, y0, x1, y1.
          const auto b = core::bounds(el);
          o.insert("bounds", b ? json::Value(json::Value::Array{
                                     prefs::field_value(b->x0), prefs::field_value(b->y0),
                                     prefs::field_value(b->x1), prefs::field_value(b->y1)})
                               : json::Value());
          o.insert("contours", static_cast<std::uint64_t>(el.contours.size()));
          o.insert("fill", paint_colour(el.fill));
          // Two things can be absent: the stroke itself, handled here, and its paint, handled in
          // paint_colour. Both look the same in the report.
          o.insert("stroke", el.stroke ? paint_colour(el.stroke->paint) : json::Value());
        } else if constexpr (std::is_same_v<E, core::SymbolInstance>) {
          o.insert("kind", "instance");
          prefs::insert_field(o, "pivot", el.pivot);
          // The transform is completed as an object of its own and then moved in under one key.
          json::Value x{json::Value::Object{}};
          prefs::insert_field(x, "x", el.xform.x);
          prefs::insert_field(x, "y", el.xform.y);
          prefs::insert_field(x, "sx", el.xform.sx);
          prefs::insert_field(x, "sy", el.xform.sy);
          prefs::insert_field(x, "rot", el.xform.rot);
          prefs::insert_field(x, "skx", el.xform.skx);
          prefs::insert_field(x, "sky", el.xform.sky);
          o.insert("xform", std::move(x));
        } else if constexpr (std::is_same_v<E, core::BitmapElement>) {
          o.insert("kind", "bitmap");
        } else {
          // Takes whatever type is left over, so an element type added later would be reported as
          // "raster" without a compile error.
          o.insert("kind", "raster");
        }
      },
      e.type);
  return o;
}

}  // namespace

json::Value::Array gui_state_element(const core::ElementList& elements) {
  json::Value::Array out;
  out.reserve(elements.size());
  // The list holds pointers, which are followed without a check, so none may be null.
  for (const auto& e : elements) out.push_back(element_object(*e));
  return out;
}

json::Value::Array gui_state_dump(const core::LayerList& layers, const doc::DocSession& session) {
  json::Value::Array out;
  out.reserve(layers.size());
  for (const auto& layer : layers) {
    json::Value o{json::Value::Object{}};
    o.insert("id", layer->id.value);
    o.insert("name", layer->name);
    o.insert("kind", layer_kind_texts[static_cast<std::size_t>(layer->kind)]);
    o.insert("frames", layer->length);
    json::Value::Array keys;
    // Stored frames count from 0 and the report from 1, so a key at frame 0 appears as 1. The cast
    // comes first so that the addition is done in 64 bits.
    for (const auto& [frame, key] : layer->keys)
      keys.emplace_back(static_cast<std::uint64_t>(frame) + 1);
    o.insert("keyframes", std::move(keys));
    // The session is used only for its current frame. Where a layer has no keyframe there,
    // "elements" is still written, as an empty array.
    const auto at = layer->keyframe_at(session.current_frame);
    o.insert("elements",
             at && at->key ? gui_state_element(at->key->elements) : json::Value::Array{});
    out.push_back(std::move(o));
  }
  return out;
}

// Entries are inserted by topic; the order of keys in the output does not depend on the order of
// these calls. The part up to the session check is written even with no document open.
json::Value gui_state_json(const StateInputs& in) {
  json::Value o{json::Value::Object{}};
  o.insert("tool", in.tool);
  json::Value::Array notices;
  // The list is stored oldest first, so walking it backwards puts the newest first. Of seven
  // notices the report holds the seventh down to the third.
  for (auto it = in.notices.rbegin();
       it != in.notices.rend() && notices.size() < state_report_notices; ++it) {
    notices.emplace_back(*it);
  }
  o.insert("notices", std::move(notices));
  o.insert("pointer", in.pointer ? json::Value(*in.pointer) : json::Value());
  o.insert("pointer_real", in.pointer_real);
  o.insert("pointer_scale", in.pointer_scale);
  o.insert("pointers_built", in.pointers_built);
  o.insert("pointers_cached", in.pointers_cached);
  // An empty list and no list are different answers: the first gives an empty array, the second a
  // default Value.
  if (in.fill_gaps) {
    json::Value::Array gaps;
    for (const core::Pt& p : *in.fill_gaps) gaps.push_back(prefs::field_value(p));
    o.insert("fill_gaps", std::move(gaps));
  } else {
    o.insert("fill_gaps", json::Value());
  }
  // Without a document the report ends here, so "frame", "layers", "transform_box" and the rest
  // are absent, not empty.
  if (in.session == nullptr) return o;
  const doc::DocSession& s = *in.session;
  // Written as stored, without the 1 that is added for keyframes.
  o.insert("frame", s.current_frame);
  o.insert("layer", s.active_layer_id ? json::Value(s.active_layer_id->value) : json::Value());
  o.insert("timeline", doc::timeline_debug_text(s.edit_context));
  o.insert("undo_len", static_cast<std::uint64_t>(s.history.undo_steps().size()));
  json::Value::Array selection;
  for (const auto& id : s.selection) selection.emplace_back(id.value);
  o.insert("selection", std::move(selection));
  if (s.frame_selection) {
    json::Value fs{json::Value::Object{}};
    // The stored range starts at 0 and excludes its end. Only the start is raised: start 2 and end
    // 5 become first 3 and last 5, the same three frames counted from 1.
    fs.insert("first", static_cast<std::uint64_t>(s.frame_selection->start) + 1);
    fs.insert("last", s.frame_selection->end);
    json::Value::Array ids;
    for (const auto& id : s.frame_selection->layers) ids.emplace_back(id.value);
    fs.insert("layers", std::move(ids));
    o.insert("frame_selection", std::move(fs));
  } else {
    o.insert("frame_selection", json::Value());
  }
  // Reports the layers of the timeline being edited, at the session's current frame.
  o.insert("layers", gui_state_dump(s.current_timeline(), s));
  if (in.transform_box) {
    json::Value::Array corners;
    for (const core::Pt& p : gestures::frame_corners(*in.transform_box))
      corners.push_back(prefs::field_value(p));
    o.insert("transform_box", std::move(corners));
  } else {
    o.insert("transform_box", json::Value());
  }
  o.insert("transform_point",
           in.transform_point ? prefs::field_value(*in.transform_point) : json::Value());
  return o;
}

}  // namespace kinu::app::gui_script
