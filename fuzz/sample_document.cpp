// The sample animation: each step a command applied to a copy, kept when it applies.
#include "sample_document.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "audio_mix.hpp"
#include "audio_mixdown.hpp"
#include "sha256.hpp"
#include "util/png.hpp"

namespace kinu::fuzz {

namespace {

using namespace core;

// Samples run evenly along a circle, but over 1.05 turns, so the stroke passes its own start and
// leaves no gap for the later fill to escape through. With count 12 the last sample, i = 11, sits
// at 378 degrees, 18 past the first. The divisor is count - 1, so count must be at least 2. The
// last field goes up by 4 a sample, from 0 to 44 here.
PenSamples ring(Pt centre, double radius, std::size_t count) {
  PenSamples samples;
  for (std::size_t i = 0; i < count; ++i) {
    const double turn =
        2.0 * std::numbers::pi * 1.05 * static_cast<double>(i) / static_cast<double>(count - 1);
    samples.push_back(PenSample{centre.x + radius * std::cos(turn),
                                centre.y + radius * std::sin(turn), 0.8f, 0.0f, 0.0f,
                                4.0 * static_cast<double>(i)});
  }
  return samples;
}

// Walks the outcome's created ids in order and returns number `which` (from 0) among those of the
// wanted kind. `seen` goes up on matching kinds alone, because the && skips the increment for
// others. A refused step hands back an outcome with nothing created, so it ends as nullopt here
// and callers can test for that.
std::optional<std::uint64_t> first_created(const ApplyOutcome& outcome, AnyId::Kind kind,
                                           std::size_t which = 0) {
  std::size_t seen = 0;
  for (const AnyId& any : outcome.created) {
    if (any.kind == kind && seen++ == which) return any.id;
  }
  return std::nullopt;
}

// The order matters: source_name is built before ext is moved away, and the hash is taken before
// the bytes are moved into the shared content.
Asset media(std::string name, std::string ext, AssetKind kind, Bytes bytes) {
  Asset asset;
  asset.name = name;
  asset.source_name = name + "." + ext;
  asset.ext = std::move(ext);
  asset.kind = kind;
  asset.sha256 = sha256_hex(bytes);
  asset.content = std::make_shared<Bytes>(std::move(bytes));
  return asset;
}

}  // namespace

Bytes sample_png() {
  std::vector<std::uint8_t> rgba;
  // Sixteen pixels make the 4 by 4 picture. Red climbs from 0 to 240 and blue falls from 255 to
  // 15, so no two pixels are alike, and alpha stays at 200.
  for (int i = 0; i < 16; ++i)
    rgba.insert(rgba.end(), {std::uint8_t(i * 16), 90, std::uint8_t(255 - i * 16), 200});
  auto png = io::encode_png(4, 4, rgba, false);
  // A failed encode gives empty bytes instead of an error.
  return png ? *png : Bytes{};
}

Bytes sample_wav() {
  // The mixdown of an empty mix: a twentieth of a second of silence, written to a file.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("kinu-fuzz-sample-" + std::to_string(getpid()) + ".wav");
  // The process id in the name keeps harnesses running side by side from writing over one
  // another's file. When the mixdown fails, the result is empty bytes.
  if (!audio::mixdown_wav(audio::Mix{}, 0, 2400, path)) return {};
  std::ifstream in(path, std::ios::binary);
  Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(path);
  return bytes;
}

SampleDocument sample_document() {
  // The steps below address layer 1, which none of them creates: it has to come with the new
  // document.
  SampleDocument s{Document::create("Sample", 320, 240, 24, 1), {}};
  const TimelineRef root = TimelineRef::root();
  const LayerId ink{1};
  // The command is tried on a clone, and s.doc is replaced once it has applied, so a refusal
  // leaves the document as it was and out of the command list. That keeps s.commands replayable in
  // order from the same starting document. The refusal goes to stderr and an empty outcome comes
  // back.
  const auto step = [&](Command command) -> ApplyOutcome {
    Document work = s.doc.clone();
    auto outcome = work.apply(command);
    if (!outcome) {
      std::fprintf(stderr, "sample step %s refused: %s\n", command.label().c_str(),
                   outcome.error().display().c_str());
      return {};
    }
    s.doc = std::move(work);
    s.commands.push_back(std::move(command));
    return *outcome;
  };

  BrushSettings brush;
  brush.size = 2.0;
  const auto stroke =
      first_created(step(Command::BrushStroke{root, ink, 0, ring({100, 120}, 5, 12), brush}),
                    AnyId::Kind::Element);
  const auto fill = first_created(step(Command::FillRegion{root,
                                                           ink,
                                                           0,
                                                           {100, 120},
                                                           Paint{Paint::Solid{{220, 40, 40, 255}}},
                                                           0.0,
                                                           SampleScope::Layer}),
                                  AnyId::Kind::Element);
  // The symbol needs both the stroke and the fill, so it is left out if either was refused.
  if (stroke && fill) {
    step(Command::SymbolFromSelection{root,
                                      ink,
                                      0,
                                      {ElementId{*stroke}, ElementId{*fill}},
                                      "Ring",
                                      SymbolKind::Graphic,
                                      Registration::Center});
  }
  // Frame 12 gets a key of its own, so that the move below changes the end of the tween and leaves
  // frame 0 alone.
  step(Command::InsertKeyframe{root, {ink}, 12, false});
  // This reference points into s.doc, which the next successful step replaces. It may be read
  // while the transform command is being built, but not after that step. The lookup counts on the
  // keyframe step having applied.
  const auto& end_elements = (*find_layer(s.doc.root.layers, ink))->keys.at(12)->elements;
  if (!end_elements.empty()) {
    // The matrix is the identity with a shift of 120, which takes the ring from around x = 100 to
    // around x = 220.
    step(Command::ElementTransform{
        root, ink, 12, {end_elements[0]->id()}, Affine{1, 0, 0, 1, 120, 0}});
    // The tween is set on frame 0, the key before the moved one at 12.
    step(Command::TweenSet{root, {ink}, 0, Tween{}});
  }

  if (const auto camera =
          first_created(step(Command::LayerCreate{root, "Camera", LayerKind::Camera, std::nullopt}),
                        AnyId::Kind::Layer)) {
    // 160, 120 is the middle of the 320 by 240 stage.
    step(Command::CameraSet{LayerId{*camera}, 0, CameraState{160.0, 120.0, 1.5, 10.0}});
  }
  if (const auto paint =
          first_created(step(Command::LayerCreate{root, "Paint", LayerKind::Raster, std::nullopt}),
                        AnyId::Kind::Layer)) {
    RasterBrush raster;
    raster.size = 4.0;
    raster.color = {20, 120, 220, 255};
    step(Command::RasterStroke{root, LayerId{*paint}, 0, ring({220, 80}, 4, 12), raster});
  }
  // The 4 by 4 given here has to match the size sample_png encodes.
  const auto bitmap =
      first_created(step(Command::AssetAdd{
                        media("swatch", "png", AssetKind{AssetKind::Bitmap{4, 4}}, sample_png())}),
                    AnyId::Kind::Asset);
  // The layer is made in the initialiser, so it exists even when the bitmap was refused; just the
  // placing depends on both.
  if (const auto pictures = first_created(
          step(Command::LayerCreate{root, "Pictures", LayerKind::Normal, std::nullopt}),
          AnyId::Kind::Layer);
      pictures && bitmap) {
    step(Command::PlaceBitmap{root, LayerId{*pictures}, 0, AssetId{*bitmap}, {250, 180}});
  }
  // 2400 frames at 48,000 a second are the twentieth of a second sample_wav writes, so the two
  // lengths must change together.
  const auto sound = first_created(
      step(Command::AssetAdd{
          media("hush", "wav", AssetKind{AssetKind::Audio{48'000, 2, 2400}}, sample_wav())}),
      AnyId::Kind::Asset);
  if (const auto audio =
          first_created(step(Command::LayerCreate{root, "Sound", LayerKind::Audio, std::nullopt}),
                        AnyId::Kind::Layer);
      audio && sound) {
    step(Command::AudioPlaceClip{LayerId{*audio}, AssetId{*sound}, 0});
  }
  return s;
}

}  // namespace kinu::fuzz
