// The stage picture: its pixel size, the passes against direct renders, onion frames, the
// Classic frame, the clip to the stage, and the scratch-copy preview.
#include "canvas/stage_image.hpp"
#include "canvas/stage_render.hpp"

#include <functional>

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "doc/session.hpp"
#include "eval.hpp"
#include "render.hpp"
#include "stage_fixture.hpp"

namespace kinu::app::canvas {
namespace {

using core::Pt;

// Draws small documents with render_stage or stage_image, then probes single pixels or compares
// the pixmap with the same passes issued by hand through the renderer. The hand-made pictures
// start from background_of and add onion frames tinted by onion_tint, in the order the canvas has
// to paint them. RefreshRig covers the step above: its CanvasState lives on between calls, so
// refresh_stage_render can tell from the stored key whether a new picture is needed. Other tests
// pass preview commands and gestures, which must show in the picture while the session's document
// stays as it was.
constexpr core::Rgba8 ink_red{200, 30, 30, 255};
constexpr core::Rgba8 white{255, 255, 255, 255};

using fixture::key_of;
using fixture::square;

core::Document tween_document() { return fixture::tweened_box_document({}); }

// A layer with a 4-unit square at x = 2 + 8·f on frames f = 0 … 3.
core::Document frames_document() {
  // The new document already has a first layer, which the tests address as layer 1. Its starting
  // keys are cleared below, so the four keys written here are the only ones.
  core::Document doc = core::Document::create("Frames", 40, 10, 24, 1);
  auto& layer = core::shared_layer_mut(doc.root.layers[0]);
  layer.length = 4;
  layer.keys.clear();
  // The elements get ids 10 to 13, and the clip test relies on element 10 being the square of
  // frame 0. Each square covers y 3 to 7; in x, frame 0 covers 2 to 6, frame 1 covers 10 to 14 and
  // frame 3 covers 26 to 30, so no two overlap and a pixel tells which frame was drawn.
  for (std::uint32_t f = 0; f < 4; ++f)
    layer.keys[f] = key_of({square(10 + f, 2.0 + 8.0 * f, 3, 4, ink_red)});
  // Set past the ids 10 to 13 written by hand above.
  doc.next_id = 100;
  return doc;
}

// Leaves view.affine as it is; a test that needs a content matrix sets it separately.
void set_view(doc::DocSession& s, double zoom, float pan_x, float pan_y, double rotation) {
  s.view.zoom = zoom;
  s.view.pan = {pan_x, pan_y};
  s.view.rotation = rotation;
}

// The render tint of an onion frame as the canvas's rules give it, written out here.
render::RenderOverride onion_tint(core::Rgba8 colour, double m, double a) {
  // The first four numbers scale a channel and the last four are added, which mixes the picture
  // toward the onion colour by m. With m = 0.85, a channel of 200 under an onion channel of 100
  // becomes 200 · 0.15 + 100 · 0.85 = 115. Alpha is only scaled by a, with nothing added, so empty
  // places stay empty.
  const auto mf = static_cast<float>(m);
  render::RenderOverride o;
  o.color =
      core::ColorFx{{1 - mf, 1 - mf, 1 - mf, static_cast<float>(a)},
                    {colour.r * mf / 255.0f, colour.g * mf / 255.0f, colour.b * mf / 255.0f, 0.0f}};
  return o;
}

// The first layer of every hand-made picture: the pixmap cleared to the pasteboard, with the stage
// rectangle, mapped through the view, filled in the document's background. Pass the view in
// pixels, with the pixel scale already multiplied in, and a size that Pixmap::create accepts.
render::Pixmap background_of(render::RenderCache& cache, const core::Document& doc,
                             const core::Affine& view, std::uint32_t w, std::uint32_t h,
                             core::Rgba8 pasteboard) {
  auto pixmap = render::Pixmap::create(w, h);
  render::RenderOptions o;
  o.transform = view;
  o.stage_width = doc.stage.width;
  o.stage_height = doc.stage.height;
  o.width = w;
  o.height = h;
  o.clear = pasteboard;
  o.fill_stage = true;
  o.stage_color = doc.stage.background;
  render::paint_background(cache, o, *pixmap);
  return std::move(*pixmap);
}

// Judges by the single largest difference over all pixels and all four channels, so one wrong
// pixel is enough to fail. The size checks must come first, since want is read at got's
// coordinates. A failed ASSERT here leaves only this helper; the calling test goes on.
void expect_pixels_near(const render::Pixmap& got, const render::Pixmap& want, int tolerance) {
  ASSERT_EQ(got.width(), want.width());
  ASSERT_EQ(got.height(), want.height());
  int worst = 0;
  for (std::uint32_t y = 0; y < got.height(); ++y) {
    for (std::uint32_t x = 0; x < got.width(); ++x) {
      const core::Rgba8 a = got.pixel(x, y);
      const core::Rgba8 b = want.pixel(x, y);
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b),
                        std::abs(a.a - b.a)});
    }
  }
  EXPECT_LE(worst, tolerance);
}

