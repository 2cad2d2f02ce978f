// Load checks and the guide repair.
//
// Sections:
//   guide repair
//   findings of one run: ids, key tables, layers, elements
//   the document checks in their order
//   value checks shared with the commands
#include "validate.hpp"

#include "eval.hpp"
#include "path.hpp"
#include "text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <string_view>
#include <unordered_map>

namespace kinu::core {

namespace {

// Ids, counts and lengths as plain decimal numbers.
std::string dec(std::uint64_t value) { return std::to_string(value); }

// The limit itself is in range on both sides; NaN and infinities are not.
bool pos_in_range(double pos) { return std::isfinite(pos) && std::abs(pos) <= guide_pos_max_px; }

}  // namespace

// Guide repair

std::optional<std::string> repair_guides(Document& doc) {
  // The list is edited in place, so the original size is kept in n for working out how many
  // entries the filter drops.
  auto& guides = doc.stage.guides;
  const std::size_t n = guides.size();
  // A result of nullopt means the document was left untouched. Any text returned means the guides
  // were changed.
  if (n <= guide_count_max && std::all_of(guides.begin(), guides.end(),
                                          [](const Guide& g) { return pos_in_range(g.pos); })) {
    return std::nullopt;
  }
  // Non-finite entries go before the list is cut, so they do not use up places. With a limit of
  // 100, 100 good guides and 5 NaN ones would keep all 100 good ones and report no truncation.
  std::erase_if(guides, [](const Guide& g) { return !std::isfinite(g.pos); });
  const std::size_t removed = n - guides.size();
  const bool truncated = guides.size() > guide_count_max;
  // Shrinking with resize keeps the first guides in their stored order and drops the tail.
  if (truncated) guides.resize(guide_count_max);
  std::size_t moved = 0;
  // Clamping comes last, so the moved count covers just the guides that are kept. A NaN would pass
  // through both the comparison and the clamp unchanged, which is why the filter has to run first.
  for (auto& guide : guides) {
    if (std::abs(guide.pos) > guide_pos_max_px) {
      guide.pos = std::clamp(guide.pos, -guide_pos_max_px, guide_pos_max_px);
      ++moved;
    }
  }

  std::vector<std::string> parts;
  // A large number of bad entries is reported as "more than" the guide limit instead of an exact
  // figure.
  if (removed > guide_count_max) {
    parts.push_back("more than " + dec(guide_count_max) + " unreadable guide entries were removed");
  } else if (removed > 0) {
    parts.push_back(dec(removed) + " unreadable guide(s) were removed");
  }
  if (truncated) {
    parts.push_back("the file has more than " + dec(guide_count_max) +
                    " guides (the most a document can hold), so the first " + dec(guide_count_max) +
                    " were kept and the rest removed");
  }
  if (moved > 0) {
    parts.push_back(dec(moved) + " guide(s) farther than " + format_number(guide_pos_max_px) +
                    " px from the stage origin were moved to that distance");
  }
  // At least one part exists here: getting past the early return needs either too many guides,
  // which leads to a removal or a cut, or a position that is non-finite or too far out.
  std::string joined;
  for (const auto& part : parts) {
    if (!joined.empty()) joined += "; ";
    joined += part;
  }
  return "Ruler guides in this file were repaired so that it could open: " + joined +
         ". The artwork is not affected; saving keeps the repaired guides.";
}

namespace {

// Findings of one run

// Instance limits, with room for the rounding of a value that was written at the limit: ε is the
// spacing of doubles at 1.
constexpr double limit_slack = 1.0 + 4.0 * std::numeric_limits<double>::epsilon();
// Applies to the absolute value of each coordinate separately, not to the distance from the
// origin.
constexpr double instance_reach_px = 1'000'000.0;
// Scales are stored as factors, so 10'000 here is 1'000'000 % in the warning text.
constexpr double instance_scale_max = 10'000.0;
constexpr double percent = 100.0;
// Longer layers could not be edited: a frame edit holds one entry per frame.
constexpr std::uint64_t layer_length_max = frame_limit;

// The slack is relative to the limit: at 1'000'000 px it allows about 0.0000000009 px more, so a
// value that rounding pushed just past the limit is not reported. The sign is ignored, so negative
// positions and mirrored scales follow the same limit.
bool beyond(double value, double limit) { return std::abs(value) > limit * limit_slack; }

// Returns the first problem found in a layer's key table, or nullopt. The text names the layer but
// not its timeline; validate_layers puts the timeline label in front.
std::optional<std::string> key_table_problem(const Layer& layer) {
  const std::string name = single_quoted(layer.name);
  switch (layer.kind) {
    case LayerKind::Audio:
      if (layer.keys.empty()) return std::nullopt;
      return "audio layer " + name + " has keyframes";
    // Folders pass here because validate_layers has its own finding for folders with keys or
    // clips; reporting them here too would give two findings for one fault.
    case LayerKind::Folder: return std::nullopt;
    case LayerKind::Normal:
    case LayerKind::Raster:
    case LayerKind::Camera: break;
  }
  // An empty layer of zero length is valid. It has to be settled before the next test, which
  // demands a key at frame 0.
  if (layer.length == 0) {
    if (layer.keys.empty()) return std::nullopt;
    return "layer " + name + " has keyframes but no frames";
  }
  // Frames are stored from 0 and shown from 1, so the missing key at 0 is called frame 1. Passing
  // this test also proves the table is not empty, which the rbegin below depends on.
  if (!layer.keys.contains(0)) return "layer " + name + " has no keyframe at frame 1";
  const std::uint32_t last = layer.keys.rbegin()->first;
  // The last valid frame is length - 1. With a length of 10, a key stored at 10 is reported as
  // "frame 11 beyond its length 10".
  if (last >= layer.length) {
    // Widened to 64 bits before adding 1, so the largest 32-bit frame number does not wrap to 0 in
    // the text.
    return "layer " + name + " has a keyframe at frame " + dec(std::uint64_t{last} + 1) +
           " beyond its length " + dec(layer.length);
  }
  return std::nullopt;
}

// "layer '{name}' frame {F}", the frame counted from 1.
std::string key_site(const Layer& layer, std::uint32_t frame) {
  return "layer " + single_quoted(layer.name) + " frame " + dec(std::uint64_t{frame} + 1);
}

// The findings of one validation run: the two lists and the ids seen so far.
class Checker {
 public:
  // Keeps a reference, not a copy, so the document must outlive the checker and stay unchanged
  // during the run.
  explicit Checker(const Document& doc) : doc_(doc) {}

