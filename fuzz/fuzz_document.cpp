// document.json as a project opens it: the reader, then the load checks; a document that reads
// is written and must read again.
#include "codec/document.hpp"
#include "harness.hpp"
#include "validate.hpp"

namespace kinu::fuzz {

void fuzz_one(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  auto doc = io::parse_document_json(text);
  if (!doc) return;
  static_cast<void>(core::validate_document(*doc));
  std::string written;
  io::write_document_json(*doc, written);
  if (!io::parse_document_json(written))
    finding("a document that was read does not read again once written");
}

}  // namespace kinu::fuzz
