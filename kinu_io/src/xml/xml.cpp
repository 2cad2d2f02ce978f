// The XML reader: prolog and document type definition, start and end tags with namespaces,
// character data and references, and the texts of its errors.
//
// Sections:
//   characters ......... XML characters and name characters
//   error texts ........ XmlError::description
//   the reader ......... XmlReader: frames and errors, names and references, the document type
//                        definition, tags and namespaces, content
//   document queries ... XmlDocument
#include "xml/xml.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "text.hpp"
#include "util/util.hpp"

namespace kinu::io {

namespace {

constexpr std::string_view xml_namespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view xmlns_namespace = "http://www.w3.org/2000/xmlns/";
constexpr std::uint64_t attributes_max = 4'294'967'295;  // attribute indices are 32-bit
constexpr std::size_t namespaces_max = 65'536;
// Up to this many attributes on one element are checked for repeats pair by pair.
constexpr std::size_t attributes_compared_pairwise = 16;

// Characters

bool is_xml_char(char32_t c) {
  // Surrogates (0xD800 to 0xDFFF), 0xFFFE, 0xFFFF and the control characters other than tab, line
  // feed and carriage return fall outside these ranges. Zero is excluded as well, so "&#0;" is
  // refused by reference() even though it is well formed.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The ASCII test returns early, so the ranges below it decide only for characters from 0x80 up.
// The gaps are deliberate parts of the set: 0xD7 and 0xF7, the multiplication and division signs,
// are not name characters. A colon counts here, which is why qualified_name() has to check colons
// itself.
bool is_name_start(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

bool is_name_char(char32_t c) {
  if (is_name_start(c)) return true;
  return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Byte length of the XML name that starts at byte i; 0 when none starts there.
std::size_t name_length(std::string_view text, std::size_t i) {
  std::size_t j = i;
  while (j < text.size()) {
    const Utf8Char u = utf8_char_at(text, j);
    // The first character must satisfy the stricter start rule and the later ones the wider rule,
    // so "-a" gives 0 while "a-b" gives 3. Bytes that do not decode as UTF-8 end the name instead
    // of raising an error here.
    if (!u.ch || !(j == i ? is_name_start(*u.ch) : is_name_char(*u.ch))) break;
    j += u.length;
  }
  return j - i;
}

std::string code_point_text(char32_t c) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string digits;
  // Digits are inserted at the front, lowest first, and the size test pads to four places. 0x1F
  // gives "U+001F", 0 gives "U+0000", and 0x1F600 keeps all its five digits.
  for (std::uint32_t v = c; v != 0 || digits.size() < 4; v >>= 4)
    digits.insert(digits.begin(), hex[v & 0xF]);
  return "U+" + digits;
}

// "\r\n" and a lone "\r" become "\n", as XML reads line ends.
std::string normalise_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    // The line feed of a pair is stepped over because its "\n" has just been written. "a\r\n\rb"
    // becomes "a\n\nb": one line end for the pair and one for the lone "\r".
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

// `ch` is written only when the result is true. A caller that just wants to know whether the name
// is built in, as entity_declaration() does, still has to pass a variable for it.
bool is_predefined(std::string_view name, char& ch) {
  if (name == "lt")
    ch = '<';
  else if (name == "gt")
    ch = '>';
  else if (name == "amp")
    ch = '&';
  else if (name == "apos")
    ch = '\'';
  else if (name == "quot")
    ch = '"';
  else
    return false;
  return true;
}

}  // namespace

// Error texts

std::string XmlError::description() const {
  const std::string at = std::to_string(pos.row) + ":" + std::to_string(pos.col);
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a new Kind without a text. The return after the switch serves values that match no enumerator.
  switch (kind) {
    case Kind::InvalidXmlPrefixUri: return "'xml' namespace prefix mapped to wrong URI at " + at;
    case Kind::UnexpectedXmlUri:
      return "the 'xml' namespace URI is used for not 'xml' prefix at " + at;
    case Kind::UnexpectedXmlnsUri:
      return "the 'xmlns' URI is used at " + at + ", but it must not be declared";
    case Kind::InvalidElementNamePrefix:
      return "the 'xmlns' prefix is used at " + at + ", but it must not be";
    case Kind::DuplicatedNamespace:
      return "namespace '" + first + "' at " + at + " is already defined";
    case Kind::UnknownNamespace: return "an unknown namespace prefix '" + first + "' at " + at;
    case Kind::UnexpectedCloseTag:
      return "expected '" + first + "' tag, not '" + second + "' at " + at;
    case Kind::UnexpectedEntityCloseTag: return "unexpected close tag at " + at;
    case Kind::UnknownEntityReference: return "unknown entity reference '" + first + "' at " + at;
    case Kind::MalformedEntityReference: return "malformed entity reference at " + at;
    case Kind::EntityReferenceLoop: return "entity references loop or expand too far at " + at;
    case Kind::InvalidAttributeValue: return "unescaped '<' found at " + at;
    case Kind::DuplicatedAttribute:
      return "attribute '" + first + "' at " + at + " is already defined";
    case Kind::NoRootNode: return "the document has no root element";
    case Kind::UnclosedRootNode: return "the root element was opened but never closed";
    case Kind::UnexpectedDeclaration: return "unexpected XML declaration at " + at;
    case Kind::AttributesLimitReached: return "more than 2^32 attributes were parsed";
    case Kind::NamespacesLimitReached: return "more than 2^16 unique namespaces were parsed";
    case Kind::NodesLimitReached: return "the node limit was reached";
    case Kind::InvalidName: return "invalid name token at " + at;
    case Kind::NonXmlChar: return "a non-XML character " + first + " found at " + at;
    // What `first` and `second` hold depends on the kind. Here they are the expected and the found
    // character, as fail_expected() passes them; for a close tag they are the open element's name
    // and the name that was read.
    case Kind::InvalidChar: return "expected '" + first + "' not '" + second + "' at " + at;
    case Kind::InvalidCharClass: return "expected " + first + " not '" + second + "' at " + at;
    case Kind::InvalidString: return "expected '" + first + "' at " + at;
    case Kind::InvalidExternalId: return "invalid ExternalID at " + at;
    case Kind::InvalidComment: return "comment at " + at + " contains '--'";
    case Kind::InvalidCharacterData:
      return "']]>' at " + at + " is not allowed inside a character data";
    case Kind::UnknownToken: return "unknown token at " + at;
    case Kind::UnexpectedEndOfStream: return "unexpected end of stream";
  }
  return "unknown token at " + at;
}

// The reader

class XmlReader {
 public:
  // The text is held as a view, not copied, and names, values and text nodes are cut out of it as
  // further views. The caller's bytes must therefore outlive both the reader and the document it
  // returns.
  XmlReader(std::string_view text, std::uint32_t node_limit)
      : main_(text), node_limit_(node_limit) {}

  std::expected<XmlDocument, XmlError> read();

 private:
  using Kind = XmlError::Kind;

  // The text being read: the document, or the replacement text of an entity referenced in
  // content. A token never spans two frames.
  struct Frame {
    std::string_view text;
    std::size_t pos = 0;
    std::size_t open_at_start = 0;     // open elements when the entity began
    std::size_t reference_offset = 0;  // where in the document the outermost reference stands
    std::uint32_t entity = 0;          // 1 + the entity's index; 0 for the document
  };
  // `value` has its character references already replaced and its line ends normalised, see
  // entity_value(). An external entity has no value, and enter_entity() reports a reference to it
  // as unknown.
  struct Entity {
    std::string_view value;
    bool external = false;
  };
  // `qname` is the name as written, prefix included, for comparison with the end tag.
  // `binding_mark` is the size of bindings_ before this element's own declarations, and `frame` is
  // the index in frames_ where its start tag stood, so that the end tag can be required to stand
  // in the same frame.
  struct OpenElement {
    std::uint32_t node = 0;
    std::string_view qname;
    std::size_t binding_mark = 0;
    std::size_t frame = 0;
  };
  // An empty prefix stands for the default namespace. `ns` is an index into the document's
  // namespace table, where 0 means no namespace.
  struct Binding {
    std::string_view prefix;
    std::uint32_t ns = 0;
  };
  // Attributes are held in this form until the whole tag has been read, because a prefix may be
  // declared by an attribute that comes after its first use. `offset` is where a later error about
  // the attribute is reported.
  struct RawAttribute {
    std::string_view qname;
    std::string_view prefix;
    std::string_view local;
    std::string_view value;
    std::size_t offset = 0;
  };
  struct QName {
    std::string_view qname;
    std::string_view prefix;
    std::string_view local;
  };
  // A parsed reference: a character (also the predefined entities) or an entity's name.
  struct Reference {
    bool is_char = false;
    char32_t ch = 0;
    std::string_view name;
    std::size_t length = 0;  // bytes from "&" to ";" inclusive
  };

  // Frames and errors

  Frame& top() { return frames_.back(); }
  const Frame& top() const { return frames_.back(); }
  bool in_document() const { return frames_.size() == 1; }
  bool at_end() const { return top().pos >= top().text.size(); }
  // Needs at_end() to be false; nothing is checked here. looking_at() has no such condition, since
  // rest() is just empty at the end of the frame.
  char cur() const { return top().text[top().pos]; }
  std::string_view rest() const { return top().text.substr(top().pos); }
  bool looking_at(std::string_view s) const { return rest().starts_with(s); }
  void advance(std::size_t n) { top().pos += n; }

  bool skip_space() {
    const std::size_t start = top().pos;
    while (!at_end() && is_space(cur())) advance(1);
    return top().pos != start;
  }

  // Where an error at the reading position is reported, as an offset into the document.
  std::size_t offset() const { return in_document() ? top().pos : top().reference_offset; }

  // Rows and columns are counted from the start of the text, which is affordable because it
  // happens only when an error is made. Columns count characters, not bytes, and "\r\n" breaks the
  // line once, at its "\n". In "a\r\nb", offset 3 is column 1 of the next row.
  XmlPos position(std::size_t at) const {
    at = std::min(at, main_.size());
    XmlPos p;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < at; ++i) {
      const bool breaks =
          main_[i] == '\n' || (main_[i] == '\r' && (i + 1 >= main_.size() || main_[i + 1] != '\n'));
      if (breaks) {
        ++p.row;
        line_start = i + 1;
      }
    }
    p.col =
        static_cast<std::uint32_t>(1 + core::char_count(main_.substr(line_start, at - line_start)));
    return p;
  }

  // Returns false so that a failing step can be written as one return statement. read()
  // dereferences error_ without a check once a step has returned false, so a path that returns
  // false must have come through here.
  bool fail_at(std::size_t at, Kind kind, std::string first = {}, std::string second = {}) {
    error_ = XmlError{kind, position(at), std::move(first), std::move(second)};
    return false;
  }
  bool fail(Kind kind, std::string first = {}, std::string second = {}) {
    return fail_at(offset(), kind, std::move(first), std::move(second));
  }
  // The text ended inside a token: the document is cut off, or an entity's replacement text is
  // no well-formed piece of content.
  bool fail_end() {
    if (in_document()) return fail_at(main_.size(), Kind::UnexpectedEndOfStream);
    return fail(Kind::UnknownToken);
  }
  std::string char_text_at(std::string_view text, std::size_t i) const {
    const Utf8Char u = utf8_char_at(text, i);
    // A byte that starts no valid UTF-8 sequence is shown as it is. The index must lie inside the
    // text, which is why the callers test for the end first.
    return u.ch ? escape_display_char(*u.ch) : std::string(1, text[i]);
  }
  std::string current_char() const { return char_text_at(top().text, top().pos); }
  bool fail_expected(char expected) {
    if (at_end()) return fail_end();
    return fail(Kind::InvalidChar, std::string(1, expected), current_char());
  }
  bool fail_expected_class(const char* what) {
    if (at_end()) return fail_end();
    return fail(Kind::InvalidCharClass, what, current_char());
  }
  bool expect(char c) {
    if (at_end() || cur() != c) return fail_expected(c);
    advance(1);
    return true;
  }
  bool require_space() { return skip_space() || fail_expected_class("a whitespace"); }

  // Steps over one XML character at text[i]; false, with the error made, when it is none.
  bool step_char(std::string_view text, std::size_t& i) {
    const Utf8Char u = utf8_char_at(text, i);
    if (!u.ch || !is_xml_char(*u.ch)) {
      const std::size_t saved = top().pos;
      // fail() places the error at the reading position, so the position is moved to the bad
      // character for the moment of the call. That works only when `text` is the whole text of the
      // current frame; entity_declaration(), which passes a part of it, sets the position itself.
      if (text.data() == top().text.data()) top().pos = i;
      // Bytes that do not decode have no code point to name, so U+FFFD, the replacement character,
      // stands in the message.
      fail(Kind::NonXmlChar, code_point_text(u.ch ? *u.ch : 0xFFFD));
      top().pos = saved;
      return false;
    }
    i += u.length;
    return true;
  }

  // Steps over XML characters from the reading position to the first `terminator`, whose
  // position `end` receives; the text ending first is an error.
  bool chars_until(std::string_view terminator, std::size_t& end) {
    const std::string_view t = top().text;
    std::size_t i = top().pos;
    while (i < t.size() && t.compare(i, terminator.size(), terminator) != 0) {
      const auto b = static_cast<unsigned char>(t[i]);
      // Plain ASCII is passed without decoding; the remaining control characters and all bytes
      // from 0x80 up go through step_char(), which also decides how far to move.
      if ((b >= 0x20 && b < 0x80) || b == '\t' || b == '\n' || b == '\r') {
        ++i;
      } else if (!step_char(t, i)) {
        return false;
      }
    }
    if (i >= t.size()) {
      top().pos = i;
      return fail_end();
    }
    // The reading position still stands at the start of the passage here, so the caller can cut
    // the body between it and `end`, and must then move past the terminator itself.
    end = i;
    return true;
  }

  // Stores text that is no slice of the input, so that it lives as long as the document. The view
  // points into the stored string, and short strings commonly keep their bytes inside the string
  // object, so owned_ must not relocate its elements when it grows.
  std::string_view keep(std::string text) {
    doc_.owned_.push_back(std::move(text));
    return doc_.owned_.back();
  }

  // Names and references

  bool name(std::string_view& out) {
    const std::size_t n = name_length(top().text, top().pos);
    if (n == 0) {
      if (at_end()) return fail_end();
      return fail(Kind::InvalidName);
    }
    out = top().text.substr(top().pos, n);
    advance(n);
    return true;
  }

  // A name with at most one colon, neither first nor last.
  bool qualified_name(QName& out) {
    // Taken before name() moves the position, so a badly placed colon is reported at the start of
    // the name.
    const std::size_t at = offset();
    if (!name(out.qname)) return false;
    const std::size_t colon = out.qname.find(':');
    if (colon == std::string_view::npos) {
      out.prefix = {};
      out.local = out.qname;
      return true;
    }
    out.prefix = out.qname.substr(0, colon);
    out.local = out.qname.substr(colon + 1);
    // ":a" has an empty prefix, "a:" an empty local part, and "a:b:c" splits into "a" and "b:c",
    // where the second colon is found. name() accepts all three, since a colon is a name character
    // there.
    if (out.prefix.empty() || out.local.empty() || out.local.find(':') != std::string_view::npos) {
      return fail_at(at, Kind::InvalidName);
    }
    return true;
  }

  // Reads the reference at text[i] == '&'. Errors are placed at the reading position.
  bool reference(std::string_view text, std::size_t i, Reference& out) {
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '#') {
      ++j;
      const bool hex = j < text.size() && text[j] == 'x';
      if (hex) ++j;
      std::uint32_t value = 0;
      const std::size_t digits_start = j;
      bool too_big = false;
      for (; j < text.size(); ++j) {
        const char c = text[j];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
          digit = static_cast<std::uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
          digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
          digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
          break;
        value = value * (hex ? 16 : 10) + digit;
        // Clamping to 0x110000 keeps further digits from wrapping the 32-bit value: at most
        // 0x110000 * 16 + 15 is reached, far below 2^32. `too_big` remembers the overflow, so a
        // long run of digits cannot come back into range.
        if (value > 0x10FFFF) too_big = true, value = 0x110000;
      }
      if (j == digits_start || j >= text.size() || text[j] != ';' || too_big) {
        return fail(Kind::MalformedEntityReference);
      }
      if (!is_xml_char(value)) return fail(Kind::NonXmlChar, code_point_text(value));
      // The length covers everything from "&" to ";". For "&#x41;" at i = 0, the digits start at
      // 3, j stops at the ";" at 5, the value is 65 and the length is 6.
      out = Reference{true, value, {}, j + 1 - i};
      return true;
    }
    const std::size_t n = name_length(text, j);
    if (n == 0 || j + n >= text.size() || text[j + n] != ';')
      return fail(Kind::MalformedEntityReference);
    // The 2 stands for "&" and ";", so "&lt;" with a two-byte name has length 4. Whether a name
    // that is not predefined was ever declared is left to enter_entity().
    out = Reference{false, 0, text.substr(j, n), n + 2};
    char predefined = 0;
    if (is_predefined(out.name, predefined)) {
      out.is_char = true;
      out.ch = static_cast<unsigned char>(predefined);
    }
    return true;
  }

