// manifest.json and the recovery metadata: the full manifest reader, the head a save reads, and
// the metadata reader; what reads back in full also writes and reads again to the same record.
#include "codec/manifest.hpp"
#include "harness.hpp"

namespace kinu::fuzz {

void fuzz_one(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  if (auto manifest = io::parse_manifest_json(text)) {
    const auto again = io::parse_manifest_json(io::write_manifest(*manifest));
    if (!again || !(*again == *manifest))
      finding("a manifest does not survive writing and reading");
  }
  static_cast<void>(io::parse_manifest_head_json(text));
  if (auto meta = io::parse_recovery_meta_json(text)) {
    const auto again = io::parse_recovery_meta_json(io::write_recovery_meta_json(*meta));
    if (!again || !(*again == *meta))
      finding("recovery metadata does not survive writing and reading");
  }
}

}  // namespace kinu::fuzz
