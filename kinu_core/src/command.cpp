// The drawing-key lookup, the element transform and the re-timing refusal.
#include "command.hpp"

#include <cmath>
#include <numbers>

namespace kinu::core {

namespace {

std::string quoted_layer(const Layer& layer) { return "Layer '" + layer.name + "'"; }

// Why a layer of this kind cannot take the drawing edit, or none when it can.
std::optional<std::string> wrong_kind(const Layer& layer, bool raster) {
  const std::string who = quoted_layer(layer);
  switch (layer.kind) {
    case LayerKind::Normal:
      if (!raster) return std::nullopt;
      return who + " is a drawing layer; the paint brush needs a paint layer.";
    case LayerKind::Raster:
      if (raster) return std::nullopt;
      return who + " is a paint layer; use the paint brush, or draw vectors on a drawing layer.";
    case LayerKind::Audio:
      return who + " is an audio layer and cannot hold drawings.";
    case LayerKind::Camera:
      return who + " is the camera layer; select a drawing layer to draw.";
    case LayerKind::Folder:
      return who + " cannot hold this content.";
  }
  return who + " cannot hold this content.";
}

}  // namespace

std::expected<Keyframe*, CoreError> drawing_key_mut(Document& doc, TimelineRef tl, LayerId layer_id,
                                                    std::uint32_t frame, bool raster) {
  // Every check reads first, so a refused edit copies nothing.
  const auto layers = doc.timeline(tl);
  if (!layers) return std::unexpected(layers.error());
  const auto found = find_layer(**layers, layer_id);
  if (!found) return std::unexpected(found.error());
  const Layer& layer = **found;
  if (layer.locked) return std::unexpected(CoreError::locked(quoted_layer(layer) + " is locked. Unlock it to change it."));
  if (auto refusal = wrong_kind(layer, raster)) return std::unexpected(CoreError::invalid(std::move(*refusal)));
  const auto at = layer.keyframe_at(frame);
  if (!at) {
    return std::unexpected(CoreError::invalid(quoted_layer(layer) + " has no frame " +
                                              std::to_string(std::uint64_t{frame} + 1) + " (it has " +
                                              std::to_string(layer.length) +
                                              " frame(s)). Insert a frame or keyframe there first."));
  }

  const auto editable = doc.timeline_mut(tl);
  if (!editable) return std::unexpected(editable.error());
  const auto layer_mut = find_layer_mut(**editable, layer_id);
  if (!layer_mut) return std::unexpected(layer_mut.error());
  return &shared_keyframe_mut((*layer_mut)->keys.at(at->frame));
}

namespace {

constexpr double full_turn_deg = 360.0;
constexpr double half_turn_deg = 180.0;

// Into (−180, 180].
double normalise_deg(double r) {
  double v = std::fmod(r, full_turn_deg);
  if (v <= -half_turn_deg) v += full_turn_deg;
  else if (v > half_turn_deg) v -= full_turn_deg;
  return v;
}

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

}  // namespace

Xform transform_xform(const Xform& t, Pt pivot, const Affine& m) {
  if (m.a == 1.0 && m.b == 0.0 && m.c == 0.0 && m.d == 1.0) {
    Xform moved = t;
    moved.x += m.tx;
    moved.y += m.ty;
    return moved;
  }
  const Affine own = xform_matrix_about_pivot(t, pivot);
  const Pt origin = m.apply({own.tx, own.ty});
  const Pt x_axis{m.a * own.a + m.c * own.b, m.b * own.a + m.d * own.b};
  const Pt y_axis{m.a * own.c + m.c * own.d, m.b * own.c + m.d * own.d};
  const double theta = degrees(std::atan2(x_axis.y, x_axis.x));
  const double phi = degrees(std::atan2(-y_axis.x, y_axis.y));

  Xform out;
  out.sx = std::hypot(x_axis.x, x_axis.y);
  out.sy = std::hypot(y_axis.x, y_axis.y);
  out.rot = t.rot + normalise_deg(theta - t.rot);
  out.skx = normalise_deg(normalise_deg(phi - theta) + theta - out.rot);
  out.sky = 0.0;
  out.x = origin.x + pivot.x * x_axis.x + pivot.y * y_axis.x;
  out.y = origin.y + pivot.x * x_axis.y + pivot.y * y_axis.y;
  return out;
}

std::string span_limit_refusal(Fps new_rate, std::string_view layer_name, std::string_view timeline_label,
                               std::string_view subject, std::uint64_t from, std::uint64_t to) {
  std::string text = "Scaling spans to " + new_rate.to_text() + " fps would move ";
  text += subject;
  text += ' ';
  text += std::to_string(from);
  text += " on layer '";
  text += layer_name;
  text += "' (";
  text += timeline_label;
  text += ") to frame " + std::to_string(to) + ", past frame " + std::to_string(frame_limit) +
          ", the last a timeline can hold. Choose a lower frame rate, shorten the animation, or change the rate "
          "without scaling spans.";
  return text;
}

}  // namespace kinu::core