  // The entity a reference names, checked against loops and the expansion caps; `active` are the
  // entities being expanded around it.
  bool enter_entity(std::string_view name, std::size_t depth,
                    const std::vector<std::uint32_t>& active, std::uint32_t& index) {
    const auto found = entity_index_.find(name);
    if (found == entity_index_.end() || entities_[found->second].external) {
      return fail(Kind::UnknownEntityReference, std::string(name));
    }
    index = found->second;
    // `active` holds entity indices raised by one, the same form as Frame::entity, where 0 means
    // the document. Hence the + 1 in the search.
    const bool looping = std::find(active.begin(), active.end(), index + 1) != active.end();
    if (looping || depth >= xml_entity_depth_max) return fail(Kind::EntityReferenceLoop);
    // Counted for each expansion and never reset, so the cap covers the whole document. A loop
    // check alone would not do: entities that each name the previous one ten times form no loop,
    // yet ten such levels would multiply the text by ten to the tenth.
    expanded_bytes_ += entities_[index].value.size();
    if (expanded_bytes_ > xml_entity_text_max_bytes) return fail(Kind::EntityReferenceLoop);
    return true;
  }

  // Attribute values start from this list, so an entity whose replacement text holds a tag with an
  // attribute naming that same entity is caught as a loop.
  std::vector<std::uint32_t> frame_entities() const {
    std::vector<std::uint32_t> out;
    for (const Frame& f : frames_) {
      if (f.entity != 0) out.push_back(f.entity);
    }
    return out;
  }

