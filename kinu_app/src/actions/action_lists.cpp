// The list builders of the actions: layers, elements, commands, sessions and message sentences.
#include "actions/action_lists.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <variant>

#include "doc/frame_actions.hpp"
#include "eval.hpp"
#include "prefs/library_list.hpp"
#include "text.hpp"

namespace kinu::app::actions {
namespace {

// A linear search, run once per element by the callers below; it suits the short id lists of a
// selection.
bool selected(std::span<const core::ElementId> ids, core::ElementId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The result follows the order of ids, not of the timeline. An id with no layer there is skipped,
// as is a layer that keep turns down, and an id given twice yields its layer twice.
template <class Keep>
core::LayerList layers_named(std::span<const core::LayerId> ids, const core::LayerList& timeline,
                             Keep&& keep) {
  core::LayerList out;
  for (const core::LayerId id : ids) {
    const auto found = std::find_if(timeline.begin(), timeline.end(),
                                    [&](const core::SharedLayer& l) { return l->id == id; });
    if (found != timeline.end() && keep(**found)) out.push_back(*found);
  }
  return out;
}

// Whether the (trimmed, non-empty) text already ends a sentence.
bool ends_sentence(std::string_view text) {
  // The ellipsis takes three bytes in UTF-8, so the test of the last byte cannot see it and it is
  // compared as a whole.
  constexpr std::string_view ellipsis = "\u2026";
  // back() needs at least one byte; as_sentence returns before calling this when nothing is left.
  const char last = text.back();
  return last == '.' || last == '!' || last == '?' || text.ends_with(ellipsis);
}

// The sentence rule: trimmed of Unicode white space (nothing left: none), for warnings the first
// character upper-cased, and a full stop unless the text already ends a sentence.
std::optional<std::string> as_sentence(std::string_view text, bool capitalise) {
  const std::string_view trimmed = core::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  std::string out;
  if (capitalise) {
    // Takes a character, not a byte, so a letter of several bytes is upper-cased whole. The rest
    // is then cut by the original letter's byte length, which may differ from that of its
    // upper-case form: for "é" the rest starts at byte 2.
    const std::string_view first = core::take_chars(trimmed, 1);
    out = prefs::uppercase_text(first);
    out += trimmed.substr(first.size());
  } else {
    out = std::string(trimmed);
  }
  // An upper-case mapping may end in white space no earlier step removed.
  out.resize(out.size() - core::trailing_white_space_bytes(out));
  if (out.empty()) return std::nullopt;
  if (!ends_sentence(out)) out += '.';
  return out;
}

// The camera at the frame, or the fallback where the document gives none, so that two documents
// can be compared even if one lacks a camera.
core::CameraState camera_or(const core::Document& doc, std::uint32_t frame,
                            const core::CameraState& fallback) {
  return core::camera_at(doc, frame).value_or(fallback);
}

}  // namespace

// Accepts all layers, so just the ids missing from the timeline fall out; the order is that of
// ids.
core::LayerList selected_layers_collect(std::span<const core::LayerId> ids,
                                        const core::LayerList& timeline) {
  return layers_named(ids, timeline, [](const core::Layer&) { return true; });
}

// As selected_layers_collect, but layers that layer_has_frames turns down are left out too.
core::LayerList selected_frame_layers_collect(std::span<const core::LayerId> ids,
                                              const core::LayerList& timeline) {
  return layers_named(ids, timeline, doc::layer_has_frames);
}

// All or nothing: one layer without a keyframe at the frame makes the whole result nullopt.
// Otherwise there is one state per layer, in the order of layers. An empty layer list gives an
// empty vector, not nullopt.
std::optional<std::vector<KeyTween>> key_tween_states(const core::LayerList& layers,
                                                      std::uint32_t frame) {
  std::vector<KeyTween> states;
  states.reserve(layers.size());
  for (const auto& layer : layers) {
    const auto at = layer->keyframe_at(frame);
    if (!at) return std::nullopt;
    const auto& tween = at->key->tween;
    if (!tween) {
      states.push_back(KeyTween::None);
    } else {
      // Any kind other than Classic is reported as Shape, so a new tween kind would need its own
      // case here.
      states.push_back(tween->kind == core::TweenKind::Classic ? KeyTween::Classic
                                                               : KeyTween::Shape);
    }
  }
  return states;
}

// Keeps the order and length of the list, so index i in both means the same layer.
std::vector<core::LayerId> layer_ids_collect(const core::LayerList& layers) {
  std::vector<core::LayerId> ids;
  ids.reserve(layers.size());
  for (const auto& layer : layers) ids.push_back(layer->id);
  return ids;
}

// One block per layer found, in the order of ids; ids missing from the timeline give no block, so
// blocks cannot be matched to ids by index. start and end are passed on unchanged.
std::vector<core::ClipLayer> copy_selected_layer_frames(std::span<const core::LayerId> ids,
                                                        const core::LayerList& timeline,
                                                        std::uint32_t start, std::uint32_t end) {
  std::vector<core::ClipLayer> blocks;
  for (const auto& layer : selected_layers_collect(ids, timeline)) {
    blocks.push_back(core::frames::copy_layer_frames(*layer, start, end));
  }
  return blocks;
}

// Walks the elements and not the ids, so the result keeps the elements' own order whatever order
// they were picked in. Repeated ids add nothing, and unknown ones are ignored.
core::ElementList target_elements_collect(const core::ElementList& elements,
                                          std::span<const core::ElementId> ids) {
  core::ElementList out;
  if (ids.empty()) return out;
  for (const auto& element : elements) {
    if (selected(ids, element->id())) out.push_back(element);
  }
  return out;
}

std::vector<core::ElementId> key_element_ids(const core::ElementList& elements) {
  std::vector<core::ElementId> ids;
  ids.reserve(elements.size());
  for (const auto& element : elements) ids.push_back(element->id());
  return ids;
}

// Copies come out in the order of elements, not of ids, and keep their ids.
std::vector<core::Element> copy_selected_elements(const core::ElementList& elements,
                                                  std::span<const core::ElementId> ids) {
  std::vector<core::Element> copies;
  for (const auto& element : elements) {
    if (!selected(ids, element->id())) continue;
    // A copy by value, so setting link to 0 below leaves the source element as it was.
    core::Element copy = *element;
    if (auto* instance = std::get_if<core::SymbolInstance>(&copy.type)) instance->link = 0;
    if (auto* bitmap = std::get_if<core::BitmapElement>(&copy.type)) bitmap->link = 0;
    copies.push_back(std::move(copy));
  }
  return copies;
}

// Takes the list by value, so the caller's own is untouched unless it is moved in. The elements
// that remain keep their order.
std::vector<core::Element> drop_raster_elements(std::vector<core::Element> elements) {
  std::erase_if(elements,
                [](const core::Element& e) { return std::holds_alternative<core::Raw>(e.type); });
  return elements;
}

// Same length and order as ids. An id missing from the map passes through unchanged: with 3 mapped
// to 9, the ids 3, 4 become 9, 4.
std::vector<core::ElementId> remap_selection_ids(
    std::span<const core::ElementId> ids, const std::map<core::ElementId, core::ElementId>& map) {
  std::vector<core::ElementId> out;
  out.reserve(ids.size());
  for (const core::ElementId id : ids) {
    const auto found = map.find(id);
    out.push_back(found == map.end() ? id : found->second);
  }
  return out;
}

// Overwrites whatever ids the shapes had with 1, 2, 3 in list order. They are unique within this
// list alone.
std::vector<core::VectorPath> number_imported_paths(std::vector<core::VectorPath> shapes) {
  std::uint64_t n = 0;
  for (auto& shape : shapes) shape.id = core::ElementId{++n};
  return shapes;
}

// Positions in the given span, lowest first. They hold just as long as the sessions are not
// reordered, added to or closed.
std::vector<std::size_t> dirty_session_indexes(std::span<const doc::DocSession> sessions) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    if (!sessions[i].history.is_saved()) out.push_back(i);
  }
  return out;
}

