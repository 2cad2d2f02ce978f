// CSS selectors: the parser of one selector, the tree facts they test, and right-to-left
// matching that gives up on a combinator once no element further along can match.
#include "svg/import/css_selector.hpp"

#include <algorithm>
#include <span>
#include <tuple>

#include "text.hpp"

namespace kinu::io {

namespace {

// Three fields of ten bits fill 30 bits of the 32-bit specificity, so a plain integer comparison
// ranks ids before classes before types. One id, two classes and one type give 1048576 + 2048 + 1
// = 1050625.
constexpr std::uint32_t specificity_step = 1u << 10;  // types < classes < ids, each counted to 1023
constexpr std::uint32_t specificity_part_max = specificity_step - 1;
// Longer chains and deeper :not() nesting than any drawing needs are not taken, so that matching
// and parsing stay within the reader thread's stack.
constexpr std::size_t compounds_max = 2048;
// pseudo_class() refuses a :not() met at this depth. The outermost has depth 0, so sixteen may be
// nested; each level adds frames both while parsing and while matching.
constexpr int not_depth_max = 16;
// The compounds one :not() lists, at most: each is tried on every element the rule is tried on.
constexpr std::size_t not_list_max = 2048;
// The largest a or b of an+b that is read; more digits make the selector invalid.
constexpr std::size_t nth_digits_max = 9;
// Compared with the namespace name of a "lang" attribute to tell xml:lang from a lang in some
// other namespace.
constexpr std::string_view xml_namespace_uri = "http://www.w3.org/XML/1998/namespace";

// The length test has to come first: std::equal is given no end for b and would read past a
// shorter one.
bool same_text(std::string_view a, std::string_view b, bool ignore_case) {
  if (!ignore_case) return a == b;
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return core::ascii_lower(x) == core::ascii_lower(y);
         });
}

bool starts_with(std::string_view text, std::string_view start, bool ignore_case) {
  return text.size() >= start.size() && same_text(text.substr(0, start.size()), start, ignore_case);
}

// The length test also keeps text.size() - end.size() from wrapping around when `end` is the
// longer.
bool ends_with(std::string_view text, std::string_view end, bool ignore_case) {
  return text.size() >= end.size() &&
         same_text(text.substr(text.size() - end.size()), end, ignore_case);
}

// The case rule is a template parameter so that the search loops do not test a flag for each byte.
template <bool IgnoreCase>
char folded(char c) {
  return IgnoreCase ? core::ascii_lower(c) : c;
}

// The borders of `part` for `contains` (CssAttributeTest::borders).
template <bool IgnoreCase>
std::vector<std::uint32_t> borders_of(std::string_view part) {
  // out[i] becomes the length of the longest start of `part`, shorter than part[0..i] itself, that
  // part[0..i] also ends with. "abab" gives 0, 0, 1, 2: after the last b, the "ab" at the start is
  // also the end.
  std::vector<std::uint32_t> out(part.size(), 0);
  std::uint32_t k = 0;
  // Begins at 1 because a single byte has no shorter start to fall back to, so out[0] stays 0.
  for (std::size_t i = 1; i < part.size(); ++i) {
    while (k > 0 && folded<IgnoreCase>(part[i]) != folded<IgnoreCase>(part[k])) k = out[k - 1];
    if (folded<IgnoreCase>(part[i]) == folded<IgnoreCase>(part[k])) ++k;
    out[i] = k;
  }
  return out;
}

// A search in time linear in the text: after a mismatch it goes on from the longest start of
// `part` that the bytes already matched end with, instead of from the next byte.
template <bool IgnoreCase>
bool contains(std::string_view text, std::string_view part,
              std::span<const std::uint32_t> borders) {
  // k counts the bytes of `part` matched so far. `part` must not be empty, since part[0] is read
  // at once, and `borders` must come from borders_of with the same IgnoreCase. Looking for "abac"
  // (borders 0, 0, 1, 0) in "ababac": at the second b, k falls from 3 to borders[2] = 1, the b
  // matches there, and the search ends at the c without rereading any text.
  std::size_t k = 0;
  for (const char byte : text) {
    const char c = folded<IgnoreCase>(byte);
    while (k > 0 && c != folded<IgnoreCase>(part[k])) k = borders[k - 1];
    if (c == folded<IgnoreCase>(part[k]) && ++k == part.size()) return true;
  }
  return false;
}

// Whether `word` is one of the white-space separated words of `list`.
bool has_word(std::string_view list, std::string_view word, bool ignore_case) {
  // Words are compared whole, so "red" is not found in "redder blue".
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && css_is_space(list[i])) ++i;
    const std::size_t start = i;
    while (i < list.size() && !css_is_space(list[i])) ++i;
    // i equals start when only white space was left at the end of the list; an empty `word`
    // therefore finds nothing.
    if (i > start && same_text(list.substr(start, i - start), word, ignore_case)) return true;
  }
  return false;
}

