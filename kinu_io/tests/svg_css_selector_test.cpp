// CSS selectors on their own: what each kind of selector matches in one small tree, which
// selectors are refused, specificity, an+b, namespaces and languages.
#include "svg/import/css_selector.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinu::io {
namespace {

// The tree every row of the matching table is tried on; each element has an id to name it.
constexpr std::string_view selector_tree =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:k="urn:k" id="root" xml:lang="en-GB">)"
    R"(<g id="g1" class="one two" data-x="Alpha-beta">)"
    R"(<rect id="r1" class="c" fill="red"/>)"
    R"(<circle id="c1" fill="blue"/>)"
    R"(<rect id="r2" lang="fr"/>)"
    R"(<rect id="r3" xml:lang="de" lang="fr"/>)"
    R"(<k:rect id="k1" k:role="x"/>)"
    R"(</g>)"
    R"(<g id="g2" lang="fr-CA"><text id="t1">hi</text></g>)"
    R"(<rect id="r4" k:role="y"> </rect>)"
    R"(</svg>)";

// The ids of the elements the selector matches, in document order, space separated.
std::string selector_matches_of(const XmlDocument& doc, const CssSelector& selector) {
  const CssElements elements(doc);
  std::string out;
  for (std::uint32_t e = 0; e < doc.nodes().size(); ++e) {
    if (doc.node(e).kind != XmlNodeKind::Element) continue;
    CssSteps steps;
    if (!css_selector_matches(selector, elements, e, steps)) continue;
    if (!out.empty()) out += ' ';
    out += doc.attribute(e, "id").value_or("?");
  }
  return out;
}

TEST(CssSelectors, EachKindMatchesAsCssDefinesIt) {
  auto doc = read_xml(selector_tree);
  ASSERT_TRUE(doc);
  CssNamespaces namespaces;
  namespaces.prefixes = {{"k", "urn:k"}, {"s", "http://www.w3.org/2000/svg"}};
  struct Row {
    const char* selector;
    const char* matches;
  };
  const Row rows[] = {
      // types, ids, classes, universal
      {"rect", "r1 r2 r3 k1 r4"},
      {"*", "root g1 r1 c1 r2 r3 k1 g2 t1 r4"},
      {"#r2", "r2"},
      {".one.two", "g1"},
      {".one.three", ""},
      // attributes
      {"[fill]", "r1 c1"},
      {"[fill=red]", "r1"},
      {"[fill='RED' i]", "r1"},
      {"[fill='RED']", ""},
      {"[fill='RED' s]", ""},
      {"[class~=two]", "g1"},
      {"[class~='one two']", ""},
      {"[data-x|=Alpha]", "g1"},
      {"[data-x|=alpha]", ""},
      {"[lang|=fr]", "r2 r3 g2"},
      {"[data-x^=Al]", "g1"},
      {"[data-x$=beta]", "g1"},
      {"[data-x*=\"a-b\"]", "g1"},
      {"[data-x^='']", ""},
      {"[id=r1][fill]", "r1"},
      // structural pseudo-classes
      {":root", "root"},
      {":empty", "r1 c1 r2 r3 k1"},
      {"rect:first-child", "r1"},
      {":last-child", "root k1 t1 r4"},  // the root element is its only sibling
      {":only-child", "root t1"},
      {"rect:first-of-type", "r1 k1 r4"},  // k1 is a rect of another namespace
      {"rect:last-of-type", "r3 k1 r4"},
      {"circle:only-of-type", "c1"},
      {"g > :nth-child(2n+1)", "r1 r2 k1 t1"},
      {"g > :nth-child(odd)", "r1 r2 k1 t1"},
      {"g > :nth-child(even)", "c1 r3"},
      {"g > :nth-child(-n+2)", "r1 c1 t1"},
      {"g > :nth-child(3)", "r2"},
      {"g > :nth-last-child(1)", "k1 t1"},
      {"g > :nth-of-type(2)", "r2"},
      {"g > :nth-last-of-type(1)", "c1 r3 k1 t1"},
      {":NTH-CHILD( 2N + 1 )", "root g1 r1 r2 k1 t1 r4"},
      // :not()
      {"g > :not(rect)", "c1 t1"},
      {"g > :not(rect, circle)", "t1"},
      {"g > :not(s|rect)", "c1 k1 t1"},
      {"rect:not([fill]):not(:first-child)", "r2 r3 k1 r4"},
      {":not(:not(#r1))", "r1"},
      // :lang(): xml:lang before lang, inherited
      {":lang(en)", "root g1 r1 c1 k1 r4"},
      {":lang(fr)", "r2 g2 t1"},
      {":lang(fr-ca)", "g2 t1"},
      {":lang(de, \"fr\")", "r2 r3 g2 t1"},
      {":lang(e)", ""},
      // combinators
      {"g rect", "r1 r2 r3 k1"},
      {"svg > rect", "r4"},
      {"rect + circle", "c1"},
      {"circle + rect", "r2"},
      {"rect ~ rect", "r2 r3 k1"},
      {"g ~ *", "g2 r4"},
      {"g ~ g text", "t1"},
      {"#r1 ~ * + rect", "r2 r3 k1"},
      {"svg > g > circle ~ [lang]", "r2 r3"},
      // namespace prefixes
      {"k|rect", "k1"},
      {"s|rect", "r1 r2 r3 r4"},
      {"*|rect", "r1 r2 r3 k1 r4"},
      {"|rect", ""},
      {"[k|role]", "k1 r4"},
      {"[k|role=x]", "k1"},
      {"[*|role]", "k1 r4"},
      {"[|role]", ""},
      {"[role]", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.selector);
    const auto selector = parse_css_selector(row.selector, namespaces);
    ASSERT_TRUE(selector);
    EXPECT_EQ(selector_matches_of(*doc, *selector), row.matches);
  }
}

