// Our strict, non-validating XML reader: namespaces, internal entities under expansion caps, a
// node limit, and errors by kind with row:column positions. Nothing outside the text is read.
//
// Sections:
//   limits ........ xml_node_limit, xml_entity_text_max_bytes, xml_entity_depth_max
//   errors ........ XmlPos, XmlError
//   the tree ...... XmlNodeKind, XmlNode, XmlAttribute, XmlDocument
//   reading ....... read_xml
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kinu::io {

// Limits

inline constexpr std::uint32_t xml_node_limit = 1'000'000;
// Entity references may bring in at most this much replacement text over the whole document,
// and nest at most this deep; beyond either the reader stops as it does for a loop.
inline constexpr std::uint64_t xml_entity_text_max_bytes = 8'388'608;
inline constexpr std::uint32_t xml_entity_depth_max = 65;

// Errors

// 1-based; columns count characters. Inside an entity's replacement text errors are placed at
// the document's reference to it.
struct XmlPos {
  std::uint32_t row = 1;
  std::uint32_t col = 1;
  bool operator==(const XmlPos&) const = default;
};

struct XmlError {
  enum class Kind : std::uint8_t {
    InvalidXmlPrefixUri,       // xmlns:xml bound to another namespace
    UnexpectedXmlUri,          // the xml namespace bound to another prefix
    UnexpectedXmlnsUri,        // the xmlns namespace or prefix declared
    InvalidElementNamePrefix,  // an element prefixed xmlns
    DuplicatedNamespace,       // first: the prefix
    UnknownNamespace,          // first: the prefix
    UnexpectedCloseTag,        // first: the open element, second: the close tag's name
    UnexpectedEntityCloseTag,  // a close tag for an element opened outside the entity
    UnknownEntityReference,    // first: the name
    MalformedEntityReference,
    EntityReferenceLoop,    // also the depth and text caps of entity expansion
    InvalidAttributeValue,  // "<" in an attribute value
    DuplicatedAttribute,    // first: the name as written
    NoRootNode,
    UnclosedRootNode,
    UnexpectedDeclaration,  // an XML declaration after the start
    AttributesLimitReached,
    NamespacesLimitReached,
    NodesLimitReached,
    InvalidName,
    NonXmlChar,        // first: the character as U+XXXX
    InvalidChar,       // first: the character expected, second: the one found
    InvalidCharClass,  // first: what was expected ("a quote"), second: the character found
    InvalidString,     // first: the text expected
    InvalidExternalId,
    InvalidComment,
    InvalidCharacterData,  // "]]>" in character data
    UnknownToken,
    UnexpectedEndOfStream,
  };

  Kind kind = Kind::UnknownToken;
  XmlPos pos;
  std::string first;
  std::string second;

  // The reader's own description with the position: "unknown entity reference 'x' at 3:7".
  std::string description() const;
  bool operator==(const XmlError&) const = default;
};

// The tree

enum class XmlNodeKind : std::uint8_t { Document, Element, Text, Comment, Instruction };

// Nodes are kept in document order; a node's subtree is the index range [index, end), so its
// children are index + 1, then each child's `end`, while below the node's own `end`.
struct XmlNode {
  XmlNodeKind kind = XmlNodeKind::Document;
  std::uint32_t parent = 0;  // the document node is its own parent
  std::uint32_t end = 1;
  std::uint32_t ns = 0;  // elements: index into the document's namespaces; 0 is no namespace
  std::uint32_t first_attribute = 0;
  std::uint32_t attribute_count = 0;
  std::string_view name;  // element local name, instruction target
  std::string_view
      text;  // text (entities expanded, line ends normalised), comment, instruction content
};

struct XmlAttribute {
  std::uint32_t ns = 0;
  std::string_view name;   // local name
  std::string_view value;  // normalised, references expanded
};

// Its texts point into the text it was read from, which must outlive it, or into its own store.
class XmlDocument {
 public:
  const std::vector<XmlNode>& nodes() const { return nodes_; }
  const XmlNode& node(std::uint32_t index) const { return nodes_[index]; }
  std::span<const XmlAttribute> attributes(std::uint32_t node) const;
  // The first attribute with that local name in no namespace.
  std::optional<std::string_view> attribute(std::uint32_t node, std::string_view name) const;
  std::string_view namespace_name(std::uint32_t ns) const { return namespaces_[ns]; }
  // Namespaces are numbered from 0 (no namespace) below this; each name has one number.
  std::uint32_t namespace_count() const { return static_cast<std::uint32_t>(namespaces_.size()); }
  // The one element child of the document node; a read document always has it.
  std::uint32_t root_element() const;

 private:
  friend class XmlReader;
  std::vector<XmlNode> nodes_;
  std::vector<XmlAttribute> attributes_;
  std::vector<std::string_view> namespaces_;
  std::deque<std::string>
      owned_;  // texts that are no slice of the source; a deque never moves them
};

// Reading

// Document type definitions are read for their internal entities only; external entities and
// parameter entities are never expanded, so a reference to an external one is unknown. The
// document refers to slices of the text, which must outlive it.
std::expected<XmlDocument, XmlError> read_xml(std::string_view text,
                                              std::uint32_t node_limit = xml_node_limit);

}  // namespace kinu::io
