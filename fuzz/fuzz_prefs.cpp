// prefs.json: the preferences reader; what it accepts is written and must read back the same.
#include "harness.hpp"
#include "prefs/prefs_json.hpp"

namespace kinu::fuzz {

void fuzz_one(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  auto prefs = app::prefs::prefs_from_text(text);
  if (!prefs) return;
  const std::string written = app::prefs::prefs_pretty_text(*prefs);
  auto again = app::prefs::prefs_from_text(written);
  if (!again) finding("written preferences do not read back");
  if (app::prefs::prefs_pretty_text(*again) != written)
    finding("written preferences read back as others");
}

}  // namespace kinu::fuzz
