// CSS style sheets: comments, rules, @namespace and the at-rules passed over, declarations, and
// the rules that match an element in cascade order.
#include "svg/import/css.hpp"

#include <algorithm>
#include <utility>

#include "text.hpp"

namespace kinu::io {

namespace {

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
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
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

// The text with every run of white space made one space, trimmed: a selector as a note shows it.
std::string single_spaced(std::string_view text) {
  std::string out;
  for (const char c : css_trim(text)) {
    if (!css_is_space(c))
      out += c;
    else if (out.back() != ' ')
      out += ' ';
  }
  return out;
}

// The text after "@namespace": "[prefix] url(uri);" or "[prefix] "uri";", read into the
// namespaces; false when it is not such a rule.
bool read_namespace_rule(std::string_view rule, CssNamespaces& namespaces) {
  rule = css_trim(rule);
  if (!rule.ends_with(';')) return false;
  rule = css_trim(rule.substr(0, rule.size() - 1));
  const auto is_uri = [](std::string_view t) {
    return t.starts_with("url(") || t.starts_with('"') || t.starts_with('\'');
  };
  std::string_view prefix;
  if (!is_uri(rule)) {
    std::size_t i = 0;
    while (i < rule.size() && css_is_ident_char(rule[i])) ++i;
    prefix = rule.substr(0, i);
    rule = css_trim(rule.substr(i));
    if (prefix.empty() || !is_uri(rule)) return false;
  }
  std::string_view uri = rule;
  if (uri.starts_with("url(")) {
    if (!uri.ends_with(')')) return false;
    uri = css_trim(uri.substr(4, uri.size() - 5));
  }
  if (uri.size() >= 2 && (uri.front() == '"' || uri.front() == '\'') && uri.back() == uri.front()) {
    uri = uri.substr(1, uri.size() - 2);
  } else if (!rule.starts_with("url(")) {
    return false;  // a quote left open
  }
  if (uri.find_first_of("\\\"'") != std::string_view::npos) return false;  // escapes are not read
  if (prefix.empty())
    namespaces.default_uri = uri;
  else
    namespaces.declare(prefix, uri);
  return true;
}

// The at-rule's name, lower-cased: "namespace" for "@NameSpace url(…);".
std::string at_rule_name(std::string_view text) {
  std::string name;
  for (std::size_t i = 1; i < text.size() && css_is_ident_char(text[i]); ++i) {
    name += core::ascii_lower(text[i]);
  }
  return name;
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
    d.name = css_trim(piece.substr(0, colon));
    std::string_view value = css_trim(piece.substr(colon + 1));
    if (const std::size_t bang = value.rfind('!'); bang != std::string_view::npos) {
      if (core::ascii_lower(css_trim(value.substr(bang + 1))) == "important") {
        d.important = true;
        value = css_trim(value.substr(0, bang));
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
  CssNamespaces namespaces;
  // @namespace counts only before the sheet's rules and other at-rules (@charset and @import
  // aside), as CSS places it.
  bool namespaces_open = true;
  // The next ';' and '{' at or after the reading place, looked for again only once it passes
  // them: a search from every at-rule would read the rest of a sheet of many at-rules each time.
  std::size_t next_semi = text.find(';'), next_brace = text.find('{');
  const auto next = [&](char c, std::size_t& found, std::size_t from) {
    if (found != std::string_view::npos && found < from) found = text.find(c, from);
    return found;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && css_is_space(text[i])) ++i;
    if (i >= text.size()) break;
    if (text[i] == '@') {
      const std::size_t semi = next(';', next_semi, i);
      const std::size_t brace = next('{', next_brace, i);
      const std::size_t start = i;
      if (brace != std::string_view::npos && (semi == std::string_view::npos || brace < semi)) {
        i = block_end(text, brace);
      } else {
        i = semi == std::string_view::npos ? text.size() : semi + 1;
      }
      const std::string name = at_rule_name(text.substr(start, i - start));
      if (name == "namespace" && namespaces_open) {
        read_namespace_rule(text.substr(start + 1 + name.size(), i - start - 1 - name.size()),
                            namespaces);
      } else if (name != "charset" && name != "import" && name != "namespace") {
        namespaces_open = false;
      }
      continue;
    }
    namespaces_open = false;
    const std::size_t brace = next('{', next_brace, i);
    if (brace == std::string_view::npos) break;
    const std::size_t end = block_end(text, brace);
    const std::string_view prelude = text.substr(i, brace - i);
    const bool closed = text[end - 1] == '}' && end - 1 > brace;
    const std::string_view body =
        text.substr(brace + 1, (closed ? end - 1 : text.size()) - brace - 1);
    i = end;
    // A selector list is dropped whole when one of its selectors is not understood.
    auto selectors = parse_css_selector_list(prelude, namespaces);
    if (parse_css_declarations(body).empty()) continue;
    if (!selectors) {
      std::string selector = single_spaced(prelude);
      const auto [at, fresh] = unsupported_at_.try_emplace(selector, unsupported_.size());
      if (fresh) unsupported_.push_back({std::move(selector), 0});
      ++unsupported_[at->second].count;
      continue;
    }
    const std::vector<CssDeclaration>& declarations =
        blocks_.emplace_back(parse_css_declarations(body));
    std::uint64_t apply_steps = 0;
    for (const CssDeclaration& d : declarations)
      apply_steps += css_declaration_steps + d.name.size() + d.value.size();
    for (CssSelector& s : *selectors) {
      const auto index = static_cast<std::uint32_t>(rules_.size());
      rules_.push_back(CssRule{std::move(s), declarations, index, apply_steps});
      index_rule(index);
    }
  }
}

void CssStyleSheet::index_rule(std::uint32_t rule) {
  const CssCompound& last = rules_[rule].selector.compounds.back();
  if (!last.ids.empty())
    by_id_[last.ids.front()].push_back(rule);
  else if (!last.classes.empty())
    by_class_[last.classes.front()].push_back(rule);
  else if (!last.type.empty())
    by_type_[last.type].push_back(rule);
  else
    universal_.push_back(rule);
}

void CssStyleSheet::bind(const CssElements& elements) {
  // The tests of one declared prefix view the same bytes of the sheet, so each declaration is
  // looked up once however many tests use it.
  std::unordered_map<const char*, std::pair<std::size_t, std::uint32_t>> looked_up;
  const auto bind_test = [&](CssNamespaceTest& t) {
    if (t.kind != CssNamespaceTest::Kind::Uri) return;
    const auto [at, fresh] = looked_up.try_emplace(t.uri.data(), t.uri.size(), 0);
    if (fresh || at->second.first != t.uri.size()) {
      at->second = {t.uri.size(), elements.namespace_number(t.uri).value_or(css_namespace_absent)};
    }
    t.number = at->second.second;
  };
  const auto bind_compound = [&](const auto& self, CssCompound& c) -> void {
    bind_test(c.ns);
    for (CssAttributeTest& a : c.attributes) bind_test(a.ns);
    for (CssPseudoClass& p : c.pseudo_classes) {
      for (CssCompound& inner : p.none_of) self(self, inner);
    }
  };
  for (CssRule& rule : rules_) {
    for (CssCompound& c : rule.selector.compounds) bind_compound(bind_compound, c);
  }
}

void CssStyleSheet::matching_rules(const CssElements& elements, std::uint32_t element,
                                   std::vector<const CssRule*>& out, CssSteps& steps) const {
  const XmlDocument& doc = elements.doc();
  out.clear();
  if (rules_.empty()) return;
  // Gathering and sorting cost about a step a candidate: each word of a class list may bring
  // every rule of its class again.
  if (!steps.take(universal_.size() + 1)) return;
  std::vector<std::uint32_t> candidates = universal_;
  const auto gather =
      [&](const std::unordered_map<std::string_view, std::vector<std::uint32_t>>& map,
          std::string_view key) {
        const auto found = map.find(key);
        if (found == map.end() || !steps.take(found->second.size())) return;
        candidates.insert(candidates.end(), found->second.begin(), found->second.end());
      };
  if (const auto id = doc.attribute(element, "id")) gather(by_id_, *id);
  if (const auto list = doc.attribute(element, "class")) {
    if (!steps.take(list->size() * css_search_byte_steps)) return;
    std::size_t i = 0;
    while (i < list->size() && !steps.spent) {
      while (i < list->size() && css_is_space((*list)[i])) ++i;
      const std::size_t start = i;
      while (i < list->size() && !css_is_space((*list)[i])) ++i;
      if (i > start) gather(by_class_, list->substr(start, i - start));
    }
  }
  gather(by_type_, doc.node(element).name);
  if (steps.spent) return;
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  for (std::uint32_t r : candidates) {
    if (css_selector_matches(rules_[r].selector, elements, element, steps) &&
        steps.take(rules_[r].apply_steps))
      out.push_back(&rules_[r]);
    if (steps.spent) return;
  }
  std::stable_sort(out.begin(), out.end(), [](const CssRule* a, const CssRule* b) {
    return a->selector.specificity < b->selector.specificity;
  });
}

}  // namespace kinu::io
