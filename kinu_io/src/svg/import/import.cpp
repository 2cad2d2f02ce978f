// The SVG import pipeline with its texts, and the reader thread.
#include "svg/import/import.hpp"

#include <pthread.h>

#include <cmath>
#include <optional>
#include <system_error>

#include "svg/import/convert.hpp"
#include "svg/import/prescan.hpp"

namespace kinu::io {

namespace {

// Used both when the XML reader finds no root node and when the tree parser meets a root other
// than svg, so the two refusals read the same to the user.
constexpr const char* not_svg_text =
    "The file is not an SVG drawing: its root element is not <svg>.";
constexpr const char* no_size_text =
    "The SVG has no usable size: width and height (or the viewBox) must be positive, finite numbers.";

}  // namespace

std::string check_svg_xml(const XmlError& error) {
  using Kind = XmlError::Kind;
  switch (error.kind) {
    case Kind::EntityReferenceLoop:
      return "The SVG's XML entities refer to each other in a loop or nest too deeply. It was not imported.";
    case Kind::NoRootNode: return not_svg_text;
    case Kind::UnclosedRootNode:
    case Kind::UnexpectedEndOfStream:
      return "The SVG file is incomplete: it ends in the middle of the XML. It may have been cut off while copying or "
             "downloading.";
    case Kind::NodesLimitReached:
      return "The SVG has more than " + std::to_string(xml_node_limit) +
             " XML nodes (or nests them too deeply). It was not imported.";
    default: return "The SVG is not well-formed XML: " + error.description() + ".";
  }
}

std::string svg_parse_error_text(const SvgParseError& error, std::uint64_t max_segments) {
  using Kind = SvgParseError::Kind;
  // There is no default case: each kind returns inside the switch, and a compiler that warns about
  // unhandled enumerators points here when a kind is added. The return after the switch serves
  // only a value outside the enumeration.
  switch (error.kind) {
    case Kind::NotSvg: return not_svg_text;
    case Kind::TooManyUseElements:
      return "The SVG has too many elements once <use> references are expanded. It was not imported.";
    case Kind::InvalidSize: return no_size_text;
    case Kind::UseTooDeep:
    case Kind::TooManyMarkerCopies:
    case Kind::StyleTooCostly: return "The SVG could not be read: " + error.description() + ".";
    // The parser stops early where the conversion's budget would refuse, in the conversion's words.
    case Kind::TooManyPathCommands:
      return "The SVG has more than " + std::to_string(max_segments) +
             " path segments. Simplify the drawing (fewer points) or split it before importing.";
  }
  return not_svg_text;
}

// Runs its stages in a fixed order: XML to nodes, scan, tree, conversion. Each needs the ones
// before it to have succeeded, and the first refusal returns at once; since out is filled only
// after the conversion, a failure leaves the caller nothing partial.
std::expected<SvgImport, IoError> import_svg(std::string_view text,
                                             const SvgImportOptions& options) {
  auto doc = read_xml(text, xml_node_limit);
  if (!doc) return std::unexpected(IoError::format(check_svg_xml(doc.error())));

  SvgConversion state;
  if (auto scanned = scan_svg_xml(*doc, state.notes); !scanned)
    return std::unexpected(std::move(scanned.error()));

  SvgParseOptions parse_options;
  // The parser stops where the conversion would refuse anyway, so a drawing far over the
  // budget is not built whole first.
  parse_options.path_commands_max = options.max_segments;
  auto tree = parse_svg_tree(*doc, parse_options);
  if (!tree)
    return std::unexpected(
        IoError::format(svg_parse_error_text(tree.error(), options.max_segments)));

  // Written as !(x > 0) rather than x <= 0 so that a NaN side is refused too; infinity passes the
  // first tests and needs isfinite.
  if (!(tree->width > 0.0f) || !(tree->height > 0.0f) || !std::isfinite(tree->width) ||
      !std::isfinite(tree->height)) {
    return std::unexpected(IoError::format(no_size_text));
  }

  // Each selector text is met once in this list, and no note of the scan is about a style rule.
  for (SvgSkippedStyleRule& rule : tree->skipped_style_rules) {
    add_new_note(state.notes, std::nullopt,
                 "style rule '" + rule.selector +
                     "' (its selector is not supported; the rule was not applied)",
                 "skipped", rule.count);
  }

  // Set before the conversion starts, from the same number the parser was given as
  // path_commands_max.
  state.segment_budget = options.max_segments;
  if (auto converted = convert_svg_group(state, tree->root, 1.0); !converted) {
    return std::unexpected(std::move(converted.error()));
  }
  SvgImport out;
  out.shapes = std::move(state.shapes);
  out.source_ids = std::move(state.source_ids);
  out.notes = std::move(state.notes);
  out.width = tree->width;
  out.height = tree->height;
  return out;
}

// The reader thread

namespace {

// pthread_create hands over a single pointer, so the body travels in this struct. It borrows the
// function: the starting call must keep both alive until the thread has ended.
struct ReaderStart {
  const std::function<void()>* body;
};

void* reader_main(void* arg) {
  pthread_setname_np(pthread_self(), svg_reader_thread_name);
  const auto* start = static_cast<const ReaderStart*>(arg);
  try {
    (*start->body)();
  } catch (...) {
    // Nothing may leave a thread's start routine; the caller sees that no result came back.
  }
  return nullptr;
}

// Pthread calls return their error code instead of setting errno, so the code is passed in. Code
// 11 on Linux gives "Resource temporarily unavailable (os error 11)".
std::string system_reason(int code) {
  return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

std::expected<void, std::string> run_on_svg_reader_thread(const std::function<void()>& body) {
  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(system_reason(rc));
  int rc = pthread_attr_setstacksize(&attr, svg_reader_stack_bytes);
  pthread_t thread{};
  // Lives on this stack frame, which works only because pthread_join below returns after the
  // thread has ended.
  ReaderStart start{&body};
  // A failed stack size skips the creation, since the thread would run with the default stack; the
  // attributes are destroyed on either path before rc is judged.
  if (rc == 0) rc = pthread_create(&thread, &attr, reader_main, &start);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(system_reason(rc));
  pthread_join(thread, nullptr);
  return {};
}

std::expected<SvgImport, IoError> import_svg_on_reader_thread(std::string_view text,
                                                              const SvgImportOptions& options) {
  // Three outcomes are kept apart: no thread (started holds the reason), a thread whose body threw
  // (result stays empty), and a finished import, itself a drawing or a refusal. The join inside
  // run_on_svg_reader_thread makes the write on the other thread visible here.
  std::optional<std::expected<SvgImport, IoError>> result;
  const auto started = run_on_svg_reader_thread([&] { result = import_svg(text, options); });
  if (!started)
    return std::unexpected(IoError::format("Could not start the SVG reader: " + started.error()));
  if (!result) {
    return std::unexpected(IoError::format(
        "The SVG reader stopped on an internal error while reading this file; it was not imported."));
  }
  return std::move(*result);
}

}  // namespace kinu::io
