// The canvas tools, one row each: every fact about a tool that the preferences, the
// keymaps, the menus, both tool strips, the icons, the cursors and the option panels read; and
// the tool that pointer input acts with while Space or Ctrl is held. What a tool does (its press
// in `canvas/pointer.cpp`, the shape its drag makes in `gestures/shape_drag.cpp`) is a switch
// over ToolKind there, which fails to compile while a tool lacks its case.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kinu::app::tools {

// A tool's number is its place here and its row's place in `tool_table`.
enum class ToolKind : std::uint8_t {
  Selection,
  Subselection,
  FreeTransform,
  Brush,
  Pencil,
  Pen,
  Line,
  Rectangle,
  Oval,
  Polygon,
  PaintBucket,
  Eyedropper,
  Eraser,
  Hand,
  Zoom,
};
inline constexpr std::size_t tool_kind_count =
    static_cast<std::size_t>(ToolKind::Zoom) + 1;  // Zoom is the last

// The picture of a tool's buttons, flyout rows and headers, drawn in the tool icons' set
// (`icons/tool_icons.cpp`) and in the tools panel's (`icons/tools_panel_icons.cpp`).
enum class ToolPicture : std::uint8_t {
  Selection,
  Subselection,
  FreeTransform,
  Brush,
  Pencil,
  Pen,
  Line,
  Rectangle,
  Oval,
  Polygon,
  PaintBucket,
  Eyedropper,
  Eraser,
  Hand,
  Zoom,
};
// The canvas's pointer with the tool: the Classic cursor with what it hovers (`canvas/cursors.cpp`)
// and the Modern one (`canvas/pointer.cpp`).
enum class ToolCursorRule : std::uint8_t {
  Select,
  Subselect,
  Transform,
  Ring,
  EraserRing,
  Pen,
  Crosshair,
  Bucket,
  Dropper,
  Hand,
  Zoom,
};
// The options the properties panels show for the tool (`panels/tool_options.cpp`) and the hint
// that ends them; a tool with none shows its description instead.
enum class ToolOptionSet : std::uint8_t { None, Shape, Pen, Brush, Pencil, Eraser, Bucket };
// The tool colours it draws with: none; the stroke colour; the fill colour; the stroke colour,
// or the fill colour while it draws as fills; a shape's stroke alone (Outline) or a shape's
// stroke and fill (Shape), each of which may be no colour. Shape tools and fills drawn as
// shapes offer object drawing.
enum class ToolPaint : std::uint8_t { None, Stroke, Fill, StrokeOrFill, Outline, Shape };
// The preference the brush-size keys change with the tool and whose circle the canvas shows
// (none: the keys change the Brush's, and no circle).
enum class ToolSize : std::uint8_t { None, Brush, Pencil, Eraser, StrokeWidth };

// A tool's default keys in the order the keymap lists them; the unused ones are empty.
inline constexpr std::size_t tool_keys_max = 3;
using ToolKeyTexts = std::array<std::string_view, tool_keys_max>;

struct ToolRow {
  ToolKind kind;
  std::string_view stored_name;  // last_tool in prefs.json, "Tool.{name}" in the keymap overrides
  std::string_view
      title;  // "{title} Tool" in the menus and shortcut lists, the Modern strip, the status bar
  std::string_view classic_title;  // the Classic tool column, its flyouts and the Tool tab
  std::string_view description;    // what the tool does, in one or two sentences
  ToolKeyTexts modern_keys, classic_keys;
  // Its button in the Classic tool column (top first), and its place in that button's flyout.
  std::uint8_t classic_group, classic_place;
  ToolPicture picture;
  ToolCursorRule cursor;
  ToolOptionSet options;
  ToolPaint paint;
  ToolSize size;
  bool selects_on_stage;  // a press on the stage selects (the Classic properties follow it)
  bool freehand;          // a press draws a freehand stroke, from the mouse and from the pen
  std::optional<ToolKind>
      with_ctrl;  // the tool it becomes while Ctrl or Command is held without Alt
};

