// Align, distribute, match size and space evenly: the checks and measurements of a selection,
// and one affine per selected element.
#pragma once

#include "model.hpp"

#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>
#include <vector>

namespace kinu::core {

enum class AlignOp : std::uint8_t {
  Left,
  HorizontalCenter,
  Right,
  Top,
  VerticalCenter,
  Bottom,
  DistributeLeft,
  DistributeHorizontalCenter,
  DistributeRight,
  DistributeTop,
  DistributeVerticalCenter,
  DistributeBottom,
  MatchWidth,
  MatchHeight,
  MatchSize,
  SpaceHorizontally,
  SpaceVertically,
};

// The title of an align operation, which is also the label of its command: "Align Left Edge", …
std::string_view label(AlignOp op);

// The stacking moves of "element.arrange". It sits beside the align operations because the
// JSON names of both are read below the command vocabulary.
enum class ArrangeOp : std::uint8_t { Front, Back, Forward, Backward };

using ElementBox = std::pair<ElementId, Rect>;

struct AlignPlan {
  bool to_stage = false;
  Rect stage;                     // (0, 0, 0, 0) stands for the symbol's registration point
  std::vector<ElementBox> items;  // selection order, each element once
};

// Inside a span that starts before the frame with a tween and has a later key.
bool frame_inside_tween(const Layer& layer, std::uint32_t frame);

// The boxes, in stage coordinates, of the layer's elements as drawn at the frame (hidden layers
// measured too), in the evaluated scene's order; elements that draw nothing have none.
std::vector<ElementBox> align_items(const Document& doc, TimelineRef tl, LayerId layer,
                                    std::uint32_t frame);
// Checks the target and the selection and measures the selected elements. `check_tween` refuses
// a frame in the middle of a tween.
std::expected<AlignPlan, CoreError> align_precheck(const Document& doc, TimelineRef tl,
                                                   LayerId layer, std::uint32_t frame,
                                                   const std::vector<ElementId>& ids, bool to_stage,
                                                   bool check_tween);
// One affine per item, in plan order, identities included.
std::expected<std::vector<std::pair<ElementId, Affine>>, CoreError> align_elements(
    const AlignPlan& plan, AlignOp op);
// `align_precheck` with the tween check, then `align_elements`.
std::expected<std::vector<std::pair<ElementId, Affine>>, CoreError> apply_align(
    const Document& doc, TimelineRef tl, LayerId layer, std::uint32_t frame,
    const std::vector<ElementId>& ids, AlignOp op, bool to_stage);

}  // namespace kinu::core
