// The glyphs of action buttons, option toggles, segmented controls and panel headers that
// are not tools: default and swap colours, library and swatch actions, the Classic
// properties headers and view toggles, tool options, loop modes, caps and joins, the
// workspaces button and the play and stop discs. Strokes keep their width in points.
#pragma once

#include <cstdint>

#include "icons/icon_box.hpp"

namespace kinu::app::icons {

enum class OptionIcon : std::uint8_t {
  BlackAndWhite,
  SwapColours,
  NewItem,
  AddFolder,
  ItemInfo,
  Bin,
  DocumentPage,
  ShapeObjects,
  FrameMark,
  ObjectDrawing,
  SnapToGuides,
  Rulers,
  GuideLock,
  IntoSymbol,
  EditSymbol,
  SwapSymbol,
  GapSize,
  EraseNormal,
  EraseFills,
  EraseLines,
  EraseWhole,
  LoopArrow,
  PlayOnceMark,
  SingleFrameMark,
  PlayReverseMark,
  LoopReverseArrow,
  ButtCap,
  RoundCap,
  SquareCap,
  MiterJoin,
  RoundJoin,
  BevelJoin,
  WorkspaceLayout,
  PlayDisc,
  StopDisc,
};
inline constexpr std::uint8_t option_icon_count = 35;

// `sub_index` is read by GapSize only: the gap's half-angle 0°, 22°, 46° or 74° (3 and up).
// A kind of 35 or more draws nothing.
void paint_option_icon(const ui::Painter& painter, ui::ScreenRect rect, OptionIcon kind,
                       std::uint8_t sub_index, ui::Color colour);

}  // namespace kinu::app::icons
