// The symbol commands: Convert to Symbol, new, renamed, moved, copied and deleted library
// symbols, and instances placed on a timeline.
#include "command_exec.hpp"

#include "eval.hpp"
#include "path.hpp"
#include "text.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kinu::core::exec {

namespace {

// Creates, edits and deletes library symbols and puts instances of them on timelines. Handlers
// check the request first, build new objects on the side and then attach them to the document. New
// ids are counted up from doc.next_id, and that counter moves only once the command has succeeded,
// so a refusal spends none. Symbols, layers, keyframes and elements are held through shared
// pointers, which is why changes go through the mutable accessors or through fresh copies.
std::string name_taken(std::string_view name) {
  return "A symbol named " + single_quoted(name) + " already exists.";
}

bool finite(Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// An instance as these commands make it: unscaled, unturned, identity colour, looping from the
// symbol's first frame, paired for tweens with itself.
SymbolInstance new_instance(ElementId id, SymbolId symbol, Pt at, Pt pivot) {
  SymbolInstance instance;
  instance.id = id;
  instance.link = id.value;
  instance.symbol = symbol;
  instance.xform.x = at.x;
  instance.xform.y = at.y;
  // Given in the symbol's own coordinates, unlike the position above, which is on the timeline.
  instance.pivot = pivot;
  return instance;
}

SharedElement share(Element element) { return std::make_shared<Element>(std::move(element)); }

// Convert to Symbol

// The union of the evaluated boxes of the selected elements of one layer, masks included.
std::optional<Rect> selection_box(const Document& doc, TimelineRef tl, LayerId layer,
                                  std::uint32_t frame, const Command::Ids& ids) {
  // Evaluation is limited to the one layer, and hidden content is included so that a selection on
  // a hidden layer still gets a box.
  EvalOptions options;
  options.only_layers = std::vector<LayerId>{layer};
  options.include_hidden = true;
  const EvalScene scene = evaluate(doc, tl, frame, options);
  std::optional<Rect> box;
  const auto add = [&](const EvalItem& item) {
    // Items without an owner, or owned by another layer, cannot belong to the selection.
    if (!item.owner || item.owner->layer != layer) return;
    if (std::find(ids.begin(), ids.end(), item.owner->element) == ids.end()) return;
    const auto b = element_bounds(doc, item);
    if (!b) return;
    // The first box is taken as it is and later ones widen it, so no made-up starting box can
    // stretch the result.
    box = box ? Rect{std::min(box->x0, b->x0), std::min(box->y0, b->y0), std::max(box->x1, b->x1),
                     std::max(box->y1, b->y1)}
              : *b;
  };
  for (const auto& item : scene.items) add(item);
  for (const auto& mask : scene.masks) {
    for (const auto& item : mask.items) add(item);
  }
  return box;
}

// Tests the copies after they were shifted, since the shift itself can overflow. Raster elements
// pass untested; the caller has already refused them.
bool content_finite(const ElementList& elements) {
  return std::all_of(elements.begin(), elements.end(), [](const SharedElement& e) {
    if (const auto* path = std::get_if<VectorPath>(&e->type))
      return !first_non_finite(*path).has_value();
    if (const auto* instance = std::get_if<SymbolInstance>(&e->type))
      return is_finite(instance->xform);
    if (const auto* bitmap = std::get_if<BitmapElement>(&e->type)) return is_finite(bitmap->xform);
    return true;
  });
}

constexpr std::string_view centre_not_finite =
    "The selection reaches too far to be converted to a symbol: its centre would no longer be finite.";

}  // namespace

// Turns the selected elements into a new symbol with one layer and one key at frame 0, and leaves
// a single instance in their place. All the new content is prepared before the keyframe is opened
// for editing.
Result run(Document& doc, const Command::SymbolFromSelection& k) {
  auto name = validate_name(k.name, "Symbol name");
  if (!name) return std::unexpected(name.error());
  if (symbol_by_name(doc, *name)) return refuse(name_taken(*name));
  if (k.ids.empty()) return refuse("Nothing is selected.");

  const auto layers = doc.timeline(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto found = find_layer(**layers, k.layer);
  if (!found) return std::unexpected(found.error());
  const Layer& layer = **found;
  if (layer.locked) {
    return std::unexpected(CoreError::locked("Layer " + single_quoted(layer.name) +
                                             " is locked. Unlock it to change it."));
  }
  const auto at = layer.keyframe_at(k.frame);
  if (!at) return std::unexpected(missing_frame_error(layer, k.frame));
  const ElementList& elements = at->key->elements;
  // One id that is not on this frame refuses the whole command, so a partial selection is not
  // converted.
  for (const ElementId id : k.ids) {
    if (auto index = element_index(elements, id); !index) return std::unexpected(index.error());
  }

  // Walks the keyframe's list and not the ids, so the symbol keeps the stacking order and an id
  // listed twice yields one element.
  ElementList selected;
  for (const auto& element : elements) {
    if (std::find(k.ids.begin(), k.ids.end(), element->id()) != k.ids.end())
      selected.push_back(element);
  }
  if (std::any_of(selected.begin(), selected.end(),
                  [](const SharedElement& e) { return std::holds_alternative<Raw>(e->type); })) {
    return std::unexpected(
        CoreError::unsupported("Paint (raster) content cannot be converted to a symbol yet."));
  }

  // Without any box the content stays where it is, registered at the origin.
  Pt centre{0.0, 0.0};
  Pt corner{0.0, 0.0};
  if (const auto box = selection_box(doc, k.tl, k.layer, k.frame, k.ids)) {
    // A box from (10, 20) to (50, 40) gives centre (30, 30) and corner (10, 20).
    centre = Pt{(box->x0 + box->x1) / 2.0, (box->y0 + box->y1) / 2.0};
    corner = Pt{box->x0, box->y0};
  }
  const Pt registration = k.registration == Registration::Center ? centre : corner;
  // Finite box edges can still add up to infinity, so the results are tested and not just the box.
  if (!finite(centre) || !finite(registration)) return refuse(std::string(centre_not_finite));

  // With next_id at 40 the symbol takes 40, its layer 41 and the instance 42, and the copied
  // elements draw from 43 upwards.
  const std::uint64_t n = doc.next_id;
  const SymbolId symbol_id{n};
  const LayerId symbol_layer_id{n + 1};
  const ElementId instance_id{n + 2};
  std::uint64_t ids = n + 3;
  // Shifts the artwork so that the registration point becomes the symbol's origin. With the corner
  // (10, 20) as registration, content at (10, 20) moves to (0, 0).
  Affine to_origin;
  to_origin.tx = -registration.x;
  to_origin.ty = -registration.y;
  ElementList copies = elements_into_symbol(selected, ids, to_origin);

  // The instance stands at the selection's centre, and its pivot is that same centre in the
  // symbol's coordinates. With centre (30, 30) and registration (10, 20) the pivot is (20, 10);
  // with centre registration it is (0, 0).
  const SymbolInstance instance = new_instance(
      instance_id, symbol_id, centre, Pt{centre.x - registration.x, centre.y - registration.y});
  if (!content_finite(copies)) {
    return refuse(
        "The selection reaches too far to be converted to a symbol: its values would no longer be finite.");
  }
  if (!is_finite(instance.xform)) return refuse(std::string(centre_not_finite));
  // There is no earlier instance to compare with, so the limits apply in full.
  if (auto reason = check_transform_limits(instance, nullptr)) {
    return refuse(
        "The selection cannot be converted to a symbol here: the new instance would be transformed too far: " +
        *reason + ". Move the artwork nearer the stage first.");
  }

  // The last check; past it nothing refuses, so the document changes only from here on.
  const auto key = keyframe_for_edit(doc, k.tl, k.layer, k.frame);
  if (!key) return std::unexpected(key.error());
  ElementList& list = (*key)->elements;
  // Taken before the erase. Nothing below the lowest selected element is removed, so the position
  // still holds afterwards: in A B C D with B and D selected it is 1, and the list becomes A,
  // instance, C.
  const std::size_t lowest = first_listed_position(list, k.ids).value_or(list.size());
  std::erase_if(list, [&](const SharedElement& e) {
    return std::find(k.ids.begin(), k.ids.end(), e->id()) != k.ids.end();
  });
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(lowest, list.size())),
              share(Element{instance}));