TEST(CssSelectors, TheDefaultNamespaceAppliesToTypesAndUniversalsOnly) {
  auto doc = read_xml(selector_tree);
  ASSERT_TRUE(doc);
  CssNamespaces namespaces;
  namespaces.default_uri = "urn:k";
  namespaces.declare("k", "urn:other");
  namespaces.declare("k", "urn:k");  // the last declaration of a prefix holds
  struct Row {
    const char* selector;
    const char* matches;
  };
  const Row rows[] = {
      {"rect", "k1"},
      {"*", "k1"},
      {"k|*", "k1"},
      {"*|rect", "r1 r2 r3 k1 r4"},
      {"#r1", ""},
      {"*|*#r1", "r1"},
      {"[fill]", ""},  // the element, not the attribute, takes the default
      {"*|*[fill]", "r1 c1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.selector);
    const auto selector = parse_css_selector(row.selector, namespaces);
    ASSERT_TRUE(selector);
    EXPECT_EQ(selector_matches_of(*doc, *selector), row.matches);
  }
}

TEST(CssSelectors, SelectorsNotMatchedAreRefused) {
  CssNamespaces namespaces;
  namespaces.prefixes = {{"k", "urn:k"}};
  const char* refused[] = {
      "",
      "a:hover",
      "a::before",
      "a:before:x",
      ":is(a, b)",
      ":where(a)",
      "a:link",
      ":nth-child()",
      ":nth-child(n+)",
      ":nth-child(2 n)",
      ":nth-child(1234567890)",
      "q|rect",
      "k|",
      "[a=]",
      "[a='b]",
      "[a=b x]",
      "[a!=b]",
      "a >",
      "> a",
      "a + + b",
      "a,",
      "#",
      ".",
      "[a='\\62']",
      ":not(a b)",
      ":not(a > b)",
      ":not()",
      ":lang()",
      "a{",
      ":nth-of-type(odd",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_css_selector_list(text, namespaces));
  }
  // Nesting of :not() past its bound is refused rather than followed down.
  std::string deep = "a";
  for (int i = 0; i < 40; ++i) deep = ":not(" + deep + ")";
  EXPECT_FALSE(parse_css_selector(deep, namespaces));
}

// "rect:not(.n0, .n1, …)" of `count` classes.
std::string not_list(int count) {
  std::string text = "rect:not(";
  for (int i = 0; i < count; ++i) text += (i > 0 ? ", .n" : ".n") + std::to_string(i);
  return text + ")";
}

