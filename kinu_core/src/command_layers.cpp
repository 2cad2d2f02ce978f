// Layer commands: create, delete, rename, reorder, properties, parent, role and duplicate.
#include "command_exec.hpp"

#include "text.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

namespace kinu::core::exec {

namespace {

// Carries out the layer commands on a document, with one run overload per command that returns an
// outcome or an error. A command resolves its timeline, finds the layer it names, makes its checks
// and then edits the layer list. That list is flat and runs from top to bottom; nesting and
// masking live only in each layer's parent id, so the helpers work out a folder's block from the
// parents before moving it. Checks come before edits, so a refused command leaves the list as it
// was. New ids are drawn from the document's next_id.
constexpr std::array<Rgba8, 8> new_layer_palette{{
    {0x4f, 0x8f, 0xff, 255},
    {0xff, 0x6b, 0x6b, 255},
    {0x3c, 0xc4, 0x7c, 255},
    {0xff, 0xb3, 0x47, 255},
    {0xb3, 0x7f, 0xeb, 255},
    {0x2e, 0xc4, 0xc4, 255},
    {0xe8, 0x6b, 0xc1, 255},
    {0x9e, 0x9e, 0x40, 255},
}};

constexpr Rgba8 camera_layer_color{0x88, 0x88, 0x88, 255};

// Gives list.size() when the id is absent, so a caller that indexes with the result must have
// found the layer first.
std::size_t position_of(const LayerList& layers, LayerId id) {
  const auto it = std::find_if(layers.begin(), layers.end(),
                               [id](const SharedLayer& l) { return l->id == id; });
  return static_cast<std::size_t>(it - layers.begin());
}

// Why a new mask leaves the layer directly below it (null when there is none) unmasked; none when
// it takes it: a mask takes only a drawing or paint layer of its own folder.
std::optional<std::string> unmaskable_reason(const Layer* below,
                                             std::optional<LayerId> mask_parent) {
  if (below == nullptr) return "there is no layer below it";
  const std::string name = single_quoted(below->name);
  switch (below->kind) {
    case LayerKind::Camera: return name + " is the camera layer";
    case LayerKind::Audio: return name + " is an audio layer";
    case LayerKind::Folder: return name + " is a folder";
    case LayerKind::Normal:
    case LayerKind::Raster: break;
  }
  if (below->role != LayerRole::Normal) return name + " is a mask or guide layer";
  // Both sides are optional, so two layers at the top level, each without a parent, count as being
  // in the same folder.
  if (below->parent != mask_parent) return name + " is in another folder";
  return std::nullopt;
}

bool has_camera_layer(const LayerList& layers) {
  return std::any_of(layers.begin(), layers.end(),
                     [](const SharedLayer& l) { return l->kind == LayerKind::Camera; });
}

std::string_view default_layer_base(LayerKind kind) {
  switch (kind) {
    case LayerKind::Folder: return "Folder";
    case LayerKind::Audio: return "Audio";
    default: return "Layer";
  }
}

// The layer and every layer whose parents lead to it, in list order, taken out of the list.
LayerList take_layer_block(LayerList& list, LayerId id) {
  const auto positions = layer_subtree_positions(list, 0, list.size(), id);
  LayerList block = take_at_positions(list, positions);
  // The layers come out of take_at_positions last first; without this flip a folder would be put
  // back below its own contents.
  std::reverse(block.begin(), block.end());
  return block;
}

void move_layer_block(LayerList& list, LayerList block, std::size_t at) {
  // The position counts in the list as it is after the block was taken out. With 3 layers left, a
  // request for 9 becomes 3 and the block goes to the end.
  at = std::min(at, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
              std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
}

// How many levels the layer's block reaches below the layer itself (0 for a layer with nothing
// inside it).
int block_height(const LayerList& list, LayerId id) {
  int height = 0;
  for (std::size_t p : layer_subtree_positions(list, 0, list.size(), id)) {
    if (list[p]->id == id) continue;
    // Block members reach the layer through parents that all exist.
    int steps = 1;
    // Climbs from the member towards the layer, counting levels. For A holding B holding C, the
    // height of A is found at C: steps starts at 1 with next at B, then one climb reaches A with
    // steps at 2. The parent_chain_limit bound ends the walk even if parents form a loop.
    std::optional<LayerId> next = list[p]->parent;
    for (; next && *next != id && steps < parent_chain_limit; ++steps) {
      const auto parent = find_layer(list, *next);
      if (!parent) break;
      next = (*parent)->parent;
    }
    height = std::max(height, steps);
  }
  return height;
}

}  // namespace

Result run(Document& doc, const Command::LayerCreate& k) {
  TimelineRef target = k.tl;
  // Stays 0 for an audio layer. The other kinds start as long as the timeline they join.
  std::uint32_t length = 0;
  if (k.kind == LayerKind::Audio) {
    if (!k.tl.is_root()) {
      return std::unexpected(CoreError::unsupported(
          "Audio layers can only be added to the main timeline, not inside symbols."));
    }
  } else if (k.kind == LayerKind::Camera) {
    if (!k.tl.is_root()) {
      return std::unexpected(
          CoreError::unsupported("The camera belongs to the main timeline, not to symbols."));
    }
    if (has_camera_layer(doc.root.layers))
      return refuse("This document already has a camera layer.");
    length = timeline_length(doc.root.layers);
  } else {
    // Looked up read-only at this point so that a bad timeline reference is reported before a name
    // is chosen or an id is spent.
    const auto layers = doc.timeline(k.tl);
    if (!layers) return std::unexpected(layers.error());
    length = timeline_length(**layers);
  }
  if (k.kind == LayerKind::Audio || k.kind == LayerKind::Camera) target = TimelineRef::root();

  std::string name;
  if (k.name) {
    auto valid = validate_name(*k.name, "Layer name");
    if (!valid) return std::unexpected(valid.error());
    name = std::move(*valid);
  } else if (k.kind == LayerKind::Camera) {
    name = "Camera";
  } else {
    name = unique_layer_name(doc, target, default_layer_base(k.kind));
  }

  // Drawn after the timeline and name checks, so those refusals do not use up an id.
  const LayerId id{doc.next_id++};
  const auto layers = doc.timeline_mut(target);
  if (!layers) return std::unexpected(layers.error());
  LayerList& list = **layers;
  // The colour follows the number of layers before the insertion and wraps after eight: a list of
  // 10 layers picks entry 10 % 8 = 2, the third one.
  const Rgba8 color = k.kind == LayerKind::Camera
                          ? camera_layer_color
                          : new_layer_palette[list.size() % new_layer_palette.size()];
  auto layer = std::make_shared<Layer>(Layer::create(id, std::move(name), k.kind, color, length));
  // Relies on Layer::create having made a key at frame 0, which then starts out with the stage
  // view.
  if (k.kind == LayerKind::Camera) layer->keys.at(0)->camera = stage_view(doc);
  // Without an index the layer goes to the top. The clamp is done in 64 bits before narrowing, so
  // a huge index lands at the bottom instead of wrapping to a small one.
  const std::size_t at =
      k.index ? static_cast<std::size_t>(std::min<std::uint64_t>(*k.index, list.size())) : 0;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(layer));

  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(id));
  return outcome;
}