TEST(StagePixelSize, Rule) {
  struct Case {
    const char* name;
    float w, h, ppp;
    std::uint32_t max_side;
    StagePixelSize expected;
  };
  // In the limited case 3000 × 2000 points at 2 pixels a point would be 6000 × 4000. The longer
  // side is cut to 4096, a factor of about 0.683, which gives 4000 · 0.683 ≈ 2731 for the height
  // and about 1.365 for the scale. The scale must shrink with the sides, or the drawing would no
  // longer fit the smaller picture. An empty area still gets one pixel and keeps its scale.
  const std::vector<Case> cases = {
      {"plain", 800, 600, 1, 4096, {800, 600, 1.0f}},
      {"two pixels a point", 800, 600, 2, 4096, {1600, 1200, 2.0f}},
      {"limited by the texture side",
       3000,
       2000,
       2,
       4096,
       {4096, 2731, static_cast<float>(4096.0 / 6000.0 * 2.0)}},
      {"empty area", 0, 0, 1, 4096, {1, 1, 1.0f}},
      {"rounding", 10.4f, 10.6f, 1, 4096, {10, 11, 1.0f}},
      {"max side 0 taken as 1", 10, 5, 1, 0, {1, 1, 0.1f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StagePixelSize got = stage_pixel_size(c.w, c.h, c.ppp, c.max_side);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
    // The expected scale is worked out in double and then narrowed, so it is compared with the few
    // units in the last place that EXPECT_FLOAT_EQ allows.
    EXPECT_FLOAT_EQ(got.scale, c.expected.scale);
  }
}

TEST(StageRender, TweenWithOnionSkinEqualsDirectRenders) {
  for (const prefs::WorkspaceKind workspace :
       {prefs::WorkspaceKind::Modern, prefs::WorkspaceKind::Classic}) {
    SCOPED_TRACE(workspace == prefs::WorkspaceKind::Modern ? "modern" : "classic");
    doc::DocSession session(tween_document(), std::nullopt);
    // Frame 2 has a neighbour on both sides, so the one onion frame before (1) and the one after
    // (3) both exist.
    session.current_frame = 2;
    set_view(session, 1.5, 12.0f, 7.0f, 0.0);
    prefs::Prefs prefs = fixture::modern_stage_prefs();
    prefs.workspace = workspace;
    prefs.onion.enabled = true;
    prefs.onion.before = 1;
    prefs.onion.after = 1;
    const float scale = 1.25f;
    render::RenderCache cache = render::new_render_cache();
    const auto picture = render_stage({session, prefs, false}, cache, std::nullopt, 120, 90, scale);
    ASSERT_TRUE(picture);

    // The same frame drawn directly: view z·R·p + pan in points, times the pixel scale.
    const core::Document& doc = session.history.document();
    // 1.5 · 1.25 = 1.875 pixels a stage unit, and the pan of (12, 7) points becomes (15, 8.75)
    // pixels. The scale applies to the pan as well as the zoom.
    const double k = 1.5 * scale;
    const core::Affine view{k, 0, 0, k, 12.0 * scale, 7.0 * scale};
    const core::Rgba8 pasteboard = pasteboard_colour(prefs);
    render::RenderCache direct = render::new_render_cache();
    render::Pixmap want = background_of(direct, doc, view, 120, 90, pasteboard);
    // The Classic frame goes over the background but under all content, so artwork that reaches
    // past the stage edge covers it.
    if (workspace == prefs::WorkspaceKind::Classic)
      paint_classic_stage_frame(direct, doc, view, want, pasteboard);
    const prefs::OnionLook look = onion_look(prefs);
    // How far onion frames are mixed toward their colour depends on the workspace: 0.85 in Modern,
    // 0.5 in Classic. The colours and the opacity come from onion_look.
    const double m = workspace == prefs::WorkspaceKind::Modern ? 0.85 : 0.5;
    const auto onion_frame = [&](std::uint32_t frame, core::Rgba8 colour) {
      core::EvalOptions only;
      // Onion frames are evaluated for layer 1 only, while the current frame further down is
      // evaluated without a limit.
      only.only_layers = std::vector<core::LayerId>{core::LayerId{1}};
      render::render_frame(direct, doc, core::evaluate(doc, core::TimelineRef::root(), frame, only),
                           view, want, onion_tint(colour, m, look.colours.opacity));
    };
    onion_frame(1, look.colours.before_color);
    // The paint order differs by workspace. Modern puts both onion frames under the current frame;
    // Classic puts the earlier one under it and the later one over it. Since the frames overlap
    // and are tinted, swapping the passes changes pixels.
    if (workspace == prefs::WorkspaceKind::Modern) onion_frame(3, look.colours.after_color);
    render::render_frame(direct, doc, core::evaluate(doc, core::TimelineRef::root(), 2, {}), view,
                         want, {});
    if (workspace == prefs::WorkspaceKind::Classic) onion_frame(3, look.colours.after_color);
    expect_pixels_near(picture->pixmap, want, 1);

    // The tweened square's middle at frame 2 lies at stage (20, 15): fully red there while no
    // onion frame lies over it.
    if (workspace == prefs::WorkspaceKind::Classic) continue;
    // (20, 15) maps to 20 · 1.875 + 15 = 52.5 and 15 · 1.875 + 8.75 = 36.875, so pixel (52, 36) is
    // probed. Classic was skipped above because its later onion frame is painted over this place.
    const Pt centre = view.apply({20.0, 15.0});
    EXPECT_EQ(picture->pixmap.pixel(static_cast<std::uint32_t>(centre.x),
                                    static_cast<std::uint32_t>(centre.y)),
              ink_red);
  }
}

TEST(StageRender, OnionFramesOffTheStartMoveTowardTheCurrentFrame) {
  // Three frames before frame 1: only frame 0 exists, drawn once at the nearest frame's alpha.
  doc::DocSession session(frames_document(), std::nullopt);
  session.current_frame = 1;
  set_view(session, 1.0, 0.0f, 0.0f, 0.0);
  prefs::Prefs prefs = fixture::modern_stage_prefs();
  prefs.onion.enabled = true;
  prefs.onion.before = 3;
  prefs.onion.after = 0;
  render::RenderCache cache = render::new_render_cache();
  const auto picture = render_stage({session, prefs, false}, cache, std::nullopt, 40, 10, 1.0f);
  ASSERT_TRUE(picture);

  // Zoom 1, no pan and scale 1 make the view the identity, passed as {} below, so pixel
  // coordinates and stage units are the same in this test.
  const core::Document& doc = session.history.document();
  render::Pixmap want = background_of(cache, doc, {}, 40, 10, pasteboard_colour(prefs));
  core::EvalOptions only;
  only.only_layers = std::vector<core::LayerId>{core::LayerId{1}};
  // Exactly one onion pass is expected. Drawing frame 0 once for each of the three frames asked
  // for would lay the tint on repeatedly, and the comparison below has a tolerance of 0.
  render::render_frame(cache, doc, core::evaluate(doc, core::TimelineRef::root(), 0, only), {},
                       want, onion_tint(prefs.onion.before_color, 0.85, prefs.onion.opacity));
  render::render_frame(cache, doc, core::evaluate(doc, core::TimelineRef::root(), 1, {}), {}, want,
                       {});
  expect_pixels_near(picture->pixmap, want, 0);
  EXPECT_NE(picture->pixmap.pixel(4, 5), white);   // frame 0's square, tinted
  EXPECT_EQ(picture->pixmap.pixel(28, 5), white);  // frame 3's place stays empty

  // The largest count reaches no further and draws the same nearest frame at once.
  prefs.onion.before = UINT32_MAX;
  // Frame 1 minus this count would wrap around in 32 bits, and stepping through the count one by
  // one would take over four thousand million turns. The count therefore has to be limited by the
  // frames that exist.
  const auto far = render_stage({session, prefs, false}, cache, std::nullopt, 40, 10, 1.0f);
  ASSERT_TRUE(far);
  EXPECT_EQ(far->pixmap, picture->pixmap);
  prefs.onion.before = 3;

  // During playback no onion frame is drawn.
  const auto playing = render_stage({session, prefs, true}, cache, std::nullopt, 40, 10, 1.0f);
  // Onion skin is still enabled in the preferences here, so the playing flag alone must switch it
  // off.
  ASSERT_TRUE(playing);
  EXPECT_EQ(playing->pixmap.pixel(4, 5), white);
}

TEST(StageRender, ClassicFrameRingsOnAnUprightView) {
  core::Document doc = core::Document::create("Frame", 10, 10, 24, 1);
  render::RenderCache cache = render::new_render_cache();
  const core::Rgba8 pasteboard{0x25, 0x25, 0x25, 255};
  // Puts the 10 × 10 stage on pixels 5 to 14. The ink ring then lies at 4 and 15, the shade ring
  // at 3 and 16, and the plain pasteboard starts again at 2 and 17; the probes below sit on both
  // sides of each of these borders.
  const core::Affine view{1, 0, 0, 1, 5, 5};
  render::Pixmap pixmap = background_of(cache, doc, view, 20, 20, pasteboard);
  paint_classic_stage_frame(cache, doc, view, pixmap, pasteboard);
  const core::Rgba8 ink{4, 4, 4, 255};
  const core::Rgba8 shade{33, 33, 33, 255};  // ⌊37 · 0.9⌋
  struct Probe {
    std::uint32_t x, y;
    core::Rgba8 colour;
  };
  for (const Probe p :
       {Probe{4, 4, ink}, Probe{15, 15, ink}, Probe{4, 10, ink}, Probe{10, 15, ink},
        Probe{3, 3, shade}, Probe{16, 16, shade}, Probe{16, 8, shade}, Probe{2, 2, pasteboard},
        Probe{5, 5, white}, Probe{14, 14, white}, Probe{17, 10, pasteboard}}) {
    SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
    EXPECT_EQ(pixmap.pixel(p.x, p.y), p.colour);
  }

  // A turned view gets a one-pixel outline of the turned stage instead of the rings.
  const double r = 30.0 * std::numbers::pi / 180.0;
  // A turn by 30° that puts the stage's origin at (8, 2). The other corners land near (16.7, 7),
  // (11.7, 15.7) and (3, 10.7), so the whole outline fits in the 20 × 20 pixmap.
  const core::Affine turned{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 8, 2};
  render::Pixmap rotated = background_of(cache, doc, turned, 20, 20, pasteboard);
  paint_classic_stage_frame(cache, doc, turned, rotated, pasteboard);
  // The same background without the frame, so each pixel that differs from it was painted by
  // paint_classic_stage_frame.
  const render::Pixmap bare = background_of(cache, doc, turned, 20, 20, pasteboard);
  int changed = 0;
  for (std::uint32_t y = 0; y < 20; ++y) {
    for (std::uint32_t x = 0; x < 20; ++x)
      changed += rotated.pixel(x, y) != bare.pixel(x, y) ? 1 : 0;
  }
  // The four sides are 10 pixels long each, about 40 in all, so an outline that goes all the way
  // round changes well over 20 pixels.
  EXPECT_GT(changed, 20);
  EXPECT_LT(rotated.pixel(8, 2).r, 120);             // at the stage's mapped origin
  // Pixel (8, 9) maps back to about (4.2, 6.2) on the stage, more than 3 units from every edge,
  // where the outline must not reach.
  EXPECT_EQ(rotated.pixel(8, 9), bare.pixel(8, 9));  // well inside the stage
}

TEST(StageRender, MaskOutsideStageCoversOnlyThePasteboard) {
  core::Document doc = core::Document::create("Clip", 10, 10, 24, 1);
  render::RenderCache cache = render::new_render_cache();
  auto pixmap = render::Pixmap::create(20, 20);
  // Everything starts red, so a pixel still red was left alone and a pixel in the pasteboard
  // colour was painted over.
  pixmap->fill(ink_red);
  const core::Rgba8 pasteboard{0xc8, 0xc8, 0xcc, 255};
  mask_outside_stage(cache, doc, {1, 0, 0, 1, 5, 5}, *pixmap, pasteboard);
  // The stage covers pixels 5 to 14. These four probes lie beyond two of its corners, to its left
  // and below it; the next list includes the stage's own corner pixels (5, 5) and (14, 14), so a
  // mask one pixel too wide is caught.
  for (const auto& [x, y] : {std::pair{0u, 0u}, {19u, 19u}, {2u, 10u}, {10u, 17u}})
    EXPECT_EQ(pixmap->pixel(x, y), pasteboard);
  for (const auto& [x, y] : {std::pair{5u, 5u}, {14u, 14u}, {10u, 10u}})
    EXPECT_EQ(pixmap->pixel(x, y), ink_red);
}

TEST(StageRender, ClipToStageAndPasteboardColours) {
  doc::DocSession session(frames_document(), std::nullopt);
  set_view(session, 1.0, 5.0f, 5.0f, 0.0);
  prefs::Prefs prefs = fixture::modern_stage_prefs();
  prefs.dark_theme = true;
  render::RenderCache cache = render::new_render_cache();
  // The square of frame 0 pushed out past the stage's left edge by the preview of a move.
  const core::Command move = core::Command::ElementTransform{core::TimelineRef::root(),
                                                             core::LayerId{1},
                                                             0,
                                                             {core::ElementId{10}},
                                                             core::Affine{1, 0, 0, 1, -4, 0}};
  // The move takes the square from stage x 2 … 6 to −2 … 2. With the pan of 5 it covers pixels 3
  // to 6 across and 8 to 11 down, while the stage begins at pixel 5, so the square lies half on
  // the pasteboard.
  const auto unclipped = render_stage({session, prefs, false}, cache, move, 50, 20, 1.0f);
  // Each workspace has its own clip setting; this is the one for Modern, the workspace in use
  // here.
  prefs.stage_view.modern.clip_to_stage = true;
  const auto clipped = render_stage({session, prefs, false}, cache, move, 50, 20, 1.0f);
  ASSERT_TRUE(unclipped && clipped);
  const core::Rgba8 modern_dark{0x3a, 0x3a, 0x3e, 255};
  EXPECT_EQ(unclipped->pixmap.pixel(4, 10), ink_red);  // stage x −1
  EXPECT_EQ(clipped->pixmap.pixel(4, 10), modern_dark);
  EXPECT_EQ(clipped->pixmap.pixel(6, 10), ink_red);  // stage x 1, inside
  EXPECT_EQ(pasteboard_colour(prefs), modern_dark);
  // The pasteboard colour depends on workspace and theme together: Classic has a dark colour other
  // than Modern's, and its own light one.
  prefs.workspace = prefs::WorkspaceKind::Classic;
  EXPECT_EQ(pasteboard_colour(prefs), (core::Rgba8{0x25, 0x25, 0x25, 255}));
  prefs.dark_theme = false;
  EXPECT_EQ(pasteboard_colour(prefs), (core::Rgba8{0xc8, 0xc8, 0xcc, 255}));
}

TEST(StageRender, PreviewIsDrawnFromAScratchCopy) {
  doc::DocSession session(frames_document(), std::nullopt);
  set_view(session, 1.0, 0.0f, 0.0f, 0.0);
  const prefs::Prefs prefs = fixture::modern_stage_prefs();
  // The content and the revision are both kept for comparison, because an edit applied to the
  // session and then undone could leave equal content behind.
  const core::Document before = session.history.document();
  const std::uint64_t revision = session.history.revision();
  render::RenderCache cache = render::new_render_cache();

  // The blue square covers x 30 to 36 and y 2 to 8, clear of frame 0's red square, so the probe at
  // (33, 5) can be blue only if the preview was drawn.
  const core::Command add = core::Command::ElementAdd{core::TimelineRef::root(), core::LayerId{1},
                                                      0, *square(0, 30, 2, 6, {20, 20, 220, 255})};
  const auto previewed = render_stage({session, prefs, false}, cache, add, 40, 10, 1.0f);
  ASSERT_TRUE(previewed);
  EXPECT_EQ(previewed->pixmap.pixel(33, 5), (core::Rgba8{20, 20, 220, 255}));
  EXPECT_TRUE(core::Document::eq(session.history.document(), before));
  EXPECT_EQ(session.history.revision(), revision);

  // A refused preview (no such layer) draws the plain document, without a word.
  const core::Command refused = core::Command::ElementAdd{
      core::TimelineRef::root(), core::LayerId{77}, 0, *square(0, 30, 2, 6, {20, 20, 220, 255})};
  // The reference is rendered from the same session and cache, so the refused command is the only
  // difference between the two pictures. The notes are compared as well, since a refusal must not
  // add one.
  const auto plain = render_stage({session, prefs, false}, cache, std::nullopt, 40, 10, 1.0f);
  const auto dropped = render_stage({session, prefs, false}, cache, refused, 40, 10, 1.0f);
  ASSERT_TRUE(plain && dropped);
  EXPECT_EQ(dropped->pixmap, plain->pixmap);
  EXPECT_EQ(dropped->notes, plain->notes);

  // Unusable sizes give nothing.
  EXPECT_FALSE(render_stage({session, prefs, false}, cache, std::nullopt, 0, 10, 1.0f));
  // An unusable size comes back as an empty result, so callers have to check it before they read
  // the picture.
  EXPECT_FALSE(render_stage({session, prefs, false}, cache, std::nullopt, 536'870'912, 1, 1.0f));
}

}  // namespace
}  // namespace kinu::app::canvas