TEST(CssSelectors, NotListsHaveALengthLimit) {
  // Each compound listed is tried on every element the rule is tried on.
  struct Row {
    int compounds;
    bool taken;
  };
  const Row rows[] = {{1, true}, {2048, true}, {2049, false}, {200'000, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.compounds);
    EXPECT_EQ(parse_css_selector(not_list(row.compounds), CssNamespaces{}).has_value(), row.taken);
  }
}

TEST(CssSelectors, SubstringTestsFindNeedlesThatOverlapThemselves) {
  struct Row {
    const char* value;
    const char* selector;
    bool matches;
  };
  const Row rows[] = {
      {"aabaabaaab", "[v*=aabaaab]", true},
      {"abababac", "[v*=ababac]", true},
      {"abababab", "[v*=ababac]", false},
      {"aaaaaaaa", "[v*=aaab]", false},
      {"xxaaab", "[v*=aaab]", true},
      {"abcabd", "[v*=abd]", true},
      {"abcab", "[v*=abcabd]", false},
      {"ab", "[v*=abc]", false},
      {"b", "[v*=b]", true},
      {"xAaBAAb", "[v*='aab' i]", true},
      {"xAaCAAc", "[v*='aab' i]", false},
      {"AABAAB", "[v*='aab']", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.value) + " " + row.selector);
    const std::string text = std::string("<svg><rect id=\"r\" v=\"") + row.value + "\"/></svg>";
    auto doc = read_xml(text);
    ASSERT_TRUE(doc);
    const auto selector = parse_css_selector(row.selector, CssNamespaces{});
    ASSERT_TRUE(selector);
    EXPECT_EQ(selector_matches_of(*doc, *selector), row.matches ? "r" : "");
  }
}

// The steps one match of the selector takes on the only rect of the tree, whose attribute v
// holds `value`.
std::uint64_t steps_on_value(const char* selector_text, const std::string& value) {
  // The document views its text, which must outlive it.
  const std::string text = "<svg><rect class=\"" + value + "\" v=\"" + value + "\"/></svg>";
  auto doc = read_xml(text);
  EXPECT_TRUE(doc);
  if (!doc) return 0;
  const auto selector = parse_css_selector(selector_text, CssNamespaces{});
  EXPECT_TRUE(selector);
  if (!selector) return 0;
  const CssElements elements(*doc);
  CssSteps steps;
  css_selector_matches(*selector, elements, 2, steps);
  return steps.taken;
}

