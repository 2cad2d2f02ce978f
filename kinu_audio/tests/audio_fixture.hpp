// Shared test helpers: a fresh folder per test, environment overrides, sound files written with
// libsndfile, and small documents with audio layers.
#pragma once

#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "model.hpp"

namespace kinu::audio::testing {

// Owns one folder below the system's temporary directory and deletes it, contents included, on
// destruction. The name joins the process id and a running number, so parallel test processes and
// several folders within one test stay apart.
struct TempDir {
  std::filesystem::path path;

  TempDir() {
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("kinu-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids get reused, so a run that was killed may have left a folder of this name;
    // clearing it first makes the test start from nothing.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    // The overload taking an error code reports a failed removal through `ec`; an exception
    // leaving a destructor would end the test process.
    std::filesystem::remove_all(path, ec);
  }
  // A copy would be a second owner of the same folder, and whichever died first would delete it
  // under the other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::filesystem::path operator/(const std::string& name) const { return path / name; }

  // Lists the top level without descending into subfolders; a set makes the result independent of
  // directory order.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path))
      out.insert(e.path().filename().string());
    return out;
  }
};

// Sets (or, with none, unsets) an environment variable for the life of the guard.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string before the change, because setenv may invalidate the
    // pointer getenv returned. The name is kept as a bare pointer and must outlive the guard.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvVar() {
    // An empty `old_` means the variable did not exist, which differs from one set to the empty
    // text, so it is removed again.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A sound file of the given libsndfile format holding the interleaved samples; empty on failure.
// Float samples are scaled by libsndfile on the way to integer formats; integer samples, taken
// left-aligned in 32 bits, are written unscaled.
template <typename Sample>
std::vector<std::uint8_t> sound_file(int format, int rate, int channels,
                                     const std::vector<Sample>& samples) {
  const TempDir dir;
  const auto path = dir / "sound";
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
  if (sf == nullptr) return {};
  // Counts whole frames: five samples in stereo give two frames, and the fifth is not written.
  const auto frames = static_cast<sf_count_t>(samples.size() / channels);
  if constexpr (std::is_same_v<Sample, float>) {
    sf_writef_float(sf, samples.data(), frames);
  } else {
    sf_writef_int(sf, samples.data(), frames);
  }
  // Closing completes the header and flushes buffered data, so it has to come before the file is
  // read back. The folder goes away after the return value is built.
  sf_close(sf);
  return read_file(path);
}

// `frames` frames of a sine per channel (channel c at (c + 1) × hz), amplitude 0.5.
inline std::vector<float> sine(int rate, int channels, std::uint64_t frames, double hz = 440.0) {
  std::vector<float> out(frames * channels);
  for (std::uint64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      out[i * channels + c] = static_cast<float>(
          0.5 * std::sin(2.0 * std::numbers::pi * hz * (c + 1) * static_cast<double>(i) / rate));
    }
  }
  return out;
}

inline std::vector<std::uint8_t> wav16(int rate, int channels, const std::vector<float>& samples) {
  return sound_file(SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, channels, samples);
}

inline std::vector<std::uint8_t> wav_float(int rate, int channels,
                                           const std::vector<float>& samples) {
  return sound_file(SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, channels, samples);
}

// A document with one sound asset per entry and one audio layer per clip list.
struct DocBuilder {
  core::Document doc = core::Document::create("doc", 100, 100, 24, 1);

  // Empties the layer list, so that a test's document holds just the layers it adds.
  DocBuilder() { doc.root.layers.clear(); }

  core::AssetId add_asset(std::uint64_t id, std::string name, std::string sha, std::string ext,
                          std::optional<std::vector<std::uint8_t>> content) {
    auto asset = std::make_shared<core::Asset>();
    asset->id = core::AssetId{id};
    asset->name = std::move(name);
    asset->sha256 = std::move(sha);
    asset->ext = std::move(ext);
    // The declared format is 48 kHz mono with 0 frames whatever `content` holds, so it says
    // nothing about the real sound.
    asset->kind.type = core::AssetKind::Audio{48000, 1, 0};
    if (content) asset->content = std::make_shared<core::Bytes>(std::move(*content));
    doc.assets[asset->id] = asset;
    return asset->id;
  }

  core::Layer& add_layer(std::uint64_t id, std::vector<core::AudioClip> clips) {
    auto layer = std::make_shared<core::Layer>(core::Layer::create(
        core::LayerId{id}, "Audio " + std::to_string(id), core::LayerKind::Audio, {}, 0));
    layer->clips = std::move(clips);
    doc.root.layers.push_back(layer);
    return *layer;
  }
};

inline core::AudioClip clip(std::uint64_t asset, std::uint64_t start, std::uint64_t length,
                            std::uint64_t src_offset = 0, float gain_db = 0.0f) {
  core::AudioClip c;
  // Clip ids follow from asset and start: asset 1 at 200 gets 300. Asset 3 at 0 would get 300 too,
  // so starts of 100 or more can collide across assets.
  c.id = core::ClipId{asset * 100 + start};
  c.asset = core::AssetId{asset};
  c.start = start;
  c.length = length;
  c.src_offset = src_offset;
  c.gain_db = gain_db;
  return c;
}

}  // namespace kinu::audio::testing
