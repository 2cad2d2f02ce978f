// One animation built from a new document through Document::apply alone (a stroke, the fill its
// lines enclose, a symbol, a tween, the camera, a sound), then evaluated at several frames.
#include "command.hpp"
#include "eval.hpp"
#include "sha256.hpp"
#include "validate.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::core {
namespace {

constexpr std::uint32_t stage_w = 640;
constexpr std::uint32_t stage_h = 480;
constexpr std::uint32_t fps = 24;
constexpr std::uint64_t mix_rate = 48'000;  // audio clip positions are 48 kHz sample frames

constexpr Pt ring_centre{200.0, 240.0};
constexpr double ring_radius = 100.0;
constexpr std::size_t sample_count = 500;
constexpr std::uint32_t tween_frames = 24;
constexpr double travel_x = 240.0;                    // how far the instance moves over the tween
constexpr std::uint64_t sound_frames = mix_rate / 2;  // half a second: sounding through frame 11
const CameraState camera_view{320.0, 240.0, 2.0, 0.0};

// A pen circling the ring once and a little more, so the stroke closes on itself.
PenSamples ring_samples() {
  PenSamples samples;
  for (std::size_t i = 0; i < sample_count; ++i) {
    const double turn = 2.0 * std::numbers::pi * 1.05 * static_cast<double>(i) / (sample_count - 1);
    samples.push_back(PenSample{ring_centre.x + ring_radius * std::cos(turn),
                                ring_centre.y + ring_radius * std::sin(turn), 0.8f, 0.0f, 0.0f,
                                4.0 * static_cast<double>(i)});
  }
  return samples;
}

template <typename Id>
Id created(const ApplyOutcome& outcome, std::size_t which = 0) {
  std::size_t seen = 0;
  for (const AnyId& any : outcome.created) {
    if (any.kind == AnyId::of(Id{}).kind && seen++ == which) return Id{any.id};
  }
  ADD_FAILURE() << "the outcome names no such id";
  return Id{};
}

// Applies to a copy and keeps the copy, as the history does.
ApplyOutcome step(Document& doc, const Command& command) {
  Document work = doc.clone();
  auto result = work.apply(command);
  EXPECT_TRUE(result.has_value()) << command.label() << ": "
                                  << (result ? "" : result.error().display());
  if (!result) return {};
  doc = std::move(work);
  return *result;
}

struct Built {
  Document doc;
  LayerId ink;
  LayerId camera;
  LayerId sound;
  ElementId instance;      // at the tween's start
  ElementId end_instance;  // at its end
  SymbolId symbol;
  ClipId clip;
  Pt start;  // the instance's position right after the conversion
};

Built build_animation() {
  Built b{Document::create("Rolling ring", stage_w, stage_h, fps, 1),
          LayerId{1},
          {},
          {},
          {},
          {},
          {},
          {},
          {}};
  Document& doc = b.doc;
  const TimelineRef root = TimelineRef::root();

  BrushSettings brush;
  brush.size = 6.0;
  const ElementId stroke =
      created<ElementId>(step(doc, Command::BrushStroke{root, b.ink, 0, ring_samples(), brush}));
  const Paint red{Paint::Solid{{220, 40, 40, 255}}};
  const ElementId fill = created<ElementId>(
      step(doc, Command::FillRegion{root, b.ink, 0, ring_centre, red, 0.0, SampleScope::Layer}));

  const ApplyOutcome converted = step(
      doc, Command::SymbolFromSelection{
               root, b.ink, 0, {stroke, fill}, "Ring", SymbolKind::Graphic, Registration::Center});
  b.symbol = created<SymbolId>(converted);
  b.instance = created<ElementId>(converted);
  if (const auto placed = instance_placement(doc, root, b.ink, 0, b.instance)) {
    b.start = placed->xform.apply(Pt{0.0, 0.0});
  }

  // The copy at the tween's end takes a fresh id and keeps the link that pairs it with the start.
  step(doc, Command::InsertKeyframe{root, {b.ink}, tween_frames, false});
  const auto& end_elements = (*find_layer(doc.root.layers, b.ink))->keys.at(tween_frames)->elements;
  if (end_elements.size() != 1)
    ADD_FAILURE() << "the end keyframe holds " << end_elements.size() << " elements";
  if (end_elements.empty()) return b;
  b.end_instance = end_elements[0]->id();
  step(doc, Command::ElementTransform{
                root, b.ink, tween_frames, {b.end_instance}, Affine{1, 0, 0, 1, travel_x, 0}});
  step(doc, Command::TweenSet{root, {b.ink}, 0, Tween{}});

  b.camera = created<LayerId>(
      step(doc, Command::LayerCreate{root, "Camera", LayerKind::Camera, std::nullopt}));
  step(doc, Command::CameraSet{b.camera, 0, camera_view});

  b.sound = created<LayerId>(
      step(doc, Command::LayerCreate{root, "Sound", LayerKind::Audio, std::nullopt}));
  Asset sound;
  sound.name = "click";
  sound.kind = AssetKind{AssetKind::Audio{static_cast<std::uint32_t>(mix_rate), 1, sound_frames}};
  sound.ext = "wav";
  sound.source_name = "click.wav";
  sound.content =
      std::make_shared<Bytes>(Bytes{'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E'});
  sound.sha256 = sha256_hex(*sound.content);
  const AssetId asset = created<AssetId>(step(doc, Command::AssetAdd{sound}));
  b.clip = created<ClipId>(step(doc, Command::AudioPlaceClip{b.sound, asset, 0}));
  return b;
}

// Whether a clip of the layer sounds during the frame's first sample.
bool clip_sounds(const Document& doc, LayerId layer, ClipId clip, std::uint32_t frame) {
  const auto found = find_layer(doc.root.layers, layer);
  if (!found) return false;
  const std::uint64_t at =
      static_cast<std::uint64_t>(frame) * mix_rate * doc.stage.fps.den / doc.stage.fps.num;
  for (const AudioClip& c : (*found)->clips) {
    if (c.id == clip && !c.muted && c.start <= at && at < c.start + c.length) return true;
  }
  return false;
}

TEST(CommandEndToEnd, StrokeFillSymbolTweenCameraAndSound) {
  const Built b = build_animation();
  if (::testing::Test::HasFailure()) return;
  const Document& doc = b.doc;
  EXPECT_TRUE(validate_document(doc).empty());

  // The symbol holds the stroke and its fill; the instance stands where the ring was drawn.
  const auto symbol = doc.symbol(b.symbol);
  ASSERT_TRUE(symbol);
  const auto& symbol_layers = (*symbol)->timeline.layers;
  ASSERT_EQ(symbol_layers.size(), 1u);
  EXPECT_EQ(symbol_layers[0]->keys.at(0)->elements.size(), 2u);
  EXPECT_NEAR(b.start.x, ring_centre.x, 1.5);
  EXPECT_NEAR(b.start.y, ring_centre.y, 1.5);

  struct Row {
    std::uint32_t frame;
    std::optional<double> instance_x;  // on the stage; none when nothing shows
    bool camera;
    bool sounding;
  };
  const double x0 = b.start.x;
  const double per_frame = travel_x / tween_frames;
  const Row rows[] = {
      {0, x0, true, true},
      {6, x0 + 6 * per_frame, true, true},
      {11, x0 + 11 * per_frame, true, true},
      {12, x0 + 12 * per_frame, true, false},
      {18, x0 + 18 * per_frame, true, false},
      {24, x0 + travel_x, true, false},
      {25, std::nullopt, false, false},  // past the end of every layer
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("frame " + std::to_string(row.frame));
    EvalScene scene = evaluate(doc, TimelineRef::root(), row.frame, EvalOptions{});
    EXPECT_TRUE(scene.warnings.empty());
    if (!row.instance_x) {
      EXPECT_TRUE(scene.items.empty());
    } else {
      // Both symbol elements are drawn, each owned by the instance and placed by it.
      ASSERT_EQ(scene.items.size(), 2u);
      for (const EvalItem& item : scene.items) {
        ASSERT_TRUE(item.owner);
        EXPECT_EQ(*item.owner,
                  (ItemOwner{b.ink, row.frame < tween_frames ? b.instance : b.end_instance}));
        const Pt at = item.owner_xform.apply(Pt{0.0, 0.0});
        EXPECT_NEAR(at.x, *row.instance_x, 1e-6);
        EXPECT_NEAR(at.y, b.start.y, 1e-6);
      }
    }

    const auto cam = camera_at(doc, row.frame);
    EXPECT_EQ(cam.has_value(), row.camera);
    if (row.camera && cam && row.instance_x) {
      EXPECT_EQ(*cam, camera_view);
      // The camera's centre goes to the stage centre, everything scaled by its zoom about it.
      const Affine before = scene.items[0].xform;
      apply_camera_view(doc, row.frame, scene);
      const Pt seen = scene.items[0].xform.apply(Pt{0.0, 0.0});
      const Pt drawn = before.apply(Pt{0.0, 0.0});
      EXPECT_NEAR(seen.x, stage_w / 2.0 + (drawn.x - camera_view.x) * camera_view.zoom, 1e-6);
      EXPECT_NEAR(seen.y, stage_h / 2.0 + (drawn.y - camera_view.y) * camera_view.zoom, 1e-6);
    }

    EXPECT_EQ(clip_sounds(doc, b.sound, b.clip, row.frame), row.sounding);
  }
}

}  // namespace
}  // namespace kinu::core