  auto symbol_layer = std::make_shared<Layer>(Layer::new_default(symbol_layer_id));
  auto content = std::make_shared<Keyframe>();
  content->elements = std::move(copies);
  symbol_layer->keys[0] = std::move(content);
  auto symbol = std::make_shared<SymbolDef>();
  symbol->id = symbol_id;
  symbol->name = std::move(*name);
  symbol->kind = k.kind;
  symbol->timeline.layers.push_back(std::move(symbol_layer));
  doc.symbols.emplace(symbol_id, std::move(symbol));
  // The copying advanced ids past the last one it handed out; max keeps the counter from going
  // backwards.
  doc.next_id = std::max(doc.next_id, ids);

  ApplyOutcome outcome;
  outcome.created = {AnyId::of(symbol_id), AnyId::of(instance_id)};
  return outcome;
}

Result run(Document& doc, const Command::SymbolCreateEmpty& k) {
  auto name = validate_name(k.name, "Symbol name");
  if (!name) return std::unexpected(name.error());
  if (symbol_by_name(doc, *name)) return refuse(name_taken(*name));
  auto folder = normalise_folder_path(k.folder);
  if (!folder) return std::unexpected(folder.error());

  // Two ids are used: this one for the symbol and the next for its default layer, hence the step
  // of 2 below.
  const SymbolId id{doc.next_id};
  auto symbol = std::make_shared<SymbolDef>();
  symbol->id = id;
  symbol->name = std::move(*name);
  symbol->kind = k.kind;
  symbol->folder = std::move(*folder);
  symbol->timeline.layers.push_back(
      std::make_shared<Layer>(Layer::new_default(LayerId{doc.next_id + 1})));
  doc.symbols.emplace(id, std::move(symbol));
  doc.next_id += 2;

  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(id));
  return outcome;
}

