// CSS selectors as style sheets give them: type, universal, id, class and attribute selectors,
// the structural pseudo-classes, :lang() and :not(), namespace prefixes, and the four
// combinators; their specificity; and their matching against the elements of an XML tree.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xml/xml.hpp"

namespace kinu::io {

// The characters of CSS white space and of identifiers (non-ASCII bytes included), and a text
// without its white space at both ends.
bool css_is_space(char c);
bool css_is_ident_char(char c);
std::string_view css_trim(std::string_view text);

// The namespaces one style sheet declares with @namespace: prefixes for its selectors, and the
// default namespace of its type and universal selectors.
struct CssNamespaces {
  std::optional<std::string_view> default_uri;
  // By prefix, so that a sheet of many declarations finds each at once.
  std::unordered_map<std::string_view, std::string_view> prefixes;

  // A prefix declared again takes the later URI.
  void declare(std::string_view prefix, std::string_view uri) {
    prefixes.insert_or_assign(prefix, uri);
  }
  std::optional<std::string_view> uri_of(std::string_view prefix) const;
};

// Which namespace an element or an attribute must be in. A URI test bound to a document
// (CssStyleSheet::bind) compares the document's number for its namespace, not the name itself,
// which may be as long as the file; unbound, it compares the names and counts their bytes.
inline constexpr std::uint32_t css_namespace_absent =
    std::numeric_limits<std::uint32_t>::max();  // bound: the document has no such namespace
struct CssNamespaceTest {
  enum class Kind : std::uint8_t { Any, None, Uri };
  Kind kind = Kind::Any;
  std::string_view uri;
  std::optional<std::uint32_t> number;  // once bound: the document's, or css_namespace_absent
};

struct CssAttributeTest {
  enum class Op : std::uint8_t {
    Exists,     // [a]
    Equals,     // [a=v]
    Includes,   // [a~=v]: v is one of the white-space separated words
    DashMatch,  // [a|=v]: v, or v followed by "-"
    Prefix,     // [a^=v]
    Suffix,     // [a$=v]
    Substring,  // [a*=v]
  };
  CssNamespaceTest ns{CssNamespaceTest::Kind::None, {}};
  std::string_view name;
  Op op = Op::Exists;
  std::string_view value;
  bool ignore_case = false;  // the "i" flag: ASCII letters compared without case
  // For a substring test: of every start of the value (ASCII letters lowered under "i"), the
  // length of its longest proper prefix that is also its suffix, so that a search reads each
  // byte of the attribute's value at most twice.
  std::vector<std::uint32_t> borders;
};

// an+b: the positions a·n + b for n = 0, 1, 2, …, counted from 1.
struct CssNth {
  std::int64_t a = 0;
  std::int64_t b = 0;
  bool matches(std::int64_t position) const;
};

struct CssCompound;

struct CssPseudoClass {
  enum class Kind : std::uint8_t {
    Root,
    Empty,
    FirstChild,
    LastChild,
    OnlyChild,
    FirstOfType,
    LastOfType,
    OnlyOfType,
    NthChild,
    NthLastChild,
    NthOfType,
    NthLastOfType,
    Lang,
    Not,
  };
  Kind kind = Kind::Root;
  CssNth nth;
  std::vector<std::string_view> languages;  // :lang(), any of them
  std::vector<CssCompound> none_of;         // :not(), none of them
};

// The simple selectors that one element must match all of.
struct CssCompound {
  CssNamespaceTest ns;    // of the element
  std::string_view type;  // the local name; empty for any
  std::vector<std::string_view> ids;
  std::vector<std::string_view> classes;
  std::vector<CssAttributeTest> attributes;
  std::vector<CssPseudoClass> pseudo_classes;
};

enum class CssCombinator : std::uint8_t {
  Descendant,    // "a b"
  Child,         // "a > b"
  NextSibling,   // "a + b": the element right before
  LaterSibling,  // "a ~ b": any element before, under the same parent
};

struct CssSelector {
  std::vector<CssCompound> compounds;      // the rightmost matches the element itself
  std::vector<CssCombinator> combinators;  // combinators[i] joins compounds[i] and compounds[i + 1]
  std::uint32_t specificity = 0;  // ids, then classes, attributes and pseudo-classes, then types
};

// One selector (no list). None when it is not valid CSS or uses what we do not match:
// pseudo-elements, the dynamic and link pseudo-classes, escapes, undeclared prefixes.
std::optional<CssSelector> parse_css_selector(std::string_view text,
                                              const CssNamespaces& namespaces);

// A selector list, split at its top-level commas; none when any of its selectors is none.
std::optional<std::vector<CssSelector>> parse_css_selector_list(std::string_view text,
                                                                const CssNamespaces& namespaces);

// The elements of an XML tree as selectors look at them: parents, siblings, positions among
// them and the language each is in, read once for the whole tree.
class CssElements {
 public:
  explicit CssElements(const XmlDocument& doc);

