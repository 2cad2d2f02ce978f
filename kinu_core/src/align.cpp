// Align operations: families, anchors, minimum counts and the refusals of each.
#include "align.hpp"

#include "eval.hpp"
#include "text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace kinu::core {

namespace {

// The order is relied on: align_elements uses the value as an index into its tables of minimum
// counts and of "nothing to do" wordings.
enum class Family : std::uint8_t { Align, Distribute, Match, Space };
enum class Anchor : std::uint8_t { Min, Centre, Max };

struct OpInfo {
  Family family;
  bool y_axis;  // match: unused
  Anchor anchor;
};

// Indexed by the value of AlignOp, so the rows must stay in the order of that enum, as must
// align_labels below. The three Match rows do not tell width, height and both apart;
// align_elements looks at the op itself for that.
constexpr std::array<OpInfo, 17> op_table = {{
    {Family::Align, false, Anchor::Min},
    {Family::Align, false, Anchor::Centre},
    {Family::Align, false, Anchor::Max},
    {Family::Align, true, Anchor::Min},
    {Family::Align, true, Anchor::Centre},
    {Family::Align, true, Anchor::Max},
    {Family::Distribute, false, Anchor::Min},
    {Family::Distribute, false, Anchor::Centre},
    {Family::Distribute, false, Anchor::Max},
    {Family::Distribute, true, Anchor::Min},
    {Family::Distribute, true, Anchor::Centre},
    {Family::Distribute, true, Anchor::Max},
    {Family::Match, false, Anchor::Min},
    {Family::Match, true, Anchor::Min},
    {Family::Match, false, Anchor::Min},
    {Family::Space, false, Anchor::Min},
    {Family::Space, true, Anchor::Min},
}};

const OpInfo& info(AlignOp op) { return op_table[static_cast<std::size_t>(op)]; }

constexpr double no_move_distance = 0.0001;  // stage units a corner must move to count
// A size at or below this is refused, because matching divides by it.
constexpr double match_min_size = 1e-9;

double lo(const Rect& r, bool y) { return y ? r.y0 : r.x0; }
double hi(const Rect& r, bool y) { return y ? r.y1 : r.x1; }
double anchor_of(const Rect& r, bool y, Anchor a) {
  switch (a) {
    case Anchor::Min: return lo(r, y);
    case Anchor::Centre: return (lo(r, y) + hi(r, y)) * 0.5;
    case Anchor::Max: return hi(r, y);
  }
  return lo(r, y);
}

Affine translation(bool y, double by) {
  Affine a;
  (y ? a.ty : a.tx) = by;
  return a;
}

// Orders doubles by their bits, so that a NaN has a fixed place too; plain < with a NaN would
// break the ordering std::stable_sort relies on. Flipping all bits but the sign turns the order of
// negative values round: -2 comes before -1, and -0.0 before 0.0.
bool total_less(double a, double b) {
  auto key = [](double v) {
    const auto i = std::bit_cast<std::int64_t>(v);
    return i < 0 ? i ^ std::numeric_limits<std::int64_t>::max() : i;
  };
  return key(a) < key(b);
}

// Gives indexes instead of sorted items, so callers can store results in the plan's own order.
// Items with equal keys keep the order in which they stand in the plan.
std::vector<std::size_t> order_by(const std::vector<ElementBox>& items,
                                  const std::function<double(const Rect&)>& key) {
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_less(key(items[a].second), key(items[b].second));
  });
  return order;
}

std::string_view kind_name(const Element& e) {
  // The numbers follow the order of the alternatives in Element::type, so a change there has to be
  // made here as well.
  switch (e.type.index()) {
    case 0: return "path";
    case 1: return "symbol instance";
    case 2: return "bitmap";
    default: return "raster";
  }
}

