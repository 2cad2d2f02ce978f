// The diagnostics names of the gestures.
#include "tools/tool_state.hpp"

namespace kinu::app::tools {
namespace {

// One overload per alternative of Gesture, with no catch-all: std::visit must be able to call it
// for each of them, so a gesture added to the variant does not compile until it has a name here.
// Some names differ from the type: ObjectPress gives "move" and PenPath gives "pen_handle".
struct DiagName {
  std::string_view operator()(const gesture::Idle&) const { return "none"; }
  std::string_view operator()(const gesture::Stroke&) const { return "stroke"; }
  std::string_view operator()(const gesture::ShapeDrag&) const { return "shape"; }
  std::string_view operator()(const gesture::Marquee&) const { return "marquee"; }
  std::string_view operator()(const gesture::ObjectPress&) const { return "move"; }
  std::string_view operator()(const gesture::Transform&) const { return "transform"; }
  std::string_view operator()(const gesture::PivotDrag&) const { return "transformation_point"; }
  std::string_view operator()(const gesture::NodeEdit&) const { return "node"; }
  std::string_view operator()(const gesture::Pan&) const { return "pan"; }
  std::string_view operator()(const gesture::EraseStroke&) const { return "erase"; }
  std::string_view operator()(const gesture::EraseObjects&) const { return "erase_objects"; }
  std::string_view operator()(const gesture::PenPath&) const { return "pen_handle"; }
  std::string_view operator()(const gesture::GuideDrag&) const { return "guide"; }
};

}  // namespace

// The view refers to a string literal, so it stays valid after g changes.
std::string_view gesture_diag_name(const Gesture& g) { return std::visit(DiagName{}, g); }

}  // namespace kinu::app::tools