// Removes the one layer, not its contents: layers directly inside it move up to its own parent,
// and deeper ones keep theirs.
Result run(Document& doc, const Command::LayerDelete& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  LayerList& list = **layers;
  const auto found = find_layer(list, k.layer);
  if (!found) return std::unexpected(found.error());
  if (list.size() == 1) return refuse("A timeline must keep at least one layer.");
  // Checked before the removal, which leaves the same layers behind.
  const bool only_folders_left = std::all_of(list.begin(), list.end(), [&](const SharedLayer& l) {
    return l->id == k.layer || l->kind == LayerKind::Folder;
  });
  if (only_folders_left)
    return refuse("A timeline must keep at least one layer that is not a folder.");

  const std::size_t at = position_of(list, k.layer);
  // Holding a shared pointer keeps the layer alive past the erase, since its id, parent and role
  // are still read below.
  const SharedLayer removed = list[at];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  std::size_t moved = 0;
  for (auto& slot : list) {
    if (slot->parent != removed->id) continue;
    // With folder F inside G and two layers in F, deleting F gives both the parent G and moved
    // ends at 2. If F had no parent, they become top-level layers.
    shared_layer_mut(slot).parent = removed->parent;
    ++moved;
  }
  ApplyOutcome outcome;
  if (moved > 0) {
    outcome.message = std::to_string(moved) + (removed->role == LayerRole::Mask
                                                   ? " layer(s) are no longer masked."
                                                   : " layer(s) moved out of the deleted folder.");
  }
  return outcome;
}