namespace kinu::app::canvas {
namespace {

// Stands in for the canvas panel. The state and the cache live as long as the rig, which lets
// refresh_stage_render compare one call with the last. The sources are built anew for each call,
// so a test changes the members directly and then calls frame().
struct RefreshRig {
  doc::DocSession session{tween_document(), std::nullopt};
  prefs::Prefs prefs = fixture::modern_stage_prefs();
  tools::ToolState tools;
  bool playing = false;
  CanvasState state;
  render::RenderCache cache = render::new_render_cache();
  StagePixelSize size{60, 40, 1.0f};
  // Counts only the calls that gave a picture; the table test checks that it goes up by exactly
  // one for each change.
  int renders = 0;

  StageSources sources() const { return {session, 0, prefs, tools, playing}; }
  // One canvas frame: true when it rendered.
  bool frame() {
    // An empty result has two meanings: nothing that is drawn has changed, or the size cannot be
    // rendered.
    auto done = refresh_stage_render(sources(), cache, state, size);
    if (!done) return false;
    // Stands for the texture the panel makes from the first picture.
    if (!state.stage_texture) state.stage_texture = ui::TextureHandle{};
    ++renders;
    return true;
  }
};

TEST(StageImageKey, EachInputRendersOnceAndAnUnchangedFrameNothing) {
  RefreshRig rig;
  rig.session.current_frame = 1;
  ASSERT_TRUE(rig.frame());
  EXPECT_FALSE(rig.frame());

  struct Case {
    const char* name;
    std::function<void(RefreshRig&)> change;
  };
  // All cases run on one rig and add up, so their order matters. The onion details count because
  // onion skin was switched on before them, playback changes the picture because it hides the
  // onion frames, and the clip case sets the Classic option because the case before it chose
  // Classic. A new case has to change something against the state the earlier ones left.
  const std::vector<Case> cases = {
      {"revision",
       [](RefreshRig& r) {
         // A rename alters nothing that is drawn, but the revision is part of the key, so it still
         // costs one render.
         ASSERT_TRUE(r.session.apply_command(core::Command::DocumentRename{"Other"}));
       }},
      {"frame", [](RefreshRig& r) { r.session.current_frame = 3; }},
      {"edit context",
       [](RefreshRig& r) { r.session.edit_context = core::TimelineRef::of(core::SymbolId{50}); }},
      {"back to the main timeline",
       [](RefreshRig& r) { r.session.edit_context = core::TimelineRef::root(); }},
      {"zoom", [](RefreshRig& r) { r.session.view.zoom = 2.0; }},
      {"pan x", [](RefreshRig& r) { r.session.view.pan.x += 1.0f; }},
      {"pan y", [](RefreshRig& r) { r.session.view.pan.y -= 0.5f; }},
      {"rotation", [](RefreshRig& r) { r.session.view.rotation = 15.0; }},
      {"rotation 0", [](RefreshRig& r) { r.session.view.rotation = 0.0; }},
      {"rotation −0 against +0", [](RefreshRig& r) { r.session.view.rotation = -0.0; }},
      {"content matrix", [](RefreshRig& r) { r.session.view.affine.tx = 3.0; }},
      {"pixel width", [](RefreshRig& r) { r.size.width = 61; }},
      {"pixel height", [](RefreshRig& r) { r.size.height = 41; }},
      {"onion on", [](RefreshRig& r) { r.prefs.onion.enabled = true; }},
      {"onion frames after", [](RefreshRig& r) { r.prefs.onion.after = 3; }},
      {"onion outline", [](RefreshRig& r) { r.prefs.onion.outline = true; }},
      {"onion colour", [](RefreshRig& r) { r.prefs.onion.before_color.g = 1; }},
      {"playback starts with onion on", [](RefreshRig& r) { r.playing = true; }},
      {"workspace's onion colours",
       [](RefreshRig& r) { r.prefs.workspace = prefs::WorkspaceKind::Classic; }},
      {"clip to stage", [](RefreshRig& r) { r.prefs.stage_view.classic.clip_to_stage = true; }},
      {"dark theme", [](RefreshRig& r) { r.prefs.dark_theme = false; }},
      {"a stroke starts",
       [](RefreshRig& r) {
         tools::gesture::Stroke s;
         s.layer = core::LayerId{1};
         r.tools.gesture = s;
       }},
      {"a stroke sample",
       [](RefreshRig& r) {
         // std::get throws unless the gesture is a Stroke, so this case needs the one before it.
         // Each new sample must change the key, or the stroke would not grow on screen while it is
         // drawn.
         std::get<tools::gesture::Stroke>(r.tools.gesture).samples.push_back({3, 4, 1, 0, 0, 0});
       }},
      {"a shape drag",
       [](RefreshRig& r) {
         r.tools.gesture = tools::gesture::ShapeDrag{{1, 1}, {9, 9}, false};
       }},
      {"the shape drag moves",
       [](RefreshRig& r) { std::get<tools::gesture::ShapeDrag>(r.tools.gesture).current.x = 10; }},
      {"Shift on the shape drag",
       [](RefreshRig& r) {
         std::get<tools::gesture::ShapeDrag>(r.tools.gesture).constrain = true;
       }},
      {"a pen path",
       [](RefreshRig& r) {
         // Ends the shape drag in the same step. The gesture then stays Idle to the end of the
         // table, which the checks after the loop require.
         r.tools.gesture = tools::gesture::Idle{};
         // Frame 3 and the root timeline are where the earlier cases left the session, so the
         // draft belongs to what is shown. A single node gives no preview command yet, but
         // starting the draft must still cause a render.
         r.tools.pen_path = tools::PenPathDraft{core::TimelineRef::root(),
                                                r.session.session_id,
                                                core::LayerId{1},
                                                3,
                                                {core::PathNode{0, {1, 1}, {}, {}, 1.0f}}};
       }},
      {"a pen node",
       [](RefreshRig& r) {
         r.tools.pen_path->nodes.push_back(core::PathNode{1, {20, 5}, {}, {}, 1.0f});
       }},
      {"a pen handle",
       [](RefreshRig& r) {
         // Changes a node in place: the number of nodes stays at two, so the key has to cover the
         // nodes' contents and not just their count.
         r.tools.pen_path->nodes[1].ho = {3, 0};
       }},
      {"the shape stroke width", [](RefreshRig& r) { r.prefs.shape_stroke_width = 5.0; }},
      {"the fill colour", [](RefreshRig& r) { r.prefs.fill_color.b = 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = rig.renders;
    c.change(rig);
    // The change must show on the first refresh. The two empty refreshes after it prove that the
    // key stored with the picture equals the one worked out again from the same inputs; otherwise
    // an idle canvas would render without end.
    EXPECT_TRUE(rig.frame());
    EXPECT_FALSE(rig.frame());
    EXPECT_FALSE(rig.frame());
    EXPECT_EQ(rig.renders, before + 1);
  }

  // Without onion skin, starting playback changes nothing that is drawn.
  rig.prefs.onion.enabled = false;
  ASSERT_TRUE(rig.frame());
  // Playing has been true since its case in the table, so this is a real change of the flag. With
  // onion skin off it has no effect on the picture, and the key must come out the same.
  rig.playing = false;
  EXPECT_FALSE(rig.frame());
  // Nor do gestures that the preview does not show.
  ASSERT_TRUE(std::holds_alternative<tools::gesture::Idle>(rig.tools.gesture));
  // The gesture goes from Idle to Pan and then to Marquee, so the key may depend only on gestures
  // that put something into the picture, not on the kind of gesture itself.
  rig.tools.gesture = tools::gesture::Pan{{5, 5}};
  EXPECT_FALSE(rig.frame());
  rig.tools.gesture = tools::gesture::Marquee{{1, 1}, {2, 2}, false};
  EXPECT_FALSE(rig.frame());
}

TEST(StageImageKey, UnusableSizeKeepsTheOldPictureAndKey) {
  RefreshRig rig;
  ASSERT_TRUE(rig.frame());
  const StageKey kept = *rig.state.stage_key;
  // Makes the stored key out of date, so the width of 0 is the only thing that stops the next
  // render.
  rig.session.view.zoom = 3.0;
  EXPECT_FALSE(refresh_stage_render(rig.sources(), rig.cache, rig.state, {0, 40, 1.0f}));
  EXPECT_EQ(*rig.state.stage_key, kept);
  // Had the failed call stored the new key, this refresh would find nothing changed and the
  // picture would stay at the old zoom.
  EXPECT_TRUE(rig.frame());
}

TEST(StageImageKey, TheViewOfThisFrameIsTheOneKeyedAndDrawn) {
  // The panel passes the view it has brought up to date (first fit, content matrix) before the
  // session holds it.
  RefreshRig rig;
  doc::DocView moved = rig.session.view;
  moved.zoom = 2.5;
  moved.affine.tx = 4.0;
  StageSources in = rig.sources();
  // A view given here takes the place of the session's in both the key and the picture. Only the
  // address is stored, so moved has to outlive in.
  in.view = &moved;
  const StageKey key = stage_key(in, rig.size);
  EXPECT_EQ(key.zoom, 2.5);
  EXPECT_EQ(key.affine.tx, 4.0);
  const auto through_moved = stage_image(in, rig.cache, 60, 40, 1.0f);
  // Once the session holds the same view, sources without a view of their own must give an equal
  // key; if not, the next frame would render the same picture again.
  rig.session.view = moved;
  const auto through_session = stage_image(rig.sources(), rig.cache, 60, 40, 1.0f);
  ASSERT_TRUE(through_moved && through_session);
  EXPECT_EQ(through_moved->pixmap, through_session->pixmap);
  EXPECT_EQ(stage_key(rig.sources(), rig.size), key);
}

TEST(StageImagePreview, GestureIsDrawnFromAScratchCopy) {
  RefreshRig rig;
  rig.session.current_frame = 0;
  rig.session.view = doc::DocView{};
  rig.session.view.pan = {0, 0};
  // With no stroke the whole rectangle is plain fill, so the probe can ask for the exact colour.
  // Pixel (34, 6) is the middle of the drag from (30, 2) to (38, 10).
  rig.prefs.shape_use_stroke = false;
  rig.prefs.fill_color = {20, 200, 20, 255};
  rig.prefs.object_drawing = true;
  rig.tools.tool = tools::ToolKind::Rectangle;
  rig.tools.gesture = tools::gesture::ShapeDrag{{30, 2}, {38, 10}, false};
  const core::Document before = rig.session.history.document();
  const auto picture = stage_image(rig.sources(), rig.cache, 40, 30, 1.0f);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixmap.pixel(34, 6), (core::Rgba8{20, 200, 20, 255}));
  EXPECT_TRUE(core::Document::eq(rig.session.history.document(), before));

  // A gesture whose command the document refuses (a locked layer) shows the plain document.
  core::Command::LayerSetProps props;
  props.tl = core::TimelineRef::root();
  props.layer = core::LayerId{1};
  props.locked = true;
  core::Command lock = props;
  // This lock is a real edit of the session, unlike the drag, which is still in progress. The
  // preview's command then meets a locked layer and is refused.
  ASSERT_TRUE(rig.session.apply_command(lock));
  const auto refused = stage_image(rig.sources(), rig.cache, 40, 30, 1.0f);
  // Taking the gesture away gives the reference picture. Both pictures show the document with the
  // lock applied, so the lock itself cannot make them differ.
  rig.tools.gesture = tools::gesture::Idle{};
  const auto plain = stage_image(rig.sources(), rig.cache, 40, 30, 1.0f);
  ASSERT_TRUE(refused && plain);
  EXPECT_EQ(refused->pixmap, plain->pixmap);
}

TEST(StageImagePreview, PenPathPreviewOnlyWhereThePathBelongs) {
  RefreshRig rig;
  rig.session.current_frame = 2;
  // Timeline, session, layer and frame all agree with the rig's session at frame 2, and there is
  // more than one node; the table further down breaks these conditions one at a time.
  const auto draft = [&] {
    return tools::PenPathDraft{
        core::TimelineRef::root(),
        rig.session.session_id,
        core::LayerId{1},
        2,
        {core::PathNode{0, {1, 1}, {}, {}, 1.0f}, core::PathNode{1, {20, 5}, {}, {}, 1.0f},
         core::PathNode{2, {5, 20}, {}, {}, 1.0f}}};
  };
  rig.tools.pen_path = draft();
  const auto command = pen_path_preview_command(rig.sources());
  ASSERT_TRUE(command);
  const auto& add = std::get<core::Command::ElementAdd>(command->kind);
  EXPECT_EQ(add.layer, core::LayerId{1});
  EXPECT_EQ(add.frame, 2u);
  const auto& path = std::get<core::VectorPath>(add.element.type);
  // While the path is being drawn its preview is an open contour without fill.
  EXPECT_FALSE(path.contours[0].closed);
  EXPECT_FALSE(path.fill);

  // The draft is the same as before; the true in the gesture is what turns the previewed contour
  // into a closed one.
  rig.tools.gesture = tools::gesture::PenPath{2, true};
  const auto closing = pen_path_preview_command(rig.sources());
  ASSERT_TRUE(closing);
  EXPECT_TRUE(
      std::get<core::VectorPath>(std::get<core::Command::ElementAdd>(closing->kind).element.type)
          .contours[0]
          .closed);

  struct Case {
    const char* name;
    std::function<void(tools::PenPathDraft&, doc::DocSession&)> change;
  };
  // Each case spoils one condition of a draft that would otherwise give a command, so a failure
  // points to the condition that is not checked.
  for (const Case& c : std::vector<Case>{
           {"another session",
            [](tools::PenPathDraft&d, doc::DocSession&) { d.session = "other"; }},
           {"another frame", [](tools::PenPathDraft&d, doc::DocSession&) { d.frame = 3; }},
           {"another layer",
            [](tools::PenPathDraft&d, doc::DocSession&) { d.layer = core::LayerId{9}; }},
           {"another timeline",
            [](tools::PenPathDraft&d, doc::DocSession&) {
              d.tl = core::TimelineRef::of(core::SymbolId{50});
            }},
           {"no active layer",
            [](tools::PenPathDraft&, doc::DocSession&s) { s.active_layer_id.reset(); }},
           {"one node", [](tools::PenPathDraft&d, doc::DocSession&) { d.nodes.resize(1); }},
       }) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case keeps the changes from adding up, unlike in the key test's table.
    RefreshRig other;
    other.session.current_frame = 2;
    // Takes over only the nodes from draft(), because the session id there is that of rig. The
    // draft must carry this rig's own id, or it could be turned down for its session before the
    // changed field matters.
    other.tools.pen_path = tools::PenPathDraft{core::TimelineRef::root(), other.session.session_id,
                                               core::LayerId{1}, 2, draft().nodes};
    c.change(*other.tools.pen_path, other.session);
    EXPECT_FALSE(pen_path_preview_command(other.sources()));
  }
}

}  // namespace
}  // namespace kinu::app::canvas