  // The document type definition

  bool doctype();
  bool external_id();
  bool quoted_literal(std::string_view& out);
  bool internal_subset();
  bool entity_declaration();
  bool entity_value(std::string_view raw, std::string_view& out);
  bool skip_markup_declaration();

  // Markup and content

  bool declaration();
  bool comment(bool make_node);
  bool instruction(bool make_node);
  bool cdata();
  bool start_tag();
  bool attribute();
  bool attribute_value(char quote, std::string_view& out);
  bool attribute_text(std::string_view text, std::size_t frame_base, bool in_tag, std::string& out,
                      std::vector<std::uint32_t>& active);
  bool open_element(std::size_t tag_offset, const QName& q, bool empty);
  bool resolve(std::string_view prefix, std::size_t at, std::uint32_t& ns);
  bool intern_namespace(std::string_view uri, std::uint32_t& ns);
  bool end_tag();
  bool char_data();
  bool content_reference();
  bool content();
  bool misc(bool prolog);

  bool add_node(XmlNode node, std::uint32_t& index) {
    // The document node that read() puts at index 0 counts as well: with a limit of 3 there is
    // room for two more nodes.
    if (doc_.nodes_.size() >= node_limit_) return fail(Kind::NodesLimitReached);
    // Relies on open_ holding just the ancestors. Text must be flushed before a tag is handled, or
    // it would get the wrong parent; with nothing open, the parent is the document node 0.
    node.parent = open_.empty() ? 0 : open_.back().node;
    index = static_cast<std::uint32_t>(doc_.nodes_.size());
    // `end` is one past the last node of the subtree. A node starts out as a leaf, and end_tag()
    // raises the value for elements that had content.
    node.end = index + 1;
    doc_.nodes_.push_back(node);
    return true;
  }