  const XmlDocument& doc() const { return doc_; }
  // The parent element, or 0 for the root element.
  std::uint32_t parent(std::uint32_t element) const;
  // The element right before under the same parent, or 0.
  std::uint32_t previous_sibling(std::uint32_t element) const { return previous_[element]; }
  // 1-based positions among the parent's element children, and among those of the same name.
  std::uint32_t position(std::uint32_t element) const { return position_[element]; }
  std::uint32_t siblings(std::uint32_t element) const { return siblings_[element]; }
  std::uint32_t type_position(std::uint32_t element) const { return type_position_[element]; }
  std::uint32_t type_siblings(std::uint32_t element) const { return type_siblings_[element]; }
  // Whether the element has no element children and no text, not even white space (comments
  // and instructions do not count).
  bool empty(std::uint32_t element) const { return empty_[element]; }
  // The element's language: its own xml:lang or lang attribute (xml:lang first), else its
  // nearest ancestor's; none when no element up the tree says.
  std::optional<std::string_view> language(std::uint32_t element) const;
  // The document's number for the namespace named `uri`; none when no element or attribute of
  // the document is in it.
  std::optional<std::uint32_t> namespace_number(std::string_view uri) const;

 private:
  const XmlDocument& doc_;
  std::vector<std::uint32_t> previous_;
  std::vector<std::uint32_t> position_;
  std::vector<std::uint32_t> siblings_;
  std::vector<std::uint32_t> type_position_;
  std::vector<std::uint32_t> type_siblings_;
  std::vector<bool> empty_;
  std::vector<std::uint32_t>
      language_from_;  // the element whose attribute gives the language; 0 for none
  std::vector<std::string_view> own_language_;  // of the elements that give one
  std::unordered_map<std::string_view, std::uint32_t> namespace_numbers_;
};

// The work matching may still do, in steps of one or two nanoseconds each: a compound looked at
// costs `css_compound_steps` (those inside :not() too), an attribute looked at one, a name or a
// text compared the bytes it may compare (names of types and attributes, namespace names of
// unbound tests, values), and a search `css_search_byte_steps` for every byte it searches (it
// reads each at most twice). Once a test would pass `max`, it is not made: it and every later
// test fail, and `spent` tells the caller to refuse.
inline constexpr std::uint64_t css_compound_steps = 16;
inline constexpr std::uint64_t css_search_byte_steps = 2;
struct CssSteps {
  std::uint64_t taken = 0;
  std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  bool spent = false;

  // Takes `n` steps when they fit; false, with the budget spent, when they do not.
  bool take(std::uint64_t n) {
    if (spent || n > max - taken) {
      spent = true;
      return false;
    }
    taken += n;
    return true;
  }
};

// Whether the selector matches the element; its work is taken from `steps` (false once spent).
bool css_selector_matches(const CssSelector& selector, const CssElements& elements,
                          std::uint32_t element, CssSteps& steps);

}  // namespace kinu::io
