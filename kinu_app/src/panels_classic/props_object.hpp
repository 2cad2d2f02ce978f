// The Object tab's section bodies: "Position and Size" (X, Y, W and H with the proportion lock,
// one element.transform per edit), the symbol instance card (kind, name, Edit Symbol and Swap),
// "Color Effects" of an instance and of a bitmap, and "Looping". The bodies edit working values;
// the tab turns them into one command at its end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classic/text_fields.hpp"
#include "doc/symbol_choices.hpp"
#include "feature/context.hpp"
#include "model.hpp"
#include "panels_classic/props_values.hpp"
#include "ui/context.hpp"

namespace kinu::app::panels_classic {

// The proportion lock of the W and H fields: one for every selection and document, in memory
// only (unlocked after a start).
inline constexpr std::string_view wh_locked_key = "classic_wh_locked";
bool wh_locked(ui::Context& ctx);

// Draws the four fields over the selection and posts one element.transform when one changed.
void classic_size_section(const feature::FeatureContext& fc, const ObjectPlace& at,
                          const core::ElementList& selected, std::string_view key_suffix);

// What the instance card shows and reports.
struct InstanceCard {
  const core::SymbolInstance& instance;
  const core::SymbolDef* symbol = nullptr;     // none: missing
  std::span<const doc::SymbolChoice> choices;  // every symbol, by id
  InstanceEdit& edit;
};
void instance_card_body(ui::Context& ctx, InstanceCard& card);

// Alpha and Tint of an instance's colour effect; whether either changed.
bool instance_colour_body(ui::Context& ctx, core::ColorFx& colour,
                          const classic::ColourPopup& popup);
// Alpha of a bitmap, in percent; whether it changed.
bool bitmap_colour_body(ui::Context& ctx, double& alpha_percent);
// The loop mode, the first frame shown (from 1, within the symbol's length) and the poses.
bool looping_body(ui::Context& ctx, core::LoopMode& mode, double& first_shown,
                  std::uint32_t symbol_length, std::span<const core::FrameLabel> poses);

}  // namespace kinu::app::panels_classic