  // Character data gathers across references and CDATA sections into one text node; while it
  // is one unbroken slice of the document it stays a view.
  void text_view(std::size_t begin, std::size_t end) {
    if (!text_active_) {
      text_active_ = true;
      text_is_view_ = true;
      text_begin_ = begin;
      text_end_ = end;
      return;
    }
    if (text_is_view_ && text_end_ == begin) {
      text_end_ = end;
      return;
    }
    // A gap in the source forces a copy. In "ab<![CDATA[cd]]>" the first view is 0 to 2 and the
    // section's body 11 to 13, so the pieces are joined as "abcd" in text_owned_.
    text_append(main_.substr(begin, end - begin));
  }
  // Three states meet here: a pending view is first copied out of the document, with nothing
  // pending the buffer is cleared, and an already owned text is simply extended. Afterwards the
  // text is owned until flush_text().
  void text_append(std::string_view s) {
    if (text_active_ && text_is_view_) {
      text_owned_.assign(main_.substr(text_begin_, text_end_ - text_begin_));
    } else if (!text_active_) {
      text_owned_.clear();
    }
    text_active_ = true;
    text_is_view_ = false;
    text_owned_ += s;
  }
  // Ends the current text node and does nothing when no text is pending. An empty CDATA section
  // marks text as active, so on its own it yields a text node with empty text.
  bool flush_text() {
    if (!text_active_) return true;
    text_active_ = false;
    XmlNode node;
    node.kind = XmlNodeKind::Text;
    node.text = text_is_view_ ? main_.substr(text_begin_, text_end_ - text_begin_)
                              : keep(std::move(text_owned_));
    // A moved-from string has an unspecified value, so the buffer is set back to empty.
    text_owned_ = {};
    std::uint32_t index = 0;
    return add_node(node, index);
  }

  std::string_view main_;
  std::uint32_t node_limit_;
  XmlDocument doc_;
  std::optional<XmlError> error_;
  // The last frame is the one being read. The first is the document and stays for the whole
  // reading, as content() pops a frame only when it is not the document's.
  std::vector<Frame> frames_;
  std::vector<Entity> entities_;
  std::unordered_map<std::string_view, std::uint32_t> entity_index_;
  std::uint64_t expanded_bytes_ = 0;
  std::vector<OpenElement> open_;
  // A stack with the innermost declaration last. Elements cut it back to their mark when they
  // close, and the "xml" binding from read() stays at the bottom.
  std::vector<Binding> bindings_;
  std::unordered_map<std::string_view, std::uint32_t> namespace_index_;
  // The attributes of the tag being read, declarations included. start_tag() clears it and keeps
  // its storage for the next tag.
  std::vector<RawAttribute> raw_;
  std::uint64_t attribute_total_ = 0;
  // While text_is_view_ is set, the pending text is the range from text_begin_ to text_end_ in
  // main_; otherwise it is text_owned_. Neither means anything unless text_active_ is set.
  bool text_active_ = false;
  bool text_is_view_ = false;
  std::size_t text_begin_ = 0;
  std::size_t text_end_ = 0;
  std::string text_owned_;
};

// The document type definition

bool XmlReader::doctype() {
  advance(std::string_view("<!DOCTYPE").size());
  if (!require_space()) return false;
  // The name is read for its syntax and then dropped; it is not compared with the root element.
  std::string_view root_name;
  if (!name(root_name)) return false;
  // Remembered because white space is required before an external identifier but optional before
  // "[" and ">".
  bool spaced = skip_space();
  if (looking_at("SYSTEM") || looking_at("PUBLIC")) {
    if (!spaced) return fail_expected_class("a whitespace");
    if (!external_id()) return false;
    spaced = skip_space();
  }
  if (!at_end() && cur() == '[') {
    advance(1);
    if (!internal_subset()) return false;
    skip_space();
  }
  return expect('>');
}

// Returns the text between the quotes exactly as written. Its characters are not checked here, so
// a caller that keeps the text has to do that, as entity_declaration() does.
bool XmlReader::quoted_literal(std::string_view& out) {
  if (at_end()) return fail_end();
  const char quote = cur();
  if (quote != '"' && quote != '\'') return fail_expected_class("a quote");
  advance(1);
  const std::size_t close = rest().find(quote);
  if (close == std::string_view::npos) {
    top().pos = top().text.size();
    return fail_end();
  }
  out = rest().substr(0, close);
  advance(close + 1);
  return true;
}

// SYSTEM "literal" or PUBLIC "id" "literal"; the literals are never used to fetch anything.
bool XmlReader::external_id() {
  const std::size_t at = offset();
  const bool is_public = looking_at("PUBLIC");
  // Both keywords are six bytes long. The callers have already seen one of them at this position.
  advance(6);
  std::string_view literal;
  if (!skip_space() || at_end() || (cur() != '"' && cur() != '\'')) {
    if (at_end()) return fail_end();
    return fail_at(at, Kind::InvalidExternalId);
  }
  if (!quoted_literal(literal)) return false;
  if (!is_public) return true;
  if (!skip_space() || at_end() || (cur() != '"' && cur() != '\'')) {
    if (at_end()) return fail_end();
    return fail_at(at, Kind::InvalidExternalId);
  }
  return quoted_literal(literal);
}

// Reads one declaration per turn up to the closing "]". A "]" inside a quoted value or a comment
// does not end the subset, because the handler for that declaration has already stepped over it.
bool XmlReader::internal_subset() {
  for (;;) {
    skip_space();
    if (at_end()) return fail_end();
    if (cur() == ']') {
      advance(1);
      return true;
    }
    bool ok = false;
    if (looking_at("<!ENTITY")) {
      ok = entity_declaration();
    } else if (looking_at("<!ELEMENT") || looking_at("<!ATTLIST") || looking_at("<!NOTATION")) {
      ok = skip_markup_declaration();
    } else if (looking_at("<!--")) {
      ok = comment(false);
    } else if (looking_at("<?")) {
      ok = instruction(false);
    } else if (cur() == '%') {
      // A parameter entity reference: never expanded.
      advance(1);
      std::string_view pe;
      if (!name(pe)) return false;
      if (at_end()) return fail_end();
      if (cur() != ';') return fail(Kind::MalformedEntityReference);
      advance(1);
      ok = true;
    } else {
      return fail(Kind::UnknownToken);
    }
    if (!ok) return false;
  }
}

// Finds the ">" that ends the declaration, passing over any inside quotes, as in an attribute
// default of ">". A quote of the other kind inside a literal is ordinary text. Nothing is
// recorded, so defaults from an ATTLIST are not added to elements.
bool XmlReader::skip_markup_declaration() {
  char quote = 0;
  while (!at_end()) {
    const char c = cur();
    advance(1);
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return true;
    }
  }
  return fail_end();
}

