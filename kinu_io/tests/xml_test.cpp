// The XML reader: every error kind with its description and position, the tree it builds, and
// the caps of entity expansion and of nodes.
#include "xml/xml.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kinu::io {
namespace {

using Kind = XmlError::Kind;

// Positions are line:column, both counted from 1. Most rows hold a single fault, so the column can
// be checked by counting: in the undeclared prefix row the tag starts after two blanks on the
// second line, hence 2:3.
TEST(XmlReader, ErrorDescriptionsWithPositions) {
  struct Row {
    const char* name;
    std::string text;
    Kind kind;
    const char* description;
  };
  // Two rows fix how positions are counted. A close tag that comes out of an entity is reported at
  // the reference, column 43, not inside the declaration where it is written. Columns count
  // characters, not bytes: two accented letters of two bytes each put the reference at column 8,
  // where bytes would give 10.
  const Row rows[] = {
      {"xml prefix elsewhere", R"(<svg xmlns:xml="http://x"/>)", Kind::InvalidXmlPrefixUri,
       "'xml' namespace prefix mapped to wrong URI at 1:6"},
      {"xml namespace under another prefix",
       R"(<svg xmlns:a="http://www.w3.org/XML/1998/namespace"/>)", Kind::UnexpectedXmlUri,
       "the 'xml' namespace URI is used for not 'xml' prefix at 1:6"},
      {"xmlns namespace declared", R"(<svg xmlns:a="http://www.w3.org/2000/xmlns/"/>)",
       Kind::UnexpectedXmlnsUri, "the 'xmlns' URI is used at 1:6, but it must not be declared"},
      {"xmlns prefix declared", R"(<svg xmlns:xmlns="http://x"/>)", Kind::UnexpectedXmlnsUri,
       "the 'xmlns' URI is used at 1:6, but it must not be declared"},
      {"element prefixed xmlns", R"(<xmlns:svg/>)", Kind::InvalidElementNamePrefix,
       "the 'xmlns' prefix is used at 1:1, but it must not be"},
      {"prefix declared twice", R"(<svg xmlns:a="u" xmlns:a="v"/>)", Kind::DuplicatedNamespace,
       "namespace 'a' at 1:18 is already defined"},
      {"undeclared prefix", "<svg>\n  <a:g/>\n</svg>", Kind::UnknownNamespace,
       "an unknown namespace prefix 'a' at 2:3"},
      {"close tag mismatch", "<svg>\n  <g>\n</svg>", Kind::UnexpectedCloseTag,
       "expected 'g' tag, not 'svg' at 3:1"},
      {"close tag inside an entity", R"(<!DOCTYPE svg [<!ENTITY e "</svg>">]><svg>&e;)",
       Kind::UnexpectedEntityCloseTag, "unexpected close tag at 1:43"},
      {"undefined entity", "<svg>&nope;</svg>", Kind::UnknownEntityReference,
       "unknown entity reference 'nope' at 1:6"},
      {"entity without semicolon", "<svg>&nope</svg>", Kind::MalformedEntityReference,
       "malformed entity reference at 1:6"},
      {"character reference without digits", "<svg>&#x;</svg>", Kind::MalformedEntityReference,
       "malformed entity reference at 1:6"},
      {"less-than in an attribute", R"(<svg a="<"/>)", Kind::InvalidAttributeValue,
       "unescaped '<' found at 1:9"},
      {"attribute twice", R"(<svg a="1" a="2"/>)", Kind::DuplicatedAttribute,
       "attribute 'a' at 1:12 is already defined"},
      {"declaration after the start", R"(<svg><?xml version="1.0"?></svg>)",
       Kind::UnexpectedDeclaration, "unexpected XML declaration at 1:6"},
      {"invalid name", R"(<svg 1a="x"/>)", Kind::InvalidName, "invalid name token at 1:6"},
      {"two colons in a name", "<a:b:c/>", Kind::InvalidName, "invalid name token at 1:2"},
      {"control character", "<svg>\x01</svg>", Kind::NonXmlChar,
       "a non-XML character U+0001 found at 1:6"},
      {"character reference to nothing allowed", "<svg>&#0;</svg>", Kind::NonXmlChar,
       "a non-XML character U+0000 found at 1:6"},
      {"missing equals sign", R"(<svg a"x"/>)", Kind::InvalidChar, "expected '=' not '\"' at 1:7"},
      {"attribute without quotes", "<svg a=x/>", Kind::InvalidCharClass,
       "expected a quote not 'x' at 1:8"},
      {"attributes without space", R"(<svg a="1"b="2"/>)", Kind::InvalidCharClass,
       "expected a whitespace not 'b' at 1:11"},
      {"declaration without version", R"(<?xml encoding="UTF-8"?><svg/>)", Kind::InvalidString,
       "expected 'version' at 1:7"},
      {"external id without literal", "<!DOCTYPE svg SYSTEM x><svg/>", Kind::InvalidExternalId,
       "invalid ExternalID at 1:15"},
      {"double hyphen in a comment", "<svg><!-- a -- b --></svg>", Kind::InvalidComment,
       "comment at 1:6 contains '--'"},
      {"end of CDATA in text", "<svg>a]]>b</svg>", Kind::InvalidCharacterData,
       "']]>' at 1:7 is not allowed inside a character data"},
      {"text after the root", "<svg/>text", Kind::UnknownToken, "unknown token at 1:7"},
      {"columns count characters", "<svg>\u00e9\u00e9&x;</svg>", Kind::UnknownEntityReference,
       "unknown entity reference 'x' at 1:8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto doc = read_xml(row.text);
    // Leaves the test at the first text that parses, since there would be no error to read below.
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().kind, row.kind);
    EXPECT_EQ(doc.error().description(), row.description);
  }
}

// Only the kind is compared here, not the description.
TEST(XmlReader, ErrorKindsTheImportWordsItself) {
  struct Row {
    const char* name;
    std::string text;
    Kind kind;
  };
  // A text that ends between tags with the root open gives UnclosedRootNode, while one that ends
  // inside a tag or comment gives UnexpectedEndOfStream. Loops are caught through a second entity
  // as well as directly, in text and in attribute values.
  const Row rows[] = {
      {"nothing but a comment", "<!-- only -->", Kind::NoRootNode},
      {"empty", "", Kind::NoRootNode},
      {"root never closed", "<svg><g></g>", Kind::UnclosedRootNode},
      {"cut inside a tag", R"(<svg a="1)", Kind::UnexpectedEndOfStream},
      {"cut inside a comment", "<svg><!-- a", Kind::UnexpectedEndOfStream},
      {"entities in a loop", R"(<!DOCTYPE svg [<!ENTITY a "&b;"><!ENTITY b "&a;">]><svg>&a;</svg>)",
       Kind::EntityReferenceLoop},
      {"entity naming itself in an attribute",
       R"(<!DOCTYPE svg [<!ENTITY a "x&a;">]><svg k="&a;"/>)", Kind::EntityReferenceLoop},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto doc = read_xml(row.text);
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().kind, row.kind);
  }
}

