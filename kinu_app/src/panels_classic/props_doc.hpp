// The Doc tab's "Document Settings" body: the stage's W and H, its colour and the frame rate
// edited in place, the red line of a frame rate that does not read, and the button that opens
// the Document Settings dialog. Sizes and colours are merged panel edits; a typed rate is one step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "classic/text_fields.hpp"
#include "color.hpp"
#include "command.hpp"
#include "feature/context.hpp"

namespace kinu::app::panels_classic {

// "24", or "30000/1001" when the denominator is not 1.
std::string fps_text(std::uint32_t num, std::uint32_t den);

// What a committed frame-rate text does: a valid rate clears the red line and, when it differs
// from the document's, sets it (spans kept where they are); an unreadable one shows its error.
struct FpsCommit {
  std::optional<core::Command> command;
  std::optional<std::string> error;  // none: the red line goes
};
FpsCommit fps_commit(core::Fps current, std::string_view typed);

inline constexpr std::string_view fps_error_key = "classic_fps_error";
inline constexpr std::string_view stage_size_merge_key = "classic_stage_size";
inline constexpr std::string_view stage_colour_merge_key = "classic_stage_color";

void document_settings_section_body(const feature::FeatureContext& fc,
                                    const classic::ColourPopup& popup);

}  // namespace kinu::app::panels_classic