// Puts the arguments in place of each {} from left to right. Only the template is scanned, so a
// layer whose name contains {} is printed as it is. A {} with no argument left stays in the text,
// and spare arguments are ignored.
std::string fill(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  auto it = args.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "{}" && it != args.end()) {
      out += *it++;
      // Steps over the closing brace; the loop's own step takes the opening one.
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace

bool frame_inside_tween(const Layer& layer, std::uint32_t frame) {
  if (frame >= layer.length) return false;
  // The first key after the frame; the one before it, if there is one, is the key in force.
  auto it = layer.keys.upper_bound(frame);
  if (it == layer.keys.begin()) return false;
  const auto after = it;
  --it;
  // Both ends are outside: with a tweened key at 0 and the next key at 10, frames 1 to 9 count and
  // 0 and 10 do not. Without a later key the tween has nothing to run towards, so the answer is
  // false.
  return it->first < frame && it->second && it->second->tween.has_value() &&
         after != layer.keys.end();
}

std::vector<ElementBox> align_items(const Document& doc, TimelineRef tl, LayerId layer,
                                    std::uint32_t frame) {
  EvalOptions options;
  // Narrows the evaluation to the one layer whose boxes are wanted. Hidden layers are let through
  // here; it is align_precheck that refuses them.
  options.only_layers = std::vector<LayerId>{layer};
  options.include_hidden = true;
  const EvalScene scene = evaluate(doc, tl, frame, options);
  return collect_layer_boxes(owner_local_bounds(doc, scene), layer);
}

std::expected<AlignPlan, CoreError> align_precheck(const Document& doc, TimelineRef tl,
                                                   LayerId layer_id, std::uint32_t frame,
                                                   const std::vector<ElementId>& ids, bool to_stage,
                                                   bool check_tween) {
  // The checks run in a fixed order and the first refusal is the one reported. Those on the layer
  // and the frame come first, so the scene is evaluated only once they have passed.
  if (ids.empty()) return std::unexpected(CoreError::invalid("Select objects on the stage first."));
  auto timeline = doc.timeline(tl);
  if (!timeline) return std::unexpected(timeline.error());
  const LayerList& layers = **timeline;
  auto find = [&](LayerId id) -> const Layer* {
    for (const SharedLayer& l : layers)
      if (l->id == id) return l.get();
    return nullptr;
  };
  const Layer* layer = find(layer_id);
  if (!layer)
    return std::unexpected(
        CoreError::not_found("layer " + id_text(IdLetter::Layer, layer_id.value)));
  const Layer* up = layer;
  // Climbs through the enclosing layers. The limit ends the walk even if parents form a loop, and
  // a parent id that is not in the list ends it without a refusal. A locked folder is reported
  // before the layer's own lock.
  for (int level = 0; level < parent_chain_limit && up->parent; ++level) {
    up = find(*up->parent);
    if (!up) break;
    if (up->kind == LayerKind::Folder && up->locked)
      return std::unexpected(CoreError::locked(
          fill("Layer '{}' is inside locked folder '{}'. Unlock the folder to align its objects.",
               {layer->name, up->name})));
  }
  if (layer->locked)
    return std::unexpected(CoreError::locked(
        fill("Layer '{}' is locked. Unlock it to align its objects.", {layer->name})));
  if (!layer_shown(layers, layer_id))
    return std::unexpected(CoreError::invalid(
        fill("Layer '{}' is hidden. Show it to align its objects.", {layer->name})));
  if (layer->kind == LayerKind::Audio || layer->kind == LayerKind::Folder)
    return std::unexpected(CoreError::invalid(
        fill("Layer '{}' has no drawings (it is an audio or folder layer).", {layer->name})));
  const std::optional<KeyAt> key = layer->keyframe_at(frame);
  // Frames count from 0 in the document and from 1 in messages. Widening to 64 bits first keeps
  // the highest 32-bit frame from turning into 0.
  const std::string frame_text = std::to_string(std::uint64_t{frame} + 1);
  if (!key)
    return std::unexpected(
        CoreError::invalid(fill("Layer '{}' has no frame {}.", {layer->name, frame_text})));
  if (check_tween && frame_inside_tween(*layer, frame))
    return std::unexpected(CoreError::invalid(fill(
        "Frame {} is in the middle of a tween. Insert a keyframe (F6) there to align its objects.",
        {frame_text})));
  const std::vector<ElementBox> boxes = align_items(doc, tl, layer_id, frame);

  AlignPlan plan;
  plan.to_stage = to_stage;
  for (ElementId id : ids) {
    // An id is looked up twice: among the keyframe's elements, where a miss means it is not on
    // this frame, and among the boxes, where a miss means it draws nothing.
    const SharedElement* found = nullptr;
    for (const SharedElement& e : key->key->elements)
      if (e->id() == id) {
        found = &e;
        break;
      }
    if (!found) {
      return std::unexpected(CoreError::not_found(
          "element " + id_text(IdLetter::Element, id.value) + " on this frame"));
    }
    if (std::holds_alternative<Raw>((*found)->type))
      return std::unexpected(CoreError::unsupported(
          "Painted pixels cannot be aligned: they cannot be moved as an object yet."));
    auto box = std::find_if(boxes.begin(), boxes.end(),
                            [&](const ElementBox& b) { return b.first == id; });
    if (box == boxes.end())
      return std::unexpected(CoreError::invalid(
          fill("A selected {} draws nothing on this frame, so it has no bounds to align.",
               {kind_name(**found)})));
    // A repeated id is kept once. Counted twice, it would help to reach the minimum number of
    // objects and take up two places when objects are spread.
    if (std::any_of(plan.items.begin(), plan.items.end(),
                    [&](const ElementBox& b) { return b.first == id; }))
      continue;
    plan.items.push_back(*box);
  }
  // Inside a symbol plan.stage keeps its initial value. align_elements takes a stage with neither
  // width nor height as the sign of that case.
  if (to_stage && tl.is_root())
    plan.stage = {0.0, 0.0, static_cast<double>(doc.stage.width),
                  static_cast<double>(doc.stage.height)};
  return plan;
}

// Works from the plan alone and gives one transform per item, in plan order, or a refusal.
std::expected<std::vector<std::pair<ElementId, Affine>>, CoreError> align_elements(
    const AlignPlan& plan, AlignOp op) {
  const OpInfo& op_info = info(op);
  const std::size_t n = plan.items.size();
  // The least number of objects with Align to Stage off and on, with the message for each case.
  struct Minimum {
    std::size_t off, on;
    std::string_view text_off, text_on;
  };
  static constexpr std::string_view spread =
      "Select two objects or more to spread them across the stage.";
  static constexpr std::string_view first = "Select an object on the stage first.";
  static constexpr std::array<Minimum, 4> minimum = {{
      {2, 1,
       "Align needs two objects or more. To align one object with the stage, turn on Align to Stage.",
       first},
      {3, 2,
       "Distribute needs three objects or more: two already stand at the ends of the span. Turn on Align to Stage to "
       "spread them across the stage.",
       spread},
      {2, 1,
       "Match size needs two objects or more: they take the size of the largest. To match one object to the stage, "
       "turn on Align to Stage.",
       first},
      {3, 2,
       "Space evenly needs three objects or more: two already stand at the ends of the span. Turn on Align to Stage to "
       "space them across the stage.",
       spread},
  }};
  const Minimum& min = minimum[static_cast<std::size_t>(op_info.family)];
  // Also guards the code below: no minimum is under 1, so front() has an item to give, and
  // Distribute and Space need at least 2, so n - 1 is not zero when they divide by it.
  if (n < (plan.to_stage ? min.on : min.off))
    return std::unexpected(
        CoreError::invalid(std::string(plan.to_stage ? min.text_on : min.text_off)));
  const Rect& st = plan.stage;
  // A point is enough to align to, so the Align family passes. The negated comparisons treat a NaN
  // size as no size.
  if (plan.to_stage && op_info.family != Family::Align && !(st.x1 - st.x0 > 0) &&
      !(st.y1 - st.y0 > 0))
    return std::unexpected(CoreError::invalid(
        "Inside a symbol, Align to Stage aligns to the symbol's registration point: there is no stage to distribute, "
        "space or match sizes against. Turn Align to Stage off to use the objects themselves."));

  Rect ref = st;
  if (!plan.to_stage) {
    // Without the stage the reference is the smallest box around all the items.
    ref = plan.items.front().second;
    for (const ElementBox& item : plan.items) {
      const Rect& b = item.second;
      ref.x0 = std::fmin(ref.x0, b.x0);  // fmin passes over a NaN argument
      ref.y0 = std::fmin(ref.y0, b.y0);
      ref.x1 = std::fmax(ref.x1, b.x1);
      ref.y1 = std::fmax(ref.y1, b.y1);
    }
  }
  const bool y = op_info.y_axis;
  std::vector<Affine> affines(n);
  switch (op_info.family) {
    case Family::Align: {
      // Each item moves by its own distance to the target: left edges at 10 and 30 have the target
      // 10 and move by 0 and -20.
      const double target = anchor_of(ref, y, op_info.anchor);
      for (std::size_t i = 0; i < n; ++i)
        affines[i] = translation(y, target - anchor_of(plan.items[i].second, y, op_info.anchor));
      break;
    }
    case Family::Distribute: {
      auto anchor = [&](const Rect& r) { return anchor_of(r, y, op_info.anchor); };
      // Sorted by position, not by selection, so items keep their order along the axis while the
      // spaces between them change.
      const std::vector<std::size_t> order = order_by(plan.items, anchor);
      const Rect& f = plan.items[order.front()].second;
      const Rect& l = plan.items[order.back()].second;
      double s = anchor(f), e = anchor(l);
      if (plan.to_stage) {
        // The first item's low edge goes to the stage's low edge and the last item's high edge to
        // its high edge; s and e are where their anchors then lie. On a stage from 0 to 100 with
        // centre anchors, a first item 20 wide gives s = 10 and a last one 30 wide gives e = 85.
        s = lo(st, y) + (anchor(f) - lo(f, y));
        e = hi(st, y) - (hi(l, y) - anchor(l));
      }
      for (std::size_t j = 0; j < n; ++j) {
        const std::size_t i = order[j];
        // Anchors go in equal steps from s to e: for 10 and 85 with three items, to 10, 47.5 and
        // 85. Storing at i, not j, keeps the transforms in plan order.
        affines[i] = translation(y, static_cast<double>(j) * (e - s) / static_cast<double>(n - 1) +
                                        s - anchor(plan.items[i].second));
      }
      break;
    }
    case Family::Match: {
      const bool match_w = op != AlignOp::MatchHeight;
      const bool match_h = op != AlignOp::MatchWidth;
      double tw = 0.0, th = 0.0;
      if (plan.to_stage) {
        tw = st.x1 - st.x0;
        th = st.y1 - st.y0;
      } else {
        for (const ElementBox& item : plan.items) {
          // Width and height are taken separately and may come from different items: 10 by 40 and
          // 30 by 20 give a target of 30 by 40.
          tw = std::fmax(tw, item.second.x1 - item.second.x0);
          th = std::fmax(th, item.second.y1 - item.second.y0);
        }
      }
      for (std::size_t i = 0; i < n; ++i) {
        const Rect& b = plan.items[i].second;
        const double w = b.x1 - b.x0, h = b.y1 - b.y0;
        // Written as a negation so that a NaN width is refused too. One such item refuses the
        // whole operation.
        if (match_w && !(w > match_min_size))
          return std::unexpected(CoreError::invalid("A selected object has no width to match."));
        if (match_h && !(h > match_min_size))
          return std::unexpected(CoreError::invalid("A selected object has no height to match."));
        const double sx = match_w ? tw / w : 1.0;
        const double sy = match_h ? th / h : 1.0;
        // Scales about the corner (x0, y0), which stays in place: with x0 = 10 and sx = 2 the
        // shift is 10 - 20 = -10, and 10 maps to 20 - 10 = 10.
        affines[i] = Affine{sx, 0.0, 0.0, sy, b.x0 - sx * b.x0, b.y0 - sy * b.y0};
      }
      break;
    }
    case Family::Space: {
      const std::vector<std::size_t> order =
          order_by(plan.items, [&](const Rect& r) { return lo(r, y); });
      double total = 0.0;
      for (const ElementBox& item : plan.items) total += hi(item.second, y) - lo(item.second, y);
      // What the items leave free, shared among the n - 1 gaps. It may be negative: three items 40
      // wide in a span of 100 give -10, and they overlap evenly with low edges at 0, 30 and 60.
      const double gap = (hi(ref, y) - lo(ref, y) - total) / static_cast<double>(n - 1);
      double p = lo(ref, y);
      for (std::size_t i : order) {
        const Rect& b = plan.items[i].second;
        affines[i] = translation(y, p - lo(b, y));
        // p is where the next item's low edge goes: past this item's size and one gap.
        p += hi(b, y) - lo(b, y) + gap;
      }
      break;
    }
  }

  bool moved = false;
  for (std::size_t i = 0; i < n && !moved; ++i) {
    const Rect& b = plan.items[i].second;
    const Affine& a = affines[i];
    // All four corners are tried, since matching sizes leaves (x0, y0) where it was and moves only
    // the others.
    for (const Pt& c : {Pt{b.x0, b.y0}, Pt{b.x1, b.y0}, Pt{b.x1, b.y1}, Pt{b.x0, b.y1}}) {
      const double dx = a.a * c.x + a.c * c.y + a.tx - c.x;
      const double dy = a.b * c.x + a.d * c.y + a.ty - c.y;
      // The negated comparison counts a NaN distance as a move, so such a result is not reported
      // as nothing to do.
      if (!(std::hypot(dx, dy) < no_move_distance)) moved = true;
    }
  }
  if (!moved) {
    static constexpr std::array<std::string_view, 4> done = {
        "aligned that way", "distributed that way", "that size", "evenly spaced"};
    return std::unexpected(CoreError::invalid(
        fill("Nothing to do: {} already {}.", {n == 1 ? "the object is" : "the objects are",
                                               done[static_cast<std::size_t>(op_info.family)]})));
  }
  std::vector<std::pair<ElementId, Affine>> out;
  out.reserve(n);
  // One moved item is enough for a result, so the list can hold transforms that leave their own
  // item in place.
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(plan.items[i].first, affines[i]);
  return out;
}

std::expected<std::vector<std::pair<ElementId, Affine>>, CoreError> apply_align(
    const Document& doc, TimelineRef tl, LayerId layer, std::uint32_t frame,
    const std::vector<ElementId>& ids, AlignOp op, bool to_stage) {
  // Asks for the tween check, so a frame in the middle of a tween is refused here, while a direct
  // caller of align_precheck may leave that out.
  const auto plan = align_precheck(doc, tl, layer, frame, ids, to_stage, true);
  if (!plan) return std::unexpected(plan.error());
  return align_elements(*plan, op);
}

namespace {

// In the order of AlignOp, like op_table: a new op needs a row in both, at the same place.
constexpr std::array<std::string_view, 17> align_labels{
    "Align Left Edge",
    "Align Horizontal Center",
    "Align Right Edge",
    "Align Top Edge",
    "Align Vertical Center",
    "Align Bottom Edge",
    "Distribute Left Edges",
    "Distribute Horizontal Centers",
    "Distribute Right Edges",
    "Distribute Top Edges",
    "Distribute Vertical Centers",
    "Distribute Bottom Edges",
    "Match Width",
    "Match Height",
    "Match Width and Height",
    "Space Evenly Horizontally",
    "Space Evenly Vertically",
};

}  // namespace

std::string_view label(AlignOp op) { return align_labels[static_cast<std::size_t>(op)]; }

}  // namespace kinu::core
