// The SVG document of one frame: its fixed lines, the walk of the evaluated scene with its
// blended and translucent groups and masks, and the notes on the whole drawing.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "archive/format.hpp"
#include "svg/export/export.hpp"
#include "text.hpp"

namespace kinu::io {

namespace {

using Entry = std::pair<core::NestKind, std::uint32_t>;

// Mask areas grow by this much beyond their content, so antialiased edges are not cut.
constexpr double mask_margin = 2.0;

// Used for single items and for whole groups, since either can carry the Add mode.
constexpr const char* add_blend_note =
    "Add (Linear Dodge) blending (written as mix-blend-mode: plus-lighter, the closest CSS value: plus-lighter adds "
    "the colours and the alphas, which equals Linear Dodge only where this content and what is below it are opaque, "
    "so translucent parts show brighter and more opaque; viewers without CSS Compositing Level 2 draw it with normal "
    "blending)";
constexpr const char* mask_blend_note =
    "blend mode inside a mask layer (SVG masks isolate their content, so viewers blend it only with the other masked "
    "content, not with what is below the mask)";
constexpr const char* mask_pixels_note =
    "image or paint pixels in a mask (written with SVG 2 mask-type: alpha; older viewers may use their brightness "
    "instead)";
constexpr const char* instance_note =
    "symbol instance (exported as plain shapes and images; the link to the library symbol is not kept)";

// Layer counts as ordinary drawing here, so like Normal it causes no blend note.
bool blends(core::BlendMode b) {
  return b != core::BlendMode::Normal && b != core::BlendMode::Layer;
}

// The document name as title text: markup characters as entities, controls other than tab and
// line breaks dropped, bytes that begin no character replaced so the file stays UTF-8.
std::string escaped_title(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const Utf8Char c = utf8_char_at(name, i);
    // Advancing before the validity test matters: the branch for a bad byte continues the loop,
    // which would otherwise never move past that byte.
    i += c.length;
    if (!c.ch) {
      core::append_utf8(out, U'\uFFFD');
      continue;
    }
    switch (*c.ch) {
      case U'&': out += "&amp;"; break;
      case U'<': out += "&lt;"; break;
      case U'>': out += "&gt;"; break;
      case U'"': out += "&quot;"; break;
      default:
        // XML 1.0 does not allow these control characters even as character references, so they
        // can only be dropped. A name of A, <, B and the control character 1 becomes A&lt;B.
        if (*c.ch < U' ' && *c.ch != U'\t' && *c.ch != U'\n' && *c.ch != U'\r') break;
        core::append_utf8(out, *c.ch);
    }
  }
  return out;
}

// Turns the flat list of scene items into nested <g> elements. Call item() for each item in paint
// order, then close_all() before reading the body; until then the body may lack closing tags. The
// document and the scene are held by pointer and reference, so both must outlive the writer.
class FrameWriter {
 public:
  FrameWriter(const core::Document& doc, const core::EvalScene& scene) : scene_(scene) {
    w_.document = &doc;
  }

  SvgWriter& writer() { return w_; }

  // Compares the groups and masks around this item with those still open and changes only the
  // difference. With G1 and G2 open and an item in G1 and G3, it closes G2, opens G3 and leaves G1
  // alone, so neighbours in one group share one element and are blended or faded together.
  void item(const core::EvalItem& item) {
    std::vector<Entry> chain = core::item_nesting(scene_, item);
    // Groups that change nothing are dropped before the comparison, so open_ never holds them and
    // moving between them opens and closes no elements. Masks always stay.
    std::erase_if(chain, [&](const Entry& e) {
      if (e.first != core::NestKind::Group) return false;
      if (e.second >= scene_.groups.size()) return true;  // names no group: nothing to open
      const core::EvalGroup& g = scene_.groups[e.second];
      return g.blend == core::BlendMode::Normal &&
             g.opacity >= 1.0f;  // a NaN opacity keeps its group
    });
    std::size_t same = 0;
    while (same < chain.size() && same < open_.size() && chain[same] == open_[same]) ++same;
    // Closing from the end of the list closes the innermost element first, as the nesting of XML
    // requires.
    while (open_.size() > same) {
      w_.body += "</g>\n";
      open_.pop_back();
    }
    for (std::size_t i = same; i < chain.size(); ++i) {
      // Looks only at the direct parent left after plain groups were dropped, so a blending group
      // deeper inside another kept group does not count as directly in the mask.
      const bool in_mask = i > 0 && chain[i - 1].first == core::NestKind::Mask;
      if (chain[i].first == core::NestKind::Group)
        open_group(scene_.groups[chain[i].second], in_mask);
      else
        open_mask(chain[i].second);
      open_.push_back(chain[i]);
    }

    if (item.element && blends(item.blend)) {
      const std::string id = svg_element_note_id(item.element->id());
      if (item.blend == core::BlendMode::Add)
        add_note(w_.notes, id, add_blend_note, "approximated");
      if (!chain.empty() && chain.back().first == core::NestKind::Mask) {
        add_note(w_.notes, id, mask_blend_note, "approximated");
      }
    }
    // An owner whose element differs from the item's own means the item was drawn as part of a
    // symbol instance. One instance can yield many items, so its id is remembered and the note is
    // written once.
    if (item.owner && item.element && item.owner->element != item.element->id()) {
      const std::uint64_t instance = item.owner->element.value;
      if (std::find(noted_instances_.begin(), noted_instances_.end(), instance) ==
          noted_instances_.end()) {
        noted_instances_.push_back(instance);
        add_note(w_.notes, svg_element_note_id(item.owner->element), instance_note, "converted");
      }
    }
    // Comes last, because the content is appended to the body and must land inside the elements
    // opened above.
    svg_export_content(w_, item);
  }