// The classic form lists bare names; the other adds a space and a bullet to each. The order is
// that of dirty_session_indexes, so name i belongs to index i there.
std::vector<std::string> unsaved_document_names(std::span<const doc::DocSession> sessions,
                                                bool classic) {
  std::vector<std::string> names;
  for (const std::size_t i : dirty_session_indexes(sessions)) {
    names.push_back(classic ? sessions[i].display_name() : sessions[i].display_name() + " \u2022");
  }
  return names;
}

// Takes in all sessions, saved or not, unlike the two functions above.
std::vector<std::string> exit_entries_collect(std::span<const doc::DocSession> sessions) {
  std::vector<std::string> ids;
  ids.reserve(sessions.size());
  for (const auto& s : sessions) ids.push_back(s.session_id);
  return ids;
}

std::vector<std::filesystem::path> dropped_file_paths(
    std::span<const std::filesystem::path> dropped) {
  std::vector<std::filesystem::path> paths;
  for (const auto& path : dropped) {
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

// Blend modes come before ruler guides; when neither applies, the list is empty.
std::vector<std::string> save_warning_collect(bool uses_blend_modes, bool has_ruler_guides) {
  std::vector<std::string> names;
  if (uses_blend_modes) names.emplace_back("blend modes");
  if (has_ruler_guides) names.emplace_back("ruler guides");
  return names;
}

// Returns the frames below length at which the two cameras differ. The comparison is exact, so
// even a tiny change in position, zoom or rotation lists the frame. Where neither document has a
// camera, both sides are the fallback and the frame is left out.
std::vector<std::uint32_t> camera_repair_collect(const core::Document& current,
                                                 const core::Document& repaired,
                                                 const core::CameraState& fallback,
                                                 std::uint32_t length) {
  std::vector<std::uint32_t> frames;
  for (std::uint32_t f = 0; f < length; ++f) {
    const core::CameraState a = camera_or(current, f, fallback);
    const core::CameraState b = camera_or(repaired, f, fallback);
    if (a.x != b.x || a.y != b.y || a.zoom != b.zoom || a.rot != b.rot) frames.push_back(f);
  }
  return frames;
}

// Blank warnings give no sentence, so the result can be shorter than the input.
std::vector<std::string> warning_sentences_collect(std::span<const std::string> warnings) {
  std::vector<std::string> out;
  for (const auto& warning : warnings) {
    if (auto sentence = as_sentence(warning, true)) out.push_back(std::move(*sentence));
  }
  return out;
}

// Returns nullopt when no warning has any text, leaving the caller to use its plain message. The
// count is of sentences kept, not of warnings given. "Saved" with the one warning "guides were
// dropped" becomes "Saved with a warning: Guides were dropped."
std::optional<std::string> message_with_warnings(const std::string& text,
                                                 std::span<const std::string> warnings) {
  const std::vector<std::string> sentences = warning_sentences_collect(warnings);
  if (sentences.empty()) return std::nullopt;
  if (sentences.size() == 1) return text + " with a warning: " + sentences.front();
  std::string joined;
  for (const std::string& sentence : sentences) {
    if (!joined.empty()) joined += ' ';
    joined += sentence;
  }
  return text + " with " + std::to_string(sentences.size()) + " warnings: " + joined;
}

// The message comes first, split into lines, then the texts, which are not split. Letters keep
// their case, unlike in warnings, and blank lines give nothing. "one\r\n\ntwo" yields "one." and
// "two."
std::vector<std::string> command_script_lines_collect(const std::optional<std::string>& message,
                                                      std::span<const std::string> texts) {
  std::vector<std::string> out;
  const auto add = [&](std::string_view text) {
    if (auto sentence = as_sentence(text, false)) out.push_back(std::move(*sentence));
  };
  if (message) {
    std::string_view rest = *message;
    while (true) {
      const std::size_t lf = rest.find('\n');
      // With no line feed left, lf is npos and substr takes the whole rest; the loop then handles
      // that last line before it breaks.
      std::string_view line = rest.substr(0, lf);
      // A carriage return is removed here only as part of a CR LF pair.
      if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
      add(line);
      if (lf == std::string_view::npos) break;
      rest.remove_prefix(lf + 1);
    }
  }
  for (const auto& text : texts) add(text);
  return out;
}

std::vector<std::string> distinct_messages(std::span<const std::string> texts) {
  std::vector<std::string> out;
  // Holds views into texts, which stay put for the whole call. Views into `out` would not do,
  // since its strings can move as it grows.
  std::set<std::string_view> seen;
  for (const auto& text : texts) {
    // insert reports whether the text was new, so the first of equal messages is kept, in its
    // original place. The comparison is exact: a difference in case or spacing makes two messages.
    if (seen.insert(text).second) out.push_back(text);
  }
  return out;
}

}  // namespace kinu::app::actions
