// The audio output: one stream on the system's default output device whose callback plays the
// shared playback state and publishes the playback clock.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "audio_error.hpp"

namespace kinu::audio {

// Named only: a caller builds the mix with audio_mix.hpp, and the playback state stays behind the
// output (audio_playback.hpp), so that holding an output costs its includer nothing more.
struct Mix;
using SharedMix = std::shared_ptr<const Mix>;
struct LoopRange;
struct Playback;

inline constexpr const char* no_audio_env = "KINU_NO_AUDIO";

// "disabled by KINU_NO_AUDIO" when that variable is set to any value: the output is then not
// opened.
std::optional<std::string> output_disabled_reason();

// What the device callback is handed: the state to play and the device's format.
struct OutputCallback;

class AudioOutput {
 public:
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  AudioOutput(AudioOutput&&) noexcept;
  AudioOutput& operator=(AudioOutput&&) noexcept;
  // Closes the stream: the callback has returned for the last time when this does.
  ~AudioOutput();

  // The device's name, or "default output" when it cannot be read.
  const std::string& device_name() const { return device_name_; }
  std::uint32_t sample_rate() const { return sample_rate_; }
  std::uint16_t channels() const { return channels_; }
  // Whether the device takes 16-bit samples (else 32-bit float).
  bool sixteen_bit() const { return sixteen_bit_; }
  // The output library's id of the open device, which its device events name.
  std::uint32_t device_id() const { return device_id_; }

  Playback& playback();
  void play_from(SharedMix mix, std::uint64_t start, std::optional<LoopRange> loop);
  void preview_span(SharedMix mix, std::uint64_t start, std::uint64_t length);
  void stop();
  bool playing() const;
  // The playback clock in 48 kHz frames.
  std::uint64_t position() const;

 private:
  friend std::expected<AudioOutput, AudioError> open_output();
  AudioOutput();
  void close();

  std::uint32_t device_id_ = 0;
  std::string device_name_;
  std::uint32_t sample_rate_ = 0;
  std::uint16_t channels_ = 0;
  bool sixteen_bit_ = false;
  // Heap-held so that its address, which the callback keeps, survives a move of the output.
  std::unique_ptr<Playback> playback_;
  std::unique_ptr<OutputCallback> callback_;
};

// Opens and starts a stream on the default output device in the device's own configuration
// (or 48 kHz stereo float when the driver cannot report one); nothing plays until a start.
std::expected<AudioOutput, AudioError> open_output();

}  // namespace kinu::audio
