// The commands of a colour picked for the selected shapes.
#include "colour/colour_edit.hpp"

#include <algorithm>

namespace kinu::app::colour {
namespace {

// Turns one picked colour, or the wish for no colour, into a command and returns it without
// applying anything. The fill branch gathers the ids of the qualifying paths into a single
// command. The stroke branch asks stroke_recolour_command for one command per path, because each
// keeps its own stroke style, and batches them. Both first scan the whole selection for existing
// paint, since that decides whether bare paths are skipped or painted.
constexpr double new_stroke_miter_limit = 4.0;

// One closed contour is enough, so a path mixing open and closed contours counts; a path without
// contours does not.
bool closed(const core::VectorPath& p) {
  return std::any_of(p.contours.begin(), p.contours.end(),
                     [](const core::Contour& c) { return c.closed; });
}

core::Paint solid(core::Rgba8 colour) {
  core::Paint p;
  p.kind = core::Paint::Solid{colour};
  return p;
}

}  // namespace

std::optional<core::Command> stroke_recolour_command(const core::ElementId& id,
                                                     const core::VectorPath& path,
                                                     std::optional<core::Rgba8> colour,
                                                     bool any_stroked, const ColourEditContext& at,
                                                     double stroke_width) {
  // With one stroked and one bare path, a colour reaches only the stroked one; with two bare
  // paths, both get a stroke. Removal does not take this exit.
  if (colour && !path.stroke && any_stroked) return std::nullopt;
  core::Command::ElementSetStroke c{at.tl, at.layer, at.frame, {id}, std::nullopt};
  if (colour) {
    core::StrokeStyle stroke;
    if (path.stroke) {
      // The whole style is copied so that width, caps and joins survive; only the paint is
      // replaced below, which turns a gradient into a solid colour.
      stroke = *path.stroke;
    } else {
      stroke.width = stroke_width;
      stroke.miter_limit = new_stroke_miter_limit;
      stroke.cap = core::LineCap::Round;
      stroke.join = core::LineJoin::Round;
    }
    stroke.paint = solid(*colour);
    c.stroke = std::move(stroke);
  }
  return c;
}

std::optional<core::Command> colour_edit_command(const ColourEdit& edit,
                                                 const ColourEditContext& at, double stroke_width) {
  if (at.paths.empty()) return std::nullopt;
  if (edit.target == ColourEditTarget::Fill) {
    const bool any_filled = std::any_of(at.paths.begin(), at.paths.end(),
                                        [](const auto& p) { return p.second.fill.has_value(); });
    std::vector<core::ElementId> ids;
    for (const auto& [id, path] : at.paths) {
      // Open paths are left out when a fill is removed, too.
      if (!closed(path)) continue;
      if (edit.colour && any_filled && !path.fill) continue;
      ids.push_back(id);
    }
    if (ids.empty()) return std::nullopt;
    core::Command::ElementSetFill c{at.tl, at.layer, at.frame, std::move(ids), std::nullopt};
    // Without a colour the command's fill stays empty, which is how it asks for removal.
    if (edit.colour) c.fill = solid(*edit.colour);
    return c;
  }
  const bool any_stroked = std::any_of(at.paths.begin(), at.paths.end(),
                                       [](const auto& p) { return p.second.stroke.has_value(); });
  std::vector<core::Command> commands;
  for (const auto& [id, path] : at.paths) {
    if (auto c = stroke_recolour_command(id, path, edit.colour, any_stroked, at, stroke_width))
      commands.push_back(std::move(*c));
  }
  if (commands.empty()) return std::nullopt;
  return core::Command::Batch{"Stroke", std::move(commands)};
}

}  // namespace kinu::app::colour