bool XmlReader::entity_declaration() {
  advance(std::string_view("<!ENTITY").size());
  if (!require_space()) return false;
  bool parameter = false;
  if (!at_end() && cur() == '%') {
    parameter = true;
    advance(1);
    if (!require_space()) return false;
  }
  std::string_view entity_name;
  if (!name(entity_name)) return false;
  if (!require_space()) return false;
  Entity entity;
  if (!at_end() && (cur() == '"' || cur() == '\'')) {
    // `raw` begins one byte after the opening quote, so value_start + i is the place of raw[i] in
    // the frame. It is needed because step_char() cannot work out that position for a part of the
    // frame's text.
    const std::size_t value_start = top().pos + 1;
    std::string_view raw;
    if (!quoted_literal(raw)) return false;
    for (std::size_t i = 0; i < raw.size();) {
      if (static_cast<unsigned char>(raw[i]) >= 0x20 && static_cast<unsigned char>(raw[i]) < 0x80) {
        ++i;
        continue;
      }
      const std::size_t saved = top().pos;
      top().pos = value_start + i;
      const bool ok = step_char(raw, i);
      top().pos = saved;
      if (!ok) return false;
    }
    if (!entity_value(raw, entity.value)) return false;
  } else if (looking_at("SYSTEM") || looking_at("PUBLIC")) {
    if (!external_id()) return false;
    const bool spaced = skip_space();
    if (looking_at("NDATA")) {
      if (!spaced) return fail_expected_class("a whitespace");
      advance(5);
      std::string_view notation;
      if (!require_space() || !name(notation)) return false;
    }
    // Set for unparsed (NDATA) entities too. The name still gets an entry, so a later internal
    // declaration of the same name does not replace it.
    entity.external = true;
  } else {
    if (at_end()) return fail_end();
    return fail(Kind::InvalidExternalId);
  }
  skip_space();
  if (!expect('>')) return false;
  char predefined = 0;
  // Parameter entities are never expanded, and the first declaration of a name is binding.
  if (!parameter && !is_predefined(entity_name, predefined) &&
      !entity_index_.contains(entity_name)) {
    // The index must be taken before the push, as it is the slot the entity is about to fill. The
    // key is a view of the name in the document.
    entity_index_.emplace(entity_name, static_cast<std::uint32_t>(entities_.size()));
    entities_.push_back(entity);
  }
  return true;
}

// Character references are replaced when the entity is declared; entity references stay for
// the expansion.
bool XmlReader::entity_value(std::string_view raw, std::string_view& out) {
  if (raw.find("&#") == std::string_view::npos && raw.find('\r') == std::string_view::npos) {
    out = raw;
    return true;
  }
  // Line ends go first, so a "\r" written as "&#13;" survives: it appears only afterwards. The
  // later readers of entity text rely on this and do not normalise it again.
  const std::string text = normalise_line_ends(raw);
  std::string value;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "&#") != 0) {
      value += text[i++];
      continue;
    }
    Reference r;
    if (!reference(text, i, r)) return false;
    // The result is not scanned again here. "&#38;lt;" is stored as "&lt;", which yields the
    // character "<" when expanded, while "&#60;" is stored as a bare "<", which counts as markup
    // in content and is refused in an attribute value.
    core::append_utf8(value, r.ch);
    i += r.length;
  }
  out = keep(std::move(value));
  return true;
}

// Markup and content

bool XmlReader::declaration() {
  advance(5);  // "<?xml"
  // read() calls this only when white space follows "<?xml", so the result needs no check.
  skip_space();
  if (!looking_at("version")) return fail(Kind::InvalidString, "version");
  advance(7);
  const auto eq_and_value = [&](std::string_view& value) {
    skip_space();
    if (!expect('=')) return false;
    skip_space();
    return quoted_literal(value);
  };
  std::string_view value;
  if (!eq_and_value(value)) return false;
  bool spaced = skip_space();
  if (looking_at("encoding")) {
    if (!spaced) return fail_expected_class("a whitespace");
    advance(8);
    // The text is UTF-8 already; a declared encoding changes nothing.
    if (!eq_and_value(value)) return false;
    spaced = skip_space();
  }
  if (looking_at("standalone")) {
    if (!spaced) return fail_expected_class("a whitespace");
    advance(10);
    const std::size_t at = offset();
    if (!eq_and_value(value)) return false;
    // The inner quotes complete the ones in the error text, which then reads "expected 'yes' or
    // 'no'".
    if (value != "yes" && value != "no") return fail_at(at, Kind::InvalidString, "yes' or 'no");
    skip_space();
  }
  if (!looking_at("?>")) {
    if (at_end()) return fail_end();
    return fail(Kind::InvalidString, "?>");
  }
  advance(2);
  return true;
}

bool XmlReader::comment(bool make_node) {
  const std::size_t at = offset();
  advance(4);  // "<!--"
  const std::string_view t = top().text;
  std::size_t i = top().pos;
  bool has_cr = false;
  for (;;) {
    if (i >= t.size()) {
      top().pos = i;
      return fail_end();
    }
    if (t[i] == '-' && i + 1 < t.size() && t[i + 1] == '-') {
      if (i + 2 >= t.size()) {
        top().pos = t.size();
        return fail_end();
      }
      // Two hyphens may appear only as part of "-->". In "<!--a--->" the first pair is followed by
      // a third hyphen, so the comment is refused, and the error is placed at its start.
      if (t[i + 2] != '>') return fail_at(at, Kind::InvalidComment);
      break;
    }
    if (t[i] == '\r') has_cr = true;
    if (static_cast<unsigned char>(t[i]) >= 0x20 || t[i] == '\t' || t[i] == '\n' || t[i] == '\r') {
      if (static_cast<unsigned char>(t[i]) < 0x80) {
        ++i;
        continue;
      }
    }
    if (!step_char(t, i)) return false;
  }
  const std::string_view body = t.substr(top().pos, i - top().pos);
  top().pos = i + 3;
  // Comments inside the document type definition are checked like others but leave no node.
  if (!make_node) return true;
  XmlNode node;
  node.kind = XmlNodeKind::Comment;
  node.text = has_cr || !in_document() ? keep(normalise_line_ends(body)) : body;
  std::uint32_t index = 0;
  return add_node(node, index);
}

bool XmlReader::instruction(bool make_node) {
  const std::size_t at = offset();
  advance(2);  // "<?"
  std::string_view target;
  if (!name(target)) return false;
  // The target "xml" in any mix of cases is reserved for the declaration, which read() handles
  // before anything else. The size test lets longer targets such as "xml-stylesheet" through.
  if (target.size() == 3 && core::ascii_lower(target) == "xml") {
    return fail_at(at, Kind::UnexpectedDeclaration);
  }
  std::string_view body;
  if (!looking_at("?>")) {
    if (!require_space()) return false;
    std::size_t end = 0;
    if (!chars_until("?>", end)) return false;
    body = top().text.substr(top().pos, end - top().pos);
    top().pos = end;
  }
  // Both ways lead here with the position on "?>": directly after the target, or where
  // chars_until() found it. In the first case the body stays empty.
  advance(2);
  if (!make_node) return true;
  XmlNode node;
  node.kind = XmlNodeKind::Instruction;
  node.name = target;
  node.text = body.find('\r') != std::string_view::npos ? keep(normalise_line_ends(body)) : body;
  std::uint32_t index = 0;
  return add_node(node, index);
}

