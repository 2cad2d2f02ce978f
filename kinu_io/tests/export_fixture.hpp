// A short animated document for the export tests (a shape tween, a bitmap and a sound), and
// readers of the written files that do not go through the exporters' own code.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "export/export.hpp"
#include "model.hpp"
#include "project_fixture.hpp"
#include "temp_dir.hpp"
#include "util/png.hpp"
#include "wav_file.hpp"

namespace kinu::io::testing {

// The outside programs the tests start (the encoder, its probe, stand-in scripts) are not built
// with the sanitizers, so the runtime preloaded into a sanitizer build's tests must not reach them.
inline const bool children_without_preload = [] {
  ::unsetenv("LD_PRELOAD");
  return true;
}();

inline constexpr std::uint32_t stage_w = 48;
inline constexpr std::uint32_t stage_h = 32;
inline constexpr std::uint32_t doc_frames = 6;
inline constexpr core::Rgba8 stage_colour{51, 102, 153, 255};
inline constexpr core::Rgba8 square_colour{255, 0, 0, 255};
inline constexpr std::uint64_t sound_frames = 12'000;  // 0.25 s at 48 kHz: the six frames at 24 fps

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The sound of the fixture: a 440 Hz tone on the left, 660 Hz on the right.
inline std::vector<std::int16_t> tone_samples() {
  std::vector<std::int16_t> s;
  for (std::uint64_t i = 0; i < sound_frames; ++i) {
    for (double hz : {440.0, 660.0}) {
      s.push_back(static_cast<std::int16_t>(
          std::lround(12000.0 * std::sin(2 * std::numbers::pi * hz * double(i) / 48000.0))));
    }
  }
  return s;
}

// A 4 × 4 bitmap of sixteen distinct opaque colours.
inline std::vector<std::uint8_t> bitmap_rgba() {
  std::vector<std::uint8_t> px;
  for (int i = 0; i < 16; ++i)
    px.insert(px.end(),
              {std::uint8_t(i * 16), std::uint8_t(255 - i * 8), std::uint8_t(40 + i), 255});
  return px;
}

inline core::SharedElement square(std::uint64_t id, double x, double y, double side) {
  core::VectorPath p;
  p.id = core::ElementId{id};
  core::Contour c;
  c.closed = true;
  c.nodes = {core::PathNode{0, {x, y}, {}, {}, 1}, core::PathNode{1, {x + side, y}, {}, {}, 1},
             core::PathNode{2, {x + side, y + side}, {}, {}, 1},
             core::PathNode{3, {x, y + side}, {}, {}, 1}};
  p.contours.push_back(c);
  p.fill = core::Paint{core::Paint::Solid{square_colour}};
  return shared(core::Element{std::move(p)});
}

// 48 × 32 at 24 fps over six frames: a bitmap at (36, 4) on the top layer, a 10-unit square that
// a shape tween moves from (2, 10) to (22, 10) by frame 5, and a sound on an audio layer.
inline core::Document animated_doc(core::Fps fps = {24, 1}) {
  core::Document doc = core::Document::create("Walk", stage_w, stage_h, fps.num, fps.den);
  doc.root.layers.clear();
  doc.stage.background = stage_colour;

  const auto png = encode_png(4, 4, bitmap_rgba(), false);
  auto picture = media(3, "picture", "png", png.value());
  picture->kind.type = core::AssetKind::Bitmap{4, 4};
  doc.assets[picture->id] = picture;
  auto tone = media(4, "tone", "wav", wav_file(48000, 2, tone_samples()));
  tone->kind.type = core::AssetKind::Audio{48000, 2, sound_frames};
  doc.assets[tone->id] = tone;

  auto top = std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{1}, "Bitmap", core::LayerKind::Normal, {}, doc_frames));
  core::BitmapElement bitmap;
  bitmap.id = core::ElementId{10};
  bitmap.asset = core::AssetId{3};
  bitmap.xform.x = 36;
  bitmap.xform.y = 4;
  top->keys[0] = keyframe({shared(core::Element{bitmap})});

  auto tween = std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{2}, "Tween", core::LayerKind::Normal, {}, doc_frames));
  tween->keys[0] = keyframe({square(11, 2, 10, 10)});
  tween->keys[0]->tween = core::Tween{core::TweenKind::Shape, {}, {}};
  tween->keys[5] = keyframe({square(12, 22, 10, 10)});

  auto sound = std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{5}, "Sound", core::LayerKind::Audio, {}, 0));
  core::AudioClip clip;
  clip.id = core::ClipId{13};
  clip.asset = core::AssetId{4};
  clip.start = 0;
  clip.length = sound_frames;
  sound->clips.push_back(clip);

  doc.root.layers = {top, tween, sound};
  doc.next_id = 20;
  return doc;
}

inline core::Rgba8 pixel_at(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                            std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// A PNG file read with libpng's simplified interface, as straight RGBA.
struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};
inline DecodedPng read_png_file(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  DecodedPng out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "libpng cannot read " << path;
    return out;
  }
  image.format = PNG_FORMAT_RGBA;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
    ADD_FAILURE() << image.message;
  return out;
}

// A WAV file read with libsndfile, as it stores its 16-bit samples.
struct DecodedWav {
  int rate = 0;
  int channels = 0;
  int format = 0;
  std::vector<std::int16_t> samples;
};
inline DecodedWav read_wav_file(const std::filesystem::path& path) {
  DecodedWav out;
  SF_INFO info{};
  SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
  if (!sf) {
    ADD_FAILURE() << "libsndfile cannot read " << path << ": " << sf_strerror(nullptr);
    return out;
  }
  out.rate = info.samplerate;
  out.channels = info.channels;
  out.format = info.format;
  out.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_short(sf, out.samples.data(), info.frames);
  sf_close(sf);
  return out;
}

// The names in a folder that look like an export's temporary files.
inline std::vector<std::string> temp_names(const TempDir& dir) {
  std::vector<std::string> out;
  for (const auto& name : dir.names()) {
    if (name.find(".tmp-") != std::string::npos) out.push_back(name);
  }
  return out;
}

// Takes away the right to create files in the folder for its lifetime: the folder's write bits
// go, and a process with every right takes on the identity of "nobody" (effective ids only, so
// they come back).
class NoWriteScope {
 public:
  explicit NoWriteScope(const std::filesystem::path& folder) : folder_(folder) {
    ::chmod(folder_.c_str(), 0555);
    if (::geteuid() == 0) {
      dropped_ = ::setegid(nobody_id) == 0 && ::seteuid(nobody_id) == 0;
    }
  }
  ~NoWriteScope() {
    if (dropped_) {
      (void)::seteuid(0);
      (void)::setegid(0);
    }
    ::chmod(folder_.c_str(), 0755);
  }
  NoWriteScope(const NoWriteScope&) = delete;
  NoWriteScope& operator=(const NoWriteScope&) = delete;

 private:
  static constexpr uid_t nobody_id = 65534;
  std::filesystem::path folder_;
  bool dropped_ = false;
};

}  // namespace kinu::io::testing
