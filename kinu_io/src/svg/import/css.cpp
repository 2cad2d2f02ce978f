// CSS style sheets: comments, rules, at-rules passed over, selectors, declarations, and the
// matching of selectors against the XML tree.
#include "svg/import/css.hpp"

#include <algorithm>

#include "svg/import/prescan.hpp"

namespace kinu::io {

namespace {

constexpr std::uint32_t specificity_step = 1u << 10;  // types < classes < ids, each counted to 1023
constexpr std::uint32_t specificity_part_max = specificity_step - 1;
// A chain of more compounds than elements can nest never matches, so it is not kept.
constexpr std::size_t compounds_max = svg_nesting_max + 1;

bool is_css_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_css_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_css_space(s.back())) s.remove_suffix(1);
  return s;
}

bool is_ident_char(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_' ||
         b >= 0x80;
}

std::string without_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      out += ' ';
      i = end + 2;
    } else if (text.compare(i, 4, "<!--") == 0) {
      i += 4;  // the old markers that hid style sheets from browsers that did not know them
    } else if (text.compare(i, 3, "-->") == 0) {
      i += 3;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The index just past the block that opens at text[open] == '{', quotes and nesting honoured.
std::size_t block_end(std::string_view text, std::size_t open) {
  int depth = 0;
  char quote = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

std::optional<CssSelector> parse_selector(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  CssSelector out;
  std::uint32_t ids = 0, classes = 0, types = 0;
  std::size_t i = 0;
  const auto ident = [&]() {
    const std::size_t start = i;
    while (i < text.size() && is_ident_char(text[i])) ++i;
    return text.substr(start, i - start);
  };
  bool pending_child = false;
  while (i < text.size()) {
    CssCompound compound;
    bool any = false;
    if (text[i] == '*') {
      ++i;
      any = true;
    } else if (is_ident_char(text[i])) {
      compound.type = ident();
      ++types;
      any = true;
    }
    while (i < text.size() && (text[i] == '#' || text[i] == '.')) {
      const char kind = text[i++];
      const std::string_view name = ident();
      if (name.empty()) return std::nullopt;
      if (kind == '#') {
        if (!compound.id.empty() && compound.id != name) return std::nullopt;  // can never match
        compound.id = name;
        ++ids;
      } else {
        compound.classes.push_back(name);
        ++classes;
      }
      any = true;
    }
    if (!any) return std::nullopt;
    if (!out.compounds.empty()) out.child.push_back(pending_child);
    out.compounds.push_back(std::move(compound));
    if (out.compounds.size() > compounds_max) return std::nullopt;
    // A combinator: white space, ">", or both.
    bool spaced = false;
    pending_child = false;
    while (i < text.size() && (is_css_space(text[i]) || text[i] == '>')) {
      if (text[i] == '>') {
        if (pending_child) return std::nullopt;
        pending_child = true;
      }
      spaced = true;
      ++i;
    }
    if (i < text.size() && !spaced) return std::nullopt;  // ":", "[", "+", "~", "|" and the like
    if (i >= text.size() && pending_child) return std::nullopt;
  }
  const auto part = [](std::uint32_t n) { return std::min(n, specificity_part_max); };
  out.specificity = part(ids) * specificity_step * specificity_step + part(classes) * specificity_step + part(types);
  return out;
}

bool has_class(std::string_view list, std::string_view name) {
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && is_css_space(list[i])) ++i;
    const std::size_t start = i;
    while (i < list.size() && !is_css_space(list[i])) ++i;
    if (list.substr(start, i - start) == name) return true;
  }
  return false;
}

bool compound_matches(const CssCompound& c, const XmlDocument& doc, std::uint32_t element) {
  if (!c.type.empty() && doc.node(element).name != c.type) return false;
  if (!c.id.empty()) {
    const auto id = doc.attribute(element, "id");
    if (!id || *id != c.id) return false;
  }
  if (!c.classes.empty()) {
    const auto list = doc.attribute(element, "class");
    if (!list) return false;
    for (std::string_view name : c.classes) {
      if (!has_class(*list, name)) return false;
    }
  }
  return true;
}

// The element's parent element, or 0 at the root.
std::uint32_t parent_element(const XmlDocument& doc, std::uint32_t element) {
  const std::uint32_t p = doc.node(element).parent;
  return p != element && doc.node(p).kind == XmlNodeKind::Element ? p : 0;
}

enum class Match { Yes, NotHere, Never };

// Right to left; a descendant step tries each ancestor in turn, and a failure that ran out of
// ancestors ends the search, so no chain of ancestors is walked twice for the same step.
Match match_from(const CssSelector& s, std::size_t k, const XmlDocument& doc, std::uint32_t element,
                 std::uint64_t& steps) {
  ++steps;
  if (!compound_matches(s.compounds[k], doc, element)) return Match::NotHere;
  if (k == 0) return Match::Yes;
  const std::uint32_t parent = parent_element(doc, element);
  if (parent == 0) return Match::Never;
  if (s.child[k - 1]) return match_from(s, k - 1, doc, parent, steps);
  for (std::uint32_t a = parent; a != 0; a = parent_element(doc, a)) {
    const Match m = match_from(s, k - 1, doc, a, steps);
    if (m != Match::NotHere) return m;
  }
  return Match::Never;
}

}  // namespace