  void close_all() {
    for (; !open_.empty(); open_.pop_back()) w_.body += "</g>\n";
  }

 private:
  void open_group(const core::EvalGroup& g, bool in_mask) {
    std::optional<std::string> id;
    if (g.owner) id = svg_element_note_id(g.owner->element);
    if (g.blend == core::BlendMode::Add) add_note(w_.notes, id, add_blend_note, "approximated");
    if (in_mask && blends(g.blend)) add_note(w_.notes, id, mask_blend_note, "approximated");
    w_.body += "<g";
    if (const auto style = svg_blend_style(g.blend)) svg_attr(w_.body, "style", *style);
    // A NaN opacity fails this test too, so its group is written without an opacity attribute.
    // Negative values are written as 0.
    if (g.opacity < 1.0f) {
      // The stored float's own digits: 0.3 rather than its widening.
      w_.body += " opacity=\"";
      append_svg_number(w_.body, std::max(g.opacity, 0.0f));
      w_.body += '"';
    }
    w_.body += ">\n";
  }

  // A mask is defined at its first use and referred to by id from then on. Items outside the mask
  // can close its <g> and later ones reopen it, without a second definition.
  void open_mask(std::uint32_t index) {
    auto found = mask_ids_.find(index);
    if (found == mask_ids_.end())
      found = mask_ids_.emplace(index, define_mask(scene_.masks[index])).first;
    w_.body += "<g";
    svg_attr(w_.body, "mask", "url(#" + found->second + ")");
    w_.body += ">\n";
  }

  std::string define_mask(const core::EvalMask& mask) {
    ++w_.mask_count;
    const std::string id = svg_numbered_id("mask", w_.mask_count);
    std::string outer = std::exchange(w_.body, std::string());
    const bool was_in_mask = std::exchange(w_.in_mask, true);

    const core::Stage& stage = w_.document->stage;
    // Starting from the stage means the mask area covers at least the whole stage, even for a mask
    // without items or with none that has usable bounds.
    core::Rect box{0.0, 0.0, static_cast<double>(stage.width), static_cast<double>(stage.height)};
    double margin = mask_margin;
    for (const core::EvalItem& member : mask.items) {
      if (const auto b = core::element_bounds(*w_.document, member);
          b && std::isfinite(b->x0) && std::isfinite(b->y0) && std::isfinite(b->x1) &&
          std::isfinite(b->y1)) {
        box = core::Rect{std::min(box.x0, b->x0), std::min(box.y0, b->y0), std::max(box.x1, b->x1),
                         std::max(box.y1, b->y1)};
      }
      if (!member.element) continue;
      if (const auto* path = std::get_if<core::VectorPath>(&member.element->type)) {
        if (path->stroke && std::isfinite(path->stroke->width)) {
          const core::Affine& t = member.xform;
          // The square root of the determinant is the transform's average scale, never taken below
          // 1. A stretch of 2 by 8 has determinant 16 and scale 4, so a stroke of width 3 asks for
          // a margin of 3 * 4 + 2 = 14.
          const double scale = std::max(std::sqrt(std::fabs(t.a * t.d - t.b * t.c)), 1.0);
          const double candidate = path->stroke->width * scale + mask_margin;
          if (candidate > margin) margin = candidate;  // a NaN candidate changes nothing
        }
      } else if (std::holds_alternative<core::BitmapElement>(member.element->type) ||
                 std::holds_alternative<core::Raw>(member.element->type)) {
        std::optional<std::string> note_id;
        if (member.owner) note_id = svg_element_note_id(member.owner->element);
        add_note(w_.notes, std::move(note_id), mask_pixels_note, "noted");
      }
      svg_export_content(w_, member);
    }

    w_.in_mask = was_in_mask;
    // One exchange takes the finished mask content out and puts the outer body back.
    std::string content = std::exchange(w_.body, std::move(outer));
    std::string& defs = w_.defs;
    defs += "<mask";
    svg_attr(defs, "id", id);
    // The area is given in drawing coordinates. The default unit would read the four numbers as
    // fractions of the masked content's bounding box.
    svg_attr(defs, "maskUnits", "userSpaceOnUse");
    svg_attr(defs, "x", box.x0 - margin);
    svg_attr(defs, "y", box.y0 - margin);
    // The margin is added on both sides: a box from 0 to 550 with margin 2 starts at -2 and is 554
    // wide.
    svg_attr(defs, "width", (box.x1 + margin) - (box.x0 - margin));
    svg_attr(defs, "height", (box.y1 + margin) - (box.y0 - margin));
    // Given as an attribute and as a style, for viewers that honour only one. Viewers that know
    // neither use brightness, which agrees with alpha for vector shapes because svg_paint makes
    // them opaque white.
    svg_attr(defs, "mask-type", "alpha");
    svg_attr(defs, "style", "mask-type:alpha");
    defs += ">\n";
    defs += content;
    defs += "</mask>\n";
    return id;
  }