// One document covers a byte order mark, an instruction before the root, namespaces, merged text
// and a comment. Nodes lie in one array in document order, so the fixed indices below follow from
// the text.
TEST(XmlReader, TreeInDocumentOrderWithNamespaces) {
  const std::string text =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<?xml-stylesheet href=\"a.css\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:e=\"urn:editor\" e:v=\"2\" w=\"a\tb\r\nc&#10;d\">"
      "<g>x &amp; y<![CDATA[<z>]]>\r\n</g><e:meta/><!-- note --></svg>";
  auto doc = read_xml(text);
  ASSERT_TRUE(doc) << doc.error().description();
  const auto& nodes = doc->nodes();
  // The document itself, the stylesheet instruction, svg, g, its text, meta and the comment. The
  // byte order mark, the XML declaration and the line breaks before the root make no nodes.
  ASSERT_EQ(nodes.size(), 7u);
  // A node's end is the index just past its last descendant. The document spans all seven nodes;
  // g, at 3, ends at 5 because only its text, at 4, lies inside it.
  EXPECT_EQ(nodes[0].end, 7u);
  EXPECT_EQ(nodes[1].kind, XmlNodeKind::Instruction);
  EXPECT_EQ(nodes[1].name, "xml-stylesheet");
  EXPECT_EQ(nodes[1].text, "href=\"a.css\"");

  const std::uint32_t svg = doc->root_element();
  ASSERT_EQ(svg, 2u);
  EXPECT_EQ(nodes[svg].name, "svg");
  EXPECT_EQ(doc->namespace_name(nodes[svg].ns), "http://www.w3.org/2000/svg");
  EXPECT_EQ(nodes[svg].end, 7u);
  const auto attrs = doc->attributes(svg);
  ASSERT_EQ(attrs.size(), 2u);  // declarations are not attributes
  EXPECT_EQ(doc->namespace_name(attrs[0].ns), "urn:editor");
  EXPECT_EQ(attrs[0].name, "v");
  // Tabs and line ends become blanks; a character reference stays what it is.
  EXPECT_EQ(doc->attribute(svg, "w"), "a b c\nd");

  EXPECT_EQ(nodes[3].name, "g");
  EXPECT_EQ(nodes[3].parent, svg);
  EXPECT_EQ(nodes[3].end, 5u);
  EXPECT_EQ(nodes[4].kind, XmlNodeKind::Text);
  EXPECT_EQ(nodes[4].text, "x & y<z>\n");  // references, CDATA and line ends in one text
  EXPECT_EQ(nodes[5].name, "meta");
  EXPECT_EQ(doc->namespace_name(nodes[5].ns), "urn:editor");
  EXPECT_EQ(nodes[6].kind, XmlNodeKind::Comment);
  EXPECT_EQ(nodes[6].text, " note ");
}

