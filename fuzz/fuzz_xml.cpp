// The XML reader alone, with the default node limit: a document it reads must be the tree its
// header describes, every index in range; a refusal must be placed in the text.
#include "harness.hpp"
#include "xml/xml.hpp"

namespace kinu::fuzz {

namespace {

void check_tree(const io::XmlDocument& doc) {
  const auto& nodes = doc.nodes();
  const auto count = static_cast<std::uint32_t>(nodes.size());
  if (count == 0 || nodes[0].kind != io::XmlNodeKind::Document || nodes[0].end != count) {
    finding("the document node does not span the tree");
  }
  for (std::uint32_t i = 1; i < count; ++i) {
    const io::XmlNode& node = nodes[i];
    if (node.parent >= i || node.end <= i || node.end > nodes[node.parent].end) {
      finding("a node lies outside its parent's range");
    }
    // Only elements and the document have children.
    if (node.end != i + 1 && node.kind != io::XmlNodeKind::Element)
      finding("a node that is no element has children");
    if (node.kind == io::XmlNodeKind::Element) {
      static_cast<void>(doc.namespace_name(node.ns));
      for (const io::XmlAttribute& attribute : doc.attributes(i))
        static_cast<void>(doc.namespace_name(attribute.ns));
    }
  }
  const std::uint32_t root = doc.root_element();
  if (root >= count || nodes[root].kind != io::XmlNodeKind::Element || nodes[root].parent != 0) {
    finding("the root element is not a child of the document");
  }
}

}  // namespace

void fuzz_one(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  const auto doc = io::read_xml(text);
  if (doc) {
    check_tree(*doc);
    return;
  }
  if (doc.error().pos.row == 0 || doc.error().pos.col == 0)
    finding("a refusal is placed before the text");
  if (doc.error().description().empty()) finding("a refusal without a description");
}

}  // namespace kinu::fuzz