bool XmlReader::cdata() {
  advance(9);  // "<![CDATA["
  std::size_t i = 0;
  if (!chars_until("]]>", i)) return false;
  const std::string_view body = top().text.substr(top().pos, i - top().pos);
  if (in_document()) {
    if (body.find('\r') == std::string_view::npos) {
      text_view(top().pos, i);
    } else {
      text_append(normalise_line_ends(body));
    }
  } else {
    // Entity text had its line ends normalised when it was declared, so it is added unchanged. It
    // is also no slice of the document at the right offset, which rules out text_view().
    text_append(body);
  }
  top().pos = i + 3;
  return true;
}

bool XmlReader::start_tag() {
  const std::size_t tag_offset = offset();
  advance(1);
  QName q;
  if (!qualified_name(q)) return false;
  raw_.clear();
  bool empty = false;
  for (;;) {
    const bool spaced = skip_space();
    if (at_end()) return fail_end();
    if (cur() == '/') {
      advance(1);
      if (!expect('>')) return false;
      // "/" must be followed at once by ">", so "< a / >" style spacing after the slash is an
      // error.
      empty = true;
      break;
    }
    if (cur() == '>') {
      advance(1);
      break;
    }
    // `spaced` belongs to the white space just before this attribute, so `b="1"c="2"` fails at the
    // "c", while a tag may end with or without a blank.
    if (!spaced) return fail_expected_class("a whitespace");
    if (!attribute()) return false;
  }
  return open_element(tag_offset, q, empty);
}

bool XmlReader::attribute() {
  RawAttribute a;
  a.offset = offset();
  QName q;
  if (!qualified_name(q)) return false;
  a.qname = q.qname;
  a.prefix = q.prefix;
  a.local = q.local;
  skip_space();
  if (!expect('=')) return false;
  skip_space();
  if (at_end()) return fail_end();
  const char quote = cur();
  if (quote != '"' && quote != '\'') return fail_expected_class("a quote");
  advance(1);
  if (!attribute_value(quote, a.value)) return false;
  raw_.push_back(a);
  return true;
}

bool XmlReader::attribute_value(char quote, std::string_view& out) {
  const std::string_view t = top().text;
  const std::size_t start = top().pos;
  std::size_t i = start;
  bool plain = true;
  // The closing quote is looked for in the text as written, before anything is expanded. A quote
  // that comes from a reference or an entity therefore becomes part of the value.
  while (i < t.size() && t[i] != quote) {
    const auto b = static_cast<unsigned char>(t[i]);
    if (b == '<') {
      top().pos = i;
      return fail(Kind::InvalidAttributeValue);
    }
    if (b == '&' || b == '\t' || b == '\n' || b == '\r') {
      plain = false;
      ++i;
    } else if (b >= 0x20 && b < 0x80) {
      ++i;
    } else if (!step_char(t, i)) {
      return false;
    }
  }
  if (i >= t.size()) {
    top().pos = i;
    return fail_end();
  }
  const std::string_view raw = t.substr(start, i - start);
  // A value without references or white space other than blanks is used as a view; the others have
  // to be rebuilt and are stored with the document.
  if (plain) {
    out = raw;
  } else {
    std::string value;
    std::vector<std::uint32_t> active = frame_entities();
    if (!attribute_text(raw, start, true, value, active)) return false;
    out = keep(std::move(value));
  }
  // attribute_text() moves the reading position to each reference for its errors, so the end is
  // set from `i`, not by advancing.
  top().pos = i + 1;
  return true;
}

// White space becomes blanks and references are replaced, recursively for entities. `in_tag`:
// the text is the attribute as written, at `frame_base` of the current frame.
bool XmlReader::attribute_text(std::string_view text, std::size_t frame_base, bool in_tag,
                               std::string& out, std::vector<std::uint32_t>& active) {
  for (std::size_t j = 0; j < text.size();) {
    const char c = text[j];
    // attribute_value() has already refused a "<" in the written text, so this one comes from an
    // entity's replacement text. A "<" written as "&lt;" does not pass here, since references are
    // handled below.
    if (c == '<') return fail(Kind::InvalidAttributeValue);
    if (c == '\r' || c == '\t' || c == '\n') {
      out += ' ';
      // Only text straight from the document can still hold an unnormalised "\r\n", which counts
      // as one line end and gives one blank. In entity text the same two characters came from
      // character references and give two blanks.
      const bool line_end_pair =
          c == '\r' && in_tag && in_document() && j + 1 < text.size() && text[j + 1] == '\n';
      j += line_end_pair ? 2 : 1;
      continue;
    }
    if (c != '&') {
      out += c;
      ++j;
      continue;
    }
    // Inside an entity the position stays on the reference in the tag, which is the place a reader
    // of the document can find.
    if (in_tag) top().pos = frame_base + j;
    Reference r;
    if (!reference(text, j, r)) return false;
    j += r.length;
    if (r.is_char) {
      // Added as it is: "&#10;" keeps its line feed, whereas a line feed typed into the value
      // became a blank above.
      core::append_utf8(out, r.ch);
      continue;
    }
    std::uint32_t index = 0;
    if (!enter_entity(r.name, active.size(), active, index)) return false;
    active.push_back(index + 1);
    if (!attribute_text(entities_[index].value, 0, false, out, active)) return false;
    active.pop_back();
  }
  return true;
}

// Gives equal URIs the same index, so that namespaces can be compared as numbers. The empty URI is
// index 0, which lets xmlns="" cancel an outer default namespace.
bool XmlReader::intern_namespace(std::string_view uri, std::uint32_t& ns) {
  if (uri.empty()) {
    ns = 0;
    return true;
  }
  const auto found = namespace_index_.find(uri);
  if (found != namespace_index_.end()) {
    ns = found->second;
    return true;
  }
  if (doc_.namespaces_.size() > namespaces_max) return fail(Kind::NamespacesLimitReached);
  ns = static_cast<std::uint32_t>(doc_.namespaces_.size());
  doc_.namespaces_.push_back(uri);
  namespace_index_.emplace(uri, ns);
  return true;
}

bool XmlReader::resolve(std::string_view prefix, std::size_t at, std::uint32_t& ns) {
  // Searched from the newest binding back, so an inner declaration hides an outer one with the
  // same prefix.
  for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b) {
    if (b->prefix == prefix) {
      ns = b->ns;
      return true;
    }
  }
  if (prefix.empty()) {
    ns = 0;
    return true;
  }
  return fail_at(at, Kind::UnknownNamespace, std::string(prefix));
}

