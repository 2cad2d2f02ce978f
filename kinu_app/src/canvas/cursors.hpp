// The Classic workspace's own pointer images: the 24 cursor kinds with their packed and text
// forms, the canvas's choice from its tool, gesture and hover, and the end-of-frame update that
// turns the frame's request into a custom cursor (made once per kind and scale, kept in a cache)
// and hands it to the window's cursor hook.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/tool_kind.hpp"
#include "ui/cursor_hook.hpp"
#include "ui/cursors.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::ui {
class Context;
}

namespace kinu::app::canvas {

// A kind's code is its place here.
enum class CursorKind : std::uint8_t {
  Arrow,
  Scrub,
  IBeam,
  PointingHand,
  Select,
  SelectMove,
  Subselect,
  SubselectPath,
  Scale,
  Rotate,
  Skew,
  TransformPoint,
  Crosshair,
  Pen,
  PenStart,
  Ring,
  BigRing,
  Bucket,
  Dropper,
  DropperOver,
  Hand,
  HandClosed,
  ZoomIn,
  ZoomOut,
};
inline constexpr std::uint8_t cursor_kind_count = 24;
// The code of "no cursor" in the packed form.
inline constexpr std::uint8_t no_cursor_code = 255;
// A ring's diameter in physical pixels; a larger brush gets the big ring and the overlay's circle.
inline constexpr std::uint16_t ring_px_max = 128;

// A kind with its fields; fields another kind does not have stay 0 (the constructors see to it),
// so equality and hashing compare exactly the kind's own fields.
struct ToolCursor {
  CursorKind kind = CursorKind::Arrow;
  std::uint8_t octant = 0;  // Scale, Skew: the direction in steps of 22.5°, modulo 180°
  std::uint16_t px = 0;     // Ring: diameter in physical pixels, 1 to 128
  bool eraser = false;      // Ring, BigRing: with the eraser badge

  static ToolCursor of(CursorKind kind) { return {kind}; }
  static ToolCursor scale(std::uint8_t octant) {
    return {CursorKind::Scale, static_cast<std::uint8_t>(octant % 8)};
  }
  static ToolCursor skew(std::uint8_t octant) {
    return {CursorKind::Skew, static_cast<std::uint8_t>(octant % 8)};
  }
  static ToolCursor ring(std::uint16_t px, bool eraser) {
    return {CursorKind::Ring, 0, px, eraser};
  }
  static ToolCursor big_ring(bool eraser) { return {CursorKind::BigRing, 0, 0, eraser}; }
  bool operator==(const ToolCursor&) const = default;
};

// Bits 0–7 the code, 8–15 the octant (Scale, Skew) or the eraser flag in bit 8 (Ring, BigRing),
// 16–31 px (Ring).
widgets::PointerRequest pack_cursor(const ToolCursor& cursor);
// None for code 255 or a code past the last kind; upper bits a kind has no field for are ignored.
std::optional<ToolCursor> unpack_cursor(widgets::PointerRequest packed);
// "Select", "Scale(4)", "Ring { px: 24, eraser: false }", "BigRing { eraser: true }".
std::string cursor_text(const ToolCursor& cursor);
// The standard cursor shown when no image can be: Scale and Skew by octant.
ui::CursorIcon standard_cursor(const ToolCursor& cursor);
// The hot spot of a design-grid kind in design units (32 × 32 grid); none for Arrow and for the
// kinds whose hot spot is the image's centre.
struct DesignPoint {
  double x = 0, y = 0;
};
std::optional<DesignPoint> design_hot_spot(CursorKind kind);

// What the canvas hands its choice.
enum class HandleKind : std::uint8_t { Move, Scale, Rotate, Skew, Pivot };
struct CursorDrag {
  enum class Kind : std::uint8_t {
    Idle,
    Drawing,
    Panning,
    MovingObjects,
    Marquee,
    NodeEdit,
    GuideDrag,
    Handle
  };
  Kind kind = Kind::Idle;
  HandleKind handle = HandleKind::Move;  // Handle
  std::uint8_t octant = 0;               // GuideDrag, Handle
};
struct CursorHover {
  enum class Kind : std::uint8_t { Nothing, Object, PathPart, Pickable, Guide, Handle };
  Kind kind = Kind::Nothing;
  HandleKind handle = HandleKind::Move;  // Handle
  std::uint8_t octant = 0;               // Guide, Handle
};
struct CanvasCursorInput {
  std::uint16_t ring_px = 0;  // brush or eraser size on screen, physical pixels; 0 for other tools
  CursorDrag drag;
  CursorHover hover;
  tools::ToolKind tool = tools::ToolKind::Selection;  // the effective tool
  bool alt = false;
  bool pen_path_here =
      false;  // a pen path is being built in this document, timeline, layer and frame
  bool motion_pick = false;  // waiting for the user to pick a motion path
};
ToolCursor canvas_cursor_choice(const CanvasCursorInput& in);

// A handle's axis on screen as an octant: the angle reduced to 0°–180°, times 8/180°, rounded,
// modulo 8.
std::uint8_t handle_octant(double dx, double dy);

struct CanvasScope;
struct PointerFrame;
// The canvas's situation this frame (after the press handling), in the Classic workspace; none
// in Modern, while the pointer's place is unknown, or while idle off the canvas.
std::optional<CanvasCursorInput> canvas_cursor_input(const CanvasScope& c, const PointerFrame& f);

using CursorImage = ui::CursorPixels;
// The kind's image at the display scale (clamped to 0.5–8); none for Arrow and for an image that
// would be empty or too large.
std::optional<CursorImage> tool_cursor_pixmap(const ToolCursor& cursor, float scale);

// The cursor cache's key: the kind with its fields and the display scale times 100.
struct CursorKey {
  ToolCursor cursor;
  std::uint16_t scale100 = 100;
  bool operator==(const CursorKey&) const = default;
};
struct CursorKeyHash {
  std::size_t operator()(const CursorKey& k) const;
};
inline constexpr std::size_t cursor_cache_max = 96;

// What the application keeps of the cursor between frames.
struct CursorUpdateState {
  std::optional<ToolCursor> current_key;         // the kind last applied
  std::optional<ui::CustomCursor> current_icon;  // the custom cursor last applied
  std::uint16_t current_scale100 = 0;
  bool pointer_was_in = false;
  bool hook_installed = false;
  bool hook_failed = false;
  struct Entry {
    ui::CustomCursor icon;
    std::uint64_t last_use = 0;
  };
  std::unordered_map<CursorKey, Entry, CursorKeyHash> cache;
  std::uint64_t cache_tick = 0;
  std::uint64_t cursors_made = 0;
};

// Once per frame after everything that may ask for a cursor was drawn: takes the frame's
// requests, and in the Classic workspace hands the window the custom cursor they name (or the
// toolkit's own); `window` is the main window, null while unknown. Switching to Modern hands
// over "none" once and resets the state; the cache is kept.
void tool_cursor_update(ui::Context& ctx, CursorUpdateState& state, bool classic, void* window);

}  // namespace kinu::app::canvas