// Puts one instance of an existing symbol on top of the drawing keyframe that holds the frame.
Result run(Document& doc, const Command::PlaceInstance& k) {
  if (!finite(k.at)) return refuse("Position must be finite.");
  if (auto symbol = doc.symbol(k.symbol); !symbol) return std::unexpected(symbol.error());
  Pt pivot{0.0, 0.0};
  // The pivot is the middle of the symbol's content at its first frame. A symbol without bounds
  // there keeps the pivot at its origin.
  if (const auto box = timeline_bounds_at(doc, k.symbol, 0)) {
    pivot = Pt{(box->x0 + box->x1) / 2.0, (box->y0 + box->y1) / 2.0};
  }
  const ElementId id{doc.next_id};
  // Wrapped in a list so the shared check for new elements, with its test for symbols containing
  // themselves, runs before the keyframe is opened.
  const ElementList placed{share(Element{new_instance(id, k.symbol, k.at, pivot)})};
  if (auto ok = check_new_elements(doc, k.tl, placed); !ok) return std::unexpected(ok.error());
  // The false asks for a drawing layer; a paint layer is refused.
  const auto key = keyframe_for_content(doc, k.tl, k.layer, k.frame, false);
  if (!key) return std::unexpected(key.error());
  (*key)->elements.push_back(placed.front());
  doc.next_id += 1;

  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(id));
  return outcome;
}

Result run(Document& doc, const Command::SymbolRename& k) {
  auto name = validate_name(k.name, "Symbol name");
  if (!name) return std::unexpected(name.error());
  // The name is settled before symbol_mut is called, so a refused rename does not touch the
  // symbol.
  if (symbol_name_taken(doc.symbols, *name, k.symbol)) return refuse(name_taken(*name));
  const auto symbol = doc.symbol_mut(k.symbol);
  if (!symbol) return std::unexpected(symbol.error());
  (*symbol)->name = std::move(*name);
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::SymbolSetKind& k) {
  const auto symbol = doc.symbol_mut(k.symbol);
  if (!symbol) return std::unexpected(symbol.error());
  (*symbol)->kind = k.kind;
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::SymbolSetFolder& k) {
  auto folder = normalise_folder_path(k.folder);
  if (!folder) return std::unexpected(folder.error());
  const auto symbol = doc.symbol_mut(k.symbol);
  if (!symbol) return std::unexpected(symbol.error());
  (*symbol)->folder = std::move(*folder);
  return ApplyOutcome{};
}