Result run(Document& doc, const Command::LayerRename& k) {
  // Checked before the timeline is opened for editing. What gets stored is the string
  // validate_name returns, not the one in the command.
  auto name = validate_name(k.name, "Layer name");
  if (!name) return std::unexpected(name.error());
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto layer = find_layer_mut(**layers, k.layer);
  if (!layer) return std::unexpected(layer.error());
  (*layer)->name = std::move(*name);
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::LayerReorder& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  LayerList& list = **layers;
  if (const auto found = find_layer(list, k.layer); !found) return std::unexpected(found.error());
  // The block must be out before the target is clamped, because to_index counts the remaining
  // layers. Moving A to 2 in A, B, C, D leaves B, C, D and ends as B, C, A, D. Parents are not
  // touched.
  LayerList block = take_layer_block(list, k.layer);
  move_layer_block(list, std::move(block),
                   static_cast<std::size_t>(std::min<std::uint64_t>(k.to_index, list.size())));
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::LayerSetProps& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto found = find_layer_mut(**layers, k.layer);
  if (!found) return std::unexpected(found.error());
  Layer& layer = **found;
  // Each property is optional, and an absent one keeps its present value; a given false is a real
  // change, as the test is for presence and not for the value.
  if (k.visible) layer.visible = *k.visible;
  if (k.locked) layer.locked = *k.locked;
  if (k.outline) layer.outline = *k.outline;
  if (k.color) layer.color = *k.color;
  if (k.muted) layer.muted = *k.muted;
  if (k.solo) layer.solo = *k.solo;
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::LayerSetParent& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  LayerList& list = **layers;
  const auto found = find_layer(list, k.layer);
  if (!found) return std::unexpected(found.error());
  const Layer& moved = **found;

  // The checks below concern a new parent only; clearing the parent needs none of them.
  if (k.parent) {
    const auto parent_found = find_layer(list, *k.parent);
    if (!parent_found) return std::unexpected(parent_found.error());
    const Layer& parent = **parent_found;
    const bool mask = parent.role == LayerRole::Mask;
    if (!mask && parent.kind != LayerKind::Folder)
      return refuse(single_quoted(parent.name) + " is not a folder or a mask layer.");
    // This limit applies to masks alone. A folder takes any kind of layer, including masks, guides
    // and other folders, subject to the cycle and depth checks.
    const bool maskable = (moved.kind == LayerKind::Normal || moved.kind == LayerKind::Raster) &&
                          moved.role == LayerRole::Normal;
    if (mask && !maskable) {
      return refuse("Only drawing and paint layers can be masked; " + single_quoted(moved.name) +
                    " cannot go under mask " + single_quoted(parent.name) + ".");
    }
    // Catches both the layer as its own parent and a parent somewhere within the layer's block.
    // Either would close a loop in the parent chain.
    if (parent.id == moved.id || is_inside(list, parent.id, moved.id)) {
      return std::unexpected(CoreError::cycle("Folder " + single_quoted(moved.name) +
                                              " cannot be put inside itself."));
    }
    // The deepest layer of the moved block must stay within the nesting limit, not only the layer
    // itself: deeper chains would escape the parent walks that find locked and hidden folders.
    if (layer_depth(list, parent.id) + 1 + block_height(list, moved.id) > parent_steps_max) {
      // For a parent at depth 2 and a moved folder with one level inside it, the sum tested is 2 +
      // 1 + 1 = 4.
      return refuse("Folders can be nested at most " + std::to_string(parent_steps_max) + " deep.");
    }
  }

  (*find_layer_mut(list, k.layer))->parent = k.parent;
  // With no parent to sit under, the layer keeps its place in the list.
  if (!k.parent) return ApplyOutcome{};

  const std::size_t parent_at = position_of(list, *k.parent);
  const std::size_t layer_at = position_of(list, k.layer);
  // The layer may stay put if it is already below the parent and everything between the two is
  // inside that parent. In F, X, L with X outside F, putting L in F fails this test and L moves up
  // to just below F.
  bool stays = parent_at < layer_at;
  for (std::size_t i = parent_at + 1; stays && i < layer_at; ++i)
    stays = is_inside(list, list[i]->id, *k.parent);
  if (!stays) {
    LayerList block = take_layer_block(list, k.layer);
    // The parent's position is looked up again because taking the block out can shift it: in L, F
    // the parent is at 1, but at 0 once L is gone, so L goes in at 1.
    move_layer_block(list, std::move(block), position_of(list, *k.parent) + 1);
  }
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::LayerSetRole& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  LayerList& list = **layers;
  const auto found = find_layer(list, k.layer);
  if (!found) return std::unexpected(found.error());
  const Layer& layer = **found;
  if (!(layer.kind == LayerKind::Normal || layer.kind == LayerKind::Raster)) {
    return refuse("Only drawing and paint layers can be masks or guides; " +
                  single_quoted(layer.name) + " is not one.");
  }
  // Comes before the mask test, so asking a masked layer for the role it already has succeeds
  // without a message.
  if (layer.role == k.role) return ApplyOutcome{};
  if (const auto mask = mask_of(list, layer.id)) {
    return refuse(layer_quoted(layer) + " is masked by " +
                  single_quoted((*find_layer(list, *mask))->name) +
                  "; take it out of the mask first.");
  }

  ApplyOutcome outcome;
  // Copied out, so the code after the edits below does not depend on the reference to the layer.
  const std::optional<LayerId> own_parent = layer.parent;
  const std::string name = layer.name;
  // The new role differs from the present one, so here the layer stops being a mask. The message
  // set in this branch therefore cannot be overwritten by the one for new masks further down.
  if (layer.role == LayerRole::Mask) {
    std::size_t released = 0;
    for (auto& slot : list) {
      if (slot->parent != k.layer) continue;
      shared_layer_mut(slot).parent = own_parent;
      ++released;
    }
    if (released > 0)
      outcome.message = std::to_string(released) + " layer(s) are no longer masked.";
  }
  (*find_layer_mut(list, k.layer))->role = k.role;

  if (k.role == LayerRole::Mask) {
    const std::size_t below = position_of(list, k.layer) + 1;
    const Layer* next = below < list.size() ? list[below].get() : nullptr;
    // Finding nothing to mask is not an error: the role change stands and the message says why.
    // Otherwise the layer below becomes the mask's child, and as it already sits directly under
    // the mask, nothing has to move.
    if (const auto why = unmaskable_reason(next, own_parent)) {
      outcome.message = "Layer " + single_quoted(name) +
                        " is now a mask, but nothing is masked: " + *why +
                        ". Move a drawing or paint layer directly below it.";
    } else {
      Layer& masked = shared_layer_mut(list[below]);
      masked.parent = k.layer;
      outcome.message = layer_quoted(masked) + " is now masked by " + single_quoted(name) + ".";
    }
  }
  return outcome;
}

