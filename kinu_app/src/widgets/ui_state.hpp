// The values interface modules hand each other through the toolkit's interface memory:
// the two Classic flags every module asks, the pointer requests, the colour popup's
// record and shared values, the Classic library's list area and keys, and the Classic
// properties panel's memory. Each key, its value and its life is listed once, here.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "color.hpp"
#include "colour/picker_channels.hpp"
#include "ui/areas.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"
#include "ui/window.hpp"

namespace kinu::app::widgets {

// Ids of the shared values (fixed texts).
namespace key {
inline constexpr std::string_view classic_chrome_on = "classic_chrome_on";
inline constexpr std::string_view classic_fonts_on = "classic_fonts_on";
inline constexpr std::string_view pointer_asked = "velmora_pointer_asked";
inline constexpr std::string_view pointer_everywhere = "velmora_pointer_everywhere";
inline constexpr std::string_view own_swatches = "velmora_own_swatches";
inline constexpr std::string_view colour_outside_picks = "velmora_colour_outside_picks";
inline constexpr std::string_view colour_popup = "velmora_colour_popup";
inline constexpr std::string_view colour_shot = "velmora_colour_shot";
inline constexpr std::string_view classic_library_area = "classic_library_area";
inline constexpr std::string_view classic_library_keys = "classic_library_keys";
inline constexpr std::string_view classic_properties_panel = "classic_properties_panel";
inline constexpr std::string_view classic_library_panel = "classic_library_panel";
// The Classic tool column's record of the tool last used from each flyout group.
inline constexpr std::string_view classic_tools_panel = "classic_tools_panel";
}  // namespace key

// Classic flags: absent reads as off; written each time the theme is applied.

bool is_classic_chrome_on(ui::Context& ctx);
bool is_classic_fonts_on(ui::Context& ctx);
void set_classic_chrome_on(ui::Context& ctx, bool on);
void set_classic_fonts_on(ui::Context& ctx, bool on);

// Classic text sizes are base sizes divided by this (12 becomes 13.953488).
inline constexpr float classic_font_ratio = 0.86f;
inline constexpr float classic_text_size(float base) { return base / classic_font_ratio; }

// Pointer requests: written during a frame, taken once after the panels are drawn.

enum class PointerKind : std::uint8_t {
  Arrow = 0,
  Scrub = 1,
  IBeam = 2,
  PointingHand = 3,
  Dropper = 18
};

// Packed in 32 bits: the kind in the low byte, a variant of it in the next, a ring size
// (for the kinds that draw the brush's size) in the upper 16.
struct PointerRequest {
  std::uint32_t packed = 0;