// The shape entity brings in a whole element whose attribute refers to another entity, so
// expansion has to work at two levels and in both places. The character reference &#x41; stands
// for A.
TEST(XmlReader, InternalEntitiesExpandIntoTextAttributesAndElements) {
  const std::string text = R"(<!DOCTYPE svg [
  <!ENTITY w "12">
  <!ENTITY shape "<rect width='&w;'/>">
  <!ENTITY w "99">
  <!ENTITY ext SYSTEM "file:///etc/hostname">
  <!ENTITY % pe "<!ENTITY hidden 'x'>">
  %pe;
]><svg a="&w;&#x41;">&shape;&amp;</svg>)";
  auto doc = read_xml(text);
  ASSERT_TRUE(doc) << doc.error().description();
  const std::uint32_t svg = doc->root_element();
  EXPECT_EQ(doc->attribute(svg, "a"), "12A");  // the first declaration binds
  // The element from the entity is the first child, so it directly follows its parent in the
  // array. It has no children, which puts the text after it at rect + 1.
  const std::uint32_t rect = svg + 1;
  EXPECT_EQ(doc->node(rect).name, "rect");
  EXPECT_EQ(doc->node(rect).parent, svg);
  EXPECT_EQ(doc->attribute(rect, "width"), "12");
  EXPECT_EQ(doc->node(rect + 1).text, "&");

  // External and parameter entities are never expanded.
  auto external = read_xml(text.substr(0, text.find("]>") + 2) + "<svg>&ext;</svg>");
  ASSERT_FALSE(external);
  EXPECT_EQ(external.error().description(), "unknown entity reference 'ext' at 8:8");
  auto parameter = read_xml(text.substr(0, text.find("]>") + 2) + "<svg>&hidden;</svg>");
  ASSERT_FALSE(parameter);
  EXPECT_EQ(parameter.error().kind, Kind::UnknownEntityReference);
}