// Copies the single layer. Layers inside a duplicated folder or under a duplicated mask keep the
// source as their parent, so the copy starts with none.
Result run(Document& doc, const Command::LayerDuplicate& k) {
  const auto layers = doc.timeline(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto found = find_layer(**layers, k.layer);
  if (!found) return std::unexpected(found.error());
  const Layer& source = **found;
  if (source.kind == LayerKind::Camera) return refuse("This document already has a camera layer.");

  const LayerId id{doc.next_id++};
  // A running counter for the ids inside the copy. If next_id was 40, the layer takes 40 and the
  // counter starts at 41; should the keys use up 41 to 43, two clips get 44 and 45, and next_id
  // becomes 46.
  std::uint64_t ids = doc.next_id;
  auto copy = std::make_shared<Layer>(source);
  copy->id = id;
  copy->name = fit_name(source.name, " copy");
  copy->keys = frames::copy_keys_with_new_ids(source.keys, ids);
  for (auto& clip : copy->clips) clip.id = ClipId{ids++};
  // Taking the larger value means next_id cannot go backwards, which would hand out ids already in
  // use.
  doc.next_id = std::max(doc.next_id, ids);

  const auto editable = doc.timeline_mut(k.tl);
  if (!editable) return std::unexpected(editable.error());
  LayerList& list = **editable;
  const std::size_t at = position_of(list, k.layer);
  // Inserting at the source's own position puts the copy directly above it and pushes the source
  // down by one.
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at == list.size() ? 0 : at),
              std::move(copy));

  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(id));
  return outcome;
}

}  // namespace kinu::core::exec