  static PointerRequest of(PointerKind kind, std::uint8_t variant = 0, std::uint16_t size = 0) {
    return {static_cast<std::uint32_t>(kind) | static_cast<std::uint32_t>(variant) << 8 |
            static_cast<std::uint32_t>(size) << 16};
  }
  std::uint8_t kind() const { return static_cast<std::uint8_t>(packed & 0xff); }
  std::uint8_t variant() const { return static_cast<std::uint8_t>(packed >> 8 & 0xff); }
  std::uint16_t size() const { return static_cast<std::uint16_t>(packed >> 16); }
  bool operator==(const PointerRequest&) const = default;
};

// A later request in the same frame replaces an earlier one.
void pointer_asked_set(ui::Context& ctx, PointerRequest request);
void pointer_everywhere_set(ui::Context& ctx, PointerRequest request);
// Asks for the pointing hand while the widget is hovered and the pointer lies within
// `edge_cursor_reach` points horizontally of x (the widget's coordinates: screen points).
inline constexpr float edge_cursor_reach = 9.0f;
void request_cursor_near_edge(ui::Context& ctx, const ui::Response& response, float x);
// Takes (reads and removes) both requests; the whole-window one wins.
std::optional<PointerRequest> take_pointer_request(ui::Context& ctx);

// The colour popup's shared values (Classic workspace).

using SwatchList = std::vector<core::Rgba8>;
std::shared_ptr<const SwatchList> own_swatches_get(ui::Context& ctx);
// A new shared list from the preference's own swatches.
void own_swatches_set(ui::Context& ctx, std::span<const core::Rgba8> own_swatches);
bool colour_outside_picks_get(ui::Context& ctx);
void colour_outside_picks_set(ui::Context& ctx, bool colour_outside_picks);

// The picker's colour model and the colour its hue, saturation and value were computed from.
using PickerState = colour::PickerColour;

// A screen pick of the colour popup, as far as it has gone.
namespace pick {
struct Asked {
  ui::Vec2 pos;
  bool pickable = false;  // no floating interface lies over the point
  bool operator==(const Asked&) const = default;
};
struct Waiting {
  std::uint64_t since_pass = 0;  // the frame the window picture was asked for
  bool operator==(const Waiting&) const = default;
};
struct Finished {
  bool taken = false;
  core::Rgba8 colour;
  bool operator==(const Finished&) const = default;
};
}  // namespace pick
using PendingPick = std::variant<std::monostate, pick::Asked, pick::Waiting, pick::Finished>;

struct ColourPopupRecord {
  PickerState picker;
  PendingPick pending;
  std::uint64_t shown_pass = 0;  // the last frame the popup was shown in
  ui::Id button;                 // the colour button that opened it
  std::uint8_t bar_channel = 0;  // which of six channels the picker's bar shows (0 to 5)
  std::uint8_t picker_shown = 0;
  std::uint8_t eyedropper_armed = 0;
  bool operator==(const ColourPopupRecord&) const = default;
};

std::optional<ColourPopupRecord> colour_popup_get(ui::Context& ctx);
void colour_popup_set(ui::Context& ctx, ColourPopupRecord record);
// Stores the record, or removes the entry when given none.
void colour_popup_replace(ui::Context& ctx, std::optional<ColourPopupRecord> record);
// A popup counts as open while it was shown in this frame or the one before.
bool colour_popup_open(ui::Context& ctx);
bool colour_popup_open_for(ui::Context& ctx, ui::Id button);

// The per-frame step of the colour popup's shared values: with the Classic chrome off the
// record goes; otherwise the outside-picks flag is copied and the own swatches rebuilt only
// when they differ from the preference, so that unchanged lists stay shared.
void colour_popup_frame_step(ui::Context& ctx, std::span<const core::Rgba8> own_swatches,
                             bool colour_outside_picks);

// Where a screen pick's window capture leaves the colour under the click; the screen-pick
// step looks under its lock.
struct ColourShotSlot {
  std::mutex mutex;
  bool got = false;
  core::Rgba8 colour{0, 0, 0, 0};
};
std::shared_ptr<ColourShotSlot> colour_shot_get(ui::Context& ctx);
void colour_shot_set(ui::Context& ctx, std::shared_ptr<ColourShotSlot> slot);

// The Classic library's list, from the frame that drew it to the next frame's key hook.

struct ClassicLibraryArea {
  ui::AreaLayer layer;
  std::uint64_t pass = 0;  // the frame that drew the list
  ui::ScreenRect rect;
  bool accepts_keys = false;
  bool operator==(const ClassicLibraryArea&) const = default;
};

enum class LibraryKeyCode : std::uint8_t {
  Previous = 0,
  Next = 1,
  Delete = 2,
  Enter = 3,
  Ignored = 4
};
struct LibraryKey {
  LibraryKeyCode code = LibraryKeyCode::Ignored;
  bool repeat = false;
  bool operator==(const LibraryKey&) const = default;
};
struct LibraryKeys {
  std::vector<LibraryKey> keys;
  std::uint64_t pass = 0;  // the frame that took them
  bool operator==(const LibraryKeys&) const = default;
};

std::optional<ClassicLibraryArea> classic_library_area_get(ui::Context& ctx);
// Under one write access: the area for the next frame's key hook and the panel's own state.
template <class PanelState>
void classic_library_area_state(ui::Context& ctx, PanelState state,
                                const ClassicLibraryArea& area) {
  ctx.memory().write([&](ui::MemoryStore& store) {
    store.insert(ui::make_id(key::classic_library_area), area);
    store.insert(ui::make_id(key::classic_library_panel), std::move(state));
  });
}
// The list's area when keys of the frame `pass` may go to it: the list was drawn in the frame
// just before and accepts keys. The key hook, which runs before its frame begins, asks for the
// pass about to run.
std::optional<ClassicLibraryArea> library_takes_keys(ui::Context& ctx, std::uint64_t pass);
// Stored only when at least one key was taken.
void classic_library_keys_set(ui::Context& ctx, std::vector<LibraryKey> keys, std::uint64_t pass);
// Takes the entry out.
std::optional<LibraryKeys> classic_library_keys_get(ui::Context& ctx);
// The keys the library panel uses in this frame: taken out, and dropped unless they were
// taken in this very frame.
std::vector<LibraryKey> classic_library_keys_for_this_frame(ui::Context& ctx);

// The Classic properties panel's memory, over the panel's own context snapshot.

inline constexpr std::uint8_t properties_tab_none = 255;
inline constexpr std::uint8_t properties_tab_object = 1;

template <class Snapshot>
struct ClassicPropertiesMemory {
  std::optional<Snapshot> last;  // the context the panel showed last
  std::uint8_t pending = 0;      // the panel's own
  std::uint8_t tab = properties_tab_none;
};

// Under one write access: the memory (made when absent) gets the snapshot and the Object tab.
template <class Snapshot>
void classic_properties_panel_state(ui::Context& ctx, Snapshot snapshot) {
  ctx.memory().write([&](ui::MemoryStore& store) {
    auto& memory = store.get_or_insert(ui::make_id(key::classic_properties_panel),
                                       ClassicPropertiesMemory<Snapshot>{});
    memory.last = std::move(snapshot);
    memory.tab = properties_tab_object;
  });
}

}  // namespace kinu::app::widgets
