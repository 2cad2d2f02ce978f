// The blocks the Classic properties panel stacks under its header: collapsible sections (a
// 29-point header with a disclosure arrow whose body opens and closes smoothly) and cards (a
// fixed block with the same margins), each closed by a 2-point separator bar; the style every
// body applies first; and the texts of the four text cards.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"

namespace kinu::app::panels_classic {

// A section's state under its id: open until the user closes it; the body's height when last drawn.
struct SectionState {
  bool open = true;
  std::optional<float> open_height;
  float openness = 1;              // 0 closed, 1 open, in between while it moves
  std::optional<double> moved_at;  // the input time the openness was last stepped
};

// The section's id: made from the area's id, "classic_section" and the id text ("Blend" for
// the section titled "Blending"), so that sections of equal id texts share their state.
ui::Id section_id(ui::Id area, std::string_view id_text);

// The openness one step of `dt` seconds later, towards open or closed.
float section_openness_step(float openness, bool open, double dt);
// How high a body may be drawn at an openness: 10 points on the first frame of opening (no
// height known yet), else openness × the last full height.
float section_height_limit(float openness, std::optional<float> open_height);

// Item spacing 3.2, button padding 12 (8 without the Classic fonts), control height 24, and the
// width fixed to what is available, on the current area only.
class SectionBodyStyle {
 public:
  explicit SectionBodyStyle(ui::Context& ctx);
  ~SectionBodyStyle();
  SectionBodyStyle(const SectionBodyStyle&) = delete;
  SectionBodyStyle& operator=(const SectionBodyStyle&) = delete;

 private:
  ui::Context& ctx_;
};

using SectionBody = std::function<void(ui::Context&)>;

// Draws the header and, while the section is open (or opening or closing), the body; whether the
// body was drawn in this frame.
bool classic_section_show(ui::Context& ctx, std::string_view id_text, std::string_view title,
                          const SectionBody& body);
inline bool classic_section_show(ui::Context& ctx, std::string_view title,
                                 const SectionBody& body) {
  return classic_section_show(ctx, title, title, body);
}

// The toolkit's button: `size`, or the text's own with the padding where a side is 0.
ui::Response text_button(ui::Context& ctx, ui::Id id, std::string_view text, ui::Vec2 size);
// A section's command button ("Remove Tween", "Document Settings…"): the full available width
// and 24 points high with the Classic chrome on, else as large as its text; inside a disabled
// scope in the Classic disabled colours.
ui::Response section_command_button(ui::Context& ctx, ui::Id id, std::string_view text);

// The content in the card's margins, then the separator bar.
void classic_card(ui::Context& ctx, const SectionBody& content);
// A card holding one wrapped label.
void classic_text_card(ui::Context& ctx, std::string_view text);

// The four text cards' texts.
std::string bitmap_source_text(std::optional<std::string_view> asset_name);
inline constexpr std::string_view no_layer_text = "Select a layer in the timeline.";
std::string folder_card_text(std::string_view layer_name);
std::string empty_frame_text(std::string_view layer_name, std::uint32_t frame);

}  // namespace kinu::app::panels_classic