// In ToolKind order, which is also the Modern tools panel's order.
inline constexpr std::array<ToolRow, tool_kind_count> tool_table{{
    {.kind = ToolKind::Selection,
     .stored_name = "Selection",
     .title = "Selection",
     .classic_title = "Selection",
     .description =
         "Click to select, Shift+click to add, drag to move, drag on empty space for a marquee. "
         "Double-click a symbol to edit it.",
     .modern_keys = {"V"},
     .classic_keys = {"V"},
     .classic_group = 0,
     .classic_place = 0,
     .picture = ToolPicture::Selection,
     .cursor = ToolCursorRule::Select,
     .options = ToolOptionSet::None,
     .paint = ToolPaint::None,
     .size = ToolSize::None,
     .selects_on_stage = true,
     .freehand = false,
     .with_ctrl = std::nullopt},
    {.kind = ToolKind::Subselection,
     .stored_name = "Subselection",
     .title = "Subselection",
     .classic_title = "Subselection",
     .description =
         "Click a shape to show its points. Drag points or handles; double-click a curve to add a "
         "point; Delete removes the selected point.",
     .modern_keys = {"A"},
     .classic_keys = {"A"},
     .classic_group = 0,
     .classic_place = 1,
     .picture = ToolPicture::Subselection,
     .cursor = ToolCursorRule::Subselect,
     .options = ToolOptionSet::None,
     .paint = ToolPaint::None,
     .size = ToolSize::None,
     .selects_on_stage = true,
     .freehand = false,
     .with_ctrl = std::nullopt},
    {.kind = ToolKind::FreeTransform,
     .stored_name = "FreeTransform",
     .title = "Free Transform",
     .classic_title = "Free Transform",
     .description =
         "Drag inside to move, corners to scale (Shift keeps proportions), just outside corners to "
         "rotate.",
     .modern_keys = {"Q"},
     .classic_keys = {"Q"},
     .classic_group = 1,
     .classic_place = 0,
     .picture = ToolPicture::FreeTransform,
     .cursor = ToolCursorRule::Transform,
     .options = ToolOptionSet::None,
     .paint = ToolPaint::None,
     .size = ToolSize::None,
     .selects_on_stage = true,
     .freehand = false,
     .with_ctrl = std::nullopt},
    {.kind = ToolKind::Brush,
     .stored_name = "Brush",
     .title = "Brush",
     .classic_title = "Brush",
     .description = "Pressure-sensitive brush. On paint layers it paints pixels.",
     .modern_keys = {"B"},
     .classic_keys = {"Y", "B", "Shift+B"},
     .classic_group = 2,
     .classic_place = 0,
     .picture = ToolPicture::Brush,
     .cursor = ToolCursorRule::Ring,
     .options = ToolOptionSet::Brush,
     .paint = ToolPaint::StrokeOrFill,
     .size = ToolSize::Brush,
     .selects_on_stage = false,
     .freehand = true,
     .with_ctrl = ToolKind::Selection},
    {.kind = ToolKind::Pencil,
     .stored_name = "Pencil",
     .title = "Pencil",
     .classic_title = "Pencil",
     .description = "Constant-width freehand line (pressure ignored).",
     .modern_keys = {"Y"},
     .classic_keys = {},
     .classic_group = 6,
     .classic_place = 0,
     .picture = ToolPicture::Pencil,
     .cursor = ToolCursorRule::Ring,
     .options = ToolOptionSet::Pencil,
     .paint = ToolPaint::Stroke,
     .size = ToolSize::Pencil,
     .selects_on_stage = false,
     .freehand = true,
     .with_ctrl = ToolKind::Selection},
    {.kind = ToolKind::Pen,
     .stored_name = "Pen",
     .title = "Pen",
     .classic_title = "Pen",
     .description =
         "Click to add corner points; press and drag to pull out curve handles (Shift snaps to "
         "45\u00b0). Click the first point to close the shape. Enter or double-click finishes an open "
         "path, Backspace removes the last point, Esc cancels.",
     .modern_keys = {"P"},
     .classic_keys = {"P"},
     .classic_group = 7,
     .classic_place = 0,
     .picture = ToolPicture::Pen,
     .cursor = ToolCursorRule::Pen,
     .options = ToolOptionSet::Pen,
     .paint = ToolPaint::Shape,
     .size = ToolSize::StrokeWidth,
     .selects_on_stage = false,
     .freehand = false,
     .with_ctrl = ToolKind::Subselection},
    {.kind = ToolKind::Line,
     .stored_name = "Line",
     .title = "Line",
     .classic_title = "Line",
     .description = "Drag to draw a straight line. Shift snaps to 45\u00b0.",
     .modern_keys = {"N"},
     .classic_keys = {"N"},
     .classic_group = 5,
     .classic_place = 0,
     .picture = ToolPicture::Line,
     .cursor = ToolCursorRule::Crosshair,
     .options = ToolOptionSet::Shape,
     .paint = ToolPaint::Outline,
     .size = ToolSize::StrokeWidth,
     .selects_on_stage = false,
     .freehand = false,
     .with_ctrl = ToolKind::Selection},
    {.kind = ToolKind::Rectangle,
     .stored_name = "Rectangle",
     .title = "Rectangle",
     .classic_title = "Rectangle",
     .description = "Drag to draw a rectangle. Shift draws a square.",
     .modern_keys = {"R"},
     .classic_keys = {"R"},
     .classic_group = 4,
     .classic_place = 0,
     .picture = ToolPicture::Rectangle,
     .cursor = ToolCursorRule::Crosshair,
     .options = ToolOptionSet::Shape,
     .paint = ToolPaint::Shape,
     .size = ToolSize::StrokeWidth,
     .selects_on_stage = false,
     .freehand = false,
     .with_ctrl = ToolKind::Selection},
    {.kind = ToolKind::Oval,
     .stored_name = "Oval",
     .title = "Oval",
     .classic_title = "Oval",
     .description = "Drag to draw an oval. Shift draws a circle.",
     .modern_keys = {"O"},
     .classic_keys = {"O"},
     .classic_group = 4,
     .classic_place = 1,
     .picture = ToolPicture::Oval,
     .cursor = ToolCursorRule::Crosshair,
     .options = ToolOptionSet::Shape,
     .paint = ToolPaint::Shape,
     .size = ToolSize::StrokeWidth,
     .selects_on_stage = false,
     .freehand = false,
     .with_ctrl = ToolKind::Selection},
    {.kind = ToolKind::Polygon,
     .stored_name = "Polygon",
     .title = "Polygon / Star",
     .classic_title = "PolyStar",
     .description = "Drag from the center to draw a polygon or star (settings in Properties).",
     .modern_keys = {},
     .classic_keys = {},
     .classic_group = 4,
     .classic_place = 2,
     .picture = ToolPicture::Polygon,
     .cursor = ToolCursorRule::Crosshair,
     .options = ToolOptionSet::Shape,
     .paint = ToolPaint::Shape,
     .size = ToolSize::StrokeWidth,
     .selects_on_stage = false,
     .freehand = false,
     .with_ctrl = ToolKind::Selection},
    {.kind = ToolKind::PaintBucket,
     .stored_name = "PaintBucket",
     .title = "Paint Bucket",
     .classic_title = "Paint Bucket",
     .description =
         "Click inside an area enclosed by lines to fill it with the fill color (small gaps are "
         "closed).",
     .modern_keys = {"K"},
     .classic_keys = {"K"},
     .classic_group = 8,
     .classic_place = 0,
     .picture = ToolPicture::PaintBucket,
     .cursor = ToolCursorRule::Bucket,
     .options = ToolOptionSet::Bucket,
     .paint = ToolPaint::Fill,
     .size = ToolSize::None,
     .selects_on_stage = false,
     .freehand = false,
     .with_ctrl = ToolKind::Selection},
    {.kind = ToolKind::Eyedropper,
     .stored_name = "Eyedropper",
     .title = "Eyedropper",
     .classic_title = "Eyedropper",
     .description = "Click a shape to pick its stroke and fill colors.",
     .modern_keys = {"I"},
     .classic_keys = {"I"},
     .classic_group = 9,
     .classic_place = 0,
     .picture = ToolPicture::Eyedropper,
     .cursor = ToolCursorRule::Dropper,
     .options = ToolOptionSet::None,
     .paint = ToolPaint::None,
     .size = ToolSize::None,
     .selects_on_stage = false,
     .freehand = false,
     .with_ctrl = ToolKind::Selection},
    {.kind = ToolKind::Eraser,
     .stored_name = "Eraser",
     .title = "Eraser",
     .classic_title = "Eraser",
     .description =
         "Drag over a drawing to erase the part you pass over (drawing layers: lines and fills; paint "
         "layers: pixels). Mode and size are in the tool options.",
     .modern_keys = {"E"},
     .classic_keys = {"E"},
     .classic_group = 3,
     .classic_place = 0,
     .picture = ToolPicture::Eraser,
     .cursor = ToolCursorRule::EraserRing,
     .options = ToolOptionSet::Eraser,
     .paint = ToolPaint::None,
     .size = ToolSize::Eraser,
     .selects_on_stage = false,
     .freehand = true,
     .with_ctrl = ToolKind::Selection},
    {.kind = ToolKind::Hand,
     .stored_name = "Hand",
     .title = "Hand",
     .classic_title = "Hand",
     .description = "Drag to pan the view (or hold Space with any tool).",
     .modern_keys = {"H"},
     .classic_keys = {"H"},
     .classic_group = 10,
     .classic_place = 0,
     .picture = ToolPicture::Hand,
     .cursor = ToolCursorRule::Hand,
     .options = ToolOptionSet::None,
     .paint = ToolPaint::None,
     .size = ToolSize::None,
     .selects_on_stage = false,
     .freehand = false,
     .with_ctrl = std::nullopt},
    {.kind = ToolKind::Zoom,
     .stored_name = "Zoom",
     .title = "Zoom",
     .classic_title = "Zoom",
     .description =
         "Click to zoom in, Alt+click to zoom out. Ctrl+wheel zooms under the cursor anywhere.",
     .modern_keys = {"Z"},
     .classic_keys = {"Z"},
     .classic_group = 11,
     .classic_place = 0,
     .picture = ToolPicture::Zoom,
     .cursor = ToolCursorRule::Zoom,
     .options = ToolOptionSet::None,
     .paint = ToolPaint::None,
     .size = ToolSize::None,
     .selects_on_stage = false,
     .freehand = false,
     .with_ctrl = std::nullopt},
}};

