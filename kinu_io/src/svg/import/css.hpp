// The style sheets of an SVG: rules whose selectors are type, class and id selectors joined by
// descendant and child combinators, ordered by specificity, and declaration lists.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xml/xml.hpp"

namespace kinu::io {

struct CssDeclaration {
  std::string_view name;
  std::string_view value;
  bool important = false;
};

// "name: value; name: value !important"; malformed pieces are passed over.
std::vector<CssDeclaration> parse_css_declarations(std::string_view text);

struct CssCompound {
  std::string_view type;  // empty: any
  std::string_view id;
  std::vector<std::string_view> classes;
};

struct CssSelector {
  std::vector<CssCompound> compounds;  // the rightmost matches the element itself
  std::vector<bool> child;             // child[i]: compounds[i] must be the parent of compounds[i + 1]
  std::uint32_t specificity = 0;       // ids, classes and types in falling weight
};

struct CssRule {
  CssSelector selector;
  std::vector<CssDeclaration> declarations;
  std::uint32_t order = 0;  // position in the document's style sheets
};

class CssStyleSheet {
 public:
  // Reads one style sheet's text; rules with a selector we cannot match (pseudo-classes,
  // attribute selectors, sibling combinators, namespaces) are dropped whole, and at-rules
  // are passed over.
  void add(std::string_view text);
  bool empty() const { return rules_.empty(); }

  // The rules that match the element, in cascade order: by specificity, then by order. `steps`
  // counts the elements and ancestors looked at.
  void matching_rules(const XmlDocument& doc, std::uint32_t element, std::vector<const CssRule*>& out,
                      std::uint64_t& steps) const;

 private:
  void index_rule(std::uint32_t rule);

  std::deque<std::string> texts_;  // the sheets without their comments; the rules view them
  std::vector<CssRule> rules_;
  // Rules by the id, first class or type of their rightmost compound; the rest need any element.
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> by_id_;
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> by_class_;
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> by_type_;
  std::vector<std::uint32_t> universal_;
};

// Whether the selector matches the element; `steps` grows by every element looked at.
bool css_selector_matches(const CssSelector& selector, const XmlDocument& doc, std::uint32_t element,
                          std::uint64_t& steps);

}  // namespace kinu::io