  void block(std::string text) { blocking_.push_back({std::move(text), true}); }
  void warn(std::string text, LoadProblem::Kind kind = LoadProblem::Kind::Other) {
    warnings_.push_back({std::move(text), false, kind});
  }

  // Puts the blocking findings first and the warnings after them, each group in the order it was
  // found. It empties both lists, hence the && qualifier: it can be called only on a checker that
  // is being given up.
  std::vector<LoadProblem> result() && {
    blocking_.insert(blocking_.end(), std::make_move_iterator(warnings_.begin()),
                     std::make_move_iterator(warnings_.end()));
    return std::move(blocking_);
  }

  // Every id comes from the one counter, so ids of all kinds share one seen set.
  void check_object_id(std::uint64_t id, std::string_view kind) {
    // With a next id of 5, the ids 1 to 4 are valid; 0 never is.
    if (id == 0 || id >= doc_.next_id) {
      block(std::string(kind) + " has id " + dec(id) + " outside the allocated range (next id " +
            dec(doc_.next_id) + ")");
    }
    // An id outside the range is recorded as well, so it can get both findings. Each repeat after
    // the first use is reported, so an id used three times gives two findings.
    if (!seen_.insert(id).second)
      block(std::string(kind) + " id " + dec(id) + " is used more than once");
  }

  // A symbol of nullopt stands for the main timeline.
  void validate_layers(const std::optional<SymbolId>& symbol, const LayerList& layers);