// The pieces of a function's argument between commas at its top level.
std::vector<std::string_view> split_arguments(std::string_view text) {
  // The result has at least one piece, and nothing between commas gives an empty piece: "a,,b"
  // yields "a", "" and "b". The callers refuse an empty piece, which is how a stray comma makes a
  // whole selector list, :not() or :lang() invalid.
  std::vector<std::string_view> out;
  int depth = 0;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes only the same quote character counts, so a comma or bracket in an attribute
    // value does not split the text.
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[') {
      // Round and square brackets share one depth, which keeps the commas of ":not(a, b)" inside
      // their piece for the later call that splits the argument itself.
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if (c == ',' && depth == 0) {
      out.push_back(css_trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(css_trim(text.substr(start)));
  return out;
}

// Accepts digits alone; a sign is the caller's business. The limit on length, leading zeros
// included, is tested before the loop and holds the value to 999999999, so neither this sum nor a
// negation of it can overflow.
std::optional<std::int64_t> unsigned_number(std::string_view digits) {
  if (digits.empty() || digits.size() > nth_digits_max) return std::nullopt;
  std::int64_t v = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// "odd", "even", "b", "an", "an+b" with an optional sign on either, as CSS writes them: white
// space around the sign before b, none inside "an".
std::optional<CssNth> parse_nth(std::string_view text) {
  // `t` and the pieces cut from it view this local string, so only numbers may leave the function.
  const std::string lower = core::ascii_lower(css_trim(text));
  if (lower == "odd") return CssNth{2, 1};
  if (lower == "even") return CssNth{2, 0};
  const std::string_view t = lower;
  const std::size_t n = t.find('n');
  // Reads a sign directly followed by digits. It serves the step a and a lone b, where white space
  // after the sign is not accepted, unlike the sign between "an" and b.
  const auto signed_number = [](std::string_view s) -> std::optional<std::int64_t> {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
      negative = s.front() == '-';
      s.remove_prefix(1);
    }
    const auto v = unsigned_number(s);
    if (!v) return std::nullopt;
    return negative ? -*v : *v;
  };
  // Without an n the step is 0, and CssNth::matches then accepts the one position b: "3" becomes
  // {0, 3}.
  if (n == std::string_view::npos) {
    const auto b = signed_number(t);
    if (!b) return std::nullopt;
    return CssNth{0, *b};
  }
  // "-n + 3" runs through here as a = "-", so -1, then rest = "+ 3", so b = 3; it selects
  // positions 1 to 3.
  CssNth out;
  const std::string_view a = t.substr(0, n);
  if (a.empty() || a == "+") {
    out.a = 1;
  } else if (a == "-") {
    out.a = -1;
  } else {
    const auto v = signed_number(a);
    if (!v) return std::nullopt;
    out.a = *v;
  }
  std::string_view rest = css_trim(t.substr(n + 1));
  if (rest.empty()) return out;
  const char sign = rest.front();
  // What follows the n must begin with a sign, so "2n1" is invalid.
  if (sign != '+' && sign != '-') return std::nullopt;
  // The sign has been read already, so the unsigned reader is used and "2n + -1" is refused.
  const auto b = unsigned_number(css_trim(rest.substr(1)));
  if (!b) return std::nullopt;
  out.b = sign == '-' ? -*b : *b;
  return out;
}

// Running totals for the specificity. They stay separate and unclamped while parsing; selector()
// packs them into one number at the end.
struct Counts {
  std::uint32_t ids = 0;
  std::uint32_t classes = 0;  // classes, attributes and pseudo-classes
  std::uint32_t types = 0;
  // Compares ids first, then classes, then types. The tuple holds references to the members, so it
  // must not outlive the Counts it came from.
  auto key() const { return std::tie(ids, classes, types); }
};

// A recursive descent parser with one cursor, i_, that moves through text_. A method that fails
// leaves the cursor wherever it stopped, so a parser is given up after a failure and the caller
// reports the whole selector as not understood. Names and values are cut out of text_ as views,
// which is why the style sheet keeps the texts its rules came from.
class SelectorParser {
 public:
  SelectorParser(std::string_view text, const CssNamespaces& namespaces)
      : text_(text), namespaces_(namespaces) {}

  // Stores the compounds in written order, with combinators[i] standing between compounds[i] and
  // compounds[i + 1]; match_from relies on there being exactly one combinator fewer. "g > rect.a"
  // gives the compounds g and rect.a, one Child, and a specificity of 1024 + 2 = 1026.
  std::optional<CssSelector> selector() {
    CssSelector out;
    Counts counts;
    skip_space();
    while (true) {
      CssCompound c;
      if (!compound(c, counts, 0)) return std::nullopt;
      out.compounds.push_back(std::move(c));
      if (out.compounds.size() > compounds_max) return std::nullopt;
      // White space is remembered before the next character is looked at, because it means a
      // descendant only when no ">", "+" or "~" follows: "g > rect" has one combinator, not two.
      const bool spaced = skip_space();
      if (at_end()) break;
      const char c0 = text_[i_];
      if (c0 == '>' || c0 == '+' || c0 == '~') {
        out.combinators.push_back(c0 == '>'   ? CssCombinator::Child
                                  : c0 == '+' ? CssCombinator::NextSibling
                                              : CssCombinator::LaterSibling);
        ++i_;
        skip_space();
        // A combinator with nothing to its right, as in "g >", is invalid.
        if (at_end()) return std::nullopt;
      } else if (spaced) {
        out.combinators.push_back(CssCombinator::Descendant);
      } else {
        // Two parts touch without forming a compound, as in "rect*".
        return std::nullopt;
      }
    }
    // Each count is cut off at 1023 before it is shifted; otherwise 1024 classes would carry over
    // and count as one id.
    const auto part = [](std::uint32_t n) { return std::min(n, specificity_part_max); };
    out.specificity = part(counts.ids) * specificity_step * specificity_step +
                      part(counts.classes) * specificity_step + part(counts.types);
    return out;
  }

  // A whole text of one compound (an argument of :not()).
  bool whole_compound(CssCompound& out, Counts& counts, int depth) {
    // The end test refuses an argument with a combinator, such as "g rect": compound() stops at
    // the space and text is left over.
    return compound(out, counts, depth) && at_end();
  }

 private:
  bool at_end() const { return i_ >= text_.size(); }
  // Past the end it gives '\0', which is neither an identifier character nor any punctuation
  // tested for, so callers can look ahead without checking the length.
  char peek(std::size_t ahead = 0) const {
    return i_ + ahead < text_.size() ? text_[i_ + ahead] : '\0';
  }

  // True when it passed over any white space.
  bool skip_space() {
    const std::size_t start = i_;
    while (!at_end() && css_is_space(text_[i_])) ++i_;
    return i_ > start;
  }

  // May return an empty view without moving. Most callers take that as a failure; attribute()
  // first reads it as the absence of a prefix.
  std::string_view ident() {
    const std::size_t start = i_;
    while (!at_end() && css_is_ident_char(text_[i_])) ++i_;
    return text_.substr(start, i_ - start);
  }

  // A namespace prefix written before "|" (not the "|=" of an attribute test) and the test it
  // stands for; "*" for any namespace, nothing before the bar for none. False for a prefix no
  // @namespace declared.
  bool prefixed(std::string_view prefix, bool any, CssNamespaceTest& out) const {
    // `any` is tested first because the caller then passes an empty prefix too, which alone would
    // mean no namespace.
    if (any) {
      out = {CssNamespaceTest::Kind::Any, {}};
    } else if (prefix.empty()) {
      out = {CssNamespaceTest::Kind::None, {}};
    } else if (const auto uri = namespaces_.uri_of(prefix)) {
      out = {CssNamespaceTest::Kind::Uri, *uri};
    } else {
      return false;
    }
    return true;
  }
  // Tells "[xlink|href]", where the bar ends a prefix, from "[lang|=en]", where it belongs to the
  // operator.
  bool bar_ahead(std::size_t at) const { return peek(at) == '|' && peek(at + 1) != '='; }

  // Reads an optional namespace, an optional type or "*", then any run of "#", ".", "[" and ":"
  // parts, and stops at the first character that fits none of them. It adds to `counts` instead of
  // resetting them, so one Counts can gather a whole chain of compounds. Reading nothing at all is
  // a failure, which is also how an empty argument of :not() is refused.
  bool compound(CssCompound& out, Counts& counts, int depth) {
    bool any = false;
    // The element's namespace: a prefix, else the default namespace, else any.
    bool has_prefix = false;
    // "*|" has to be tried before the plain "*" below, which would otherwise take the star as the
    // element's type.
    if (peek() == '*' && bar_ahead(1)) {
      i_ += 2;
      has_prefix = prefixed({}, true, out.ns);
    } else if (peek() == '|') {
      ++i_;
      has_prefix = prefixed({}, false, out.ns);
    } else if (css_is_ident_char(peek())) {
      // Whether a name is a prefix or a type shows only after it has been read. If no bar follows,
      // the cursor goes back and the same name is read again as the type.
      const std::size_t start = i_;
      const std::string_view name = ident();
      if (bar_ahead(0)) {
        ++i_;
        if (!prefixed(name, false, out.ns)) return false;
        has_prefix = true;
      } else {
        i_ = start;
      }
    }
    if (!has_prefix) {
      // This holds for a compound without a type as well: with a default namespace declared, ".a"
      // matches only elements of that namespace.
      if (namespaces_.default_uri) out.ns = {CssNamespaceTest::Kind::Uri, *namespaces_.default_uri};
    }
    // "*" leaves out.type empty, which compound_matches takes as any name, and adds nothing to the
    // specificity.
    if (peek() == '*') {
      ++i_;
      any = true;
    } else if (css_is_ident_char(peek())) {
      out.type = ident();
      ++counts.types;
      any = true;
    } else if (has_prefix) {
      return false;  // "svg|" names no element
    }
    while (!at_end()) {
      const char c = text_[i_];
      if (c == '#' || c == '.') {
        ++i_;
        // A "#" or "." with no name behind it, as in "rect.", makes the selector invalid.
        const std::string_view name = ident();
        if (name.empty()) return false;
        if (c == '#') {
          out.ids.push_back(name);
          ++counts.ids;
        } else {
          out.classes.push_back(name);
          ++counts.classes;
        }
      } else if (c == '[') {
        ++i_;
        if (!attribute(out)) return false;
        ++counts.classes;
      } else if (c == ':') {
        ++i_;
        if (!pseudo_class(out, counts, depth)) return false;
      } else {
        // The character is left unread for the caller: selector() looks for a combinator there,
        // whole_compound() requires the end.
        break;
      }
      any = true;
    }
    return any;
  }

  // Entered just past the "[" and left just past the "]". The test is added to `out` only once it
  // has been read completely.
  bool attribute(CssCompound& out) {
    CssAttributeTest t;
    skip_space();
    if (peek() == '*' && bar_ahead(1)) {
      i_ += 2;
      t.ns = {CssNamespaceTest::Kind::Any, {}};
    } else if (bar_ahead(0)) {
      // For "[|href]", as for a name with no prefix, t.ns keeps its initial value. The default
      // namespace is not applied to attributes, unlike elements.
      ++i_;
    } else {
      const std::size_t start = i_;
      const std::string_view prefix = ident();
      if (!prefix.empty() && bar_ahead(0)) {
        ++i_;
        if (!prefixed(prefix, false, t.ns)) return false;
      } else {
        // No prefix after all: the cursor goes back so that the read below takes the same
        // characters as the attribute's name.
        i_ = start;
      }
    }
    t.name = ident();
    if (t.name.empty()) return false;
    skip_space();
    if (peek() == ']') {
      ++i_;
      out.attributes.push_back(t);
      return true;
    }
    using Op = CssAttributeTest::Op;
    // Of the characters that may precede "=", each selects its own test; on its own, without the
    // "=", none of them is an operator.
    const char c = peek();
    if (c == '=') {
      t.op = Op::Equals;
      ++i_;
    } else if (peek(1) == '=' && (c == '~' || c == '|' || c == '^' || c == '$' || c == '*')) {
      t.op = c == '~'   ? Op::Includes
             : c == '|' ? Op::DashMatch
             : c == '^' ? Op::Prefix
             : c == '$' ? Op::Suffix
                        : Op::Substring;
      i_ += 2;
    } else {
      return false;
    }
    skip_space();
    if (peek() == '"' || peek() == '\'') {
      const char quote = text_[i_++];
      // A quoted value runs to the next quote of the same kind, so it may hold spaces, brackets
      // and the other quote.
      const std::size_t end = text_.find(quote, i_);
      if (end == std::string_view::npos) return false;
      t.value = text_.substr(i_, end - i_);
      if (t.value.find('\\') != std::string_view::npos) return false;  // escapes are not read
      i_ = end + 1;
    } else {
      // An unquoted value must be made of identifier characters: "[width=10%]" stops at the "%"
      // and fails at the test for "]".
      t.value = ident();
      if (t.value.empty()) return false;
    }
    skip_space();
    // The flag may follow a closing quote directly, but after an unquoted value it needs a space,
    // or ident() would have taken it as part of the value.
    if (css_is_ident_char(peek())) {
      const std::string_view flag = ident();
      if (same_text(flag, "i", true))
        t.ignore_case = true;
      else if (!same_text(flag, "s", true))
        return false;
      skip_space();
    }
    if (peek() != ']') return false;
    ++i_;
    // Built once here because the search is repeated for many elements. The folding must be the
    // one value_matches picks from the same ignore_case, or the borders would not fit the
    // comparisons.
    if (t.op == Op::Substring)
      t.borders = t.ignore_case ? borders_of<true>(t.value) : borders_of<false>(t.value);
    out.attributes.push_back(std::move(t));
    return true;
  }

  // Entered just past the ":". A name not known here, or one with the wrong form (":root()",
  // ":not" without an argument), fails the selector instead of being skipped, so a rule does not
  // apply more widely than it was written.
  bool pseudo_class(CssCompound& out, Counts& counts, int depth) {
    using Kind = CssPseudoClass::Kind;
    if (peek() == ':') return false;  // a pseudo-element
    const std::string name = core::ascii_lower(ident());
    if (name.empty()) return false;
    CssPseudoClass p;
    if (peek() != '(') {
      static constexpr std::pair<std::string_view, Kind> plain[] = {
          {"root", Kind::Root},
          {"empty", Kind::Empty},
          {"first-child", Kind::FirstChild},
          {"last-child", Kind::LastChild},
          {"only-child", Kind::OnlyChild},
          {"first-of-type", Kind::FirstOfType},
          {"last-of-type", Kind::LastOfType},
          {"only-of-type", Kind::OnlyOfType},
      };
      const auto found = std::find_if(std::begin(plain), std::end(plain),
                                      [&](const auto& e) { return e.first == name; });
      if (found == std::end(plain)) return false;
      p.kind = found->second;
      out.pseudo_classes.push_back(std::move(p));
      ++counts.classes;
      return true;
    }
    // The argument up to the parenthesis that closes this one.
    const std::size_t open = i_++;
    int nesting = 1;
    char quote = 0;
    while (!at_end() && nesting > 0) {
      const char c = text_[i_++];
      // A parenthesis inside quotes does not count, so an attribute value in a :not() may contain
      // ")".
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '(') {
        ++nesting;
      } else if (c == ')') {
        --nesting;
      }
    }
    // The text ended before the closing parenthesis, possibly because a quote was left open.
    if (nesting != 0) return false;
    // i_ is one past the ")", so both parentheses come off the length. In ":not(.a)" open is 4 and
    // i_ is 8, which leaves 8 - 4 - 2 = 2 bytes, ".a".
    const std::string_view argument = text_.substr(open + 1, i_ - open - 2);
    static constexpr std::pair<std::string_view, Kind> counted[] = {
        {"nth-child", Kind::NthChild},
        {"nth-last-child", Kind::NthLastChild},
        {"nth-of-type", Kind::NthOfType},
        {"nth-last-of-type", Kind::NthLastOfType},
    };
    if (const auto found = std::find_if(std::begin(counted), std::end(counted),
                                        [&](const auto& e) { return e.first == name; });
        found != std::end(counted)) {
      const auto nth = parse_nth(argument);
      if (!nth) return false;
      p.kind = found->second;
      p.nth = *nth;
      ++counts.classes;
    } else if (name == "lang") {
      p.kind = Kind::Lang;
      // Quotes are taken off a quoted range; an unquoted one must consist of identifier
      // characters, which also refuses an empty piece. A quoted empty range is kept, but
      // language_matches accepts nothing for it.
      for (std::string_view piece : split_arguments(argument)) {
        if (piece.size() >= 2 && (piece.front() == '"' || piece.front() == '\'') &&
            piece.back() == piece.front()) {
          piece = piece.substr(1, piece.size() - 2);
        } else if (piece.empty() || !std::all_of(piece.begin(), piece.end(), css_is_ident_char)) {
          return false;
        }
        p.languages.push_back(piece);
      }
      ++counts.classes;
    } else if (name == "not") {
      if (depth >= not_depth_max) return false;
      p.kind = Kind::Not;
      // As specific as the most specific of its selectors.
      Counts most;
      // split_arguments has already trimmed the pieces, and whole_compound relies on that, since
      // it skips no white space itself.
      const std::vector<std::string_view> pieces = split_arguments(argument);
      if (pieces.size() > not_list_max) return false;
      for (const std::string_view piece : pieces) {
        SelectorParser inner(piece, namespaces_);
        CssCompound c;
        // Each piece is counted by itself so that the pieces can be compared; adding them straight
        // to `counts` would give their sum.
        Counts own;
        if (!inner.whole_compound(c, own, depth + 1)) return false;
        p.none_of.push_back(std::move(c));
        if (own.key() > most.key()) most = own;
      }
      // :not() adds nothing of its own. "rect:not(.a, #b)" counts one type and the one id of "#b",
      // the greater of the two arguments: 1048576 + 1 = 1048577.
      counts.ids += most.ids;
      counts.classes += most.classes;
      counts.types += most.types;
    } else {
      return false;
    }
    out.pseudo_classes.push_back(std::move(p));
    return true;
  }

  // text_ stays fixed while i_ is the index of the next unread character. namespaces_ is only
  // referred to, and the nested parsers of :not() share it, so it must outlive the parsing.
  std::string_view text_;
  std::size_t i_ = 0;
  const CssNamespaces& namespaces_;
};

// Whether two names are the same, at the cost of the bytes compared: none unless their lengths
// agree.
bool same_name(std::string_view a, std::string_view b, CssSteps& steps) {
  // Unequal lengths are settled for free. A false result can also mean that the steps ran out, not
  // that the names differ.
  if (a.size() != b.size()) return false;
  return steps.take(a.size()) && a == b;
}

bool namespace_matches(const CssNamespaceTest& test, const XmlDocument& doc, std::uint32_t ns,
                       CssSteps& steps) {
  switch (test.kind) {
    case CssNamespaceTest::Kind::Any: return true;
    // In the document's numbering, 0 stands for no namespace.
    case CssNamespaceTest::Kind::None: return ns == 0;
    case CssNamespaceTest::Kind::Uri:
      // With a number from CssStyleSheet::bind, two integers decide and no steps are taken;
      // without one, the line below compares the names. In both, a node without a namespace fails.
      if (test.number) return ns != 0 && ns == *test.number;
      return ns != 0 && same_name(doc.namespace_name(ns), test.uri, steps);
  }
  return false;
}

// The work of a value test: the whole value for the tests that search it, else at most the bytes
// of the shorter text.
std::uint64_t value_test_steps(const CssAttributeTest& t, std::string_view value) {
  using Op = CssAttributeTest::Op;
  // Callers take these steps before they run the test, so a long value cannot be searched on a
  // spent budget. The + 1 makes even a comparison with an empty text cost something.
  switch (t.op) {
    case Op::Exists: return 0;
    case Op::Includes:
    case Op::Substring: return (value.size() + t.value.size()) * css_search_byte_steps;
    case Op::Equals:
    case Op::DashMatch:
    case Op::Prefix:
    case Op::Suffix: return std::min(value.size(), t.value.size()) + 1;
  }
  return 0;
}

// For the prefix, suffix, substring and word tests an empty wanted value matches nothing, though
// every text begins and ends with the empty one.
bool value_matches(const CssAttributeTest& t, std::string_view value) {
  using Op = CssAttributeTest::Op;
  const bool ic = t.ignore_case;
  switch (t.op) {
    case Op::Exists: return true;
    case Op::Equals: return same_text(value, t.value, ic);
    case Op::Includes:
      // A wanted value containing white space cannot be a single word of the list, so it fails
      // without a search.
      return !t.value.empty() && std::none_of(t.value.begin(), t.value.end(), css_is_space) &&
             has_word(value, t.value, ic);
    case Op::DashMatch:
      // "en" accepts "en" and "en-US" but not "english". The longer-than test comes first, so the
      // character after the prefix is there to be read.
      return same_text(value, t.value, ic) ||
             (value.size() > t.value.size() && starts_with(value, t.value, ic) &&
              value[t.value.size()] == '-');
    case Op::Prefix: return !t.value.empty() && starts_with(value, t.value, ic);
    case Op::Suffix: return !t.value.empty() && ends_with(value, t.value, ic);
    case Op::Substring:
      // The test for an empty value also guards contains(), which reads the first byte of its
      // pattern.
      return !t.value.empty() && (ic ? contains<true>(value, t.value, t.borders)
                                     : contains<false>(value, t.value, t.borders));
  }
  return false;
}

bool attribute_matches(const CssAttributeTest& t, const XmlDocument& doc, std::uint32_t element,
                       CssSteps& steps) {
  // The search goes on after an attribute whose value does not fit, because with "*|name" several
  // attributes of one element can bear the name in different namespaces.
  for (const XmlAttribute& a : doc.attributes(element)) {
    if (!steps.take(1)) return false;
    if (!same_name(a.name, t.name, steps) || !namespace_matches(t.ns, doc, a.ns, steps)) continue;
    if (!steps.take(value_test_steps(t, a.value))) return false;
    if (value_matches(t, a.value)) return true;
  }
  return false;
}

// The language matches a range when it is the range or starts with it and a "-", without case.
bool language_matches(std::string_view language, std::string_view range) {
  // An empty language, as from lang="", fits no range.
  if (range.empty() || language.empty()) return false;
  return same_text(language, range, true) ||
         (language.size() > range.size() && starts_with(language, range, true) &&
          language[range.size()] == '-');
}

// Declared ahead because the two functions call each other: a compound tests its pseudo-classes,
// and :not() tests compounds. The depth limit of the parser bounds this recursion.
bool compound_matches(const CssCompound& c, const CssElements& elements, std::uint32_t element,
                      CssSteps& steps);

bool pseudo_class_matches(const CssPseudoClass& p, const CssElements& e, std::uint32_t element,
                          CssSteps& steps) {
  using Kind = CssPseudoClass::Kind;
  // Positions count from 1. They are widened to signed 64 bits so that the differences taken here
  // and in CssNth::matches may be negative.
  const std::int64_t position = e.position(element), siblings = e.siblings(element);
  const std::int64_t type_position = e.type_position(element),
                     type_siblings = e.type_siblings(element);
  switch (p.kind) {
    // parent() gives 0 for an element whose parent is not an element.
    case Kind::Root: return e.parent(element) == 0;
    case Kind::Empty: return e.empty(element);
    case Kind::FirstChild: return position == 1;
    case Kind::LastChild: return position == siblings;
    case Kind::OnlyChild: return siblings == 1;
    case Kind::FirstOfType: return type_position == 1;
    case Kind::LastOfType: return type_position == type_siblings;
    case Kind::OnlyOfType: return type_siblings == 1;
    case Kind::NthChild: return p.nth.matches(position);
    // Turns the position around to count from the end: the fourth of five siblings becomes 5 - 4 +
    // 1 = 2.
    case Kind::NthLastChild: return p.nth.matches(siblings - position + 1);
    case Kind::NthOfType: return p.nth.matches(type_position);
    case Kind::NthLastOfType: return p.nth.matches(type_siblings - type_position + 1);
    case Kind::Lang: {
      const auto language = e.language(element);
      return language &&
             std::any_of(p.languages.begin(), p.languages.end(), [&](std::string_view range) {
               return steps.take(std::min(language->size(), range.size()) + 1) &&
                      language_matches(*language, range);
             });
    }
    case Kind::Not:
      // One listed compound that matches is enough to fail the element, and the rest are then not
      // tried.
      return std::none_of(p.none_of.begin(), p.none_of.end(), [&](const CssCompound& c) {
        return compound_matches(c, e, element, steps);
      });
  }
  return false;
}

bool compound_matches(const CssCompound& c, const CssElements& elements, std::uint32_t element,
                      CssSteps& steps) {
  // Taken on every attempt, whatever the result, so that even compounds that fail at once use up
  // the budget. The tests then go from the name and namespace to attributes and pseudo-classes,
  // and the first failure ends them.
  if (!steps.take(css_compound_steps)) return false;
  const XmlDocument& doc = elements.doc();
  const XmlNode& node = doc.node(element);
  if (!c.type.empty() && !same_name(node.name, c.type, steps)) return false;
  if (!namespace_matches(c.ns, doc, node.ns, steps)) return false;
  // Finding the id or the class looks at the element's attributes.
  if ((!c.ids.empty() || !c.classes.empty()) && !steps.take(doc.attributes(element).size()))
    return false;
  if (!c.ids.empty()) {
    const auto id = doc.attribute(element, "id");
    // Reads *id, so it may run only after the test for a missing id; the || below ensures that
    // order.
    const auto differs = [&](std::string_view want) {
      return !steps.take(std::min(id->size(), want.size()) + 1) || *id != want;
    };
    // Every wanted id is compared with the one id attribute, so "#a#b" with two different names
    // matches nothing.
    if (!id || std::any_of(c.ids.begin(), c.ids.end(), differs)) return false;
  }
  if (!c.classes.empty()) {
    const auto list = doc.attribute(element, "class");
    if (!list) return false;
    // All the classes must be in the list, in any order; each is a search through the whole
    // attribute and is charged as one.
    for (const std::string_view name : c.classes) {
      if (!steps.take((list->size() + 1) * css_search_byte_steps) || !has_word(*list, name, false))
        return false;
    }
  }
  for (const CssAttributeTest& t : c.attributes) {
    if (!attribute_matches(t, doc, element, steps)) return false;
  }
  for (const CssPseudoClass& p : c.pseudo_classes) {
    if (!pseudo_class_matches(p, elements, element, steps)) return false;
  }
  return true;
}

// Where a failed match leaves the search: at the combinator to the right, which may try another
// element; back at the nearest descendant combinator, since no later sibling can do better; or
// nowhere, since no element further up can.
enum class Outcome : std::uint8_t { Matched, TryLaterSibling, TryDescendant, Never };

// Right to left from compounds[k] at the element.
Outcome match_from(const CssSelector& s, std::size_t k, const CssElements& elements,
                   std::uint32_t element, CssSteps& steps) {
  // Only this element failed here, so the combinator to the right is free to move on to its next
  // candidate.
  if (!compound_matches(s.compounds[k], elements, element, steps)) return Outcome::TryLaterSibling;
  if (k == 0) return Outcome::Matched;
  const CssCombinator combinator = s.combinators[k - 1];
  const bool sibling =
      combinator == CssCombinator::NextSibling || combinator == CssCombinator::LaterSibling;
  // Sibling combinators walk left through earlier siblings, the others walk up through parents;
  // both walks end at 0.
  const auto next = [&](std::uint32_t e) {
    return sibling ? elements.previous_sibling(e) : elements.parent(e);
  };
  for (std::uint32_t candidate = next(element); candidate != 0; candidate = next(candidate)) {
    // Recurses once for each compound to the left, so compounds_max bounds the stack used.
    const Outcome r = match_from(s, k - 1, elements, candidate, steps);
    // "+" has a single candidate, so its result is passed on whatever it is. A match or Never ends
    // the search at every level.
    if (r == Outcome::Matched || r == Outcome::Never || combinator == CssCombinator::NextSibling)
      return r;
    // ">" tries the parent alone. The siblings of this element have the same parent and would fail
    // alike, so the search goes back to a descendant combinator, where another ancestor can be
    // tried.
    if (combinator == CssCombinator::Child) return Outcome::TryDescendant;
    // For "g > rect ~ path", once a rect is found whose parent is not a g, the other rects before
    // the path are not tried: they share that parent.
    if (combinator == CssCombinator::LaterSibling && r == Outcome::TryDescendant) return r;
  }
  // Running out of siblings says nothing about other ancestors, so a descendant combinator may go
  // on. Running out of ancestors is final, since an element further up has only some of the same
  // ancestors left to try.
  return sibling ? Outcome::TryDescendant : Outcome::Never;
}

}  // namespace

bool css_is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool css_is_ident_char(char c) {
  // The cast makes the comparison with 0x80 work where char is signed. Bytes from 0x80 up are
  // accepted so that names in UTF-8 stay in one piece.
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
         b == '_' || b >= 0x80;
}

std::string_view css_trim(std::string_view text) {
  while (!text.empty() && css_is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && css_is_space(text.back())) text.remove_suffix(1);
  return text;
}

// An undeclared prefix gives no value, which lets the parser refuse the selector instead of
// treating it as having no namespace.
std::optional<std::string_view> CssNamespaces::uri_of(std::string_view prefix) const {
  const auto found = prefixes.find(prefix);
  if (found == prefixes.end()) return std::nullopt;
  return found->second;
}

bool CssNth::matches(std::int64_t position) const {
  // Settled first, since the division below cannot take a step of 0.
  if (a == 0) return position == b;
  // Looks for a whole n >= 0 with a * n + b = position. For -n+3, position 2 gives d = -1 and n =
  // 1, a match; position 5 gives d = 2 and n = -2, none.
  const std::int64_t d = position - b;
  return d % a == 0 && d / a >= 0;
}

std::optional<CssSelector> parse_css_selector(std::string_view text,
                                              const CssNamespaces& namespaces) {
  // Without trimming, a trailing space would be harmless but a text of spaces alone would reach
  // the parser; here it is refused as empty.
  text = css_trim(text);
  if (text.empty()) return std::nullopt;
  return SelectorParser(text, namespaces).selector();
}

std::optional<std::vector<CssSelector>> parse_css_selector_list(std::string_view text,
                                                                const CssNamespaces& namespaces) {
  std::vector<CssSelector> out;
  // All or nothing: one selector that is not understood rejects the list, in keeping with the
  // style sheet dropping such a rule whole.
  for (const std::string_view piece : split_arguments(text)) {
    auto selector = parse_css_selector(piece, namespaces);
    if (!selector) return std::nullopt;
    out.push_back(std::move(*selector));
  }
  return out;
}

// Works out the facts about siblings, types and languages once for the whole document, so that a
// test during matching is a lookup. The arrays have an entry for each node, elements or not, and
// are indexed by node number. The document is held for later lookups.
CssElements::CssElements(const XmlDocument& doc)
    : doc_(doc),
      previous_(doc.nodes().size(), 0),
      position_(doc.nodes().size(), 0),
      siblings_(doc.nodes().size(), 0),
      type_position_(doc.nodes().size(), 0),
      type_siblings_(doc.nodes().size(), 0),
      empty_(doc.nodes().size(), true),
      language_from_(doc.nodes().size(), 0),
      own_language_(doc.nodes().size()) {
  // Starts at 1 because number 0 means no namespace.
  for (std::uint32_t ns = 1; ns < doc.namespace_count(); ++ns)
    namespace_numbers_.emplace(doc.namespace_name(ns), ns);
  const std::vector<XmlNode>& nodes = doc.nodes();
  std::vector<std::uint32_t> children;
  for (std::uint32_t p = 0; p < nodes.size(); ++p) {
    const XmlNodeKind kind = nodes[p].kind;
    // The document node is treated as a parent too, so that the root element gets a position of 1.
    if (kind != XmlNodeKind::Document && kind != XmlNodeKind::Element) continue;
    children.clear();
    // nodes[c].end is the index just past the subtree of c, so this steps from child to child
    // without visiting their descendants.
    for (std::uint32_t c = p + 1; c < nodes[p].end; c = nodes[c].end) {
      if (nodes[c].kind == XmlNodeKind::Element) children.push_back(c);
      // Text of white space alone still makes the parent not empty; node kinds other than elements
      // and text leave it empty.
      if (nodes[c].kind == XmlNodeKind::Element ||
          (nodes[c].kind == XmlNodeKind::Text && !nodes[c].text.empty())) {
        empty_[p] = false;
      }
    }
    // Has to run before the sort below, which reorders `children` and loses the document order
    // that these three values need.
    for (std::size_t i = 0; i < children.size(); ++i) {
      previous_[children[i]] = i == 0 ? 0 : children[i - 1];
      position_[children[i]] = static_cast<std::uint32_t>(i + 1);
      siblings_[children[i]] = static_cast<std::uint32_t>(children.size());
    }
    // Of the same type: the same namespace and local name, in document order within each.
    std::sort(children.begin(), children.end(), [&](std::uint32_t a, std::uint32_t b) {
      // The node index as the last key keeps equal types in document order, from which
      // type_position_ is counted.
      return std::tie(nodes[a].ns, nodes[a].name, a) < std::tie(nodes[b].ns, nodes[b].name, b);
    });
    // Each pass handles one run of equal types. Children g, rect, g at nodes 2, 3 and 5 sort to 2,
    // 5, 3: the g elements get positions 1 and 2 of 2, the rect 1 of 1.
    for (std::size_t first = 0; first < children.size();) {
      std::size_t last = first + 1;
      while (last < children.size() && nodes[children[last]].ns == nodes[children[first]].ns &&
             nodes[children[last]].name == nodes[children[first]].name) {
        ++last;
      }
      for (std::size_t i = first; i < last; ++i) {
        type_position_[children[i]] = static_cast<std::uint32_t>(i - first + 1);
        type_siblings_[children[i]] = static_cast<std::uint32_t>(last - first);
      }
      first = last;
    }
  }
  // Parents come before their children, so each takes its parent's language unless it says its
  // own: xml:lang first, else lang.
  for (std::uint32_t e = 0; e < nodes.size(); ++e) {
    if (nodes[e].kind != XmlNodeKind::Element) continue;
    std::optional<std::string_view> plain, xml;
    for (const XmlAttribute& a : doc.attributes(e)) {
      if (a.name != "lang") continue;
      if (a.ns == 0) plain = a.value;
      if (a.ns != 0 && !xml && doc.namespace_name(a.ns) == xml_namespace_uri) xml = a.value;
    }
    // An attribute with an empty value counts as the element's own language and so stops the
    // inheritance from its parent.
    if (xml || plain) own_language_[e] = xml ? *xml : *plain;
    // Stores the node that declares the language, not the text; 0 means that neither the element
    // nor an ancestor declares one.
    language_from_[e] = xml || plain ? e : language_from_[nodes[e].parent];
  }
}

// Gives 0 when there is no parent element, including for a node recorded as its own parent, so
// that walks up the tree end.
std::uint32_t CssElements::parent(std::uint32_t element) const {
  const std::uint32_t p = doc_.node(element).parent;
  return p != element && doc_.node(p).kind == XmlNodeKind::Element ? p : 0;
}

std::optional<std::string_view> CssElements::language(std::uint32_t element) const {
  const std::uint32_t from = language_from_[element];
  if (from == 0) return std::nullopt;
  return own_language_[from];
}

// No value means that the document has no namespace of this name.
std::optional<std::uint32_t> CssElements::namespace_number(std::string_view uri) const {
  const auto found = namespace_numbers_.find(uri);
  if (found == namespace_numbers_.end()) return std::nullopt;
  return found->second;
}

// The selector must have at least one compound, or size() - 1 would wrap around; the parser
// returns none without. False can also mean that the steps ran out before a match was found.
bool css_selector_matches(const CssSelector& selector, const CssElements& elements,
                          std::uint32_t element, CssSteps& steps) {
  return match_from(selector, selector.compounds.size() - 1, elements, element, steps) ==
         Outcome::Matched;
}

}  // namespace kinu::io
