// Rendering the stage picture, pass by pass, back to front.
#include "canvas/stage_render.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <variant>

#include "canvas/siphash.hpp"
#include "eval.hpp"

namespace kinu::app::canvas {

namespace {

// The alpha that every enclosing level of an in-place edit is dimmed to.
constexpr float enclosing_alpha = 0.35f;
// The alpha of the tint laid over unlocked mask layers' shapes.
constexpr float mask_tint_alpha = 0.25f;
// The floor for an onion frame's alpha: an opacity of 0.03 at a fade of 0.6 would give 0.018 and
// is drawn at 0.02. Even an opacity of 0 leaves a faint picture.
constexpr double onion_alpha_min = 0.02;
// The colour of the classic frame's ring next to the stage, and of its outline when the view is
// turned.
constexpr core::Rgba8 frame_ink{4, 4, 4, 255};

// The share of the onion colour in a tinted frame: 0.85 leaves 15 percent of the artwork's own
// colour, the classic 0.5 leaves half.
constexpr float modern_tint = 0.85f;
constexpr float classic_tint = 0.5f;
// The fade factor of the farthest classic onion frame, multiplied with the opacity setting.
constexpr float classic_farthest = 0.35f;

bool classic(const StageLook& look) { return look.workspace == prefs::WorkspaceKind::Classic; }

core::Affine scale_by(double s) { return {s, 0.0, 0.0, s, 0.0, 0.0}; }

// A scene of one synthetic path under the identity, for the decorations drawn in pixels.
core::EvalScene path_scene(core::VectorPath path) {
  core::EvalScene scene;
  core::EvalItem item;
  item.element = std::make_shared<core::Element>(core::Element{std::move(path)});
  scene.items.push_back(std::move(item));
  return scene;
}

core::Contour closed_polygon(const std::array<core::Pt, 4>& corners) {
  core::Contour contour;
  contour.closed = true;
  std::uint32_t id = 0;
  for (const core::Pt p : corners) contour.nodes.push_back(core::PathNode{id++, p, {}, {}, 1.0f});
  return contour;
}

// The corners go round the stage in order, so that they can be joined into a polygon that does not
// cross itself. Under a turned view the result is no longer an upright rectangle.
std::array<core::Pt, 4> stage_corners(const core::Document& doc, const core::Affine& view) {
  const double w = doc.stage.width;
  const double h = doc.stage.height;
  return {view.apply({0.0, 0.0}), view.apply({w, 0.0}), view.apply({w, h}), view.apply({0.0, h})};
}

// Fills the pixel rectangle [x0, x1) × [y0, y1), clipped to the pixmap, with an opaque colour.
void fill_pixel_rect(render::Pixmap& target, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                     std::int64_t y1, core::Rgba8 colour) {
  x0 = std::max<std::int64_t>(x0, 0);
  y0 = std::max<std::int64_t>(y0, 0);
  x1 = std::min<std::int64_t>(x1, target.width());
  y1 = std::min<std::int64_t>(y1, target.height());
  // Needed for std::fill, which must not get a start behind its end, as happens with a rectangle
  // wholly to one side of the pixmap. An empty range of rows needs no test: the loop simply does
  // not run.
  if (x0 >= x1) return;
  const std::uint32_t word = render::pack_pixel(colour);
  for (std::int64_t y = y0; y < y1; ++y) {
    std::uint32_t* row = target.words() + static_cast<std::size_t>(y) * target.width();
    std::fill(row + x0, row + x1, word);
  }
}

// A pixel edge of the stage: ⌈v − 0.5⌉, with a value past the 64-bit range pinned near it.
std::int64_t pixel_edge(double v) {
  // The examples 10.5 to 10 and 10.51 to 11 show that a tie goes down. The limit lies well inside
  // the 64-bit range of about 9.2e18, so that the ring offsets added later cannot overflow.
  constexpr double reach = 4.0e18;
  const double e = std::ceil(v - 0.5);
  // Written as a negated comparison so that a NaN, which fails every comparison, ends here too and
  // does not reach the cast.
  if (!(e > -reach)) return static_cast<std::int64_t>(-reach);
  if (!(e < reach)) return static_cast<std::int64_t>(reach);
  return static_cast<std::int64_t>(e);
}

// Draws a ring one pixel thick around the half-open rectangle [l, r) × [t, b), with k = 1 touching
// it and k = 2 one pixel further out. With l = 10, r = 20 and k = 1 the left column is pixel 9 and
// the right one pixel 20. The corners are filled twice, which an opaque colour does not show.
void fill_ring(render::Pixmap& target, std::int64_t l, std::int64_t t, std::int64_t r,
               std::int64_t b, std::int64_t k, core::Rgba8 colour) {
  fill_pixel_rect(target, l - k, t - k, r + k, t - k + 1, colour);
  fill_pixel_rect(target, l - k, b + k - 1, r + k, b + k, colour);
  fill_pixel_rect(target, l - k, t - k, l - k + 1, b + k, colour);
  fill_pixel_rect(target, r + k - 1, t - k, r + k, b + k, colour);
}

// Rounds down: 37 times 0.9 is 33.3 and gives 33. The factor must lie between 0 and 1, or the
// result may not fit the byte.
std::uint8_t channel_times(std::uint8_t c, double factor) {
  return static_cast<std::uint8_t>(std::floor(static_cast<double>(c) * factor));
}

// The layers of the edited timeline that onion frames show.
std::vector<core::LayerId> onion_layers(const core::LayerList& layers) {
  std::vector<core::LayerId> out;
  for (const auto& layer : layers) {
    // These kinds get no onion picture, and neither do locked or hidden layers below. The rest
    // keep the order of the layer list.
    if (layer->kind == core::LayerKind::Audio || layer->kind == core::LayerKind::Folder) continue;
    if (layer->locked || !core::layer_shown(layers, layer->id)) continue;
    out.push_back(layer->id);
  }
  return out;
}

// The command as the preview applies it: the cheap forms of strokes and outline shapes.
core::Command preview_form(core::Command command) {
  // The command was taken by value, so the caller's keeps its own settings and only the preview
  // gets the changed form.
  if (auto* stroke = std::get_if<core::Command::BrushStroke>(&command.kind)) {
    stroke->brush.as_fill = false;
    stroke->brush.merge = false;
  } else if (auto* shape = std::get_if<core::Command::DrawShape>(&command.kind)) {
    // Only a shape with a stroke and no fill gives up merging; one with a fill is previewed with
    // the setting it came with.
    if (shape->stroke && !shape->fill) shape->merge = false;
  }
  return command;
}

// Whether the kept stroke is the preview's so far: made on the same document for the same
// target and brush, from the samples the preview begins with.
bool continues_kept(const KeptStroke& kept, const core::Document& doc,
                    const core::Command::RasterStroke& stroke) {
  // The tests run from cheap to costly, with the comparison of whole documents last. The first two
  // also guard the uses of run and from after them.
  return kept.run && kept.from && kept.tl == stroke.tl && kept.layer == stroke.layer &&
         kept.frame == stroke.frame && kept.run->brush() == stroke.brush &&
         kept.run->continues(stroke.samples) && core::Document::eq(*kept.from, doc);
}

// The scratch copy with the preview applied, none when it is refused. A raster stroke paints
// onto what `kept` holds of its last sample when it continues it.
std::optional<core::Document> previewed_document(const core::Document& doc,
                                                 const core::Command& preview, KeptStroke* kept) {
  // The preview goes onto a clone, so the session's document stays as it is whether the command
  // succeeds or not.
  core::Document copy = doc.clone();
  const auto* stroke = std::get_if<core::Command::RasterStroke>(&preview.kind);
  if (stroke == nullptr || kept == nullptr) {
    // Any preview other than a raster stroke ends the kept one, so its document copy and run are
    // not held longer than they are of use.
    if (kept != nullptr) kept->release();
    if (!copy.apply(preview_form(preview))) return std::nullopt;
    return copy;
  }
  // A new stroke, or one whose document, target or brush has changed, starts afresh. The document
  // and the target are stored beside the run because continues_kept checks the next sample against
  // all of them.
  if (!continues_kept(*kept, doc, *stroke)) {
    kept->release();
    kept->from = doc.clone();
    kept->tl = stroke->tl;
    kept->layer = stroke->layer;
    kept->frame = stroke->frame;
    kept->run.emplace(core::raster_stroke_run(doc, *stroke));
  }
  // The copy is new at each sample and only the run carries over, so the stroke is put onto the
  // untouched document each time and not onto its own earlier result.
  if (!core::apply_raster_stroke(copy, *stroke, *kept->run)) return std::nullopt;
  return copy;
}

// Draws each level around the edited timeline at its own frame, moved by its world transform and
// dimmed. The instance that was entered is left out, since the edited timeline is drawn in its
// place later at full strength.
void render_enclosing_levels(render::RenderCache& cache, const core::Document& doc,
                             const doc::EditTransform& chain, const core::Affine& view,
                             render::Pixmap& target) {
  render::RenderOverride dim;
  // The first four numbers multiply and the last four are added: colours stay as they are and
  // alpha falls to 0.35 of its value.
  dim.color = core::ColorFx{{1.0f, 1.0f, 1.0f, enclosing_alpha}, {0.0f, 0.0f, 0.0f, 0.0f}};
  for (const auto& [entry, world] : chain.entries) {
    core::EvalScene scene = core::evaluate(doc, entry.timeline, entry.frame, {});
    const auto entered = [&](const core::EvalItem& item) {
      return item.owner && item.owner->layer == entry.layer &&
             item.owner->element == entry.instance;
    };
    std::erase_if(scene.items, entered);
    // The entered instance can also lie inside a mask's items, so it is taken out there as well.
    for (auto& mask : scene.masks) std::erase_if(mask.items, entered);
    core::transform_scene_items(scene, world);
    render::render_frame(cache, doc, scene, view, target, dim);
  }
}

void render_mask_tints(render::RenderCache& cache, const core::Document& doc,
                       const core::LayerList& layers, const core::EvalScene& scene,
                       const core::Affine& full, render::Pixmap& target) {
  for (const core::EvalMask& mask : scene.masks) {
    const core::Layer* layer = doc::layer_by_id(layers, mask.layer);
    // A mask whose layer is not in this timeline's list, or is locked, gets no tint; a locked mask
    // shows only its masking effect.
    if (layer == nullptr || core::layer_locked(layers, mask.layer)) continue;
    core::EvalScene own;
    for (const core::EvalItem& item : mask.items) {
      if (!item.owner || item.owner->layer != mask.layer) continue;
      core::EvalItem plain = item;
      // The new scene holds items alone, so an item must not go on pointing at a mask or group of
      // the full scene.
      plain.mask.reset();
      plain.group.reset();
      own.items.push_back(std::move(plain));
    }
    if (own.items.empty()) continue;
    const core::Rgba8 c = layer->color;
    render::RenderOverride tint;
    // Multiplying the colour by zero and adding the layer's gives a flat tint: a layer colour of
    // (51, 102, 255) becomes (0.2, 0.4, 1.0) at a quarter of the shape's alpha, whatever the
    // shape's own paint.
    tint.color = core::ColorFx{{0.0f, 0.0f, 0.0f, mask_tint_alpha},
                               {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 0.0f}};
    render::render_frame(cache, doc, own, full, target, tint);
  }
}

// What is drawn under the current frame when nothing but the background is: the stage, its
// colours and frame, the view and the pixmap's size.
std::uint64_t plain_backdrop_key(const core::Document& doc, const StageLook& look,
                                 const StageTransforms& t, bool shows_stage,
                                 const render::Pixmap& target) {
  // Everything painted below the current frame on the kept path has to enter this hash. Something
  // new drawn there but missing here could leave old pixels standing between two samples of a
  // preview.
  SipHasher h = preview_hasher();
  const core::Rgba8 pasteboard = pasteboard_colour(look);
  const core::Rgba8 stage = doc.stage.background;
  for (const std::uint8_t byte :
       {pasteboard.r, pasteboard.g, pasteboard.b, pasteboard.a, stage.r, stage.g, stage.b, stage.a,
        std::uint8_t{shows_stage}, std::uint8_t{classic(look)}}) {
    h.write_u8(byte);
  }
  h.write_u32(doc.stage.width);
  h.write_u32(doc.stage.height);
  h.write_u32(target.width());
  h.write_u32(target.height());
  // Only the view is hashed, not the full matrix: the stage and its background are placed by the
  // view, and the content matrix moves the artwork alone.
  for (const double v : {t.view.a, t.view.b, t.view.c, t.view.d, t.view.tx, t.view.ty})
    h.write_f64(v);
  return h.finish();
}

}  // namespace

// The target fields may keep their old values, because continues_kept asks for the run and the
// document first.
void KeptStroke::release() {
  from.reset();
  run.reset();
}

// Turns the area in points into whole pixels, shrinking both sides alike when the longer one would
// pass max_side. The scale returned is the one really used, so rendering with it fits the picture
// to the reduced size. A side that is not finite or not positive comes out as one pixel.
StagePixelSize stage_pixel_size(float width_pt, float height_pt, float pixels_per_point,
                                std::uint32_t max_side) {
  const double w = std::isfinite(width_pt) && width_pt > 0.0f ? width_pt : 0.0;
  const double h = std::isfinite(height_pt) && height_pt > 0.0f ? height_pt : 0.0;
  const double p =
      std::isfinite(pixels_per_point) && pixels_per_point > 0.0f ? pixels_per_point : 1.0;
  const double m = std::max<std::uint32_t>(max_side, 1);
  const double longer = std::max(w, h) * p;
  // For 3000 by 1500 points at density 2 with a limit of 4096, the longer side would be 6000
  // pixels; the scale becomes about 1.365 and the picture 4096 by 2048.
  const double s = m < longer ? m / longer * p : p;
  const auto side = [&](double points) {
    // The minimum catches a rounding that would end above the limit, and it also keeps the value
    // within 32 bits for the cast.
    const double px = std::min(std::round(points * s), m);
    return std::max<std::uint32_t>(static_cast<std::uint32_t>(px), 1);
  };
  return {side(w), side(h), static_cast<float>(s)};
}

StageLook stage_look(const prefs::Prefs& prefs) {
  return {prefs.workspace, prefs.dark_theme, prefs.stage_view.of(prefs.workspace).clip_to_stage,
          prefs.onion, prefs.classic_onion};
}

// The two workspaces differ in more than colour. The modern look has no farthest factor, which
// selects the other fade formula in render_onion_skins, and draws the later frames under the
// current one. The classic look has colours of its own, or the defaults when none are set, and
// draws the later frames over it.
prefs::OnionLook onion_look(const StageLook& look) {
  if (!classic(look)) {
    return {{look.onion.before_color, look.onion.after_color, look.onion.opacity},
            modern_tint,
            std::nullopt,
            false};
  }
  return {look.classic_onion.value_or(prefs::OnionColours{}), classic_tint, classic_farthest, true};
}

prefs::OnionLook onion_look(const prefs::Prefs& prefs) { return onion_look(stage_look(prefs)); }

// With onion frames off the text is empty, so changing their settings then does not cause a
// render. The playing flag is part of the text because playback hides the onion frames and
// stopping must bring them back.
std::string onion_text_key(const prefs::Prefs& prefs, bool playing) {
  if (!prefs.onion.enabled) return {};
  const prefs::OnionLook look = onion_look(prefs);
  // Hexadecimal floats: every bit of the numbers reaches the text.
  char numbers[160];
  // Whether there is a farthest factor is written apart from its value, so that none and 0.0 give
  // different texts. Two counts of up to ten digits and three hexadecimal floats of some 24
  // characters stay well under the buffer's size.
  std::snprintf(numbers, sizeof numbers, "%u|%u|%d|%a|%a|%a|%d|%d|%d", prefs.onion.before,
                prefs.onion.after, prefs.onion.outline ? 1 : 0,
                static_cast<double>(look.colours.opacity), static_cast<double>(look.tint),
                static_cast<double>(look.farthest.value_or(0.0f)), look.farthest ? 1 : 0,
                look.later_over ? 1 : 0, playing ? 1 : 0);
  return std::string(numbers) + "|" + look.colours.before_color.to_text() + "|" +
         look.colours.after_color.to_text();
}

// The theme decides first: the light one has a single colour for both workspaces, and only the
// dark one tells them apart.
core::Rgba8 pasteboard_colour(const StageLook& look) {
  if (!look.dark_theme) return {0xc8, 0xc8, 0xcc, 255};
  return classic(look) ? core::Rgba8{0x25, 0x25, 0x25, 255} : core::Rgba8{0x3a, 0x3a, 0x3e, 255};
}

core::Rgba8 pasteboard_colour(const prefs::Prefs& prefs) {
  return pasteboard_colour(stage_look(prefs));
}

StageTransforms stage_transforms(const doc::DocView& view, float scale) {
  // The view in points (scaled, turned, panned), then points to pixels.
  const core::Affine in_pixels = core::affine_then(doc::view_matrix(view), scale_by(scale));
  // The first matrix takes the artwork through the content matrix before the view; the second
  // leaves it out and places the stage itself with its frame and mask.
  return {core::affine_then(view.affine, in_pixels), in_pixels};
}

// Draws the onion frames of one side, from the farthest to the nearest, so that the nearest ends
// on top. The direction must be -1 for earlier or +1 for later frames, as it is also the step
// between frames.
void render_onion_skins(render::RenderCache& cache, const core::Document& doc, core::TimelineRef tl,
                        std::uint32_t frame, const core::Affine& full, render::Pixmap& target,
                        const prefs::OnionSettings& onion, const prefs::OnionLook& look,
                        int direction) {
  const auto layers = doc.timeline(tl);
  if (!layers) return;
  core::EvalOptions options;
  options.only_layers = onion_layers(**layers);
  const std::int64_t length = core::timeline_length(**layers);
  const std::int64_t n = direction < 0 ? onion.before : onion.after;
  const core::Rgba8 colour = direction < 0 ? look.colours.before_color : look.colours.after_color;
  const float mf = std::clamp(look.tint, 0.0f, 1.0f);

  // The farthest distance that still lands inside the timeline on this side: a frame off either
  // end moves toward the current one, taken in one step (the counts are not bounded).
  const std::int64_t current = frame;
  // At frame 3 of 10 there are 3 frames before and 6 after. If the current frame lies past the
  // end, the later side comes out negative and its loop does not run.
  const std::int64_t reach = direction < 0 ? current : length - 1 - current;
  core::EvalScene scene;
  // Only the start of the loop is cut to the reach; the fade below still divides by the full count
  // n. A frame two steps away thus looks the same near the ends of the timeline as in its middle.
  for (std::int64_t d = std::min(n, reach); d >= 1; --d) {
    const std::int64_t f = static_cast<std::int64_t>(frame) + d * direction;
    double factor = 0.0;
    if (look.farthest) {
      // With n = 3 and a farthest factor of 0.35, distances 1, 2 and 3 give 1.0, 0.675 and 0.35. A
      // count of one is handled apart because n - 1 would then divide by zero.
      factor = n <= 1 ? 1.0
                      : 1.0 - static_cast<double>(d - 1) / static_cast<double>(n - 1) *
                                  (1.0 - static_cast<double>(*look.farthest));
    } else {
      // With n = 3 the distances give 1.0, 0.8 and 0.6; the factor stays above 0.4 for any count.
      factor = 1.0 -
               0.6 * static_cast<double>(d - 1) / static_cast<double>(std::max<std::int64_t>(n, 1));
    }
    const double a = std::clamp(factor * look.colours.opacity, onion_alpha_min, 1.0);
    render::RenderOverride tint;
    // Mixes the artwork with the onion colour: at a share of 0.5 a red of 0.2 under a full red
    // tint becomes 0.1 + 0.5 = 0.6. Alpha is only multiplied, so transparent parts stay
    // transparent.
    tint.color = core::ColorFx{
        {1.0f - mf, 1.0f - mf, 1.0f - mf, static_cast<float>(a)},
        {colour.r * mf / 255.0f, colour.g * mf / 255.0f, colour.b * mf / 255.0f, 0.0f}};
    if (onion.outline) {
      // Outlines take the pure onion colour, with the same alpha turned into a byte: 0.5 gives
      // 128. The clamp above keeps it from passing 255.
      tint.outline = core::Rgba8{colour.r, colour.g, colour.b,
                                 static_cast<std::uint8_t>(std::lround(a * 255.0))};
    }
    // The reach keeps f at zero or above, so the cast cannot wrap round.
    core::evaluate_into(scene, doc, tl, static_cast<std::uint32_t>(f), options);
    render::render_frame(cache, doc, scene, full, target, tint);
  }
}

void paint_classic_stage_frame(render::RenderCache& cache, const core::Document& doc,
                               const core::Affine& view, render::Pixmap& target,
                               core::Rgba8 colour) {
  const auto corners = stage_corners(doc, view);
  // Without turn or skew the stage's edges run along the pixel grid, and the frame is filled pixel
  // by pixel with sharp edges. Otherwise it is stroked as a path.
  if (view.b == 0.0 && view.c == 0.0) {
    const core::Pt lo = view.apply({0.0, 0.0});
    const core::Pt hi =
        view.apply({static_cast<double>(doc.stage.width), static_cast<double>(doc.stage.height)});
    // A negative scale swaps the two corners, so the smaller and the larger value are sorted out
    // before rounding.
    const std::int64_t l = pixel_edge(std::min(lo.x, hi.x));
    const std::int64_t t = pixel_edge(std::min(lo.y, hi.y));
    const std::int64_t r = pixel_edge(std::max(lo.x, hi.x));
    const std::int64_t b = pixel_edge(std::max(lo.y, hi.y));
    const core::Rgba8 shade{channel_times(colour.r, 0.9), channel_times(colour.g, 0.9),
                            channel_times(colour.b, 0.9), colour.a};
    // The outer ring is the given colour at nine tenths, the inner one the dark ink. Both lie
    // outside the stage and cover none of its pixels.
    fill_ring(target, l, t, r, b, 2, shade);
    fill_ring(target, l, t, r, b, 1, frame_ink);
    return;
  }
  core::VectorPath outline;
  outline.contours.push_back(closed_polygon(corners));
  core::StrokeStyle stroke;
  stroke.paint = core::Paint{core::Paint::Solid{frame_ink}};
  stroke.width = 1.0;
  stroke.join = core::LineJoin::Miter;
  stroke.miter_limit = 4.0;
  outline.stroke = stroke;
  // The corners are already in pixels, so the path is drawn under the identity and its line stays
  // one pixel wide at any zoom.
  render::render_frame(cache, doc, path_scene(std::move(outline)), core::Affine{}, target, {});
}

// Covers what lies outside the stage with one fill of two contours. Under the even-odd rule a
// point outside the stage is inside the outer rectangle only and is painted, while a point on the
// stage is inside both and stays.
void mask_outside_stage(render::RenderCache& cache, const core::Document& doc,
                        const core::Affine& view, render::Pixmap& target, core::Rgba8 colour) {
  // The outer rectangle goes one pixel beyond the pixmap on each side, so its own antialiased edge
  // does not show in the picture.
  const double w = target.width() + 1.0;
  const double h = target.height() + 1.0;
  core::VectorPath outside;
  outside.contours.push_back(closed_polygon({core::Pt{-1.0, -1.0}, {w, -1.0}, {w, h}, {-1.0, h}}));
  outside.contours.push_back(closed_polygon(stage_corners(doc, view)));
  outside.fill = core::Paint{core::Paint::Solid{colour}};
  outside.fill_rule = core::FillRule::EvenOdd;
  render::render_frame(cache, doc, path_scene(std::move(outside)), core::Affine{}, target, {});
}

std::optional<StagePicture> render_stage(const StageRenderInputs& in, render::RenderCache& cache,
                                         const std::optional<core::Command>& preview,
                                         std::uint64_t width, std::uint64_t height, float scale) {
  const doc::DocSession& session = in.session;
  const bool on_main = session.edit_context.is_root();
  // Kept in a local because the scene below gets only a pointer to it, which has to last until the
  // render returns.
  const std::optional<doc::EditTransform> chain = on_main ? std::nullopt : session.edit_transform();
  const StageLook look = stage_look(in.prefs);
  return render_stage_scene(
      {session.history.document(), session.edit_context, session.current_frame,
       chain ? &*chain : nullptr, in.shown_view(), look, in.playing, in.kept_scene, in.kept_stroke},
      cache, preview, width, height, scale);
}

std::optional<StagePicture> render_stage_scene(const StageScene& in, render::RenderCache& cache,
                                               const std::optional<core::Command>& preview,
                                               std::uint64_t width, std::uint64_t height,
                                               float scale) {
  // Tested while the sizes are still 64 bits wide; the casts to 32 bits below rely on it.
  if (width == 0 || height == 0 || width > render::max_pixmap_width || height > UINT32_MAX)
    return std::nullopt;
  const StageLook& look = in.look;

  // The preview's scratch copy shares every record the preview leaves alone.
  std::optional<core::Document> previewed;
  if (preview) {
    previewed = previewed_document(in.document, *preview, in.kept_stroke);
  } else if (in.kept_stroke != nullptr) {
    // Without a preview the stroke has ended or been given up, so what was kept of it goes.
    in.kept_stroke->release();
  }
  // A preview that was refused leaves the copy empty, and the unchanged document is drawn.
  const core::Document& doc = previewed ? *previewed : in.document;

  const StageTransforms t = stage_transforms(in.view, scale);
  const bool on_main = in.tl.is_root();
  const doc::EditTransform* chain = on_main ? nullptr : in.chain;
  // When a symbol is edited without a way in from the main timeline there is no stage to show: the
  // background colour then fills the whole picture, and the pasteboard and the classic frame are
  // left out.
  const bool shows_stage = on_main || (chain && chain->from_main_timeline);
  const core::Rgba8 pasteboard = pasteboard_colour(look);

  // Drawn in the memory the cache keeps for frames of this size, which the canvas gives back once
  // the texture has the picture: a steady frame touches no fresh pages. A new size gives up
  // everything kept for the last one.
  const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
  if (cache.frame_memory.fit_target(w, h)) cache.release_frame_memory();
  auto target = cache.frame_memory.pixmap(w, h);
  if (!target) return std::nullopt;
  render::RenderOptions background;
  background.transform = t.view;
  background.stage_width = doc.stage.width;
  background.stage_height = doc.stage.height;
  background.width = target->width();
  background.height = target->height();
  background.clear = shows_stage ? pasteboard : doc.stage.background;
  background.fill_stage = shows_stage;
  background.stage_color = doc.stage.background;
  render::paint_background(cache, background, *target);
  if (shows_stage && classic(look))
    paint_classic_stage_frame(cache, doc, t.view, *target, pasteboard);

  if (chain) render_enclosing_levels(cache, doc, *chain, t.view, *target);

  const bool onion = look.onion.enabled && !in.playing;
  const prefs::OnionLook onions = onion_look(look);
  const core::TimelineRef tl = in.tl;
  const std::uint32_t frame = in.frame;
  if (onion) {
    // Earlier frames go under the current one in both looks; later ones follow here or, for the
    // classic look, only after the current frame.
    render_onion_skins(cache, doc, tl, frame, t.full, *target, look.onion, onions, -1);
    if (!onions.later_over)
      render_onion_skins(cache, doc, tl, frame, t.full, *target, look.onion, onions, +1);
  }

  const core::EvalScene scene = core::evaluate(doc, tl, frame, {});
  // The preview's frame drawn over what it kept of the last sample's, when only the background
  // lies under it: onion frames and enclosing levels change with the edited records.
  if (previewed && in.kept_scene != nullptr && !onion && !chain) {
    render::render_frame_kept(cache, doc, scene, t.full, *target, *in.kept_scene,
                              plain_backdrop_key(doc, look, t, shows_stage, *target));
  } else {
    render::render_frame(cache, doc, scene, t.full, *target, {});
  }

  if (onion && onions.later_over)
    render_onion_skins(cache, doc, tl, frame, t.full, *target, look.onion, onions, +1);

  if (const auto layers = doc.timeline(tl))
    render_mask_tints(cache, doc, **layers, scene, t.full, *target);

  if (on_main && look.clip_to_stage) {
    // The mask is laid over everything drawn so far, and the classic frame lies just outside the
    // stage, so it is covered too and has to be painted once more.
    mask_outside_stage(cache, doc, t.view, *target, pasteboard);
    if (classic(look)) paint_classic_stage_frame(cache, doc, t.view, *target, pasteboard);
  }
  // Only the current frame's warnings are passed on, not those of the onion frames or enclosing
  // levels.
  return StagePicture{std::move(*target), scene.warnings};
}

}  // namespace kinu::app::canvas
