// The looks of the Modern timeline, the guide drag and the Export dialog read back from the pixels
// of the studio's own window, in the dark and the light theme: the tween spans, the frame labels,
// the key dot's radius, the audio clips with their waveform, the drop line of a layer drag, the
// label beside a guide being dragged, and the Export preview's checkerboard and range error.
// Pictures go to the folder KINU_LOOKS_SHOTS names, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "actions/menu_command.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/startup_steps.hpp"
#include "app/window_services.hpp"
#include "doc/session.hpp"
#include "doc/timeline_drag.hpp"
#include "documents_fixture.hpp"
#include "env_var.hpp"
#include "png_file.hpp"
#include "sha256.hpp"
#include "studio_prefs.hpp"
#include "looks_pixels.hpp"
#include "ui_harness.hpp"

// Its own namespace: its helpers share names with other window tests'.
namespace kinu::app::timeline_looks_gui {
namespace {

namespace fx = core::fixture;
using testing::distance;
using testing::Rgb;
using testing::save_picture;
using testing::text_of;

constexpr float ruler_height = 18;
constexpr float row_height = 22;
constexpr float list_to_grid = 232;  // from the layer list's left edge to the grid's
constexpr int drag_moves = 10;
// The share of a text's colour in its most inked pixel: its stems are a pixel wide or less.
constexpr double least_ink_share = 0.85;

// Half a second at 48 kHz: a square wave of half the full scale for its first quarter second,
// then silence.
std::vector<std::uint8_t> square_wav() {
  constexpr std::size_t samples = 24'000;
  constexpr std::size_t sounding = 12'000;
  constexpr std::size_t half_period = 24;
  constexpr std::int16_t half_scale = 16'384;
  std::vector<std::int16_t> s(samples, 0);
  for (std::size_t i = 0; i < sounding; ++i)
    s[i] = (i / half_period) % 2 == 0 ? half_scale : static_cast<std::int16_t>(-half_scale);
  return testing::wav_bytes(s);
}

// Rows, top first: "Classic" (a classic tween from frame 0 to 6), "Shape" (a shape tween from 0
// to 6), "Labelled" (an empty key at 0 labelled "Walk", a key with content at 6 labelled "Run"),
// "Dots" (one key with content at 0), each 12 frames long; and "Sound" with a clip of the square
// wave from frame 0 and a muted one from frame 14. Frames are 2000 samples long.
core::Document looks_scene() {
  core::Document doc = core::Document::create("Looks", 640, 480, 24, 1);
  const auto tweened = [](std::uint64_t id, const char* name, core::TweenKind kind) {
    auto l = fx::layer(id, name, core::LayerKind::Normal, 12);
    l->keys[0] = fx::key({fx::path(10 + 2 * id, 0)});
    l->keys[0]->tween = core::Tween{kind, {}, {}};
    l->keys[6] = fx::key({fx::path(11 + 2 * id, 0)});
    return l;
  };
  auto labelled = fx::layer(3, "Labelled", core::LayerKind::Normal, 12);
  labelled->keys[0] = fx::key({}, "Walk");
  labelled->keys[6] = fx::key({fx::path(20, 0)}, "Run");
  auto dots = fx::layer(4, "Dots", core::LayerKind::Normal, 12);
  dots->keys[0] = fx::key({fx::path(21, 0)});
  auto sound = fx::layer(5, "Sound", core::LayerKind::Audio, 12);
  sound->clips.push_back(core::AudioClip{core::ClipId{6}, core::AssetId{41}, 0, 0, 24'000});
  core::AudioClip muted{core::ClipId{7}, core::AssetId{41}, 14 * 2000, 0, 12'000};
  muted.muted = true;
  sound->clips.push_back(muted);
  doc.root.layers = {tweened(1, "Classic", core::TweenKind::Classic),
                     tweened(2, "Shape", core::TweenKind::Shape), labelled, dots, sound};
  auto wav = std::make_shared<core::Bytes>(square_wav());
  auto asset = std::make_shared<core::Asset>();
  asset->id = core::AssetId{41};
  asset->name = "square";
  asset->kind.type = core::AssetKind::Audio{48000, 1, 24000};
  asset->sha256 = core::sha256_hex(*wav);
  asset->ext = "wav";
  asset->content = wav;
  doc.assets.emplace(asset->id, asset);
  doc.next_id = 100;
  return doc;
}

// Where the grid drawn last puts things, in window points.
struct Grid {
  doc::TimelineGeometry g;
  float x(double frame) const { return static_cast<float>(g.min_x + frame * g.frame_width); }
  float row_top(int row) const { return g.min_y + ruler_height + row_height * row; }
  float list_left() const { return g.min_x - list_to_grid; }
};

// The pixel of `box` farthest from the colour `from`: the most ink of a text painted over it.
Rgb farthest_from(const testing::Pixels& px, ui::ScreenRect box, Rgb from) {
  Rgb best = from;
  for (float y = box.min.y + 0.5f; y < box.max.y; y += 1) {
    for (float x = box.min.x + 0.5f; x < box.max.x; x += 1) {
      const Rgb c = px.at(x, y);
      if (distance(c, from) > distance(best, from)) best = c;
    }
  }
  return best;
}

// How much of the colour `ink` painted over `ground` the pixel `seen` holds: the share read on the
// channel where the two differ most, when every channel agrees with it within 3; none when they
// do not, `seen` then being of another colour.
std::optional<double> ink_share(Rgb seen, Rgb ground, Rgb ink) {
  constexpr int channel_slack = 3;
  int most = 0;
  for (int c = 1; c < 3; ++c)
    if (std::abs(ink[c] - ground[c]) > std::abs(ink[most] - ground[most])) most = c;
  if (ink[most] == ground[most]) return std::nullopt;
  const double share = static_cast<double>(seen[most] - ground[most]) / (ink[most] - ground[most]);
  for (int c = 0; c < 3; ++c) {
    if (std::abs(ground[c] + share * (ink[c] - ground[c]) - seen[c]) > channel_slack)
      return std::nullopt;
  }
  return share;
}

// The radius of a black disc on a grey `ground` around `centre`, from the ink it covers: each
// pixel within `reach` of the centre adds the share of black in it.
double disc_radius(const testing::Pixels& px, ui::Vec2 centre, float reach, int ground) {
  double area = 0;
  for (float y = std::floor(centre.y - reach) + 0.5f; y < centre.y + reach; y += 1) {
    for (float x = std::floor(centre.x - reach) + 0.5f; x < centre.x + reach; x += 1) {
      if (std::hypot(x - centre.x, y - centre.y) > reach) continue;
      area += std::clamp(static_cast<double>(ground - px.grey(x, y)) / ground, 0.0, 1.0);
    }
  }
  return std::sqrt(area / 3.14159265358979);
}

// A press at the first point, moves onto the second in small steps, the button kept down.
using Stretch = std::function<std::optional<std::pair<ui::Vec2, ui::Vec2>>(ui::Context&)>;
testing::Step held_drag(std::string what, Stretch where) {
  return {std::move(what),
          [where](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
            const auto stretch = where(ctx);
            if (!stretch) return std::nullopt;
            const auto [from, to] = *stretch;
            testing::StepPlan plan;
            plan.then({testing::move_to(from)});
            plan.then({testing::primary(from, true)});
            for (int i = 1; i <= drag_moves; ++i) {
              const float t = static_cast<float>(i) / drag_moves;
              plan.then({testing::move_to(from + (to - from) * t)});
            }
            return plan.after(4);
          }};
}

testing::Step release() {
  return {"the release",
          [](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
            const std::optional<ui::Vec2> at = ctx.pointer_pos();
            if (!at) return std::nullopt;
            return testing::StepPlan{}.then({testing::primary(*at, false)}).after(3);
          }};
}

struct ModernTimelineLooks : testing::WindowTest {
  testing::TempConfigDir config{"modern_timeline_looks"};
  testing::EnvVar data{"KINU_DATA_DIR", (config.path() / "data").c_str()};
  std::optional<App> app;
  std::vector<testing::Step> steps;

  // The studio with the scene, the current frame far right of the measured frames.
  void start(bool dark, float frame_width = 12) {
    doc::timeline_drag_set(std::nullopt);
    prefs::Prefs p = testing::modern_studio_prefs();
    p.dark_theme = dark;
    p.timeline_frame_width = frame_width;
    p.stage_view.modern.rulers = true;
    app.emplace(std::move(p));
    // The grids draw waveforms from the sound cache, which the studio opens at its start.
    open_sound_cache(app->media());
    app->add_document(looks_scene());
    app->active_doc_mut().active_layer_id = core::LayerId{1};
    app->active_doc_mut().current_frame = 30;
  }
  void picture(std::string name, std::optional<ui::WindowImage>& into) {
    steps.push_back(testing::picture_step(
        name,
        [&into, name](ui::WindowImage image) {
          save_picture(name, image);
          into = std::move(image);
        },
        1));
  }
  void grid(std::optional<Grid>& into) {
    steps.push_back(testing::check_step(
        [&into](ui::Context&) {
          if (const auto g = doc::timeline_geometry_get()) into = Grid{*g};
        },
        1));
  }
  void node(std::string name, std::optional<ui::AccessNode>& into) {
    steps.push_back(testing::check_step(
        [&into, name](ui::Context& ctx) {
          // A text label reads as its value.
          if (const ui::AccessNode* n = testing::last_matching(
                  ctx,
                  [&name](const ui::AccessNode& a) { return a.name == name || a.value == name; }))
            into = *n;
        },
        1));
  }
  // A click into the dialog's field, its text replaced by `text`, then Enter.
  void type_into(std::string name, std::string text) {
    steps.push_back(
        {"typing into '" + name + "'",
         [name, text](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
           const ui::AccessNode* n = testing::last_named(
               ctx, name, [](const ui::AccessNode& a) { return a.focusable || a.clickable; });
           if (n == nullptr) return std::nullopt;
           ui::Modifiers ctrl;
           ctrl.ctrl = ctrl.command = true;
           return testing::StepPlan{}
               .click(testing::centre_of(*n))
               .idle(1)
               .key(ui::Key::A, ctrl)
               .then({testing::typed(text)})
               .idle(1)
               .key(ui::Key::Enter)
               .after(3);
         }});
  }
  bool play(const std::string& name) {
    testing::StepScript script;
    script.steps = std::move(steps);
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app->update(ctx, wf);
      return true;
    };
    script.first = 8;
    script.patience = 200;
    return run_steps(name.c_str(), script).all(script);
  }
};

struct LookRow {
  const char* what;
  ui::Vec2 at;
  Rgb dark, light;
};

// Each row the colour of a pixel inside a fill, away from its edges, its outline and the shapes
// drawn over it; the frame labels' reddest pixel, where their flag is solid.
TEST_F(ModernTimelineLooks, TheGridsTweensLabelsAndClipsShowTheirColoursInBothThemes) {
  for (const bool dark : {true, false}) {
    const std::string theme = dark ? "_dark" : "_light";
    SCOPED_TRACE(theme);
    start(dark);
    std::optional<Grid> grid_at;
    std::optional<ui::WindowImage> shot;
    grid(grid_at);
    picture("timeline_grid" + theme, shot);
    ASSERT_TRUE(play("timeline grid" + theme));
    ASSERT_TRUE(grid_at && shot);
    const Grid& g = *grid_at;
    const testing::Pixels px{*shot};
    const float half = g.g.frame_width / 2;
    // An audio row's clip box runs from 2 below the row's top to 2 above its bottom; its middle
    // is 11 below the top.
    const float sound = g.row_top(4);
    const std::vector<LookRow> rows{
        {"classic tween span", {g.x(3) + half, g.row_top(0) + 5}, {184, 166, 236}, {184, 166, 236}},
        {"shape tween span", {g.x(3) + half, g.row_top(1) + 5}, {169, 220, 159}, {169, 220, 159}},
        {"audio clip, above its silent half's waveform",
         {g.x(9) + half, sound + 5},
         {46, 110, 70},
         {46, 110, 70}},
        {"audio clip, its top row of pixels",
         {g.x(9) + half, sound + 2.5f},
         {46, 110, 70},
         {46, 110, 70}},
        {"muted audio clip", {g.x(16) + half, sound + 3}, {90, 90, 90}, {90, 90, 90}},
        {"waveform of the sounding half",
         {g.x(2) + half, sound + 11},
         {170, 230, 180},
         {170, 230, 180}},
        {"waveform of the muted clip",
         {g.x(16) + half, sound + 11},
         {170, 230, 180},
         {170, 230, 180}},
    };
    for (const LookRow& row : rows) {
      SCOPED_TRACE(row.what);
      EXPECT_EQ(text_of(px.at(row.at.x, row.at.y)), text_of(dark ? row.dark : row.light));
    }
    // The clips' corners, rounded by 2: the corner pixel shows part of the clip's colour over the
    // row's, the pixels 2 along its edges all of it.
    for (const auto& [start, colour] :
         {std::pair{0.0, Rgb{46, 110, 70}}, {14.0, Rgb{90, 90, 90}}}) {
      SCOPED_TRACE("the corner of the clip at frame " + std::to_string(static_cast<int>(start)));
      const ui::Vec2 corner{g.x(start) + 0.5f, sound + 2.5f};
      const Rgb seen = px.at(corner.x, corner.y);
      const Rgb ground = px.at(corner.x, corner.y - 1);
      const std::optional<double> share = ink_share(seen, ground, colour);
      ASSERT_TRUE(share.has_value()) << text_of(seen) << " over " << text_of(ground);
      EXPECT_GT(*share, 0.1) << text_of(seen);
      EXPECT_LT(*share, 0.75) << text_of(seen);
      EXPECT_EQ(text_of(px.at(corner.x + 2, corner.y)), text_of(colour));
      EXPECT_EQ(text_of(px.at(corner.x, corner.y + 2)), text_of(colour));
    }
    // The flag and the label of the empty key at 0 and of the key with content at 6.
    const Rgb label{200, 30, 30};
    for (const double key : {0.0, 6.0}) {
      SCOPED_TRACE("frame label at frame " + std::to_string(static_cast<int>(key)));
      const ui::ScreenRect box{{g.x(key) + g.g.frame_width, g.row_top(2) + 2},
                               {g.x(key + 5), g.row_top(2) + 14}};
      const Rgb ground = px.at(g.x(key + 5) - 1.5f, g.row_top(2) + 16);
      EXPECT_EQ(text_of(farthest_from(px, box, ground)), text_of(label));
    }
  }
}

// The key dot sits 7 above the row's bottom in the middle of its frame; its radius is 0.28 of
// the frame width, at least 2.5 and at most 4.5. Painted as a polygon, its area may fall short of
// the circle's by a few hundredths of the radius.
TEST_F(ModernTimelineLooks, TheKeyDotsRadiusFollowsTheFrameWidth) {
  constexpr double radius_tolerance = 0.15;
  const struct {
    float frame_width;
    bool dark;
    double radius;
  } rows[] = {
      {8, true, 2.5}, {12, true, 3.36}, {14, false, 3.92}, {20, true, 4.5}, {20, false, 4.5}};
  for (const auto& row : rows) {
    const std::string name = "key_dot_" + std::to_string(static_cast<int>(row.frame_width)) +
                             (row.dark ? "_dark" : "_light");
    SCOPED_TRACE(name);
    start(row.dark, row.frame_width);
    std::optional<Grid> grid_at;
    std::optional<ui::WindowImage> shot;
    grid(grid_at);
    picture(name, shot);
    ASSERT_TRUE(play(name));
    ASSERT_TRUE(grid_at && shot);
    const Grid& g = *grid_at;
    ASSERT_EQ(g.g.frame_width, row.frame_width);
    const testing::Pixels px{*shot};
    // The "Dots" row: a span with content, (92, 92, 92) or (205, 205, 205).
    const ui::Vec2 centre{g.x(0) + row.frame_width / 2, g.row_top(3) + row_height - 7};
    const int ground = row.dark ? 92 : 205;
    ASSERT_EQ(px.grey(g.x(0) + row.frame_width / 2, g.row_top(3) + 3.5f), ground);
    const double seen = disc_radius(px, centre, static_cast<float>(row.radius) + 0.75f, ground);
    EXPECT_NEAR(seen, row.radius, radius_tolerance);
  }
}

// A layer name dragged two rows down: the drop line over the top of the row under the pointer,
// 2 points thick across the list. A guide pulled from the top ruler onto the middle of the
// stage: its label 12 right of and 10 below the pointer, white on black at alpha 170 reaching
// 3 beyond the text.
TEST_F(ModernTimelineLooks, ALayerDragShowsItsDropLineAndAGuideDragItsLabel) {
  for (const bool dark : {true, false}) {
    const std::string theme = dark ? "_dark" : "_light";
    SCOPED_TRACE(theme);
    start(dark);
    std::optional<Grid> grid_at;
    std::optional<ui::AccessNode> canvas;
    std::optional<ui::WindowImage> still, dropping, guiding;
    grid(grid_at);
    node("Stage canvas", canvas);
    picture("timeline_still" + theme, still);
    steps.push_back(
        held_drag("a drag of the first layer's name", [](ui::Context&) -> Stretch::result_type {
          const auto g = doc::timeline_geometry_get();
          if (!g) return std::nullopt;
          const ui::Vec2 from{g->min_x - list_to_grid + 140, g->min_y + ruler_height + 11};
          return std::pair{from, from + ui::Vec2{0, 2 * row_height}};
        }));
    picture("layer_drop_line" + theme, dropping);
    steps.push_back(release());
    steps.push_back(
        held_drag("a guide from the top ruler", [](ui::Context& ctx) -> Stretch::result_type {
          const ui::AccessNode* ruler = ctx.access().find("Horizontal ruler");
          const ui::AccessNode* stage = ctx.access().find("Stage canvas");
          if (ruler == nullptr || stage == nullptr) return std::nullopt;
          const ui::Vec2 to = testing::centre_of(*stage);
          return std::pair{ui::Vec2{to.x, testing::centre_of(*ruler).y}, to};
        }));
    picture("guide_drag_label" + theme, guiding);
    steps.push_back(release());
    ASSERT_TRUE(play("drag looks" + theme));
    ASSERT_TRUE(grid_at && canvas && still && dropping && guiding);
    const Grid& g = *grid_at;

    // The line's centre is the top of the third row, on the pixel grid: it covers the pixel rows
    // above and below that edge.
    const testing::Pixels drop{*dropping};
    const Rgb drop_line{47, 143, 255};
    const float line_y = g.row_top(2);
    for (const float x : {g.list_left() + 2, g.list_left() + 115, g.g.min_x - 4}) {
      SCOPED_TRACE("drop line at x " + std::to_string(x));
      EXPECT_EQ(text_of(drop.at(x, line_y - 0.5f)), text_of(drop_line));
      EXPECT_EQ(text_of(drop.at(x, line_y + 0.5f)), text_of(drop_line));
      EXPECT_NE(text_of(drop.at(x, line_y - 1.5f)), text_of(drop_line));
      EXPECT_NE(text_of(drop.at(x, line_y + 1.5f)), text_of(drop_line));
    }

    // The label's background left of its text, 1 to 3 points inside its left edge; and the
    // stage under it, white, in the picture before.
    const ui::Vec2 pointer = testing::centre_of(*canvas);
    const testing::Pixels guide{*guiding};
    const testing::Pixels before{*still};
    for (const ui::Vec2 d : {ui::Vec2{9.5f, 15.5f}, ui::Vec2{11.5f, 12.5f}}) {
      SCOPED_TRACE("label background at the pointer + (" + std::to_string(d.x) + ", " +
                   std::to_string(d.y) + ")");
      const ui::Vec2 at = pointer + d;
      ASSERT_EQ(text_of(before.at(at.x, at.y)), text_of({255, 255, 255}));
      // 255 × (255 − 170) / 255.
      EXPECT_EQ(text_of(guide.at(at.x, at.y)), text_of({85, 85, 85}));
    }
    // Beyond the background's corner and its left edge, the stage.
    EXPECT_EQ(text_of(guide.at(pointer.x + 8.5f, pointer.y + 15.5f)), text_of({255, 255, 255}));
    // The text: its brightest pixel white.
    const ui::ScreenRect text{pointer + ui::Vec2{12, 10}, pointer + ui::Vec2{52, 22}};
    EXPECT_EQ(text_of(farthest_from(guide, text, {85, 85, 85})), text_of({255, 255, 255}));
  }
}

// Export PNG Sequence, transparent as it opens: the preview of the empty stage shows the
// checkerboard of 8-point cells from its top-left corner. A range from 5 to 2 shows the error
// text in red.
TEST_F(ModernTimelineLooks, TheExportPreviewsCheckerboardAndItsRangeErrorShowTheirColours) {
  for (const bool dark : {true, false}) {
    const std::string theme = dark ? "_dark" : "_light";
    SCOPED_TRACE(theme);
    start(dark);
    std::optional<ui::AccessNode> preview, error;
    std::optional<ui::WindowImage> opened, invalid;
    steps.push_back({"Export PNG Sequence", [this](ui::Context& ctx, ui::WindowFrame&) {
                       app->run_action(actions::ActionId::ExportPngSequence, &ctx);
                       return std::optional(testing::StepPlan{.wait = 8});
                     }});
    node("Export preview, frame 1", preview);
    picture("export_preview" + theme, opened);
    type_into("From frame", "5");
    type_into("To frame", "2");
    node("Invalid frame range.", error);
    picture("export_range_error" + theme, invalid);
    ASSERT_TRUE(play("export looks" + theme));
    ASSERT_TRUE(preview && error && opened && invalid);

    const testing::Pixels px{*opened};
    const ui::Vec2 corner{static_cast<float>(preview->bounds.left),
                          static_cast<float>(preview->bounds.top)};
    const int columns = static_cast<int>(std::ceil((preview->bounds.right - corner.x) / 8));
    const int cell_rows = static_cast<int>(std::ceil((preview->bounds.bottom - corner.y) / 8));
    // The stage's shapes lie along its top edge; the cells of the lower half show nothing over
    // them.
    for (int j = cell_rows / 2; j < cell_rows; j += 7) {
      for (int i = 0; i < columns; i += 5) {
        const ui::Vec2 centre = corner + ui::Vec2{8.0f * i + 3.5f, 8.0f * j + 3.5f};
        const int grey = (i + j) % 2 == 0 ? 205 : 245;
        SCOPED_TRACE("cell " + std::to_string(i) + ", " + std::to_string(j));
        EXPECT_EQ(text_of(px.at(centre.x, centre.y)), text_of({grey, grey, grey}));
        EXPECT_EQ(text_of(px.at(centre.x - 3, centre.y - 3)), text_of({grey, grey, grey}));
        EXPECT_EQ(text_of(px.at(centre.x + 4, centre.y + 4)), text_of({grey, grey, grey}));
      }
    }
    // The last row of cells is cut at the picture's bottom edge.
    const float last_row = corner.y + 8.0f * (cell_rows - 1);
    EXPECT_EQ(text_of(px.at(corner.x + 0.5f, last_row + 0.5f)),
              text_of((cell_rows - 1) % 2 == 0 ? Rgb{205, 205, 205} : Rgb{245, 245, 245}));

    const testing::Pixels shown{*invalid};
    const ui::ScreenRect text{
        {static_cast<float>(error->bounds.left), static_cast<float>(error->bounds.top)},
        {static_cast<float>(error->bounds.right), static_cast<float>(error->bounds.bottom)}};
    // Its most inked pixel: the text's colour over the dialog's, nearly whole.
    const Rgb ground = shown.at(text.max.x + 4, text.center().y);
    const Rgb inked = farthest_from(shown, text, ground);
    const std::optional<double> share = ink_share(inked, ground, {230, 80, 80});
    ASSERT_TRUE(share.has_value())
        << text_of(inked) << " over " << text_of(ground) << " is no share of rgb(230,80,80)";
    EXPECT_GT(*share, least_ink_share) << text_of(inked) << " over " << text_of(ground);
  }
}

}  // namespace
}  // namespace kinu::app::timeline_looks_gui