  const core::EvalScene& scene_;
  SvgWriter w_;
  // The elements still open in the body, outermost first. Each entry owes exactly one </g>, so
  // push and pop it only together with the tags.
  std::vector<Entry> open_;
  std::map<std::uint32_t, std::string> mask_ids_;
  std::vector<std::uint64_t> noted_instances_;
};

}  // namespace

SvgOutput write_svg(const core::Document& doc, std::uint32_t frame, bool transparent) {
  // Declared before the writer that refers to it, so it is destroyed after it.
  const core::EvalScene scene = export_scene(doc, frame);
  FrameWriter frame_writer(doc, scene);
  SvgWriter& w = frame_writer.writer();
  for (const std::string& warning : scene.warnings)
    add_note(w.notes, std::nullopt, warning, "noted");

  const std::uint32_t width = doc.stage.width;
  const std::uint32_t height = doc.stage.height;
  const core::Rgba8 stage_colour = doc.stage.background;
  const bool background = !transparent && stage_colour.a != 0;
  if (background) {
    // The background is recorded before any item because its <rect> also comes first in the file,
    // and check_svg_reimport compares shapes by position.
    w.shapes.push_back(SvgShapeInfo{
        core::Rect{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)}, 1});
  }

  for (const core::EvalItem& item : scene.items) frame_writer.item(item);
  frame_writer.close_all();
  if (w.mask_count > 0) {
    add_note(
        w.notes, std::nullopt,
        std::to_string(w.mask_count) +
            " mask layer(s) written as SVG masks (KINU's own SVG import brings masked content in unmasked)",
        "noted");
  }
  // Runs once all notes of this function have been added, so that later repeats are not missed.
  append_repeat_counts(w.notes);

  const std::string w_text = std::to_string(width);
  const std::string h_text = std::to_string(height);
  std::string text;
  text.reserve(w.body.size() + w.defs.size() + 512);
  text += "<?xml";
  svg_attr(text, "version", "1.0");
  svg_attr(text, "encoding", "UTF-8");
  text += "?>\n<svg";
  svg_attr(text, "xmlns", "http://www.w3.org/2000/svg");
  svg_attr(text, "xmlns:xlink", "http://www.w3.org/1999/xlink");
  svg_attr(text, "version", "1.1");
  svg_attr(text, "width", w_text);
  svg_attr(text, "height", h_text);
  svg_attr(text, "viewBox", "0 0 " + w_text + " " + h_text);
  text += ">\n<title>" + escaped_title(doc.name) + "</title>\n";
  // Frames are counted from 0 but shown from 1. Widening first keeps the largest 32-bit frame
  // number from wrapping to 0.
  text += "<desc>Frame " + std::to_string(std::uint64_t{frame} + 1) + " exported by " +
          std::string(product_title) + " " + std::string(project_app_version) + "</desc>\n";
  if (!w.defs.empty()) text += "<defs>\n" + w.defs + "</defs>\n";
  // Written before the body because SVG paints in document order, which puts the background
  // beneath everything else.
  if (background) {
    text += "<rect";
    svg_attr(text, "x", "0");
    svg_attr(text, "y", "0");
    svg_attr(text, "width", w_text);
    svg_attr(text, "height", h_text);
    svg_attr(text, "fill", svg_colour_text(stage_colour));
    text += svg_opacity_attr("fill-opacity", stage_colour.a);
    text += "/>\n";
  }
  text += w.body;
  text += "</svg>\n";

  SvgOutput out;
  out.text = std::move(text);
  out.notes = std::move(w.notes);
  out.shapes = std::move(w.shapes);
  out.paths = w.path_count;
  out.images = w.image_count;
  out.mask_images = w.mask_image_count;
  out.background = background;
  return out;
}

}  // namespace kinu::io
