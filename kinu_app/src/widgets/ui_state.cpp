// The shared interface values in the toolkit's interface memory.
#include "widgets/ui_state.hpp"

#include <algorithm>
#include <cmath>

namespace kinu::app::widgets {
namespace {

// One shared lock, one hash of a short text and one look-up; no cache, so a flag written in
// one frame is seen by the very next query.
bool flag(ui::Context& ctx, std::string_view text) {
  return ctx.memory().read([&](const ui::MemoryStore& store) {
    // The pointer leads into the store, so the value is copied out as a bool while the read access
    // lasts.
    const bool* on = store.find<bool>(ui::make_id(text));
    return on != nullptr && *on;
  });
}

}  // namespace

bool is_classic_chrome_on(ui::Context& ctx) { return flag(ctx, key::classic_chrome_on); }
bool is_classic_fonts_on(ui::Context& ctx) { return flag(ctx, key::classic_fonts_on); }
void set_classic_chrome_on(ui::Context& ctx, bool on) {
  ctx.memory().insert(ui::make_id(key::classic_chrome_on), on);
}
void set_classic_fonts_on(ui::Context& ctx, bool on) {
  ctx.memory().insert(ui::make_id(key::classic_fonts_on), on);
}

void pointer_asked_set(ui::Context& ctx, PointerRequest request) {
  ctx.memory().insert(ui::make_id(key::pointer_asked), request);
}

void request_cursor_near_edge(ui::Context& ctx, const ui::Response& response, float x) {
  if (!response.hovered) return;
  // Areas draw untransformed, so the widget's layer shares the pointer's screen coordinates.
  const auto pointer = ctx.pointer_pos();
  // The reach is inclusive: with x at 200, pointer positions from 191 to 209 ask for the hand.
  // Outside it, or with no pointer, nothing is written and an earlier request of the frame stands.
  if (pointer && std::abs(pointer->x - x) <= edge_cursor_reach) {
    pointer_asked_set(ctx, PointerRequest::of(PointerKind::PointingHand));
  }
}

void pointer_everywhere_set(ui::Context& ctx, PointerRequest request) {
  ctx.memory().insert(ui::make_id(key::pointer_everywhere), request);
}

std::optional<PointerRequest> take_pointer_request(ui::Context& ctx) {
  // Both entries are removed even when only one is used; otherwise the losing request would come
  // up in a later frame. One write access covers both, so no other write falls between the two.
  return ctx.memory().write([](ui::MemoryStore& store) {
    auto asked = store.take<PointerRequest>(ui::make_id(key::pointer_asked));
    auto everywhere = store.take<PointerRequest>(ui::make_id(key::pointer_everywhere));
    return everywhere ? everywhere : asked;
  });
}

std::shared_ptr<const SwatchList> own_swatches_get(ui::Context& ctx) {
  // Null when no list was stored. A caller that holds the pointer keeps its list alive even after
  // a newer one replaces it.
  return ctx.memory()
      .get<std::shared_ptr<const SwatchList>>(ui::make_id(key::own_swatches))
      .value_or(nullptr);
}

void own_swatches_set(ui::Context& ctx, std::span<const core::Rgba8> own_swatches) {
  // The colours are copied into a new list, so the span need not outlive the call, and holders of
  // the previous list see no change.
  ctx.memory().insert(ui::make_id(key::own_swatches),
                      std::shared_ptr<const SwatchList>(
                          std::make_shared<SwatchList>(own_swatches.begin(), own_swatches.end())));
}

bool colour_outside_picks_get(ui::Context& ctx) {
  return ctx.memory().get<bool>(ui::make_id(key::colour_outside_picks)).value_or(false);
}

void colour_outside_picks_set(ui::Context& ctx, bool colour_outside_picks) {
  ctx.memory().insert(ui::make_id(key::colour_outside_picks), colour_outside_picks);
}

std::optional<ColourPopupRecord> colour_popup_get(ui::Context& ctx) {
  // The caller gets a copy; changes to it take effect only once they are stored again with
  // colour_popup_set.
  return ctx.memory().get<ColourPopupRecord>(ui::make_id(key::colour_popup));
}

void colour_popup_set(ui::Context& ctx, ColourPopupRecord record) {
  ctx.memory().insert(ui::make_id(key::colour_popup), std::move(record));
}

void colour_popup_replace(ui::Context& ctx, std::optional<ColourPopupRecord> record) {
  if (record) {
    colour_popup_set(ctx, std::move(*record));
  } else {
    ctx.memory().remove<ColourPopupRecord>(ui::make_id(key::colour_popup));
  }
}

namespace {

bool shown_lately(const ui::Context& ctx, const ColourPopupRecord& r) {
  // A popup last shown in pass 41 counts as open in 41 and 42 and as closed in 43. The extra pass
  // lets code that runs before the popup is drawn in a frame still find it open. Adding 1 to the
  // stored pass avoids an unsigned subtraction wrapping at pass 0.
  return r.shown_pass == ctx.pass() || r.shown_pass + 1 == ctx.pass();
}

}  // namespace

bool colour_popup_open(ui::Context& ctx) {
  // A stored record is not enough, as it can outlast the popup; the pass decides.
  const auto record = colour_popup_get(ctx);
  return record && shown_lately(ctx, *record);
}

bool colour_popup_open_for(ui::Context& ctx, ui::Id button) {
  const auto record = colour_popup_get(ctx);
  return record && record->button == button && shown_lately(ctx, *record);
}

void colour_popup_frame_step(ui::Context& ctx, std::span<const core::Rgba8> own_swatches,
                             bool colour_outside_picks) {
  // Only the record is removed here; the outside-picks flag and the swatches stay as last stored.
  if (!is_classic_chrome_on(ctx)) {
    colour_popup_replace(ctx, std::nullopt);
    return;
  }
  colour_outside_picks_set(ctx, colour_outside_picks);
  const auto current = own_swatches_get(ctx);
  // Having no list counts as equal to an empty preference, so nothing is stored and
  // own_swatches_get stays null. The four-iterator comparison also finds a difference in length:
  // two stored colours against three give a new list.
  const bool same = current ? std::equal(current->begin(), current->end(), own_swatches.begin(),
                                         own_swatches.end())
                            : own_swatches.empty();
  if (!same) own_swatches_set(ctx, own_swatches);
}

std::shared_ptr<ColourShotSlot> colour_shot_get(ui::Context& ctx) {
  // The memory hands out a shared pointer to one slot, so the holders see the same `got` and
  // `colour`. The slot's own mutex guards those fields, not the access to the memory.
  return ctx.memory()
      .get<std::shared_ptr<ColourShotSlot>>(ui::make_id(key::colour_shot))
      .value_or(nullptr);
}

void colour_shot_set(ui::Context& ctx, std::shared_ptr<ColourShotSlot> slot) {
  ctx.memory().insert(ui::make_id(key::colour_shot), std::move(slot));
}

std::optional<ClassicLibraryArea> classic_library_area_get(ui::Context& ctx) {
  return ctx.memory().get<ClassicLibraryArea>(ui::make_id(key::classic_library_area));
}

std::optional<ClassicLibraryArea> library_takes_keys(ui::Context& ctx, std::uint64_t pass) {
  auto area = classic_library_area_get(ctx);
  // A list drawn in pass 7 takes keys for pass 8 only; asking for 7 or 9 gives none.
  if (!area || !area->accepts_keys || area->pass + 1 != pass) return std::nullopt;
  return area;
}

void classic_library_keys_set(ui::Context& ctx, std::vector<LibraryKey> keys, std::uint64_t pass) {
  // An empty call leaves an earlier entry in place; its older pass keeps
  // classic_library_keys_for_this_frame from using it.
  if (keys.empty()) return;
  ctx.memory().insert(ui::make_id(key::classic_library_keys), LibraryKeys{std::move(keys), pass});
}

std::optional<LibraryKeys> classic_library_keys_get(ui::Context& ctx) {
  // A second call returns none until keys are stored again, so one reader alone gets them.
  return ctx.memory().take<LibraryKeys>(ui::make_id(key::classic_library_keys));
}

std::vector<LibraryKey> classic_library_keys_for_this_frame(ui::Context& ctx) {
  auto keys = classic_library_keys_get(ctx);
  // The entry is already out of the memory here, so keys stored for pass 8 and first asked for in
  // pass 9 are lost rather than applied late.
  if (!keys || keys->pass != ctx.pass()) return {};
  return std::move(keys->keys);
}

}  // namespace kinu::app::widgets
