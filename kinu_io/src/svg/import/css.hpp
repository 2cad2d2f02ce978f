// The style sheets of an SVG: their rules with the selectors of css_selector.hpp, ordered by
// specificity, the @namespace declarations those selectors use, and declaration lists.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "svg/import/css_selector.hpp"
#include "xml/xml.hpp"

namespace kinu::io {

struct CssDeclaration {
  std::string_view name;
  std::string_view value;
  bool important = false;
};

// "name: value; name: value !important"; malformed pieces are passed over.
std::vector<CssDeclaration> parse_css_declarations(std::string_view text);

struct CssRule {
  CssSelector selector;
  std::vector<CssDeclaration> declarations;
  std::uint32_t order = 0;  // position in the document's style sheets
};

class CssStyleSheet {
 public:
  // Reads one style sheet's text (a <style> element's) with its own @namespace declarations.
  // A rule whose selectors are not all understood is dropped whole, and its selector text kept
  // for a note; other at-rules are passed over.
  void add(std::string_view text);
  bool empty() const { return rules_.empty(); }

  // The selector texts of the rules dropped for their selectors, white space made single
  // spaces: each text once, in the order first met, with how many rules had it.
  struct Unsupported {
    std::string selector;
    std::uint32_t count = 0;
  };
  const std::vector<Unsupported>& unsupported_selectors() const { return unsupported_; }

  // The rules that match the element, in cascade order: by specificity, then by order. Their
  // finding and every test are taken from `steps`; once it is spent the list is incomplete.
  void matching_rules(const CssElements& elements, std::uint32_t element,
                      std::vector<const CssRule*>& out, CssSteps& steps) const;

 private:
  void index_rule(std::uint32_t rule);

  std::deque<std::string> texts_;  // the sheets without their comments; the rules view them
  std::vector<CssRule> rules_;
  std::vector<Unsupported> unsupported_;
  std::unordered_map<std::string, std::size_t> unsupported_at_;
  // Rules by the id, first class or type of their rightmost compound; the rest need any element.
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> by_id_;
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> by_class_;
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> by_type_;
  std::vector<std::uint32_t> universal_;
};

}  // namespace kinu::io