 private:
  // Falls back to the symbol's number when the document has no entry for it, so a label can always
  // be built.
  std::string timeline_label(const std::optional<SymbolId>& symbol) const {
    if (!symbol) return "main timeline";
    const auto it = doc_.symbols.find(*symbol);
    return "symbol " +
           single_quoted(it == doc_.symbols.end() ? dec(symbol->value) : it->second->name);
  }

  void check_parent(const Layer& layer,
                    const std::unordered_map<std::uint64_t, const Layer*>& first_by_id);
  void check_camera(const Layer& layer, bool in_symbol);
  void check_clips(const Layer& layer);
  void check_key(const Layer& layer, std::uint32_t frame, const Keyframe& key);
  void check_instance(const Layer& layer, std::uint32_t frame, const SymbolInstance& instance);

  const Document& doc_;
  // Lives as long as the checker, so an id repeated in a different timeline is caught too.
  std::unordered_set<std::uint64_t> seen_;
  std::vector<LoadProblem> blocking_;
  std::vector<LoadProblem> warnings_;
};

// Runs every check for the layers of one timeline. Findings are collected and the loop goes on, so
// one run reports all faults it meets instead of stopping at the first.
void Checker::validate_layers(const std::optional<SymbolId>& symbol, const LayerList& layers) {
  const std::string label = timeline_label(symbol);
  if (layers.empty()) block(label + " has no layers");
  // The first layer with an id is the one a parent id names.
  std::unordered_map<std::uint64_t, const Layer*> first_by_id;
  // Filled before any layer is checked, because a parent may stand after its child in the list.
  // emplace leaves an existing entry alone, which is what makes the first layer win. The map
  // covers this timeline only, so a parent id from another timeline counts as missing.
  for (const auto& layer : layers) first_by_id.emplace(layer->id.value, layer.get());

  for (const auto& shared : layers) {
    const Layer& layer = *shared;
    const std::string name = single_quoted(layer.name);
    check_object_id(layer.id.value, "layer");
    if (auto problem = key_table_problem(layer)) block(label + ": " + *problem);
    if (layer.length > layer_length_max) {
      block(label + ": layer " + name + " is " + dec(layer.length) + " frames long (at most " +
            dec(layer_length_max) + " are supported)");
    }
    if (symbol && layer.kind == LayerKind::Audio)
      block("audio layer " + name + " inside a symbol is not supported");
    const bool special = layer.kind == LayerKind::Audio || layer.kind == LayerKind::Camera ||
                         layer.kind == LayerKind::Folder;
    if (special && layer.role != LayerRole::Normal) {
      block("layer " + name + " cannot be a mask or guide: only drawing and paint layers can");
    }
    if (layer.parent) check_parent(layer, first_by_id);
    // Takes over the key check that key_table_problem skips for folders, and adds the clips.
    if (layer.kind == LayerKind::Folder && (!layer.keys.empty() || !layer.clips.empty())) {
      block("folder " + name + " contains frames or clips");
    }
    if (layer.kind == LayerKind::Camera) check_camera(layer, symbol.has_value());
    // Runs for layers of every kind, so clips on a layer that is not an audio layer have their ids
    // and assets checked as well.
    check_clips(layer);
    for (const auto& [frame, key] : layer.keys) check_key(layer, frame, *key);
  }
}

// Must be called only for a layer that has a parent, since the id is dereferenced without a test.
// It first judges the direct parent, then follows the chain upwards for depth and cycles.
void Checker::check_parent(const Layer& layer,
                           const std::unordered_map<std::uint64_t, const Layer*>& first_by_id) {
  const std::string name = single_quoted(layer.name);
  const auto lookup = [&](LayerId id) -> const Layer* {
    const auto it = first_by_id.find(id.value);
    return it == first_by_id.end() ? nullptr : it->second;
  };
  const Layer* parent = lookup(*layer.parent);
  if (!parent) {
    block("layer " + name + " is inside a missing folder " + dec(layer.parent->value));
  } else if (parent->kind == LayerKind::Folder) {
    // A folder may hold any layer.
  } else if (parent->role == LayerRole::Mask) {
    // The layer must have the normal role too, so a mask or guide cannot itself sit under a mask.
    const bool maskable = (layer.kind == LayerKind::Normal || layer.kind == LayerKind::Raster) &&
                          layer.role == LayerRole::Normal;
    if (!maskable) {
      block("layer " + name + " is masked by " + single_quoted(parent->name) +
            ", but only drawing and paint layers can be masked");
    }
  } else {
    block("layer " + name + " is inside " + single_quoted(parent->name) +
          ", which is not a folder");
  }

  // A cycle never ends, so the walk gives up after as many steps as any chain query follows.
  int steps = 0;
  // Starts from the map entry for this id, so when two layers share an id, the chain of the first
  // one is walked for both.
  const Layer* current = lookup(layer.id);
  while (current && current->parent && steps < parent_chain_limit) {
    // A missing ancestor ends the walk without counting as a step. It gets its own finding when
    // the layer that names it is checked.
    current = lookup(*current->parent);
    if (!current) break;
    ++steps;
  }
  // A layer in a folder that lies inside a top-level folder takes 2 steps. The same finding serves
  // cycles and deep nesting, since the walk only counts steps and does not note which layers it
  // has passed.
  if (steps > parent_steps_max) block("layer " + name + " has a folder cycle or nests too deeply");
}

void Checker::check_camera(const Layer& layer, bool in_symbol) {
  const std::string name = single_quoted(layer.name);
  if (in_symbol) block("camera layer " + name + " inside a symbol is not supported");
  // The search stops at the first key with elements, so a camera layer gets this finding once
  // however many keys hold drawings.
  const auto drawn = std::find_if(layer.keys.begin(), layer.keys.end(), [](const auto& entry) {
    return !entry.second->elements.empty();
  });
  if (drawn != layer.keys.end()) block("camera layer " + name + " contains drawings");
  const auto bad = std::find_if(layer.keys.begin(), layer.keys.end(), [](const auto& entry) {
    // A key without a camera value is accepted; only a value that is present has to be valid.
    return entry.second->camera && !is_valid(*entry.second->camera);
  });
  if (bad != layer.keys.end()) block("camera layer " + name + " has an invalid camera value");
}

void Checker::check_clips(const Layer& layer) {
  for (const auto& clip : layer.clips) {
    const std::string id = dec(clip.id.value);
    check_object_id(clip.id.value, "audio clip");
    const auto asset = doc_.assets.find(clip.asset);
    if (asset == doc_.assets.end()) {
      block("audio clip " + id + " references missing asset " + dec(clip.asset.value));
    } else if (std::holds_alternative<AssetKind::Bitmap>(asset->second->kind.type)) {
      block("audio clip " + id + " references a non-audio asset");
    }
    if (clip.length == 0) block("audio clip " + id + " has zero length");
    if (!std::isfinite(clip.gain_db)) {
      block("audio clip " + id + " on layer " + single_quoted(layer.name) +
            " has a gain that is not a finite number");
    }
  }
}

// Checks the tween, motion path and elements of one key. The frame is counted from 0; key_site
// adds the 1 for the text.
void Checker::check_key(const Layer& layer, std::uint32_t frame, const Keyframe& key) {
  // Texts are built only for a finding: most keys of a large document have none.
  const auto at = [&] { return key_site(layer, frame); };
  if (key.tween && has_non_finite(key.tween->ease))
    block(at() + " has a tween ease value that is not a finite number");
  if (key.motion) {
    const bool points_finite = nodes_all_finite(key.motion->contour.nodes);
    if (!points_finite) block(at() + " has a motion path with non-finite points");
  }
  for (const auto& element : key.elements) {
    const std::uint64_t id = element->id().value;
    check_object_id(id, "element");
    if (const auto* path = std::get_if<VectorPath>(&element->type)) {
      // Names only the first bad value, so a shape gives at most one finding of this sort.
      if (auto what = first_non_finite(*path)) {
        block("shape " + dec(id) + " on " + at() + " has a " + std::string(*what) +
              " that is not a finite number (or out of range)");
      }
    } else if (const auto* instance = std::get_if<SymbolInstance>(&element->type)) {
      check_instance(layer, frame, *instance);
    } else if (const auto* bitmap = std::get_if<BitmapElement>(&element->type)) {
      // A missing asset is a warning, while a non-finite colour value blocks.
      if (!doc_.assets.contains(bitmap->asset)) {
        warn("bitmap " + dec(id) + " references missing asset " + dec(bitmap->asset.value));
      }
      if (has_non_finite(bitmap->color)) {
        block("bitmap " + dec(id) + " on " + at() +
              " has a colour effect value that is not a finite number");
      }
    } else if (layer.kind != LayerKind::Raster) {
      block("raster content on non-paint layer " + single_quoted(layer.name));
    }
  }
}

// A missing symbol or an oversized transform only warns; non-finite numbers block.
void Checker::check_instance(const Layer& layer, std::uint32_t frame,
                             const SymbolInstance& instance) {
  const std::string id = dec(instance.id.value);
  const auto at = [&] { return key_site(layer, frame); };
  if (!doc_.symbols.contains(instance.symbol)) {
    warn("instance " + id + " on " + at() + " references missing symbol " +
         dec(instance.symbol.value));
  }
  const bool transform_finite = is_finite(instance.xform);
  if (!transform_finite) block("instance " + id + " has a non-finite transform");
  // Tested before the early return below, so an instance with both a bad transform and a bad
  // colour gets both findings at once.
  if (has_non_finite(instance.color)) {
    block("instance " + id + " on " + at() +
          " has a colour effect value that is not a finite number");
  }
  // The limits below mean nothing for NaN, which compares false with everything, and the transform
  // has already been reported.
  if (!transform_finite) return;

  const Xform& t = instance.xform;
  const std::string reach = format_number(instance_reach_px);
  // The tests run in the order position, transformation point, scale, and the first hit supplies
  // the reason, so an instance gets at most one of these warnings.
  std::string reason;
  if (beyond(t.x, instance_reach_px) || beyond(t.y, instance_reach_px)) {
    reason = "its position (" + format_number(t.x) + ", " + format_number(t.y) + ") is more than " +
             reach + " px from the origin";
  } else if (beyond(instance.pivot.x, instance_reach_px) ||
             beyond(instance.pivot.y, instance_reach_px)) {
    reason = "its transformation point (" + format_number(instance.pivot.x) + ", " +
             format_number(instance.pivot.y) + ") is more than " + reach +
             " px from the symbol's origin";
  } else if (beyond(t.sx, instance_scale_max) || beyond(t.sy, instance_scale_max)) {
    reason = "its scale (" + format_number(t.sx * percent) + "% by " +
             format_number(t.sy * percent) + "%) is beyond " +
             format_number(instance_scale_max * percent) + "%";
  } else {
    return;
  }
  warn("instance " + id + " on " + at() + " is transformed beyond what is supported: " + reason +
       ". It may not display correctly; give it a smaller value in Properties.");
}

}  // namespace

// The document checks in their order

std::vector<LoadProblem> validate_document(const Document& doc) {
  // One checker serves the whole run, so that ids are compared across symbols, assets, layers,
  // clips and elements.
  Checker check(doc);
  // A next id equal to the limit is still accepted.
  if (doc.next_id > id_limit) {
    check.block("the next id " + dec(doc.next_id) + " is beyond the largest supported, " +
                dec(id_limit));
  }
  const Stage& stage = doc.stage;
  const auto side_ok = [](std::uint32_t side) { return side >= 1 && side <= stage_side_max_px; };
  if (!side_ok(stage.width) || !side_ok(stage.height)) {
    check.block("stage size " + dec(stage.width) + "x" + dec(stage.height) + " is out of range");
  }
  if (!check_fps(stage.fps.num, stage.fps.den)) {
    check.block("invalid frame rate " + dec(stage.fps.num) + "/" + dec(stage.fps.den));
  }
  // Count and positions are tested separately, so a list can fail both. A document that has been
  // through repair_guides passes both.
  if (stage.guides.size() > guide_count_max) {
    check.block("the stage has " + dec(stage.guides.size()) + " guides (at most " +
                dec(guide_count_max) + " are supported)");
  }
  // The returned text starts with "guide position", so the prefix makes it "stage guide position
  // …".
  if (const auto bad_guide = check_guide_positions(stage.guides))
    check.block("stage " + *bad_guide);

  // The table key and the id inside the symbol must agree, because references are looked up by the
  // key.
  for (const auto& [id, symbol] : doc.symbols) {
    if (id != symbol->id)
      check.block("symbol " + single_quoted(symbol->name) + " is stored under the wrong id");
    // Symbols and assets are registered before any layer, so when a layer shares an id with a
    // symbol, the finding names the layer.
    check.check_object_id(symbol->id.value, "symbol");
  }
  for (const auto& [id, asset] : doc.assets) {
    if (id != asset->id)
      check.block("asset " + single_quoted(asset->name) + " is stored under the wrong id");
    check.check_object_id(asset->id.value, "asset");
  }

  check.validate_layers(std::nullopt, doc.root.layers);
  for (const auto& [id, symbol] : doc.symbols) check.validate_layers(id, symbol->timeline.layers);

  // Only the main timeline is counted; a camera inside a symbol already has its own finding from
  // check_camera.
  const auto cameras =
      std::count_if(doc.root.layers.begin(), doc.root.layers.end(),
                    [](const SharedLayer& l) { return l->kind == LayerKind::Camera; });
  if (cameras > 1) check.block("the main timeline has more than one camera layer");

  // Asked for each symbol in turn, so in a loop where A holds B and B holds A, both are named.
  for (const auto& [id, symbol] : doc.symbols) {
    if (symbol_reaches(doc, id, id))
      check.block("symbol " + single_quoted(symbol->name) + " contains itself");
  }
  for (const auto& [id, asset] : doc.assets) {
    if (!asset->content) {
      // The separate kind lets a caller tell assets that need relinking from other warnings
      // without reading the text.
      check.warn("asset " + single_quoted(asset->name) + " (" + asset->source_name +
                     ") is missing its data file; relink it",
                 LoadProblem::Kind::MissingAssetData);
    }
  }
  // Moves the findings out, so the checker must not be used after this.
  return std::move(check).result();
}

// Value checks shared with the commands

bool has_non_finite(const ColorFx& fx) {
  const auto bad = [](float v) { return !std::isfinite(v); };
  return std::any_of(fx.mul.begin(), fx.mul.end(), bad) ||
         std::any_of(fx.add.begin(), fx.add.end(), bad);
}

// Only the classic and Bezier eases have numbers tested here; every other kind gives false.
bool has_non_finite(const Ease& ease) {
  if (const auto* classic = std::get_if<Ease::Classic>(&ease.type))
    return !std::isfinite(classic->amount);
  if (const auto* bezier = std::get_if<Ease::Bezier>(&ease.type)) {
    return !std::isfinite(bezier->x1) || !std::isfinite(bezier->y1) || !std::isfinite(bezier->x2) ||
           !std::isfinite(bezier->y2);
  }
  return false;
}

// One bad coordinate in any of a node's three points fails the whole list; an empty list passes.
bool nodes_all_finite(const std::vector<PathNode>& nodes) {
  const auto finite = [](Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  return std::all_of(nodes.begin(), nodes.end(), [&](const PathNode& n) {
    return finite(n.p) && finite(n.hi) && finite(n.ho);
  });
}

// Describes the first bad position and ignores later ones. The bounds match those repair_guides
// uses, so a repaired list gives nullopt, as does an empty one.
std::optional<std::string> check_guide_positions(const std::vector<Guide>& guides) {
  for (const auto& guide : guides) {
    if (std::isfinite(guide.pos) && std::abs(guide.pos) <= guide_pos_max_px) continue;
    const std::string limit = format_number(guide_pos_max_px);
    return "guide position " + format_number(guide.pos) + " is not a number between -" + limit +
           " and " + limit + " px";
  }
  return std::nullopt;
}

}  // namespace kinu::core