// Copies a symbol along with its layers and keys under fresh ids, so that editing the copy leaves
// the source alone.
Result run(Document& doc, const Command::SymbolDuplicate& k) {
  const auto source = doc.symbol(k.symbol);
  if (!source) return std::unexpected(source.error());
  std::string name;
  if (k.name) {
    auto valid = validate_name(*k.name, "Symbol name");
    if (!valid) return std::unexpected(valid.error());
    name = std::move(*valid);
  } else {
    name = unique_symbol_name(doc, fit_name((*source)->name, " copy"));
  }
  if (symbol_by_name(doc, name)) return refuse(name_taken(name));

  // This copies the layer pointers, not the layers; the loop below replaces each slot with a layer
  // of the copy's own.
  auto copy = std::make_shared<SymbolDef>(**source);
  copy->id = SymbolId{doc.next_id};
  copy->name = std::move(name);
  std::uint64_t ids = doc.next_id + 1;
  // Maps old layer ids to new ones, for the parent links below.
  std::map<LayerId, LayerId> renamed;
  for (auto& slot : copy->timeline.layers) {
    auto layer = std::make_shared<Layer>(*slot);
    layer->id = LayerId{ids++};
    renamed.emplace(slot->id, layer->id);
    layer->keys = frames::copy_keys_with_new_ids(slot->keys, ids);
    slot = std::move(layer);
  }
  // A second pass is needed because a layer can name a parent that comes later in the list, whose
  // new id is not known during the first.
  for (auto& layer : copy->timeline.layers) {
    if (!layer->parent) continue;
    const auto it = renamed.find(*layer->parent);
    // A parent that is not among the copied layers is cleared, so the copy does not point at a
    // layer outside itself.
    layer->parent = it == renamed.end() ? std::nullopt : std::optional<LayerId>(it->second);
  }
  const SymbolId id = copy->id;
  doc.symbols.emplace(id, std::move(copy));
  doc.next_id = std::max(doc.next_id, ids);

  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(id));
  return outcome;
}

// Refuses while any instance still uses the symbol, so that a deletion leaves no instance pointing
// at a missing one. The message names the first use to help the user find it.
Result run(Document& doc, const Command::SymbolDelete& k) {
  const auto symbol = doc.symbol(k.symbol);
  if (!symbol) return std::unexpected(symbol.error());
  const auto uses = symbol_use_sites(doc, k.symbol);
  if (!uses.empty()) {
    const UseSite& first = uses.front();
    std::string where = "the main timeline";
    std::string layer_name;
    if (!first.tl.is_root()) {
      // The holder's name is only for the message, so a failed lookup gives an empty name and not
      // a different error.
      const auto holder = doc.symbol(*first.tl.symbol);
      where = "symbol " + single_quoted(holder ? (*holder)->name : std::string());
    }
    if (const auto layers = doc.timeline(first.tl)) {
      if (const auto layer = find_layer(**layers, first.layer)) layer_name = (*layer)->name;
    }
    // Frames count from 0 in the document and from 1 in messages. Widening to 64 bits first keeps
    // the largest frame number from wrapping to 0.
    return refuse("Symbol " + single_quoted((*symbol)->name) + " is still used by " +
                  std::to_string(uses.size()) + " instance(s) (first: " + where + ", layer " +
                  single_quoted(layer_name) + ", frame " +
                  std::to_string(std::uint64_t{first.frame} + 1) +
                  "). Delete or swap those instances first.");
  }
  doc.symbols.erase(k.symbol);
  return ApplyOutcome{};
}

}  // namespace kinu::core::exec