namespace kinu::app::canvas {
namespace {

TEST(StageRender, SymbolEditsDimTheEnclosingLevelOrClearToTheBackground) {
  core::Document doc = tween_document();
  // Puts a blue square on the main timeline beside the symbol's instance, as a sign of whether the
  // enclosing level is drawn. It covers x 28 to 34 and y 18 to 24.
  core::shared_keyframe_mut(core::shared_layer_mut(doc.root.layers[0]).keys.mut().at(0))
      .elements.push_back(square(20, 28, 18, 6, {20, 20, 220, 255}));
  doc::DocSession session(doc, std::nullopt);
  set_view(session, 1.0, 4.0f, 0.0f, 0.0);
  // With an edit context but no edit path there is no enclosing level to show. Filling in
  // edit_path further down turns the same context into an edit in place.
  session.edit_context = core::TimelineRef::of(core::SymbolId{50});
  session.active_layer_id = core::LayerId{51};
  const prefs::Prefs prefs = fixture::modern_stage_prefs();
  render::RenderCache cache = render::new_render_cache();

  // Opened from the library: the whole picture in the stage colour, no pasteboard.
  const auto alone = render_stage({session, prefs, false}, cache, std::nullopt, 48, 30, 1.0f);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->pixmap.pixel(1, 1), white);
  EXPECT_EQ(alone->pixmap.pixel(31, 21), white);  // the main timeline is not shown
  EXPECT_EQ(alone->pixmap.pixel(8, 4),
            ink_red);  // the symbol's square at its origin, moved by the pan