bool XmlReader::open_element(std::size_t tag_offset, const QName& q, bool empty) {
  // Namespace declarations first, so a prefix declared twice is named as such.
  const std::size_t mark = bindings_.size();
  for (const RawAttribute& a : raw_) {
    const bool prefixed = a.prefix == "xmlns";
    if (!prefixed && !(a.prefix.empty() && a.local == "xmlns")) continue;
    const std::string_view declared = prefixed ? a.local : std::string_view{};
    if (declared == "xmlns") return fail_at(a.offset, Kind::UnexpectedXmlnsUri);
    if (declared == "xml") {
      if (a.value != xml_namespace) return fail_at(a.offset, Kind::InvalidXmlPrefixUri);
      // read() has bound "xml" for the whole document, so a correct redeclaration adds nothing.
      continue;
    }
    if (a.value == xml_namespace) return fail_at(a.offset, Kind::UnexpectedXmlUri);
    if (a.value == xmlns_namespace) return fail_at(a.offset, Kind::UnexpectedXmlnsUri);
    // The search starts at `mark`, so only this tag's own declarations count as repeats. Hiding a
    // prefix of an outer element is allowed.
    for (std::size_t b = mark; b < bindings_.size(); ++b) {
      if (bindings_[b].prefix == declared) {
        return fail_at(a.offset, Kind::DuplicatedNamespace, std::string(declared));
      }
    }
    std::uint32_t ns = 0;
    if (!intern_namespace(a.value, ns)) return false;
    bindings_.push_back(Binding{declared, ns});
  }

  // Attributes written twice.
  const auto is_declaration = [](const RawAttribute& a) {
    return a.prefix == "xmlns" || (a.prefix.empty() && a.local == "xmlns");
  };
  // Up to 16 attributes need at most 16 * 15 / 2 = 120 comparisons, which avoids building a set.
  // Above that, the set keeps the cost from growing with the square of the count.
  if (raw_.size() <= attributes_compared_pairwise) {
    for (std::size_t i = 1; i < raw_.size(); ++i) {
      for (std::size_t k = 0; k < i; ++k) {
        if (!is_declaration(raw_[i]) && raw_[k].qname == raw_[i].qname) {
          return fail_at(raw_[i].offset, Kind::DuplicatedAttribute, std::string(raw_[i].qname));
        }
      }
    }
  } else {
    std::unordered_set<std::string_view> seen;
    for (const RawAttribute& a : raw_) {
      if (!is_declaration(a) && !seen.insert(a.qname).second) {
        return fail_at(a.offset, Kind::DuplicatedAttribute, std::string(a.qname));
      }
    }
  }

  XmlNode node;
  node.kind = XmlNodeKind::Element;
  node.name = q.local;
  if (q.prefix == "xmlns") return fail_at(tag_offset, Kind::InvalidElementNamePrefix);
  // Must come after the declarations above, because an element may use a prefix that it declares
  // itself, as in <p:a xmlns:p="u"/>.
  if (!resolve(q.prefix, tag_offset, node.ns)) return false;

  const std::size_t first = doc_.attributes_.size();
  for (const RawAttribute& a : raw_) {
    if (is_declaration(a)) continue;
    XmlAttribute out;
    out.name = a.local;
    out.value = a.value;
    // An attribute without a prefix is not looked up, so the default namespace applies to elements
    // but not to attributes.
    if (!a.prefix.empty() && !resolve(a.prefix, a.offset, out.ns)) return false;
    doc_.attributes_.push_back(out);
  }
  // The same local name in the same namespace under two prefixes.
  const std::size_t count = doc_.attributes_.size() - first;
  // Written names differ here, so the check has to wait for the resolved namespaces: with p and q
  // bound to one URI, p:x and q:x are the same attribute. The second loop condition leaves larger
  // counts to the set below.
  for (std::size_t i = 1; i < count && count <= attributes_compared_pairwise; ++i) {
    for (std::size_t k = 0; k < i; ++k) {
      const XmlAttribute& x = doc_.attributes_[first + k];
      const XmlAttribute& y = doc_.attributes_[first + i];
      if (x.ns == y.ns && x.name == y.name) {
        return fail_at(tag_offset, Kind::DuplicatedAttribute, std::string(y.name));
      }
    }
  }
  if (count > attributes_compared_pairwise) {
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < count; ++i) {
      const XmlAttribute& a = doc_.attributes_[first + i];
      // A local name holds no colon, so the number and the name cannot run together: namespace 2
      // with name "a" gives "2:a".
      if (!seen.insert(std::to_string(a.ns) + ":" + std::string(a.name)).second) {
        return fail_at(tag_offset, Kind::DuplicatedAttribute, std::string(a.name));
      }
    }
  }
  attribute_total_ += count;
  // Checked before the casts below, so the index of the first attribute and the count fit into 32
  // bits.
  if (attribute_total_ > attributes_max) return fail(Kind::AttributesLimitReached);
  node.first_attribute = static_cast<std::uint32_t>(first);
  node.attribute_count = static_cast<std::uint32_t>(count);

  std::uint32_t index = 0;
  if (!add_node(node, index)) return false;
  if (empty) {
    // An empty element gets no end tag that would drop its declarations, so they go at once. It is
    // not pushed on open_ either, so a root like <a/> leaves content() nothing to do.
    bindings_.resize(mark);
  } else {
    open_.push_back(OpenElement{index, q.qname, mark, frames_.size() - 1});
  }
  return true;
}

// Needs an open element, which content() guarantees by running only while there is one. At the top
// level, "</" reaches start_tag() instead and fails there as an invalid name.
bool XmlReader::end_tag() {
  const std::size_t at = offset();
  advance(2);  // "</"
  QName q;
  if (!qualified_name(q)) return false;
  skip_space();
  if (at_end() || cur() != '>') return fail_expected('>');
  const OpenElement open = open_.back();
  // An entity may not close an element that was opened outside it. This is tested before the
  // names, so a matching name does not help.
  if (open.frame != frames_.size() - 1) return fail_at(at, Kind::UnexpectedEntityCloseTag);
  // Names are compared as written: <p:a> is not closed by </q:a>, even if both prefixes mean the
  // same namespace.
  if (q.qname != open.qname)
    return fail_at(at, Kind::UnexpectedCloseTag, std::string(open.qname), std::string(q.qname));
  advance(1);
  // All nodes added since the start tag lie inside the element. For <a><b/>t</a>, a is node 1, b
  // is 2 and the text 3, so a's end becomes 4.
  doc_.nodes_[open.node].end = static_cast<std::uint32_t>(doc_.nodes_.size());
  bindings_.resize(open.binding_mark);
  open_.pop_back();
  return true;
}