// Entities of long names, which the text guard does not measure, reach the reader's own caps.
TEST(XmlReader, EntityExpansionIsCappedInTextAndDepth) {
  const std::string name(300, 'n');
  std::string bomb = "<!DOCTYPE svg [<!ENTITY " + name + "0 \"" + std::string(1000, 'x') + "\">";
  // Each level refers ten times to the one below, so level 5 stands for 100,000 copies of level 0
  // while the text itself stays small.
  for (int level = 1; level <= 5; ++level) {
    bomb += "<!ENTITY " + name + std::to_string(level) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&" + name + std::to_string(level - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><svg>&" + name + "5;</svg>";  // 10^5 × 1000 bytes if it were expanded
  auto doc = read_xml(bomb);
  ASSERT_FALSE(doc);
  // No entity here refers back to itself: running into a cap is reported with the same kind as a
  // real loop.
  EXPECT_EQ(doc.error().kind, Kind::EntityReferenceLoop);

  // Builds entities that each name the next, the last one holding plain text. A length of 3 gives
  // e0 as &e1;, e1 as &e2; and e2 as end. The root uses e0 in an attribute and in text, so both
  // ways of expanding reach the full depth.
  const auto chain = [](int length) {
    std::string t = "<!DOCTYPE svg [";
    for (int i = 0; i < length; ++i) {
      t += "<!ENTITY e" + std::to_string(i) + " \"" +
           (i + 1 < length ? "&e" + std::to_string(i + 1) + ";" : "end") + "\">";
    }
    return t + "]><svg a=\"&e0;\">&e0;</svg>";
  };
  const std::string deep_text =
      chain(static_cast<int>(xml_entity_depth_max));  // outlives the document
  auto deep = read_xml(deep_text);
  ASSERT_TRUE(deep) << deep.error().description();
  EXPECT_EQ(deep->attribute(deep->root_element(), "a"), "end");
  // One link more than the chain that just passed, so the two together fix the limit exactly.
  auto too_deep = read_xml(chain(static_cast<int>(xml_entity_depth_max) + 1));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().kind, Kind::EntityReferenceLoop);
}

TEST(XmlReader, NodeAndNamespaceLimits) {
  // The document node, the root, three children and a text: six nodes.
  const std::string six = "<svg><g/><g/><g/>t</svg>";
  // The limit is inclusive: six nodes pass with a limit of 6 and fail with 5.
  EXPECT_TRUE(read_xml(six, 6));
  auto over = read_xml(six, 5);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, Kind::NodesLimitReached);

  std::string many = "<svg>";
  // The loop includes 65,536, which makes 65,537 different URIs, one more than 2^16. Each must
  // differ, as the limit counts unique namespaces. Reusing the prefix p is no conflict, because
  // each declaration ends with its own element.
  for (int i = 0; i <= 65'536; ++i) many += "<g xmlns:p=\"urn:" + std::to_string(i) + "\"/>";
  many += "</svg>";
  auto namespaces = read_xml(many);
  ASSERT_FALSE(namespaces);
  EXPECT_EQ(namespaces.error().description(), "more than 2^16 unique namespaces were parsed");
}

// A reader that called itself for each open element would risk running out of stack at this depth,
// and so would a tree freed node by node through recursion when doc goes out of scope.
TEST(XmlReader, DeepNestingNeedsNoDeepStack) {
  constexpr int depth = 100'000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<g>";
  for (int i = 0; i < depth; ++i) text += "</g>";
  auto doc = read_xml(text);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->nodes().size(), static_cast<std::size_t>(depth) + 1);
  // Each element holds only the next one, so node i is the child of node i - 1, with the document
  // at 0 and the innermost element at index depth.
  EXPECT_EQ(doc->node(depth).parent, static_cast<std::uint32_t>(depth - 1));
}

}  // namespace
}  // namespace kinu::io
