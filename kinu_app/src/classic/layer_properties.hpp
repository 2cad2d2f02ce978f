// The Classic Layer Properties window and the first rows of the onion skin popup: the window
// frame, the working copy of the layer it edits, its content (name, Show and Lock, type,
// outline colour, outline view, OK and Cancel) and the onion rows (frames before and after,
// opacity). Both edit values in place and report back; the timeline turns them into edits.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "classic/text_fields.hpp"
#include "command.hpp"
#include "model.hpp"
#include "prefs/prefs.hpp"
#include "ui/context.hpp"
#include "ui/id.hpp"

namespace kinu::app::classic {

inline constexpr const char* layer_props_type_hover =
    "The layer below shows only where the mask has content. Applying Mask locks the mask and that layer so the "
    "masking shows; untick Lock before OK to keep them unlocked.";
inline constexpr float layer_props_column_gap = 12;
inline constexpr float layer_props_row_gap = 6;
inline constexpr double onion_frames_most = 10;
inline constexpr float onion_opacity_least = 0.05f;
inline constexpr float onion_opacity_most = 1.0f;

enum class LayerPropsChoice : std::uint8_t { Apply, Cancel };

// The working copy of one layer that the window edits, kept by the timeline in the toolkit's
// memory while the window is open. The layer changes only when the timeline applies OK.
struct LayerPropsState {
  core::TimelineRef tl;  // the edit context the window was opened in
  std::string session;   // the id of the document session it was opened in
  std::string name;
  std::uint64_t opened_pass = 0;  // the toolkit's pass when the window was last shown
  core::LayerId layer;
  core::Rgba8 color;
  bool visible = true;
  bool locked = false;
  bool outline = false;
  bool auto_locked = false;  // Lock was ticked by choosing Mask, not by hand
  core::LayerRole role = core::LayerRole::Normal;
  // Read only, the layer as it is now (taken again every frame): its kind, the name of the mask
  // that covers it, its role and its lock, which a type other than Mask gives back.
  core::LayerKind kind = core::LayerKind::Normal;
  std::optional<std::string> masked_by;
  core::LayerRole layer_role = core::LayerRole::Normal;
  bool layer_locked = false;
  std::optional<LayerPropsChoice> apply;  // set by OK or Cancel in the frame it was clicked
};

// The short text of a layer's kind in Classic lists: "Audio", "Camera", "Folder", then
// "Masked by '{}'", "Mask", "Guide", "Paint layer" or "Normal".
std::string layer_kind_label(core::LayerKind kind, core::LayerRole role,
                             const std::optional<std::string>& mask_name);
// Only a drawing or paint layer that no mask covers offers Normal, Guide and Mask.
bool layer_props_role_choosable(const LayerPropsState& state);
// Choosing a type: Mask on a layer that was no mask ticks Lock (and remembers it did); leaving
// Mask while that tick was automatic gives back the lock the layer had.
void layer_props_choose_role(LayerPropsState& state, core::LayerRole role);
// Lock changed by hand: the tick is the user's own from now on.
void layer_props_set_lock(LayerPropsState& state, bool locked);

// The window's frame and close button; `open` turns false when the close button is used.
struct ClassicWindowSettings {
  ui::Id id;
  bool* open = nullptr;
};
// A window of `width` × `height` centred on the screen, in the panel fill without an outline or
// inner margin, with 6-point corners and the Classic dialog shadow, its title in a bar across its
// top; the content draws below the bar and is given the item spacing (vertical) to restore.
// Whether the window was shown.
bool classic_layer_properties_window(ui::Context& ctx, const ClassicWindowSettings& settings,
                                     std::string_view title, float width, float height,
                                     const std::function<void(float item_spacing_y)>& content);

// The Layer Properties content: the grid of rows and the OK and Cancel buttons, which set `apply`.
// `popup` is the colour popup that the outline colour's swatch opens.
void layer_properties_content(ui::Context& ctx, LayerPropsState& state, float item_spacing_y,
                              const ColourPopup& popup);

// The onion rows of the onion skin popup, a two-column grid under `id`: "Frames before" and
// "Frames after" (0 to 10) over `onion`, "Opacity" (0.05 to 1) over `classic_onion`'s in the
// Classic workspace (created with its defaults when absent, which alone is no change), else over
// `onion`'s. True when a value changed in this frame.
bool onion_grid_body(ui::Context& ctx, ui::Id id, prefs::OnionSettings& onion,
                     std::optional<prefs::OnionColours>& classic_onion, bool classic);

}  // namespace kinu::app::classic