TEST(CssSelectors, ATestCostsTheBytesItSearches) {
  // Values of 100 and of 100,000 bytes: a search reads them whole, a prefix or an equality at
  // most its own text.
  const std::string short_value(100, 'a'), long_value(100'000, 'a');
  struct Row {
    const char* selector;
    bool grows;
  };
  const Row rows[] = {
      {"[v*=ab]", true},  {"[v~=ab]", true},  {"[v*='AB' i]", true}, {".ab", true},
      {"[v^=ab]", false}, {"[v$=ab]", false}, {"[v=ab]", false},     {"[v|=ab]", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.selector);
    const std::uint64_t on_short = steps_on_value(row.selector, short_value);
    const std::uint64_t on_long = steps_on_value(row.selector, long_value);
    if (row.grows) {
      EXPECT_GE(on_long, long_value.size());
      EXPECT_GT(on_long, 100 * on_short);
    } else {
      EXPECT_EQ(on_long, on_short);
    }
  }
  // Every compound of a :not() list is looked at.
  EXPECT_GE(steps_on_value(not_list(1000).c_str(), "x"), 1000 * css_compound_steps);
}

// The steps one match of the selector takes on the only element of a tree whose element name,
// attribute name and namespace name are each `name` long (the selector's the same), or 0 when it
// does not match.
std::uint64_t steps_on_names(const std::string& selector_text, std::size_t bytes) {
  const std::string name(bytes, 'n'), uri = "urn:" + std::string(bytes, 'u');
  const std::string text = "<svg xmlns:z=\"" + uri + "\"><z:" + name + " " + name +
                           "=\"1\" z:" + name + "=\"1\"/></svg>";
  auto doc = read_xml(text);
  EXPECT_TRUE(doc);
  if (!doc) return 0;
  CssNamespaces namespaces;
  namespaces.declare("z", uri);
  std::string selector_source = selector_text;
  for (std::size_t at; (at = selector_source.find('N')) != std::string::npos;)
    selector_source.replace(at, 1, name);
  const auto selector = parse_css_selector(selector_source, namespaces);
  EXPECT_TRUE(selector);
  if (!selector) return 0;
  const CssElements elements(*doc);
  CssSteps steps;
  return css_selector_matches(*selector, elements, 2, steps) ? steps.taken : 0;
}

TEST(CssSelectors, NamesAndNamespaceNamesCostTheBytesCompared) {
  // The same selector on names of 10 and of 100,000 bytes ("N" stands for the name): every name
  // the matcher compares is paid for by its bytes.
  for (const char* selector : {"N", "[N]", "z|N", "[z|N]", "*|N[*|N]"}) {
    SCOPED_TRACE(selector);
    const std::uint64_t on_short = steps_on_names(selector, 10);
    const std::uint64_t on_long = steps_on_names(selector, 100'000);
    EXPECT_GT(on_short, 0u) << "it matches";
    EXPECT_GE(on_long, 100'000u);
  }
}

TEST(CssSelectors, ASpentBudgetStopsMatchingBeforeTheWork) {
  // A thousand searches of a 100,000-byte value, within a budget of one of them: matching stops
  // at the test that would pass the budget, without making it.
  const std::string file = "<svg><rect v=\"" + std::string(100'000, 'a') + "\"/></svg>";
  auto doc = read_xml(file);
  ASSERT_TRUE(doc);
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "[v*=a]";
  const auto selector = parse_css_selector(text, CssNamespaces{});
  ASSERT_TRUE(selector);
  const CssElements elements(*doc);
  CssSteps steps;
  steps.max = 300'000;
  EXPECT_FALSE(css_selector_matches(*selector, elements, 2, steps));
  EXPECT_TRUE(steps.spent);
  EXPECT_LE(steps.taken, steps.max);
  // Spent, it stays spent.
  EXPECT_FALSE(
      css_selector_matches(*parse_css_selector("rect", CssNamespaces{}), elements, 2, steps));
}

TEST(CssSelectors, SpecificityCountsIdsThenClassesThenTypes) {
  struct Row {
    const char* selector;
    std::uint32_t ids, classes, types;
  };
  const Row rows[] = {
      {"*", 0, 0, 0},
      {"rect", 0, 0, 1},
      {"g rect", 0, 0, 2},
      {".a", 0, 1, 0},
      {"[fill]", 0, 1, 0},
      {":first-child", 0, 1, 0},
      {":nth-child(2n)", 0, 1, 0},
      {":lang(en)", 0, 1, 0},
      {"#x", 1, 0, 0},
      {"g#x.a[fill]:root + rect", 1, 3, 2},
      // :not() counts as its most specific argument
      {":not(rect)", 0, 0, 1},
      {":not(rect, .a, #x)", 1, 0, 0},
      {"rect:not(.a.b)", 0, 2, 1},
      {"*|rect", 0, 0, 1},
  };
  const CssNamespaces namespaces;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.selector);
    const auto selector = parse_css_selector(row.selector, namespaces);
    ASSERT_TRUE(selector);
    const auto expected = (row.ids << 20) + (row.classes << 10) + row.types;
    EXPECT_EQ(selector->specificity, expected);
  }
}

TEST(CssSelectors, NthCountsPositionsFromOne) {
  struct Row {
    CssNth nth;
    const char* positions;  // which of 1..8 match
  };
  const Row rows[] = {
      {{2, 1}, "1 3 5 7"}, {{2, 0}, "2 4 6 8"}, {{0, 3}, "3"},  {{1, 0}, "1 2 3 4 5 6 7 8"},
      {{-1, 3}, "1 2 3"},  {{3, -1}, "2 5 8"},  {{-2, -1}, ""}, {{0, -1}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.positions);
    std::string out;
    for (int p = 1; p <= 8; ++p) {
      if (!row.nth.matches(p)) continue;
      if (!out.empty()) out += ' ';
      out += std::to_string(p);
    }
    EXPECT_EQ(out, row.positions);
  }
}

TEST(CssSelectors, ALongChainOfSiblingsIsLookedAtOncePerStartingElement) {
  // Fifty siblings and "a ~ b ~ c": a failing match looks at each element a bounded number of
  // times instead of trying every way of choosing the earlier siblings.
  std::string text = "<svg>";
  for (int i = 0; i < 50; ++i) text += "<b/>";
  text += "<c/></svg>";
  auto doc = read_xml(text);
  ASSERT_TRUE(doc);
  const auto selector = parse_css_selector("a ~ b ~ b ~ b ~ c", CssNamespaces{});
  ASSERT_TRUE(selector);
  const CssElements elements(*doc);
  CssSteps steps;
  std::uint32_t c = 0;
  for (std::uint32_t e = 0; e < doc->nodes().size(); ++e) {
    if (doc->node(e).kind == XmlNodeKind::Element && doc->node(e).name == "c") c = e;
  }
  ASSERT_NE(c, 0u);
  EXPECT_FALSE(css_selector_matches(*selector, elements, c, steps));
  EXPECT_LT(steps.taken, 400u * css_compound_steps);
}

}  // namespace
}  // namespace kinu::io
