// The New Document dialog: a preset from a category, or a free name, size, frame rate and
// background, then Create. The Classic body is a painted panel of category tabs, preset cards
// and a details column; the Modern body three columns of the toolkit's widgets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "color.hpp"
#include "dialogs/forms.hpp"
#include "ui/context.hpp"

namespace kinu::app::dialogs {

// What the form allows now: Create needs a frame-rate text that parses and a name that is not
// blank. `error` is the parser's message, shown in red while the text does not parse.
struct NewDocumentCheck {
  std::optional<core::Fps> fps;
  std::optional<std::string> error;
  bool can_create = false;
};
NewDocumentCheck check_new_document(const NewDocumentForm& form);

enum class NewDocumentChoice : std::uint8_t { Create, Cancel };

// The frame-rate drop-down's rows, "{} fps" each; a click on a row other than the text's
// replaces the text. True when it changed.
bool fps_choice_list(ui::Context& ctx, std::string& fps_text);

// One frame of the body for the current chrome; what was pressed in this frame.
std::optional<NewDocumentChoice> new_document_body(ui::Context& ctx, NewDocumentForm& form);

}  // namespace kinu::app::dialogs