  // In place through instance 10 at (5, 5): the main timeline dimmed to 0.35 behind the symbol,
  // without the instance being edited, and the pasteboard around the stage.
  session.edit_path = {doc::EditPathEntry{core::TimelineRef::root(), core::LayerId{1}, true,
                                          core::LayerId{1}, core::ElementId{10}, doc::DocView{},
                                          0}};
  // Moves the symbol's content to where its instance sits on the main timeline; without this
  // matrix it would be drawn at the stage's origin, away from its place among the dimmed
  // surroundings.
  session.view.affine = core::Affine{1, 0, 0, 1, 5, 5};
  const auto in_place = render_stage({session, prefs, false}, cache, std::nullopt, 48, 30, 1.0f);
  ASSERT_TRUE(in_place);
  EXPECT_EQ(in_place->pixmap.pixel(1, 1), pasteboard_colour(prefs));
  const core::Rgba8 dimmed = in_place->pixmap.pixel(4 + 31, 21);
  // The blue square at 0.35 over the white stage gives 165.75 + 7 = 172.75 for red and 165.75 + 77
  // = 242.75 for blue. The probe is the square's middle, stage (31, 21), moved right by the pan of
  // 4.
  EXPECT_NEAR(dimmed.r, 255 * 0.65 + 20 * 0.35, 1.5);
  EXPECT_NEAR(dimmed.b, 255 * 0.65 + 220 * 0.35, 1.5);
  EXPECT_EQ(in_place->pixmap.pixel(4 + 10, 10), ink_red);  // the edited content, undimmed
}

TEST(StageRender, UnlockedMaskLayersAreTinted) {
  core::Document doc = core::Document::create("Mask", 20, 20, 24, 1);
  auto mask = std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{2}, "Mask", core::LayerKind::Normal, {0, 0, 255, 255}, 1));
  mask->role = core::LayerRole::Mask;
  // The mask lets through x and y 5 to 15. Its square is black while the layer's own colour is
  // blue, so the probe below shows that the tint comes from the layer and not from the mask's
  // artwork.
  mask->keys[0] = key_of({square(20, 5, 5, 10, {0, 0, 0, 255})});
  auto& masked = core::shared_layer_mut(doc.root.layers[0]);
  // The parent link is what puts the first layer under the mask. Its red square fills the whole
  // stage, so wherever red is missing the mask has cut it away.
  masked.parent = core::LayerId{2};
  masked.keys[0] = key_of({square(10, 0, 0, 20, ink_red)});
  doc.root.layers.insert(doc.root.layers.begin(), mask);
  doc.next_id = 100;
  doc::DocSession session(doc, std::nullopt);
  set_view(session, 1.0, 0.0f, 0.0f, 0.0);
  const prefs::Prefs prefs = fixture::modern_stage_prefs();
  render::RenderCache cache = render::new_render_cache();

  const auto tinted = render_stage({session, prefs, false}, cache, std::nullopt, 20, 20, 1.0f);
  ASSERT_TRUE(tinted);
  EXPECT_EQ(tinted->pixmap.pixel(2, 2), white);  // outside the mask
  const core::Rgba8 inside = tinted->pixmap.pixel(10, 10);
  // Expected are 200 · 0.75 = 150 for red and 30 · 0.75 + 255 · 0.25 = 86.25 for blue.
  EXPECT_NEAR(inside.r, 200 * 0.75, 1.5);  // a quarter of the mask layer's blue over the red
  EXPECT_NEAR(inside.b, 30 * 0.75 + 255 * 0.25, 1.5);

  core::Command::LayerSetProps props;
  props.tl = core::TimelineRef::root();
  props.layer = core::LayerId{2};
  props.locked = true;
  core::Command lock = props;
  // Locking the mask layer alone is enough to remove the tint; the masked layer stays unlocked,
  // and its red must then show unmixed.
  ASSERT_TRUE(session.apply_command(lock));
  const auto plain = render_stage({session, prefs, false}, cache, std::nullopt, 20, 20, 1.0f);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->pixmap.pixel(10, 10), ink_red);
}

}  // namespace
}  // namespace kinu::app::canvas
