// Whole frames: seam-free batches, isolated groups under the budget, masks, nested instances with
// colour effects, gradients, variable-width and nib strokes, outlines, large targets, and frames
// drawn in bands.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "alloc_probe.hpp"
#include "render_cairo.hpp"
#include "render_fixture.hpp"

namespace kinu::render {
namespace {

using namespace testing;
using core::BlendMode;

// Every frame is drawn in one band and again in several: pixels, notes and the offscreen peak
// must not tell them apart.
struct Frame {
  core::Document doc;
  RenderCache cache = new_render_cache();
  core::EvalScene scene;

  Pixmap render(std::uint32_t w, std::uint32_t h, core::Rgba8 background = {},
                const RenderOverride& o = {}, core::Affine transform = {}) {
    Pixmap p = blank(w, h, background);
    render_in_bands_alike(cache, doc, scene, transform, p, o);
    return p;
  }
};

TEST(Batches, AbuttingFillsLeaveNoSeam) {
  struct Case {
    const char* name;
    bool stroke;
    bool other_transform;
    bool seam;
  };
  const Case cases[] = {{"plain fills", false, false, false},
                        {"with a stroke", true, false, true},
                        {"different transforms", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame f;
    f.scene.items.push_back(item(filled_rect(0.5, 0, 2.5, 4, red)));
    core::VectorPath right;
    right.contours.push_back(rect_contour(2.5, 0, 4.5, 4));
    right.fill = solid(red);
    if (c.stroke) right.stroke = stroke_style(0.01, red);
    f.scene.items.push_back(item(element(right)));
    if (c.other_transform) f.scene.items[1].xform = core::Affine{1, 0, 0, 1, 1e-9, 0};
    const Pixmap p = f.render(6, 4, white);
    const core::Rgba8 edge = p.pixel(2, 1);
    if (c.seam) {
      EXPECT_GT(edge.g, 40);  // the white shows through along the shared edge
    } else {
      EXPECT_EQ(edge, red);
    }
    EXPECT_EQ(p.pixel(1, 1), red);
    EXPECT_EQ(p.pixel(5, 1), white);
  }
}

TEST(Batches, AdditiveLayerGivesFullAlphaOnTheSharedEdge) {
  Frame f;
  f.scene.items.push_back(item(filled_rect(0.5, 0, 2.5, 2, blue)));
  f.scene.items.push_back(item(filled_rect(2.5, 0, 4.5, 2, blue)));
  const Pixmap p = f.render(5, 2);
  EXPECT_EQ(p.pixel(2, 0), blue);
  EXPECT_EQ(p.pixel(0, 0).a, 128);
}

// Two overlapping half-transparent red squares inside one instance.
Frame group_frame(float opacity, BlendMode blend) {
  Frame f;
  f.scene.groups.push_back({std::nullopt, std::nullopt, std::nullopt, opacity, blend});
  for (const double x : {0.0, 2.0}) {
    core::EvalItem it = item(filled_rect(x, 0, x + 4, 2, red), 1);
    it.xform = core::Affine{1, 0, 0, 1, 0, 0};
    it.group = 0;
    f.scene.items.push_back(it);
  }
  f.scene.items[1].pass = 2;  // not one batch
  return f;
}

TEST(Groups, OpacityIsolatesAndTheBudgetFallsBack) {
  Frame plain = group_frame(1.0f, BlendMode::Normal);
  const Pixmap opaque = plain.render(6, 2);
  EXPECT_EQ(opaque.pixel(3, 0), red);
  EXPECT_EQ(plain.cache.peak_offscreen_bytes, 0u);  // normal at full opacity: no layer

  Frame half = group_frame(0.5f, BlendMode::Normal);
  const Pixmap isolated = half.render(6, 2);
  const core::Rgba8 fifty{128, 0, 0, 128};
  EXPECT_EQ(isolated.pixel(0, 0), fifty);
  EXPECT_EQ(isolated.pixel(3, 0), fifty);  // the overlap is no darker: the group is one layer
  EXPECT_GT(half.cache.peak_offscreen_bytes, 0u);
  EXPECT_TRUE(half.cache.notes.empty());

  Frame tight = group_frame(0.5f, BlendMode::Normal);
  tight.cache.offscreen_budget = 16;
  const Pixmap parts = tight.render(6, 2);
  EXPECT_EQ(parts.pixel(0, 0), fifty);
  expect_near(parts.pixel(3, 0), {191, 0, 0, 191}, 1);  // each part at half opacity
  EXPECT_EQ(tight.cache.notes, (std::vector<std::string>{budget_note(16)}));
}

TEST(Groups, BlendModesAndOverrides) {
  Frame multiply = group_frame(1.0f, BlendMode::Multiply);
  multiply.scene.items[0].element = filled_rect(0, 0, 6, 2, {128, 128, 128, 255});
  multiply.scene.items.pop_back();
  const Pixmap m = multiply.render(6, 2, {200, 100, 50, 255});
  expect_near(m.pixel(1, 1), {100, 50, 25, 255}, 1);

  RenderOverride tint;
  tint.color = core::ColorFx{};
  const Pixmap normal = multiply.render(6, 2, {200, 100, 50, 255}, tint);
  EXPECT_EQ(normal.pixel(1, 1), (core::Rgba8{128, 128, 128, 255}));
  EXPECT_EQ(multiply.cache.peak_offscreen_bytes, 0u);  // blend ignored: no layer needed

  Frame half = group_frame(0.5f, BlendMode::Multiply);
  half.render(6, 2, {}, tint);
  EXPECT_GT(half.cache.peak_offscreen_bytes, 0u);  // the opacity still gets its layer
}

TEST(Groups, NestedInstancesWithColourEffects) {
  Frame f;
  f.scene.groups.push_back({std::nullopt, std::nullopt, std::nullopt, 0.5f, BlendMode::Normal});
  f.scene.groups.push_back({std::nullopt, 0, std::nullopt, 0.5f, BlendMode::Normal});
  core::EvalItem it = item(filled_rect(0, 0, 2, 1, white));
  it.group = 1;
  // The instances' effects as evaluation composes them: red kept, green and blue halved.
  it.color.mul = {1.0f, 0.5f, 0.5f, 1.0f};
  it.color.add = {0.0f, 0.0f, 0.1f, 0.0f};
  f.scene.items.push_back(it);
  const Pixmap p = f.render(2, 1);
  // (255, 128, 153) at a quarter: each group halves it once.
  expect_near(p.pixel(0, 0), premul({255, 128, 153, 64}), 1);
}

core::SharedElement instance(std::uint64_t id, std::uint64_t symbol, core::ColorFx color,
                             BlendMode blend) {
  core::SymbolInstance inst;
  inst.id = core::ElementId{id};
  inst.symbol = core::SymbolId{symbol};
  inst.color = color;
  inst.blend = blend;
  return std::make_shared<core::Element>(core::Element{inst});
}

void add_symbol(core::Document& doc, std::uint64_t id, core::ElementList elements) {
  auto symbol = std::make_shared<core::SymbolDef>();
  symbol->id = core::SymbolId{id};
  symbol->name = "symbol " + std::to_string(id);
  auto layer = std::make_shared<core::Layer>(core::Layer::new_default(core::LayerId{id + 1}));
  core::shared_keyframe_mut(layer->keys.mut().begin()->second).elements = std::move(elements);
  symbol->timeline.layers.push_back(layer);
  doc.symbols[symbol->id] = symbol;
}

// Evaluated from a document: the outer instance is isolated at half opacity in layer mode, the
// inner one halves red; the inner shapes overlap, and the overlap is no darker.
TEST(Groups, EvaluatedNestedInstancesWithColourEffects) {
  core::Document doc = core::Document::create("nested", 4, 2, 24, 1);
  add_symbol(doc, 10, {filled_rect(0, 0, 3, 2, white), filled_rect(1, 0, 4, 2, white)});
  core::ColorFx half_red;
  half_red.mul = {0.5f, 1.0f, 1.0f, 1.0f};
  add_symbol(doc, 20, {instance(22, 10, half_red, BlendMode::Normal)});
  core::ColorFx half_alpha;
  half_alpha.mul = {1.0f, 1.0f, 1.0f, 0.5f};
  core::shared_keyframe_mut(core::shared_layer_mut(doc.root.layers[0]).keys.mut().begin()->second)
      .elements = {instance(30, 20, half_alpha, BlendMode::Layer)};
  doc.next_id = 40;

  Frame f;
  f.doc = doc;
  f.scene = core::evaluate(doc, core::TimelineRef::root(), 0, {});
  ASSERT_EQ(f.scene.items.size(), 2u);
  ASSERT_EQ(f.scene.groups.size(), 1u);
  const Pixmap p = f.render(4, 2);
  for (const std::uint32_t x : {0u, 2u, 3u}) {
    SCOPED_TRACE(x);
    expect_near(p.pixel(x, 1), {64, 128, 128, 128}, 1);
  }
  EXPECT_TRUE(f.cache.notes.empty());
}

core::EvalItem masked(core::SharedElement e, std::size_t mask) {
  core::EvalItem it = item(std::move(e));
  it.mask = mask;
  return it;
}

TEST(Masks, ClipToTheMaskShapes) {
  Frame f;
  core::EvalMask mask;
  mask.items.push_back(item(filled_rect(2, 0, 4, 2, black)));
  f.scene.masks.push_back(mask);
  f.scene.items.push_back(masked(filled_rect(0, 0, 3, 2, red), 0));
  const Pixmap p = f.render(5, 2, white);
  expect_pixels(p, {{white, white, red, white, white}, {white, white, red, white, white}});
  EXPECT_TRUE(f.cache.notes.empty());
}

TEST(Masks, EmptyMaskAndItemsOutside) {
  Frame empty;
  empty.scene.masks.push_back(core::EvalMask{});
  empty.scene.items.push_back(masked(filled_rect(0, 0, 3, 2, red), 0));
  EXPECT_EQ(empty.render(3, 2), blank(3, 2));

  Frame outside;
  core::EvalMask mask;
  mask.items.push_back(item(filled_rect(0, 0, 3, 2, black)));
  outside.scene.masks.push_back(mask);
  outside.scene.items.push_back(masked(filled_rect(50, 50, 60, 60, red), 0));
  EXPECT_EQ(outside.render(3, 2), blank(3, 2));
  EXPECT_EQ(outside.cache.peak_offscreen_bytes, 0u);
  EXPECT_TRUE(outside.cache.notes.empty());
}

TEST(Masks, BackdropCopyWhenTheSceneBlends) {
  // A bitmap in multiply mode anywhere makes masked layers start from the backdrop, so a
  // multiply inside the mask darkens what lies beneath.
  Frame f;
  f.doc = doc_with_image(4, std::make_shared<core::Bytes>(), 4, 2);
  f.cache.bitmap_cache[core::AssetId{4}] =
      BitmapEntry{"a", std::make_shared<const Pixmap>(blank(4, 2, {128, 128, 128, 255}))};
  core::BitmapElement b;
  b.asset = core::AssetId{4};
  core::EvalMask mask;
  mask.items.push_back(item(filled_rect(0, 0, 2, 2, black)));
  f.scene.masks.push_back(mask);
  core::EvalItem bitmap = masked(std::make_shared<core::Element>(core::Element{b}), 0);
  bitmap.blend = BlendMode::Multiply;
  f.scene.items.push_back(bitmap);
  const Pixmap p = f.render(4, 2, {200, 100, 50, 255});
  expect_near(p.pixel(0, 0), {100, 50, 25, 255}, 1);
  EXPECT_EQ(p.pixel(3, 0), (core::Rgba8{200, 100, 50, 255}));  // outside the mask: untouched
}

// Masked content is drawn in full or left out, never drawn unmasked: masks do not ask the budget.
TEST(Masks, IgnoreTheBudget) {
  Frame f;
  core::EvalMask mask;
  mask.items.push_back(item(filled_rect(0, 0, 2, 2, black)));
  f.scene.masks.push_back(mask);
  f.scene.items.push_back(masked(filled_rect(0, 0, 2, 2, red), 0));
  f.cache.offscreen_budget = 1;
  const Pixmap p = f.render(2, 2);
  EXPECT_EQ(p.pixel(0, 0), red);
  EXPECT_TRUE(f.cache.notes.empty());
}

core::VectorPath line_path(double x0, double y, double x1) {
  core::VectorPath p;
  p.contours.push_back(polygon({{x0, y}, {x1, y}}, false));
  return p;
}

TEST(Paths, OpenContoursStrokesAndOutlines) {
  Frame f;
  core::VectorPath open = line_path(1, 2, 9);
  open.contours[0].nodes.push_back({2, {9, 0}, {}, {}, 1.0f});
  open.fill = solid(red);
  f.scene.items.push_back(item(element(open)));
  EXPECT_EQ(f.render(10, 4), blank(10, 4));  // open contours are never filled

  open.stroke = stroke_style(2, blue);
  f.scene.items[0].element = element(open);
  const Pixmap stroked = f.render(10, 4);
  EXPECT_EQ(stroked.pixel(5, 1), blue);
  EXPECT_EQ(stroked.pixel(5, 2), blue);

  open.stroke->width = 0;
  f.scene.items[0].element = element(open);
  EXPECT_EQ(f.render(10, 4), blank(10, 4));

  RenderOverride onion;
  onion.outline = core::Rgba8{0, 255, 0, 128};
  onion.color =
      core::ColorFx{{0, 0, 0, 0}, {0, 0, 0, 0}};  // would hide everything, but outlines ignore it
  const Pixmap outlined = f.render(10, 4, {}, onion);
  // The horizontal side between rows 1 and 2, away from the diagonal.
  const core::Rgba8 at = outlined.pixel(5, 1);
  const core::Rgba8 below = outlined.pixel(5, 2);
  EXPECT_NEAR(at.a + below.a, 128, 2);
  EXPECT_EQ(at.r, 0);
}

// A subpath of one point (SVG's "M 10 10 Z" or "M 10 10 L 10 10") shows its caps: a round cap a
// dot and a square cap a square, both the stroke's width across, the square standing on the
// path's own axes; a butt cap nothing.
TEST(Paths, ZeroLengthSubpathsShowTheirCaps) {
  // The alpha a pixel must have: from `least` to `most`.
  struct Probe {
    std::uint32_t x, y;
    int least, most;
  };
  constexpr int full = 255;
  const auto inked = [](std::uint32_t x, std::uint32_t y) { return Probe{x, y, full, full}; };
  const auto bare = [](std::uint32_t x, std::uint32_t y) { return Probe{x, y, 0, 0}; };
  struct Case {
    const char* name;
    core::LineCap cap;
    core::Affine map;  // the frame's transform
    std::optional<core::Nib> nib;
    std::vector<Probe> probes;
  };
  const core::Affine stretch{2, 0, 0, 1, -10, 0};  // x doubled about x = 10
  const double r = std::sqrt(0.5);
  const core::Affine turn{r, r, -r, r, 10, 10 - 20 * r};  // 45° about (10, 10)
  const Case cases[] = {
      // A disc of radius 3 about (10, 10).
      {"round",
       core::LineCap::Round,
       {},
       std::nullopt,
       {inked(9, 9), inked(10, 10), inked(8, 9), inked(11, 10), bare(13, 10), bare(6, 10),
        bare(10, 13), bare(10, 6)}},
      // [7, 13] × [7, 13].
      {"square",
       core::LineCap::Square,
       {},
       std::nullopt,
       {inked(7, 7), inked(12, 12), inked(7, 12), inked(12, 7), bare(13, 10), bare(6, 10),
        bare(10, 13), bare(10, 6)}},
      {"butt", core::LineCap::Butt, {}, std::nullopt, {bare(10, 10), bare(9, 9), bare(7, 7)}},
      // An ellipse of radii 6 and 3.
      {"round, stretched",
       core::LineCap::Round,
       stretch,
       std::nullopt,
       {inked(10, 10), inked(14, 10), inked(5, 9), bare(17, 10), bare(2, 10), bare(10, 13)}},
      // [4, 16] × [7, 13].
      {"square, stretched",
       core::LineCap::Square,
       stretch,
       std::nullopt,
       {inked(4, 7), inked(15, 12), bare(17, 10), bare(2, 10), bare(10, 13)}},
      // A diamond reaching 3√2 along the axes: more than half of a pixel past a side of the
      // upright square, little of the pixel inside its corner.
      {"square, turned",
       core::LineCap::Square,
       turn,
       std::nullopt,
       {inked(10, 10), inked(12, 9), inked(7, 10), Probe{13, 10, 129, full}, Probe{12, 12, 0, 63},
        bare(6, 6)}},
      // The nib makes the disc an ellipse of radii 6 and 1.5.
      {"round, through a nib",
       core::LineCap::Round,
       {},
       core::Nib{2, 0, 0.5},
       {inked(10, 10), inked(13, 10), bare(17, 10), bare(10, 12)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool closed : {false, true}) {
      SCOPED_TRACE(closed ? "closed" : "open");
      Frame f;
      core::VectorPath dot;
      dot.contours.push_back(polygon({{10, 10}}, closed));
      dot.stroke = stroke_style(6, black);
      dot.stroke->cap = c.cap;
      dot.stroke->nib = c.nib;
      f.scene.items.push_back(item(element(dot)));
      const Pixmap p = f.render(20, 20, {}, {}, c.map);
      for (const Probe& probe : c.probes) {
        const int a = p.pixel(probe.x, probe.y).a;
        EXPECT_GE(a, probe.least) << probe.x << ", " << probe.y;
        EXPECT_LE(a, probe.most) << probe.x << ", " << probe.y;
      }
    }
  }
}

TEST(Paths, NibsAndVariableWidths) {
  Frame f;
  core::VectorPath flat = line_path(10, 10, 30);
  flat.stroke = stroke_style(4, black);
  flat.stroke->cap = core::LineCap::Round;
  flat.stroke->nib = core::Nib{2, 0, 0.5};
  f.scene.items.push_back(item(element(flat)));
  const Pixmap nib = f.render(40, 20);
  EXPECT_EQ(nib.pixel(20, 9), black);  // 0.5 × width = 2 thick: rows 9 and 10
  EXPECT_EQ(nib.pixel(20, 10), black);
  EXPECT_EQ(nib.pixel(20, 7), clear);
  EXPECT_EQ(nib.pixel(20, 12), clear);
  EXPECT_GT(nib.pixel(6, 10).a, 40);  // round caps reach 1 × width beyond the ends
  EXPECT_EQ(nib.pixel(5, 10), clear);

  flat.stroke->nib = core::Nib{1, 1, 1};  // determinant 0: as without a nib
  f.scene.items[0].element = element(flat);
  const Pixmap degenerate = f.render(40, 20);
  flat.stroke->nib.reset();
  f.scene.items[0].element = element(flat);
  EXPECT_EQ(degenerate, f.render(40, 20));

  core::VectorPath widening = line_path(5, 10, 35);
  widening.contours[0].nodes[0].w = 0.5f;
  widening.contours[0].nodes[1].w = 2.0f;
  widening.stroke = stroke_style(4, black);
  widening.stroke->variable = true;
  f.scene.items[0].element = element(widening);
  const Pixmap v = f.render(40, 20);
  const auto thickness = [&](std::uint32_t x) {
    int n = 0;
    for (std::uint32_t y = 0; y < 20; ++y) n += v.pixel(x, y).a > 127 ? 1 : 0;
    return n;
  };
  EXPECT_LE(thickness(8), 3);
  EXPECT_GE(thickness(32), 7);
  EXPECT_LT(thickness(8), thickness(20));
  EXPECT_LT(thickness(20), thickness(32));
}

TEST(Paths, Gradients) {
  Frame f;
  core::VectorPath bar;
  bar.contours.push_back(rect_contour(0, 0, 10, 1));
  bar.fill = core::Paint{core::Paint::Linear{{0, 0}, {10, 0}, {{0.0f, red}, {1.0f, blue}}}};
  f.scene.items.push_back(item(element(bar)));
  const Pixmap linear = f.render(10, 1);
  expect_near(linear.pixel(0, 0), {242, 0, 13, 255}, 2);
  expect_near(linear.pixel(9, 0), {13, 0, 242, 255}, 2);

  bar.fill = core::Paint{core::Paint::Linear{{5, 0}, {5, 0}, {{0.0f, green}, {1.0f, blue}}}};
  f.scene.items[0].element = element(bar);
  EXPECT_EQ(f.render(10, 1), blank(10, 1, green));  // start equals end: the first stop

  bar.fill = core::Paint{core::Paint::Linear{{0, 0}, {10, 0}, {}}};
  f.scene.items[0].element = element(bar);
  EXPECT_EQ(f.render(10, 1), blank(10, 1));  // no stops: no fill, no note
  EXPECT_TRUE(f.cache.notes.empty());

  core::VectorPath disc;
  disc.contours.push_back(rect_contour(0, 0, 20, 20));
  core::Paint::Radial radial{{10, 10}, 10, {{0.0f, white}, {1.0f, black}}, core::Nib{2, 0, 0.5}};
  disc.fill = core::Paint{radial};
  f.scene.items[0].element = element(disc);
  const Pixmap r = f.render(20, 20);
  EXPECT_EQ(r.pixel(10, 10).r, r.pixel(10, 10).g);
  // Stretched along x: 8 pixels right of the centre is still light, 8 below is already dark.
  EXPECT_GT(r.pixel(18, 10).r, 120);
  EXPECT_LT(r.pixel(10, 18).r, 30);
}

TEST(LargeTargets, RenderedWholeAcrossPieces) {
  constexpr std::uint32_t width = 33'000;
  Frame f;
  f.scene.items.push_back(item(filled_rect(32'700, 0, 32'900, 2, red)));
  core::VectorPath line = line_path(32'000, 3.5, 32'999);
  line.stroke = stroke_style(1, blue);
  f.scene.items.push_back(item(element(line)));
  RenderOptions o;
  o.width = width;
  o.height = 4;
  o.clear = white;
  const auto p = render_to_pixmap(f.cache, f.doc, f.scene, o);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->width(), width);
  for (const std::uint32_t x : {32'700u, cairo_side_limit - 1, cairo_side_limit, 32'899u}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(p->pixel(x, 0), red);
    EXPECT_EQ(p->pixel(x, 3), blue);
  }
  EXPECT_EQ(p->pixel(32'699, 0), white);
  EXPECT_EQ(p->pixel(32'900, 0), white);
  EXPECT_EQ(p->pixel(width - 1, 3), white);
  for (const std::uint32_t bands : {1u, 2u, 4u}) {
    SCOPED_TRACE(::testing::Message() << bands << " bands");
    RenderCache banded = new_render_cache();
    banded.band_count = bands;
    const auto q = render_to_pixmap(banded, f.doc, f.scene, o);
    ASSERT_TRUE(q);
    EXPECT_TRUE(*q == *p) << "the banded pixels differ";
  }
}

// Ellipses of two cubics each, some stroked, some only filled and touching (batches), hairlines
// along band borders and the top edge (the thin-line route), and one item too far out to draw.
core::EvalScene busy_scene(std::uint32_t w, std::uint32_t h) {
  core::EvalScene scene;
  std::uint32_t seed = 7;
  const auto next = [&seed](double range) {
    seed = seed * 1664525u + 1013904223u;
    return range * (seed >> 8) / 16777216.0;
  };
  for (int i = 0; i < 60; ++i) {
    const double cx = next(w), cy = next(h), rx = 3 + next(30), ry = 3 + next(30);
    core::VectorPath p;
    core::Contour c;
    c.closed = true;
    c.nodes = {{0, {cx - rx, cy}, {0, ry * 0.55}, {0, -ry * 1.33}, 1.0f},
               {1, {cx + rx, cy}, {0, -ry * 1.33}, {0, ry * 1.33}, 1.0f}};
    p.contours.push_back(c);
    const auto byte = [&] { return static_cast<std::uint8_t>(next(256)); };
    p.fill = solid(premul({byte(), byte(), byte(), static_cast<std::uint8_t>(120 + next(135))}));
    if (i % 3 != 0) p.stroke = stroke_style(0.5 + next(4), {byte(), byte(), byte(), 255});
    scene.items.push_back(item(element(p), static_cast<std::uint32_t>(i % 4)));
  }
  for (double x = 0; x + 10 <= w; x += 10) {  // plain fills side by side: one additive batch
    scene.items.push_back(
        item(filled_rect(x + 0.5, h / 2.0 - 0.3, x + 10.5, h / 2.0 + 9.7, blue), 9));
  }
  for (const double y : {0.5, 1.25, h / 4.0, h / 3.0 + 0.5, h / 2.0, h - 0.5}) {
    core::VectorPath line = line_path(-5, y, w + 5.0);
    line.stroke = stroke_style(y < 2 ? 0.0 : 0.7, red);
    scene.items.push_back(item(element(line)));
  }
  scene.items.push_back(item(filled_rect(0, 0, 4, 4, green)));
  scene.items.back().xform = core::Affine{1e308, 0, 0, 1e308, 0, 0};
  return scene;
}

// Petals as the studio plays them: filled, outlined ellipses of four quarters, each placed by a
// turn and an uneven scale (their lines outlined by the geometry's stroker, or thin lines where
// the scale keeps them under a pixel), crowded over every band's edges.
core::EvalScene petals_scene(std::uint32_t w, std::uint32_t h) {
  core::EvalScene scene;
  constexpr double kappa = 0.5522847498;
  std::uint32_t seed = 11;
  const auto next = [&seed](double range) {
    seed = seed * 1664525u + 1013904223u;
    return range * (seed >> 8) / 16777216.0;
  };
  for (int i = 0; i < 90; ++i) {
    const double rx = 4 + next(6), ry = 2 + next(3);
    core::VectorPath p;
    core::Contour c;
    c.closed = true;
    c.nodes = {{0, {rx, 0}, {0, -ry * kappa}, {0, ry * kappa}, 1.0f},
               {1, {0, ry}, {rx * kappa, 0}, {-rx * kappa, 0}, 1.0f},
               {2, {-rx, 0}, {0, ry * kappa}, {0, -ry * kappa}, 1.0f},
               {3, {0, -ry}, {-rx * kappa, 0}, {rx * kappa, 0}, 1.0f}};
    p.contours.push_back(c);
    const auto byte = [&] { return static_cast<std::uint8_t>(next(256)); };
    p.fill = solid(premul({byte(), 120, byte(), 220}));
    p.stroke = stroke_style(1.5, {20, 20, 40, 255});
    core::EvalItem it = item(element(p), static_cast<std::uint32_t>(i));
    const double turn = next(6.3), sx = 0.6 + next(1.4), sy = 0.6 + next(0.9);
    it.xform = core::Affine{sx * std::cos(turn),
                            sx * std::sin(turn),
                            -sy * std::sin(turn),
                            sy * std::cos(turn),
                            next(w),
                            next(h)};
    scene.items.push_back(it);
  }
  return scene;
}

core::SharedElement ellipse(double cx, double cy, double rx, double ry, core::Rgba8 fill) {
  core::VectorPath p;
  core::Contour c;
  c.closed = true;
  c.nodes = {{0, {cx - rx, cy}, {0, ry * 1.33}, {0, -ry * 1.33}, 1.0f},
             {1, {cx + rx, cy}, {0, -ry * 1.33}, {0, ry * 1.33}, 1.0f}};
  p.contours.push_back(c);
  p.fill = solid(fill);
  return element(std::move(p));
}

core::SharedElement bitmap_element(std::uint64_t asset, bool smooth) {
  core::BitmapElement b;
  b.asset = core::AssetId{asset};
  b.smooth = smooth;
  return std::make_shared<core::Element>(core::Element{b});
}

// The busy scene's document: a 13 × 9 image of varied colours and alphas (asset 4), one whose
// file is missing (5) and one that cannot be decoded (6).
core::Document layered_doc() {
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t k = 0; k < 13 * 9; ++k) {
    rgba.insert(
        rgba.end(),
        {static_cast<std::uint8_t>(k * 37), static_cast<std::uint8_t>(255 - k * 11),
         static_cast<std::uint8_t>(k * 5), static_cast<std::uint8_t>(k % 4 == 0 ? 0 : 60 + k * 3)});
  }
  core::Document doc =
      doc_with_image(4, std::make_shared<core::Bytes>(encode_png_rgba(13, 9, rgba)), 13, 9);
  for (const auto& [id, content] :
       {std::pair{5u, std::shared_ptr<core::Bytes>()},
        std::pair{6u, std::make_shared<core::Bytes>(core::Bytes{1, 2})}}) {
    auto asset = std::make_shared<core::Asset>(*doc.assets.at(core::AssetId{4}));
    asset->id = core::AssetId{id};
    asset->name = "picture " + std::to_string(id);
    asset->content = content;
    doc.assets[asset->id] = asset;
  }
  return doc;
}

// The busy scene and, over it, what is drawn offscreen or from pixels: the image in each of the 18
// blend modes under turns and scales, recoloured, far out and not computable; the missing and
// undecodable images; a raster element of two tiles; a group at half opacity holding a nested
// screen group and a mask of its own; a group of each real blend mode; and a mask of a shape, the
// image and the raster element over shapes, the image and a multiply group.
core::EvalScene layered_scene(std::uint32_t w, std::uint32_t h) {
  core::EvalScene scene = busy_scene(w, h);
  std::uint32_t pass = 100;
  const auto add = [&](core::SharedElement e, core::Affine xform = {}) -> core::EvalItem& {
    scene.items.push_back(item(std::move(e), ++pass));
    scene.items.back().xform = xform;
    return scene.items.back();
  };
  for (std::uint32_t mode = 0; mode < 18; ++mode) {
    const double turn = 0.2 * mode, scale = 1.5 + (mode % 4);
    core::EvalItem& it =
        add(bitmap_element(4, mode % 2 == 0),
            core::Affine{scale * std::cos(turn), scale * std::sin(turn), -scale * std::sin(turn),
                         scale * std::cos(turn), 8.0 * mode, 7.0 * mode - 10});
    it.blend = static_cast<BlendMode>(mode);
    if (mode % 3 == 0) it.color = core::ColorFx{{0.5f, 1.0f, 1.0f, 0.8f}, {0.0f, 0.2f, 0.0f, 0.0f}};
  }
  add(bitmap_element(4, true), core::Affine{1e6, 0, 0, 1e6, -1e6 * 6 + 40, -1e6 * 4 + 60});
  add(bitmap_element(4, false),
      core::Affine{std::numeric_limits<double>::infinity(), 0, 0, 1, 0, 0});
  add(bitmap_element(5, false), core::Affine{1, 0, 0, 1, 20, 20});
  add(bitmap_element(6, false), core::Affine{1, 0, 0, 1, 30, 30});

  core::Raw raw;
  raw.id = core::ElementId{77};
  for (const core::TileKey key : {core::TileKey{0, 0}, core::TileKey{1, 1}}) {
    auto tile = std::make_shared<core::Tile>();
    for (std::size_t i = 0; i < tile->size(); i += 4) {
      const auto v = static_cast<std::uint8_t>(i / 4 % 251);
      (*tile)[i] = v, (*tile)[i + 1] = static_cast<std::uint8_t>(255 - v), (*tile)[i + 2] = 90;
      (*tile)[i + 3] = static_cast<std::uint8_t>(i / 1024 % 256);
    }
    raw.tiles[key] = tile;
  }
  const auto raster = std::make_shared<core::Element>(core::Element{raw});
  add(raster, core::Affine{0.25, 0.05, -0.05, 0.25, w * 0.4, h * 0.3});

  // Group 0 at half opacity; group 1 a screen group inside it; mask 0 inside group 0.
  scene.groups.push_back({std::nullopt, std::nullopt, std::nullopt, 0.5f, BlendMode::Normal});
  scene.groups.push_back({std::nullopt, 0, std::nullopt, 0.7f, BlendMode::Screen});
  core::EvalMask inner;
  inner.items.push_back(item(ellipse(w * 0.3, h * 0.6, w * 0.2, h * 0.15, black)));
  inner.group = 0;
  scene.masks.push_back(inner);
  for (int k = 0; k < 3; ++k)
    add(ellipse(w * (0.2 + 0.1 * k), h * 0.5, 25, 18, {200, 40, 90, 220})).group = 0;
  add(bitmap_element(4, true), core::Affine{4, 0, 0, 4, w * 0.1, h * 0.55}).group = 0;
  for (int k = 0; k < 2; ++k)
    add(ellipse(w * (0.25 + 0.2 * k), h * 0.62, 20, 30, {40, 160, 200, 255})).group = 1;
  core::EvalItem& masked_in_group = add(ellipse(w * 0.3, h * 0.6, w * 0.4, 20, {250, 250, 0, 255}));
  masked_in_group.group = 0;
  masked_in_group.mask = 0;

  // A group of each real blend mode, one shape each, overlapping what lies beneath.
  for (std::uint32_t mode = 2; mode < 18; ++mode) {
    scene.groups.push_back({std::nullopt, std::nullopt, std::nullopt, mode % 2 ? 0.8f : 1.0f,
                            static_cast<BlendMode>(mode)});
    add(ellipse(9.0 * mode, h * 0.8 - 3.0 * mode, 12, 9,
                {static_cast<std::uint8_t>(15 * mode), 120, 200, 230}))
        .group = static_cast<std::uint32_t>(scene.groups.size() - 1);
  }

  // Mask 1 at the top: a shape, the image and the raster element; under it shapes, the image in
  // multiply mode and a multiply group.
  core::EvalMask outer;
  outer.items.push_back(item(ellipse(w * 0.6, h * 0.4, w * 0.35, h * 0.3, black)));
  outer.items.push_back(item(bitmap_element(4, true), 0));
  outer.items.back().xform = core::Affine{5, 1, -1, 5, w * 0.1, h * 0.1};
  outer.items.push_back(item(raster, 0));
  outer.items.back().xform = core::Affine{0.2, 0, 0, 0.2, 0, h * 0.5};
  scene.masks.push_back(outer);
  const auto outer_mask = static_cast<std::uint32_t>(scene.masks.size() - 1);
  for (int k = 0; k < 4; ++k)
    add(ellipse(w * (0.3 + 0.15 * k), h * 0.4, 30, 40, {60, 200, 60, 200})).mask = outer_mask;
  core::EvalItem& masked_bitmap =
      add(bitmap_element(4, false), core::Affine{6, 0, 0, 5, w * 0.5, h * 0.2});
  masked_bitmap.mask = outer_mask;
  masked_bitmap.blend = BlendMode::Multiply;
  scene.groups.push_back({std::nullopt, std::nullopt, outer_mask, 1.0f, BlendMode::Multiply});
  add(ellipse(w * 0.7, h * 0.45, 30, 25, {128, 128, 255, 255})).group =
      static_cast<std::uint32_t>(scene.groups.size() - 1);
  scene.items.back().mask = outer_mask;
  return scene;
}

// Every frame is drawn in bands, each band with its rows of every layer: the busy scene, the same
// with layers and images over it, those items with no layer at all, and crowded petals. The
// one-band pixels, notes and peak, whatever the count, the style and the budget.
TEST(Bands, MatchTheOneBandRender) {
  constexpr std::uint32_t w = 150, h = 130;
  const core::EvalScene busy = busy_scene(w, h);
  const core::EvalScene petals = petals_scene(w, h);
  const core::EvalScene layered = layered_scene(w, h);
  core::EvalScene flat = layered;
  flat.masks.clear();
  flat.groups.clear();
  for (core::EvalItem& it : flat.items) it.mask = it.group = std::nullopt;
  const core::Document images = layered_doc();
  RenderOverride onion;
  onion.color = core::ColorFx{{0.5f, 0.5f, 1.0f, 0.5f}, {0, 0, 40, 0}};
  RenderOverride outlines;
  outlines.outline = core::Rgba8{0, 0, 0, 255};
  struct Case {
    const char* name;
    RenderOverride style;
    core::Affine transform;
    std::optional<std::uint64_t> budget;
  };
  const Case cases[] = {
      {"plain", {}, {}, std::nullopt},
      {"scaled and turned", {}, core::Affine{0.8, 0.3, -0.3, 0.8, 20, 5}, std::nullopt},
      {"tinted", onion, {}, std::nullopt},
      {"outlines", outlines, {}, std::nullopt},
      {"tight budget", {}, {}, 20'000}};
  const struct {
    const char* name;
    const core::EvalScene* scene;
  } scenes[] = {{"busy", &busy}, {"layered", &layered}, {"flat", &flat}, {"petals", &petals}};
  const core::Document none;
  for (const Case& c : cases) {
    for (const auto& [name, scene] : scenes) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << name);
      const core::Document& doc = scene == &busy || scene == &petals ? none : images;
      RenderCache one = new_render_cache();
      one.band_count = 1;
      one.offscreen_budget = c.budget;
      Pixmap want = blank(w, h, white);
      render_frame(one, doc, *scene, c.transform, want, c.style);
      if (scene != &petals) {
        ASSERT_FALSE(one.notes.empty());
      }
      if (scene == &layered) {
        EXPECT_GT(one.peak_offscreen_bytes, 0u);
      }
      for (std::uint32_t bands = 2; bands <= band_limit + 1; ++bands) {
        SCOPED_TRACE(::testing::Message() << bands << " bands");
        RenderCache banded = new_render_cache();
        banded.band_count = bands;
        banded.offscreen_budget = c.budget;
        Pixmap got = blank(w, h, white);
        render_frame(banded, doc, *scene, c.transform, got, c.style);
        EXPECT_EQ(banded.notes, one.notes);
        got = blank(w, h, white);
        render_frame(banded, doc, *scene, c.transform, got, c.style);  // warm, on the workers again
        EXPECT_TRUE(got == want) << "the banded pixels differ";
        EXPECT_EQ(banded.peak_offscreen_bytes, one.peak_offscreen_bytes);
      }
    }
  }
}

// Each band that draws an item takes the outlines and paths that one of them built: in one band
// and in several, every item is built once a frame, warm or not.
TEST(Bands, BuildEachItemsGeometryOnce) {
  constexpr std::uint32_t w = 150, h = 130;
  const core::Document images = layered_doc();
  const core::Document none;
  const struct {
    const char* name;
    core::EvalScene scene;
    const core::Document* doc;
  } scenes[] = {{"busy", busy_scene(w, h), &none},
                {"layered", layered_scene(w, h), &images},
                {"petals", petals_scene(w, h), &none}};
  for (const auto& c : scenes) {
    SCOPED_TRACE(c.name);
    RenderCache one = new_render_cache();
    one.band_count = 1;
    Pixmap p = blank(w, h, white);
    render_frame(one, *c.doc, c.scene, {}, p, {});
    const FrameCounts& single = one.frame_counts;
    EXPECT_GT(single.items, 0u);
    EXPECT_EQ(single.geometry_builds, single.items);
    EXPECT_EQ(single.band_draws, single.items);
    for (const std::uint32_t bands : {2u, 4u, 9u}) {
      SCOPED_TRACE(::testing::Message() << bands << " bands");
      RenderCache banded = new_render_cache();
      banded.band_count = bands;
      for (int frame = 0; frame < 2; ++frame) {
        Pixmap q = blank(w, h, white);
        render_frame(banded, *c.doc, c.scene, {}, q, {});
        EXPECT_EQ(banded.frame_counts.items, single.items);
        EXPECT_EQ(banded.frame_counts.geometry_builds, single.items);
        EXPECT_GT(banded.frame_counts.band_draws, single.items) << "some items cross a band's edge";
      }
    }
  }
}

// A cut through items costs both bands the taking up of each: with the rows alike, the band that
// holds costly items ends where they stop reaching, the cheap rows going to the other.
TEST(Bands, CutsWeighTheItemsTheyCross) {
  const std::vector<RowCost> costly(10, RowCost{0, 10, 0, 100});
  EXPECT_EQ(band_edges(costly, 100, 2), (std::vector<std::uint32_t>{0, 18, 100}));
  const std::vector<RowCost> cheap(10, RowCost{0, 10, 0, 0});
  EXPECT_EQ(band_edges(cheap, 100, 2), (std::vector<std::uint32_t>{0, 50, 100}));
}

TEST(Bands, CutWhereTheRowsCostTheSame) {
  EXPECT_EQ(band_edges({}, 400, 4),
            (std::vector<std::uint32_t>{0, 100, 200, 300, 400}));  // nothing: even

  // Everything in the top tenth: the first bands share those rows, the last takes the rest.
  const std::vector<RowCost> top(4, RowCost{0, 40, 100});
  const std::vector<std::uint32_t> edges = band_edges(top, 400, 4);
  ASSERT_EQ(edges.size(), 5u);
  EXPECT_EQ(edges.front(), 0u);
  EXPECT_EQ(edges.back(), 400u);
  for (std::size_t k = 1; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_GT(edges[k], edges[k - 1]);
    EXPECT_LT(edges[k], 40u);
  }

  // All the cost in one row still leaves every band a row of its own; rows that miss the frame
  // or are not numbers count nothing.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<RowCost> odd{{0, 1, 1e9}, {nan, nan, 5}, {2, 4, nan}, {-50, -10, 100}};
  EXPECT_EQ(band_edges(odd, 5, 5), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));

  // A frame whose content fills only its top rows, cut there, draws the one-band pixels.
  constexpr std::uint32_t w = 150, h = 130;
  const core::EvalScene scene = busy_scene(w, 30);
  const core::Document doc;
  RenderCache one = new_render_cache();
  one.band_count = 1;
  Pixmap want = blank(w, h, white);
  render_frame(one, doc, scene, {}, want, {});
  for (std::uint32_t bands = 2; bands <= band_limit + 1; ++bands) {
    SCOPED_TRACE(::testing::Message() << bands << " bands");
    RenderCache banded = new_render_cache();
    banded.band_count = bands;
    Pixmap got = blank(w, h, white);
    render_frame(banded, doc, scene, {}, got, {});
    EXPECT_TRUE(got == want) << "the banded pixels differ";
    EXPECT_EQ(banded.notes, one.notes);
  }
}

TEST(Bands, KeepTheirBatchLayersBetweenFrames) {
  constexpr std::uint32_t side = 512, cell = 64;
  core::EvalScene scene;  // touching cells in one pass: one batch layer over the whole frame
  for (std::uint32_t y = 0; y < side; y += cell) {
    for (std::uint32_t x = 0; x < side; x += cell) {
      scene.items.push_back(
          item(filled_rect(x, y, x + cell, y + cell, (x + y) / cell % 2 ? red : blue)));
    }
  }
  const core::Document doc;
  RenderCache one = new_render_cache();
  one.band_count = 1;
  Pixmap want = blank(side, side, white);
  render_frame(one, doc, scene, {}, want, {});

  RenderCache banded = new_render_cache();
  banded.band_count = 2;
  Pixmap got = blank(side, side, white);
  render_frame(banded, doc, scene, {}, got, {});  // starts the workers and makes their layers
  got = blank(side, side, white);
  {
    PeakAllocation probe;
    render_frame(banded, doc, scene, {}, got, {});
    // Each band's half of the layer is side × side × 2 bytes; a warm frame makes none of it anew.
    EXPECT_LT(probe.peak_bytes(), std::uint64_t{side} * side / 2);
  }
  EXPECT_TRUE(got == want);
  EXPECT_NE(want.pixel(cell, 0), want.pixel(0, 0));
}

// The scenes the drawing tests draw outside a frame, as frame items, drawn in bands: fills that
// reach far out or cannot be placed, thin lines at and across the top and left edges (the
// scratch route), under a pixel wide and down the band edges, an image's outline, a target wider
// than the rasteriser's largest surface, and a stage over its pasteboard. The one-band pixels,
// notes and peak, whatever the count.
TEST(Bands, MatchTheOneBandRenderOfTheDrawingScenes) {
  const auto stroked_line = [](core::Pt a, core::Pt b, double width) {
    core::VectorPath p;
    p.contours.push_back(polygon({a, b}, false));
    p.stroke = stroke_style(width, blue);
    return item(element(std::move(p)));
  };
  const auto placed = [](core::EvalItem it, core::Affine xform) {
    it.xform = xform;
    return it;
  };
  core::VectorPath far_triangle;
  far_triangle.contours.push_back(polygon({{12, -1e12}, {1e12, 12}, {12, 1e12}}));
  far_triangle.fill = solid(red);
  core::Document image_doc = doc_with_image(7, std::make_shared<core::Bytes>(), 2, 1);
  RenderOverride outlines;
  outlines.outline = core::Rgba8{0, 0, 255, 255};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::vector<core::EvalItem> items;
    const core::Document* doc = nullptr;
    RenderOverride style;
    std::optional<RenderOptions> stage;  // drawn through render_to_pixmap over this background
  };
  const core::Document none;
  std::vector<Case> cases;
  cases.push_back({"a fill reaching far out", 24, 24, {item(element(far_triangle))}});
  cases.push_back(
      {"fills that cannot be placed",
       12,
       12,
       {placed(item(filled_rect(0, 0, 2, 2, red)), core::Affine{nan, 0, 0, nan, 0, 0}),
        placed(item(filled_rect(0, 0, 2, 2, red)), core::Affine{1e308, 0, 0, 1e308, 0, 0}),
        item(filled_rect(3, 3, 9, 9, green))}});
  cases.push_back(
      {"thin lines near and across the top and left edges",
       24,
       24,
       {stroked_line({1.9, 5}, {20, 19}, 0.5), stroked_line({2, 2}, {20, 21}, 0.5),
        stroked_line({1, 5}, {10, 9}, 0.5), stroked_line({-10, 3.5}, {5, 3.5}, 0.5),
        stroked_line({4, 0.5}, {23, 1.5}, 0.5), stroked_line({20, 20}, {30, 30}, 0.5)}});
  cases.push_back(
      {"thin and hairline-wide lines down the bands",
       24,
       40,
       {stroked_line({3, 2}, {7, 38}, 0.5), stroked_line({9, 1}, {9, 39}, 0.9),
        stroked_line({12, 3.5}, {22, 36.5}, 1.0), stroked_line({2, 20.5}, {22, 20.5}, 0.5)}});
  {
    core::BitmapElement b;
    b.asset = core::AssetId{7};
    core::EvalItem picture = item(std::make_shared<core::Element>(core::Element{b}));
    picture.xform = core::Affine{5, 0, 0, 9, 3, 2};
    cases.push_back({"an image's outline", 16, 16, {picture}, &image_doc, outlines});
  }
  {
    core::VectorPath seam = line_path(32'700, 2.5, 32'800);
    seam.stroke = stroke_style(1, blue);
    cases.push_back({"a target wider than the rasteriser's surfaces",
                     40'000,
                     6,
                     {item(filled_rect(32'000, 0, 39'990, 2, red)), item(element(seam)),
                      item(filled_rect(-1e9, 3, 1e9, 5, green))}});
  }
  {
    RenderOptions stage;
    stage.width = 30;
    stage.height = 20;
    stage.stage_width = 20;
    stage.stage_height = 14;
    stage.transform = core::Affine{1, 0, 0, 1, 5, 3};
    stage.clear = core::Rgba8{255, 0, 0, 128};
    stage.fill_stage = true;
    stage.stage_color = core::Rgba8{0, 0, 255, 255};
    cases.push_back({"a stage over its pasteboard",
                     30,
                     20,
                     {item(ellipse(10, 7, 9, 6, green)), stroked_line({0, 0}, {20, 14}, 1.5)},
                     nullptr,
                     {},
                     stage});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const core::Document& doc = c.doc ? *c.doc : none;
    core::EvalScene scene;
    scene.items = c.items;
    const auto draw = [&](std::uint32_t bands) {
      RenderCache cache = new_render_cache();
      cache.band_count = bands;
      cache.bitmap_cache[core::AssetId{7}] =
          BitmapEntry{"a", std::make_shared<const Pixmap>(blank(2, 1, red))};
      Pixmap p = blank(c.width, c.height, white);
      if (c.stage) {
        p = *render_to_pixmap(cache, doc, scene, *c.stage);
      } else {
        render_frame(cache, doc, scene, {}, p, c.style);
      }
      return std::tuple{std::move(p), cache.notes, cache.peak_offscreen_bytes};
    };
    const auto [want, notes, peak] = draw(1);
    EXPECT_NE(want, blank(c.width, c.height, white)) << "the scene draws something";
    for (const std::uint32_t bands : {2u, 3u, 4u, 5u, 7u, 8u}) {
      if (bands > c.height) continue;
      SCOPED_TRACE(::testing::Message() << bands << " bands");
      const auto [got, got_notes, got_peak] = draw(bands);
      EXPECT_TRUE(got == want) << "the banded pixels differ";
      EXPECT_EQ(got_notes, notes);
      EXPECT_EQ(got_peak, peak);
    }
  }
}

TEST(Bands, ChosenForLargeFramesOnly) {
  const core::Document doc;
  const core::EvalScene scene = busy_scene(100, 4 * band_min_rows);
  RenderCache cache = new_render_cache();
  Pixmap small = blank(100, band_min_rows);
  render_frame(cache, doc, scene, {}, small, {});
  EXPECT_EQ(cache.band_workers, nullptr);  // one band: no workers started

  Pixmap large = blank(100, 4 * band_min_rows);
  render_frame(cache, doc, scene, {}, large, {});
  RenderCache one = new_render_cache();
  one.band_count = 1;
  Pixmap want = blank(100, 4 * band_min_rows);
  render_frame(one, doc, scene, {}, want, {});
  EXPECT_TRUE(large == want);
  // The renderer counts the processors it may run on, not the machine's (a taskset of one core
  // keeps it to one band).
  EXPECT_EQ(cache.band_workers != nullptr, usable_cores() > 1);
}

// Two caches that share their band workers draw at once on two threads, frame after frame, each
// exactly what one band draws; the pool starts no more threads than the larger count needs.
TEST(Bands, TwoCachesOnOnePoolDrawAtOnceAsEachAlone) {
  constexpr std::uint32_t w = 150, h = 130;
  const core::Document doc;
  const core::EvalScene busy = busy_scene(w, h);
  const core::EvalScene petals = petals_scene(w, h);
  const auto one_band = [&](const core::EvalScene& scene) {
    RenderCache one = new_render_cache();
    one.band_count = 1;
    Pixmap want = blank(w, h, white);
    render_frame(one, doc, scene, {}, want, {});
    return want;
  };
  const Pixmap want_busy = one_band(busy), want_petals = one_band(petals);
  RenderCache a = new_render_cache(), b = new_render_cache();
  a.band_count = 4;
  b.band_count = 3;
  b.band_workers = shared_band_workers(a);
  int differ_a = 0, differ_b = 0;
  const auto draw = [&](RenderCache& cache, const core::EvalScene& scene, const Pixmap& want,
                        int& differ) {
    for (int k = 0; k < 20; ++k) {
      Pixmap got = blank(w, h, white);
      render_frame(cache, doc, scene, {}, got, {});
      differ += !(got == want);
    }
  };
  std::thread other([&] { draw(b, petals, want_petals, differ_b); });
  draw(a, busy, want_busy, differ_a);
  other.join();
  EXPECT_EQ(differ_a, 0);
  EXPECT_EQ(differ_b, 0);
  EXPECT_EQ(a.band_workers, b.band_workers);
  EXPECT_EQ(a.band_workers->threads(), 3u);
}

}  // namespace
}  // namespace kinu::render
