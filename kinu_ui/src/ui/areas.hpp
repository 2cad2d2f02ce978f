// Areas: the floating layers of a frame (panels, windows, popups, tooltips) in
// painting order, the layer found at a screen point, and the wrappers that show
// an area with a frame around its content.
//
// Every window of the immediate-mode library becomes a layer at the end of the
// frame: windows opened through `begin_area` keep the order they were given;
// others take one from their kind (menus and popups foreground, tooltips tooltip,
// the main menu bar background, the rest middle). Queries made during a frame
// see the painting order of the last finished frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/style.hpp"

namespace kinu::ui {

class Context;
struct Response;

enum class Order : std::uint8_t { Background, Middle, Foreground, Tooltip, Debug };

struct AreaLayer {
  Order order = Order::Background;
  Id id;
  bool operator==(const AreaLayer&) const = default;
};

struct AreaLayerHash {
  std::size_t operator()(const AreaLayer& l) const noexcept {
    return std::hash<Id>()(l.id) ^ static_cast<std::size_t>(l.order);
  }
};

struct AreaInfo {
  AreaLayer layer;
  ScreenRect rect;
  bool interactable = true;  // takes pointer input; `layer_at` looks only at these
  // How far outside `rect` the layer takes the pointer too (the library's grips on the edges of a
  // window it resizes), points.
  float margin = 0;
};

class AreaRegistry {
 public:
  void begin_pass();
  // An area shown in this frame; `rank` is its place among the areas of its order,
  // lower painted first.
  void record(AreaLayer layer, ScreenRect rect, int rank, bool interactable = true,
              float margin = 0);
  // This frame's areas become the painting order that queries see.
  void finish_pass();

  // The last finished frame's layers, bottom first.
  const std::vector<AreaInfo>& layers() const { return painted_; }
  // The topmost layer whose rectangle with its margin contains the point (edges included), among
  // the layers that are visible; none over empty space or for a point that is not a number.
  std::optional<AreaLayer> layer_at(Vec2 point) const;
  // Shown in this frame or in the last one.
  bool is_visible(AreaLayer layer) const;
  // The latest rectangle of a visible layer.
  std::optional<ScreenRect> rect(AreaLayer layer) const;

  // Library windows opened by `begin_area` keep their layer by the window's id.
  void bind_window(std::uint32_t window_id, AreaLayer layer) { window_layers_[window_id] = layer; }
  std::optional<AreaLayer> window_layer(std::uint32_t window_id) const;

  struct OpenArea {
    AreaLayer layer;
  };
  std::vector<OpenArea>& open_areas() { return open_; }

 private:
  struct Pending {
    AreaInfo info;
    int rank;
    std::size_t sequence;
  };
  std::vector<Pending> current_;
  std::vector<AreaInfo> painted_;
  std::unordered_set<AreaLayer, AreaLayerHash> shown_now_;
  std::unordered_set<AreaLayer, AreaLayerHash> shown_last_;
  std::unordered_map<AreaLayer, ScreenRect, AreaLayerHash> rects_;
  std::unordered_map<std::uint32_t, AreaLayer> window_layers_;
  std::vector<OpenArea> open_;
};

struct AreaOptions {
  std::string id;  // GUI id text of the area
  Order order = Order::Middle;
  std::optional<Vec2> fixed_pos;   // top-left corner, points
  std::optional<Vec2> fixed_size;  // otherwise the area fits its content
  FrameStyle frame;                // painted behind the content
  bool interactable = true;        // false: the area takes no pointer input
  // A foreground area comes to the front of the others in this frame, below only the open
  // popups that were above it (a menu opened from inside it); without it, it keeps its place
  // in the painting order, and what was raised after it stays above it.
  bool to_front = true;
};

// Shows an area; its content follows until `end_area`, which must be called
// whatever this returns (false: the area is not shown in this frame).
bool begin_area(Context& ctx, const AreaOptions& options);
// Ends the area opened last and returns the response of its whole rectangle,
// which senses clicks where no widget of the content took them.
Response end_area(Context& ctx);

// A docked panel: a background area filling `rect`, with the style's panel fill or `frame`.
bool begin_panel(Context& ctx, const std::string& id, ScreenRect rect);
bool begin_panel(Context& ctx, const std::string& id, ScreenRect rect, const FrameStyle& frame);
Response end_panel(Context& ctx);

// The layer of the library window being drawn into now (background when none).
AreaLayer current_layer(Context& ctx);

// Popup menus of the library.
// Called right after a popup or menu window began: paints the current style's popup shadow
// around that window, only outside it (the library draws the popup's own frame).
void paint_popup_shadow(Context& ctx);
bool any_popup_open();
void close_all_popups();
// Closes the innermost open popup (a submenu before its menu), as Escape does.
void close_top_popup();
// The window of the library's popup `str_id` of the current id scope, once it has been drawn
// open; none while it is closed.
std::optional<ScreenRect> open_popup_rect(const char* str_id);

// Called by the shell after the library finished its frame: records every shown
// window as a layer and finishes the areas' pass.
void record_frame_areas(Context& ctx);

}  // namespace kinu::ui
