// The style sheets of an SVG: their rules with the selectors of css_selector.hpp, ordered by
// specificity, the @namespace declarations those selectors use, and declaration lists.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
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

// The steps of CssSteps that applying one matched declaration costs besides its bytes: it is
// stored for the element and read twice by the cascade.
inline constexpr std::uint64_t css_declaration_steps = 64;

struct CssRule {
  CssSelector selector;
  // The declarations of its block, which every selector of the block's list shares.
  std::span<const CssDeclaration> declarations;
  std::uint32_t order = 0;  // position in the document's style sheets
  // What applying its declarations to one element costs: css_declaration_steps and the bytes of
  // name and value for each.
  std::uint64_t apply_steps = 0;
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

  // Binds the namespace tests of every rule to the document of `elements`, each declared
  // namespace name looked up once, so that matching compares numbers (CssNamespaceTest).
  void bind(const CssElements& elements);

  // The rules that match the element, in cascade order: by specificity, then by order. Their
  // finding, every test and the application of each matched rule's declarations (apply_steps)
  // are taken from `steps`; once it is spent the list is incomplete.
  void matching_rules(const CssElements& elements, std::uint32_t element,
                      std::vector<const CssRule*>& out, CssSteps& steps) const;

 private:
  void index_rule(std::uint32_t rule);

  std::deque<std::string> texts_;  // the sheets without their comments; the rules view them
  // One list for each block of declarations; a deque never moves them, so the rules view them.
  std::deque<std::vector<CssDeclaration>> blocks_;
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
