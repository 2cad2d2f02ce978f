// GUI-script files: the reader the player loads a script with. A refusal names a line of the text.
#include <algorithm>

#include "gui_script/script.hpp"
#include "harness.hpp"

namespace kinu::fuzz {

void fuzz_one(std::span<const std::uint8_t> input) {
  namespace script = app::gui_script;
  const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
  if (script::read_gui_script(bytes)) return;
  // The parser's own refusals carry their place; the UTF-8 check's has none.
  const auto parsed = script::parse_gui_script(bytes);
  if (!parsed && parsed.error().has_position()) {
    const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    if (parsed.error().line > lines) finding("a refusal names a line past the end of the text");
  }
}

}  // namespace kinu::fuzz