std::vector<CssDeclaration> parse_css_declarations(std::string_view text) {
  std::vector<CssDeclaration> out;
  std::size_t i = 0;
  while (i < text.size()) {
    // One declaration up to a ";" outside quotes and parentheses.
    std::size_t end = i;
    int parens = 0;
    char quote = 0;
    for (; end < text.size(); ++end) {
      const char c = text[end];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '(') {
        ++parens;
      } else if (c == ')' && parens > 0) {
        --parens;
      } else if (c == ';' && parens == 0) {
        break;
      }
    }
    const std::string_view piece = text.substr(i, end - i);
    i = end + 1;
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    CssDeclaration d;
    d.name = trim(piece.substr(0, colon));
    std::string_view value = trim(piece.substr(colon + 1));
    if (const std::size_t bang = value.rfind('!'); bang != std::string_view::npos) {
      std::string_view word = trim(value.substr(bang + 1));
      std::string lower(word);
      for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (lower == "important") {
        d.important = true;
        value = trim(value.substr(0, bang));
      }
    }
    d.value = value;
    if (!d.name.empty() && !d.value.empty()) out.push_back(d);
  }
  return out;
}

void CssStyleSheet::add(std::string_view raw) {
  texts_.push_back(without_comments(raw));
  const std::string_view text = texts_.back();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_css_space(text[i])) ++i;
    if (i >= text.size()) break;
    if (text[i] == '@') {
      const std::size_t semi = text.find(';', i);
      const std::size_t brace = text.find('{', i);
      if (brace != std::string_view::npos && (semi == std::string_view::npos || brace < semi)) {
        i = block_end(text, brace);
      } else {
        i = semi == std::string_view::npos ? text.size() : semi + 1;
      }
      continue;
    }
    const std::size_t brace = text.find('{', i);
    if (brace == std::string_view::npos) break;
    const std::size_t end = block_end(text, brace);
    const std::string_view prelude = text.substr(i, brace - i);
    const bool closed = text[end - 1] == '}' && end - 1 > brace;
    const std::string_view body = text.substr(brace + 1, (closed ? end - 1 : text.size()) - brace - 1);
    i = end;
    // A selector list is dropped whole when one of its selectors is not understood.
    std::vector<CssSelector> selectors;
    bool understood = true;
    std::size_t start = 0;
    while (start <= prelude.size()) {
      const std::size_t comma = prelude.find(',', start);
      const std::string_view one = prelude.substr(start, comma == std::string_view::npos ? prelude.npos : comma - start);
      auto selector = parse_selector(one);
      if (!selector) {
        understood = false;
        break;
      }
      selectors.push_back(std::move(*selector));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (!understood) continue;
    const std::vector<CssDeclaration> declarations = parse_css_declarations(body);
    if (declarations.empty()) continue;
    for (CssSelector& s : selectors) {
      const auto index = static_cast<std::uint32_t>(rules_.size());
      rules_.push_back(CssRule{std::move(s), declarations, index});
      index_rule(index);
    }
  }
}

void CssStyleSheet::index_rule(std::uint32_t rule) {
  const CssCompound& last = rules_[rule].selector.compounds.back();
  if (!last.id.empty()) by_id_[last.id].push_back(rule);
  else if (!last.classes.empty()) by_class_[last.classes.front()].push_back(rule);
  else if (!last.type.empty()) by_type_[last.type].push_back(rule);
  else universal_.push_back(rule);
}

void CssStyleSheet::matching_rules(const XmlDocument& doc, std::uint32_t element, std::vector<const CssRule*>& out,
                                   std::uint64_t& steps) const {
  out.clear();
  if (rules_.empty()) return;
  std::vector<std::uint32_t> candidates = universal_;
  const auto gather = [&](const std::unordered_map<std::string_view, std::vector<std::uint32_t>>& map,
                          std::string_view key) {
    if (const auto found = map.find(key); found != map.end()) {
      candidates.insert(candidates.end(), found->second.begin(), found->second.end());
    }
  };
  if (const auto id = doc.attribute(element, "id")) gather(by_id_, *id);
  if (const auto list = doc.attribute(element, "class")) {
    std::size_t i = 0;
    while (i < list->size()) {
      while (i < list->size() && is_css_space((*list)[i])) ++i;
      const std::size_t start = i;
      while (i < list->size() && !is_css_space((*list)[i])) ++i;
      if (i > start) gather(by_class_, list->substr(start, i - start));
    }
  }
  gather(by_type_, doc.node(element).name);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  for (std::uint32_t r : candidates) {
    if (css_selector_matches(rules_[r].selector, doc, element, steps)) out.push_back(&rules_[r]);
  }
  std::stable_sort(out.begin(), out.end(), [](const CssRule* a, const CssRule* b) {
    return a->selector.specificity < b->selector.specificity;
  });
}

bool css_selector_matches(const CssSelector& selector, const XmlDocument& doc, std::uint32_t element,
                          std::uint64_t& steps) {
  return match_from(selector, selector.compounds.size() - 1, doc, element, steps) == Match::Yes;
}

}  // namespace kinu::io