bool XmlReader::char_data() {
  const std::string_view t = top().text;
  const std::size_t start = top().pos;
  std::size_t i = start;
  bool has_cr = false;
  while (i < t.size()) {
    const auto b = static_cast<unsigned char>(t[i]);
    // Stops in front of markup or a reference and leaves it to content(). The text stays pending,
    // so what follows a reference can join the same node.
    if (b == '<' || b == '&') break;
    if (b == ']' && t.compare(i, 3, "]]>") == 0) {
      top().pos = i;
      return fail(Kind::InvalidCharacterData);
    }
    if ((b >= 0x20 && b < 0x80) || b == '\t' || b == '\n') {
      ++i;
    } else if (b == '\r') {
      has_cr = true;
      ++i;
    } else if (!step_char(t, i)) {
      return false;
    }
  }
  const std::string_view slice = t.substr(start, i - start);
  if (!in_document()) {
    text_append(slice);
  } else if (has_cr) {
    text_append(normalise_line_ends(slice));
  } else {
    text_view(start, i);
  }
  top().pos = i;
  return true;
}

bool XmlReader::content_reference() {
  Reference r;
  if (!reference(top().text, top().pos, r)) return false;
  if (r.is_char) {
    std::string ch;
    core::append_utf8(ch, r.ch);
    // Goes straight into the text and is not scanned again, so "&lt;" gives a literal "<" and
    // never starts a tag.
    text_append(ch);
    advance(r.length);
    return true;
  }
  const std::vector<std::uint32_t> active = frame_entities();
  std::uint32_t index = 0;
  if (!enter_entity(r.name, active.size(), active, index)) return false;
  // Read before the new frame is pushed. Inside an entity offset() already gives the outermost
  // reference, so nested frames all pass on that same place in the document.
  const std::size_t reference_offset = offset();
  // The referring frame is moved past the ";" first, because top() means the new frame after the
  // push. When that frame is popped, reading goes on right behind the reference.
  advance(r.length);
  frames_.push_back(Frame{entities_[index].value, 0, open_.size(), reference_offset, index + 1});
  return true;
}

// Everything inside the root element, until it closes.
bool XmlReader::content() {
  while (!open_.empty()) {
    if (at_end()) {
      if (in_document()) {
        if (!flush_text()) return false;
        return fail_at(main_.size(), Kind::UnclosedRootNode);
      }
      // An element the entity opened must close inside it.
      if (open_.size() != top().open_at_start) return fail(Kind::UnknownToken);
      // Pending text is not flushed here, so "a&e;b" with plain text in e becomes a single text
      // node.
      frames_.pop_back();
      continue;
    }
    const char c = cur();
    bool ok = true;
    if (c == '&') {
      ok = content_reference();
    } else if (c != '<') {
      ok = char_data();
    } else if (looking_at("<![CDATA[")) {
      ok = cdata();
    } else {
      // Text and CDATA sections have been dealt with above; what follows makes a node or closes an
      // element. The text before it must become a node first to keep document order and its
      // parent.
      if (!flush_text()) return false;
      if (looking_at("</"))
        ok = end_tag();
      else if (looking_at("<!--"))
        ok = comment(true);
      else if (looking_at("<?"))
        ok = instruction(true);
      else if (looking_at("<!"))
        ok = fail(Kind::UnknownToken);
      else
        ok = start_tag();
    }
    if (!ok) return false;
  }
  return true;
}

// Comments, instructions and white space around the root element; in the prolog also the
// document type definition. Stops before the root's start tag, or at the end of the epilog.
bool XmlReader::misc(bool prolog) {
  bool seen_doctype = false;
  for (;;) {
    skip_space();
    if (at_end()) return prolog ? fail(Kind::NoRootNode) : true;
    bool ok = false;
    if (looking_at("<!--")) {
      ok = comment(true);
    } else if (looking_at("<?")) {
      ok = instruction(true);
    } else if (prolog && !seen_doctype && looking_at("<!DOCTYPE")) {
      seen_doctype = true;
      ok = doctype();
    } else if (prolog && cur() == '<' && !looking_at("<!")) {
      return true;
    } else {
      return fail(Kind::UnknownToken);
    }
    if (!ok) return false;
  }
}

// Serves for one document, since the result is moved out at the end. Control runs through the
// prolog, the root's start tag, its content and the epilog, and the first step that returns false
// ends it with the error in error_.
std::expected<XmlDocument, XmlError> XmlReader::read() {
  frames_.push_back(Frame{main_, 0, 0, 0, 0});
  // Positions matter: index 0 is no namespace and index 1 the "xml" one, and the two lines below
  // refer to it as 1.
  doc_.namespaces_ = {std::string_view{}, xml_namespace};
  namespace_index_.emplace(xml_namespace, 1);
  bindings_.push_back(Binding{"xml", 1});
  // Node 0 is the document itself. It has to exist before any other node, as add_node() uses 0 as
  // the parent at the top level.
  doc_.nodes_.push_back(XmlNode{});
  if (looking_at("\xEF\xBB\xBF")) advance(3);
  // The test of the sixth byte keeps "<?xml-stylesheet" from being taken for a declaration; misc()
  // reads it as an ordinary instruction.
  if (looking_at("<?xml") && rest().size() > 5 && is_space(rest()[5])) {
    if (!declaration()) return std::unexpected(*error_);
  }
  const bool ok = misc(true) && start_tag() && content() && misc(false);
  if (!ok) return std::unexpected(*error_);
  doc_.nodes_[0].end = static_cast<std::uint32_t>(doc_.nodes_.size());
  return std::move(doc_);
}

// Document queries

std::span<const XmlAttribute> XmlDocument::attributes(std::uint32_t node) const {
  // The index is not checked, so it must belong to this document. An element's attributes lie next
  // to each other in one shared list.
  const XmlNode& n = nodes_[node];
  return std::span<const XmlAttribute>(attributes_).subspan(n.first_attribute, n.attribute_count);
}

std::optional<std::string_view> XmlDocument::attribute(std::uint32_t node,
                                                       std::string_view name) const {
  for (const XmlAttribute& a : attributes(node)) {
    // Finds only attributes without a namespace; one written with a prefix such as xml:lang has to
    // be looked up through attributes(). An attribute with an empty value gives an empty view, not
    // nullopt.
    if (a.ns == 0 && a.name == name) return a.value;
  }
  return std::nullopt;
}

std::uint32_t XmlDocument::root_element() const {
  // Going from a node to its `end` skips the whole subtree, so this visits just the top level. In
  // <!--x--><a><b/></a> the comment is node 1 with end 2, and node 2 is the root. The result 0
  // means no element was found.
  for (std::uint32_t c = 1; c < nodes_[0].end; c = nodes_[c].end) {
    if (nodes_[c].kind == XmlNodeKind::Element) return c;
  }
  return 0;
}

std::expected<XmlDocument, XmlError> read_xml(std::string_view text, std::uint32_t node_limit) {
  // The reader is gone after the return, but the document still refers to `text`, which the caller
  // must keep unchanged while using it.
  XmlReader reader(text, node_limit);
  return reader.read();
}

}  // namespace kinu::io
