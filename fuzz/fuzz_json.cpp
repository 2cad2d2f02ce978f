// The JSON layer: the tree reader, the pull reader in text order, and the writer's text read back.
#include "harness.hpp"
#include "json.hpp"

namespace kinu::fuzz {

void fuzz_one(std::span<const std::uint8_t> input) {
  namespace json = core::json;
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  if (auto value = json::parse(text)) {
    // What the writer makes of a value reads back to the same text (non-finite floats become
    // null on the first writing, so the texts are compared rather than the trees).
    const std::string written = json::write(*value);
    const auto again = json::parse(written);
    if (!again) finding("written JSON does not read back");
    if (json::write(*again) != written) finding("written JSON reads back as another value");
  }
  json::Reader reader(text);
  if (reader.read_value(json::KeyOrder::text)) static_cast<void>(reader.finish());
}

}  // namespace kinu::fuzz