// A thin line follows these buttons of the Classic tool column.
inline constexpr std::array<std::uint8_t, 3> classic_lines_after_groups{1, 6, 9};

constexpr const ToolRow& tool_row(ToolKind kind) {
  return tool_table[static_cast<std::size_t>(kind)];
}

// The stored names by kind, for the codecs.
inline constexpr std::array<std::string_view, tool_kind_count> tool_kind_names = [] {
  std::array<std::string_view, tool_kind_count> names{};
  for (std::size_t i = 0; i < tool_kind_count; ++i) names[i] = tool_table[i].stored_name;
  return names;
}();
inline constexpr std::size_t classic_tool_group_count = [] {
  std::size_t count = 0;
  for (const ToolRow& r : tool_table) count = std::max<std::size_t>(count, r.classic_group + 1u);
  return count;
}();

// The keys that change the effective tool, as held at the moment asked about.
struct ToolKeys {
  bool space_held = false;
  bool ctrl_or_command = false;  // Ctrl, or the platform's command key
  bool alt = false;
};

// Space gives the Hand; Ctrl or Command without Alt the tool's `with_ctrl` (the Pen becomes
// Subselection, every other drawing tool from the Brush to the Eraser Selection); otherwise the
// current tool.
ToolKind effective_tool(ToolKind current, ToolKeys keys);

// The tools whose press draws a freehand stroke: Brush, Pencil and Eraser.
constexpr bool is_freehand_tool(ToolKind tool) { return tool_row(tool).freehand; }

// Whether the tool offers object drawing: the shape tools with a fill, and the Brush while it
// draws as fills on a drawing layer.
bool object_drawing_applies(ToolKind tool, bool paint_layer, bool brush_as_fill);

}  // namespace kinu::app::tools
