// The SVG pre-scan: one walk over the nodes with per-node arrays, then the memoised count of
// elements once <use> references are followed.
#include "svg/import/prescan.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "text.hpp"

namespace kinu::io {

namespace {

// The ceiling saturating_add stops at, so a sum too large to hold still compares above the limits
// instead of wrapping to a small number. UseCounts::not_computed has the same value, yet the two
// can't be confused: check_svg_use stores no count above svg_expanded_elements_max.
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();
// Shapes whose points a marker may sit on, counted as a fixed number of points.
constexpr std::uint64_t fixed_shape_marker_points = 8;

// Examined without a note ("image", and "use" or "style" for some values, get one).
constexpr std::string_view accepted_names[] = {"a",
                                               "g",
                                               "svg",
                                               "defs",
                                               "symbol",
                                               "switch",
                                               "line",
                                               "path",
                                               "rect",
                                               "circle",
                                               "ellipse",
                                               "polyline",
                                               "polygon",
                                               "mask",
                                               "clipPath",
                                               "pattern",
                                               "marker",
                                               "stop",
                                               "linearGradient",
                                               "radialGradient",
                                               "tspan",
                                               "tref",
                                               "textPath",
                                               "filter",
                                               "feBlend",
                                               "feColorMatrix",
                                               "feComponentTransfer",
                                               "feComposite",
                                               "feConvolveMatrix",
                                               "feDiffuseLighting",
                                               "feDisplacementMap",
                                               "feDistantLight",
                                               "feDropShadow",
                                               "feFlood",
                                               "feFuncA",
                                               "feFuncB",
                                               "feFuncG",
                                               "feFuncR",
                                               "feGaussianBlur",
                                               "feImage",
                                               "feMerge",
                                               "feMergeNode",
                                               "feMorphology",
                                               "feOffset",
                                               "fePointLight",
                                               "feSpecularLighting",
                                               "feSpotLight",
                                               "feTile",
                                               "feTurbulence",
                                               "image",
                                               "use",
                                               "style"};

// Compares with case, so "clippath" is not accepted for "clipPath". The answer decides more than a
// note: scan_svg_xml looks inside accepted elements and passes over the whole subtree of the
// others.
bool is_accepted(std::string_view name) {
  return std::find(std::begin(accepted_names), std::end(accepted_names), name) !=
         std::end(accepted_names);
}

// Picks the wording of the note; these elements are skipped like other unaccepted ones.
bool is_animation(std::string_view name) {
  return name == "animate" || name == "set" || name == "animateMotion" || name == "animateColor" ||
         name == "animateTransform";
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Comparing a with u64_max - b keeps the test itself from overflowing; a + b > u64_max could
  // never be true.
  return a > u64_max - b ? u64_max : a + b;
}

// Whether a * b passes the limit, overflow counting as passing.
bool product_exceeds(std::uint64_t a, std::uint64_t b, std::uint64_t limit) {
  // A zero factor must be ruled out first, because the next line divides by b.
  if (a == 0 || b == 0) return false;
  // The division rounds down, so an a above it is certain to overflow, and the multiplication
  // below is reached only when it fits.
  if (a > u64_max / b) return true;
  return a * b > limit;
}

// Maximal runs of ASCII digits and ".": "-1.5" and "12" are one each, "1e5" two.
std::uint64_t numeric_runs(std::string_view text) {
  std::uint64_t runs = 0;
  bool in_run = false;
  for (char c : text) {
    const bool part = (c >= '0' && c <= '9') || c == '.';
    // Counts the step from outside a run to inside, so the four coordinates of "M0 0L10 5" give 4
    // however many digits they have.
    if (part && !in_run) ++runs;
    in_run = part;
  }
  return runs;
}

// An empty id counts as none. The id is copied, so the note does not depend on the document
// staying alive.
std::optional<std::string> note_id(const XmlDocument& doc, std::uint32_t node) {
  const std::optional<std::string_view> id = attribute_any_ns(doc, node, "id");
  if (!id || id->empty()) return std::nullopt;
  return std::string(*id);
}

// The text of a style element: its first child when that is a text node.
std::optional<std::string_view> style_text(const XmlDocument& doc, std::uint32_t node) {
  // Nodes lie in document order with descendants directly after their ancestor, and end is one
  // past the last of them. So node + 1 is the first child unless it reaches end, which must be
  // tested before that node is read.
  const std::uint32_t first = node + 1;
  if (first >= doc.node(node).end || doc.node(first).kind != XmlNodeKind::Text) return std::nullopt;
  return doc.node(first).text;
}

IoError limit_error(std::string text) { return IoError::format(std::move(text)); }

}  // namespace

bool is_svg_element(const XmlDocument& doc, std::uint32_t node) {
  const XmlNode& n = doc.node(node);
  return n.kind == XmlNodeKind::Element && (n.ns == 0 || doc.namespace_name(n.ns) == svg_namespace);
}

std::optional<std::string_view> attribute_any_ns(const XmlDocument& doc, std::uint32_t node,
                                                 std::string_view name) {
  // Namespaces are not compared, so xlink:href and plain href both answer to "href". When an
  // element has both, the one listed first wins.
  for (const XmlAttribute& a : doc.attributes(node)) {
    if (a.name == name) return a.value;
  }
  return std::nullopt;
}

// The text of the result is a view into the document's attribute, so the document must outlive it.
// White space around the reference is dropped before the "#" is looked for.
UseHref use_href(const XmlDocument& doc, std::uint32_t element) {
  const std::optional<std::string_view> href = attribute_any_ns(doc, element, "href");
  if (!href) return {};
  const std::string_view trimmed = core::trim_white_space(*href);
  if (trimmed.starts_with('#')) return UseHref{UseHref::Kind::Local, trimmed.substr(1)};
  return UseHref{UseHref::Kind::External, trimmed};
}

// A depth-first count that stores each finished element in memo, so a target used many times is
// walked once. A group of 3 paths counts 4, and a use of it counts 1 + 4 = 5. Ten such uses in
// another group give 1 + 10 * 5 = 51, which is how nested references grow so fast. The memo needs
// one entry per node before the first call.
std::expected<std::uint64_t, IoError> check_svg_use(
    const XmlDocument& doc, std::uint32_t element,
    const std::unordered_map<std::string_view, std::uint32_t>& id_map, UseCounts& memo,
    std::uint32_t depth) {
  // This reference stays good through the recursion because the vector is never resized here.
  std::uint64_t& slot = memo.counts[element];
  // The element is being counted further up the call stack, so the reference leads back into
  // itself. Returning 0 ends the recursion; without this test the marker value would be added as
  // if it were a count.
  if (slot == UseCounts::in_progress) return 0;
  if (slot != UseCounts::not_computed) return slot;
  // Depth grows both for a child and for a followed reference, so it bounds the call stack. Stored
  // counts are returned before this test and are not refused for depth.
  if (depth > svg_use_depth_max) {
    return std::unexpected(
        limit_error("The SVG chains <use> references too deeply. It was not imported."));
  }
  // Has to be set before any recursion, or a cycle would not be recognised.
  slot = UseCounts::in_progress;
  const auto too_many = [] {
    return limit_error(
        "The SVG would contain more than " + std::to_string(svg_expanded_elements_max) +
        " elements once its <use> references are expanded (a \"use\" bomb or an extremely complex "
        "drawing). It was not imported.");
  };
  std::uint64_t count = 1;
  const XmlNode& n = doc.node(element);
  // Jumping to end moves from sibling to sibling; deeper elements are counted by the recursive
  // call.
  for (std::uint32_t c = element + 1; c < n.end; c = doc.node(c).end) {
    if (doc.node(c).kind != XmlNodeKind::Element) continue;
    auto child = check_svg_use(doc, c, id_map, memo, depth + 1);
    if (!child) return child;
    count = saturating_add(count, *child);
    // Tested after every addition, so the walk stops as soon as the limit is passed.
    if (count > svg_expanded_elements_max) return std::unexpected(too_many());
  }
  if (n.name == "use") {
    const UseHref href = use_href(doc, element);
    // A reference that is missing, external or names an unknown id leaves the use counting as
    // itself and its children.
    if (href.kind == UseHref::Kind::Local) {
      if (const auto target = id_map.find(href.text); target != id_map.end()) {
        auto used = check_svg_use(doc, target->second, id_map, memo, depth + 1);
        if (!used) return used;
        count = saturating_add(count, *used);
        if (count > svg_expanded_elements_max) return std::unexpected(too_many());
      }
    }
  }
  memo.counts[element] = count;
  return count;
}

// Walks the nodes once in document order, writing notes, collecting ids and adding up marker
// points and style rules. The id map must be complete before check_svg_use runs, since a use may
// name an element further on. The marker and style limits come last because they need its counts.
// Notes added before a refusal stay in notes.
std::expected<void, IoError> scan_svg_xml(const XmlDocument& doc, SvgNotes& notes) {
  const std::vector<XmlNode>& nodes = doc.nodes();
  const auto size = static_cast<std::uint32_t>(nodes.size());

  // Style sheets that mention markers make markers possible everywhere.
  bool sheets_mention_markers = false;
  // A pass of its own, since a style element may come after the shapes it affects.
  for (std::uint32_t i = 0; i < size; ++i) {
    if (nodes[i].kind != XmlNodeKind::Element || nodes[i].name != "style") continue;
    if (const auto text = style_text(doc, i);
        text && text->find("marker") != std::string_view::npos) {
      sheets_mention_markers = true;
    }
  }

  // These three arrays are indexed by node. A parent comes before its children, so its entries are
  // final when a child reads them, and node 0 keeps the defaults.
  std::vector<std::uint32_t> depth(size, 0);
  std::vector<bool> skipped(size, false);
  std::vector<bool> markers_possible(size, false);
  std::unordered_map<std::string_view, std::uint32_t> id_map;
  std::vector<std::uint32_t> marker_elements;
  std::uint64_t marker_points = 0;
  std::uint64_t style_rules = 0;
  std::uint64_t foreign = 0;

  for (std::uint32_t i = 1; i < size; ++i) {
    const XmlNode& n = nodes[i];
    depth[i] = depth[n.parent] + 1;
    skipped[i] = skipped[n.parent];
    // Inherited from the parent because a marker property on a group reaches the shapes inside it.
    bool markers = markers_possible[n.parent] || sheets_mention_markers;
    if (n.kind == XmlNodeKind::Element && !markers) {
      // Looking for the word anywhere in a style attribute may count too much, which makes the
      // later limit stricter, not looser.
      for (const XmlAttribute& a : doc.attributes(i)) {
        if (a.name == "marker" || a.name == "marker-start" || a.name == "marker-mid" ||
            a.name == "marker-end" ||
            (a.name == "style" && a.value.find("marker") != std::string_view::npos)) {
          markers = true;
          break;
        }
      }
    }
    markers_possible[i] = markers;
    // Depth 512 passes and 513 is refused. The test precedes the checks for kind and for skipped
    // subtrees, so text nodes and left-out content count too.
    if (depth[i] > svg_nesting_max) {
      return std::unexpected(limit_error("The SVG nests elements more than " +
                                         std::to_string(svg_nesting_max) +
                                         " levels deep. It was not imported."));
    }
    if (n.kind == XmlNodeKind::Instruction && n.name == "xml-stylesheet") {
      add_note(notes, std::nullopt,
               "external style sheet (" + std::string(core::trim_white_space(n.text)) +
                   ") (never loaded)",
               "skipped");
      continue;
    }
    if (n.kind != XmlNodeKind::Element) continue;
    // Done before the skipped test, so ids inside left-out subtrees are known to the expansion
    // count as well. With duplicate ids the first in the document is kept.
    if (const auto id = attribute_any_ns(doc, i, "id")) id_map.try_emplace(*id, i);
    if (skipped[i]) continue;
    if (!is_svg_element(doc, i)) {
      // Marking the subtree as skipped means the outermost foreign element is counted and its
      // descendants are not.
      ++foreign;
      skipped[i] = true;
      continue;
    }

    const std::string_view name = n.name;
    const auto note = [&](std::string text, SvgNoteCode code = SvgNoteCode::Other) {
      add_note(notes, note_id(doc, i), std::move(text), "skipped", code);
    };
    if (is_accepted(name)) {
      // Kept for later, as the size of a marker's content is not known until the expansion count
      // has run.
      if (name == "marker") marker_elements.push_back(i);
      if (name == "image") {
        note(
            "<image> element (pictures inside SVG files are not imported; import the picture file itself)",
            SvgNoteCode::Image);
      } else if (name == "use") {
        const UseHref href = use_href(doc, i);
        if (href.kind == UseHref::Kind::External) {
          note("<use> reference to '" + std::string(href.text) +
               "' outside this file (files are never read)");
        }
      } else if (name == "style") {
        if (const auto text = style_text(doc, i)) {
          if (text->find("@import") != std::string_view::npos) {
            note("CSS @import (external style sheets are never loaded)");
          }
          // Opening braces stand in for the number of rules; the sheet is not parsed here, so the
          // braces of an @media block count as well.
          style_rules = saturating_add(
              style_rules, static_cast<std::uint64_t>(std::count(text->begin(), text->end(), '{')));
        }
      }
      if (markers) {
        if (name == "path" || name == "polyline" || name == "polygon") {
          const auto data = attribute_any_ns(doc, i, name == "path" ? "d" : "points");
          // Two numbers are taken as one point, plus one: "M0 0L10 5" has 4 runs and gives 4 / 2 +
          // 1 = 3. A missing attribute still counts 1.
          marker_points = saturating_add(marker_points, (data ? numeric_runs(*data) / 2 : 0) + 1);
        } else if (name == "rect" || name == "line" || name == "circle" || name == "ellipse") {
          marker_points = saturating_add(marker_points, fixed_shape_marker_points);
        }
      }
      continue;
    }
    // Set before the early continue below, so nothing inside these elements gets a note: a text
    // element is noted once, not again for its tspans.
    skipped[i] = true;
    if (name == "desc" || name == "title" || name == "metadata") continue;
    if (name == "text") {
      note(
          "<text> element (text is not supported yet; convert text to outlines in the drawing program before "
          "exporting)");
    } else if (name == "font" || name == "font-face") {
      note("<" + std::string(name) + "> (SVG fonts are not supported)");
    } else if (is_animation(name)) {
      note("<" + std::string(name) + "> (SVG animation is not imported; the static drawing is)");
    } else if (name == "script") {
      note("<script> (scripts are never run)");
    } else if (name == "foreignObject") {
      note("<foreignObject> (embedded HTML or other XML content is not supported)");
    } else {
      note("<" + std::string(name) + "> element (not supported)");
    }
  }

  // One note for the whole drawing, since editor data can run to many elements.
  if (foreign > 0) {
    add_note(
        notes, std::nullopt,
        std::to_string(foreign) +
            " element(s) from other XML namespaces (editor data or extensions, not SVG graphics)",
        "skipped");
  }

  // Starting at the root reaches all its descendant elements, so the markers' own counts are in
  // memo afterwards.
  UseCounts memo{std::vector<std::uint64_t>(size, UseCounts::not_computed)};
  auto total = check_svg_use(doc, doc.root_element(), id_map, memo, 0);
  if (!total) return std::unexpected(std::move(total.error()));

  if (!marker_elements.empty()) {
    std::uint64_t largest = 1;
    for (std::uint32_t m : marker_elements) {
      const std::uint64_t c = memo.counts[m];
      if (c != UseCounts::not_computed && c != UseCounts::in_progress)
        largest = std::max(largest, c);
    }
    // An upper bound that assumes the largest marker on every point. With a largest count of 100,
    // 20,000 points make exactly 2,000,000 and pass, and 20,001 are refused.
    if (product_exceeds(largest, marker_points, svg_marker_copies_max)) {
      return std::unexpected(limit_error(
          "The SVG places markers on so many path points that the copies would be too large to import. Expand or "
          "remove the markers first."));
    }
  }
  // Supposes that each rule is tried on each expanded element: 100 rules on 500,000 elements make
  // 50,000,000 and pass, 101 rules do not.
  if (product_exceeds(style_rules, *total, svg_style_applications_max)) {
    return std::unexpected(limit_error(
        "The SVG's style sheet is too large for the number of elements (it would take too long to apply). Convert "
        "the styles to attributes first."));
  }
  return {};
}

}  // namespace kinu::io
