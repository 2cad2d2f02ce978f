// New layer placement and the commands that create a layer.
#include "doc/layer_add.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

namespace kinu::app::doc {

namespace {

// Works out where a new layer goes relative to an anchor layer, turns that into the commands that
// create it, and finds a free numbered name. add_layer_commands asks new_layer_placement for an
// index and a parent, which both come from one target layer, and returns the command list without
// applying it. Nothing here changes the document, so a result fits only the timeline it was
// computed from.
std::optional<std::size_t> index_of(const core::LayerList& layers, core::LayerId id) {
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i]->id == id) return i;
  }
  return std::nullopt;
}

const core::Layer* layer_of(const core::LayerList& layers, core::LayerId id) {
  const auto i = index_of(layers, id);
  return i ? layers[*i].get() : nullptr;
}

// Whether a name is "Layer_" followed by an unsigned 32-bit decimal number, with one leading "+"
// allowed and nothing else.
bool classic_numbered(std::string_view name) {
  constexpr std::string_view prefix = "Layer_";
  if (!name.starts_with(prefix)) return false;
  std::string_view digits = name.substr(prefix.size());
  // std::from_chars does not accept a plus sign, so one is dropped here; a second one, as in
  // "Layer_++1", makes the parse fail.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return false;
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return ec == std::errc{} && end == digits.data() + digits.size();
}

}  // namespace

LayerPlacement new_layer_placement(const core::LayerList& layers,
                                   std::optional<core::LayerId> anchor, core::LayerKind kind) {
  // An anchor that is unset or not in the list gives an empty placement. Past this check the
  // target is an id the list holds, which the unchecked dereferences below rely on.
  if (!anchor || !index_of(layers, *anchor)) return {};
  core::LayerId target = *anchor;
  const bool beside_masks = kind == core::LayerKind::Audio || kind == core::LayerKind::Camera ||
                            kind == core::LayerKind::Folder;
  if (beside_masks) {
    if (const auto mask = core::mask_of(layers, target); mask && index_of(layers, *mask))
      target = *mask;
  }
  // The top-most locked folder among the ancestors takes the target's place.
  std::optional<core::LayerId> parent = layer_of(layers, target)->parent;
  // The walk goes on after a locked folder, so the outermost one wins: with locked A around locked
  // B around the anchor, the target ends as A. The step limit ends the walk if parent links form a
  // loop.
  for (int step = 0; parent && step < core::parent_chain_limit; ++step) {
    const core::Layer* p = layer_of(layers, *parent);
    if (p == nullptr) break;
    if (p->kind == core::LayerKind::Folder && p->locked) target = p->id;
    parent = p->parent;
  }
  const core::Layer* t = layer_of(layers, target);
  return {*index_of(layers, target), t->parent};
}

LayerAddCommands add_layer_commands(const DocSession& session, std::optional<core::LayerId> anchor,
                                    core::LayerKind kind, std::optional<std::string> name) {
  const LayerPlacement place = new_layer_placement(session.current_timeline(), anchor, kind);
  // The parent command must name a layer that does not exist yet, so its id is read ahead from
  // next_id. It holds only while nothing else takes an id before the create command runs.
  LayerAddCommands out{core::LayerId{session.history.document().next_id}, {}};
  out.commands.push_back(
      core::Command::LayerCreate{session.edit_context, std::move(name), kind, place.index});
  if (place.parent)
    out.commands.push_back(
        core::Command::LayerSetParent{session.edit_context, out.id, place.parent});
  return out;
}

std::optional<std::string> classic_new_layer_name(const core::LayerList& layers,
                                                  core::LayerKind kind) {
  if (kind != core::LayerKind::Normal && kind != core::LayerKind::Raster) return std::nullopt;
  if (std::none_of(layers.begin(), layers.end(),
                   [](const auto& l) { return classic_numbered(l->name); })) {
    return std::nullopt;
  }
  std::set<std::string_view> names;
  for (const auto& l : layers) names.insert(l->name);
  // One of the first layers.size() + 1 names is free.
  for (std::uint64_t n = 1;; ++n) {
    // With "Layer_1" and "Layer_3" present this returns "Layer_2". "Layer_+2" turns the numbering
    // on but does not block "Layer_2", as names are compared exactly.
    std::string name = "Layer_" + std::to_string(n);
    if (!names.contains(name)) return name;
  }
}

}  // namespace kinu::app::doc
