// The element transform, the stage view, the camera repair plan and the re-timing refusal.
#include "model_services.hpp"

#include <cmath>
#include <numbers>
#include <string>

namespace kinu::core {

namespace {

// Recomposes an element transform after an affine edit, works out default and repair views for
// cameras, and words the refusal of a re-timing. The element transform is taken apart into the
// images of its two axes and rebuilt from their angles and lengths. The repair plan starts from
// the stage view and only lists entries, so applying them is left to the caller.
constexpr double full_turn_deg = 360.0;
constexpr double half_turn_deg = 180.0;

// Into (−180, 180].
double normalise_deg(double r) {
  double v = std::fmod(r, full_turn_deg);
  if (v <= -half_turn_deg)
    v += full_turn_deg;
  else if (v > half_turn_deg)
    v -= full_turn_deg;
  return v;
}

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

}  // namespace

Xform transform_xform(const Xform& t, Pt pivot, const Affine& m) {
  // A pure move skips the decomposition, so rotation, scale and both skews keep their exact stored
  // values.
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
  // Takes the turn nearest the old rotation, so full turns survive: 350 turned by 20 gives theta
  // 10, a difference of -340, normalised to 20, and so 370.
  out.rot = t.rot + normalise_deg(theta - t.rot);
  // Both lengths are non-negative, so a mirror shows up here: flipping x on a plain element gives
  // rotation 180 and skew 180.
  out.skx = normalise_deg(normalise_deg(phi - theta) + theta - out.rot);
  out.sky = 0.0;
  out.x = origin.x + pivot.x * x_axis.x + pivot.y * y_axis.x;
  out.y = origin.y + pivot.x * x_axis.y + pivot.y * y_axis.y;
  return out;
}

CameraState stage_view(const Document& doc) {
  return CameraState{doc.stage.width / 2.0, doc.stage.height / 2.0, 1.0, 0.0};
}

std::vector<CameraRepairEntry> plan_camera_repair(const Document& doc, CameraRepairHow how) {
  const CameraState whole_stage = stage_view(doc);
  std::vector<CameraRepairEntry> plan;
  for (const auto& layer : doc.root.layers) {
    if (layer->kind != LayerKind::Camera) continue;
    CameraState last = whole_stage;
    for (const auto& [frame, key] : layer->keys) {
      if (key->camera) {
        // With keys at 1 (no view), 10 (a view) and 20 (no view), HoldBefore gives 1 the whole
        // stage and 20 the view of 10.
        last = *key->camera;
        continue;
      }
      plan.push_back({layer->id, frame, how == CameraRepairHow::WholeStage ? whole_stage : last});
    }
  }
  return plan;
}

CoreError retime_message(Fps new_rate, std::string_view subject, std::uint64_t from,
                         std::string_view layer_name, std::string_view timeline_label,
                         std::uint64_t to) {
  std::string text = "Scaling spans to " + new_rate.to_text() + " fps would move ";
  text += subject;
  text += ' ';
  text += std::to_string(from);
  text += " on layer '";
  text += layer_name;
  text += "' (";
  text += timeline_label;
  text +=
      ") to frame " + std::to_string(to) + ", past frame " + std::to_string(frame_limit) +
      ", the last a timeline can hold. Choose a lower frame rate, shorten the animation, or change the rate "
      "without scaling spans.";
  return CoreError::invalid(std::move(text));
}

}  // namespace kinu::core
