// The SDL2 output stream on the default device and its data callback.
#include "audio_output.hpp"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>

#include "audio_playback.hpp"
#include "audio_text.hpp"

namespace kinu::audio {

namespace {

constexpr const char* default_device_name = "default output";
// SDL tells of a lost stream only by the device-removed event, which carries no text of its own.
constexpr const char* device_lost_text = "the output device was removed or stopped working";
// The configuration opened when the driver cannot report the default device's own (SDL's
// dummy and disk drivers cannot): the mix's own format.
constexpr int fallback_rate_hz = 48'000;
constexpr Uint8 fallback_channels = 2;

// The device's sample format: 16-bit, float, or the name of a format we do not play.
struct FormatChoice {
  bool supported = false;
  bool sixteen_bit = false;
  const char* name = "";
};

FormatChoice choose_format(SDL_AudioFormat format) {
  if (SDL_AUDIO_ISFLOAT(format) && SDL_AUDIO_BITSIZE(format) == 32) return {true, false, "F32"};
  if (SDL_AUDIO_ISSIGNED(format) && !SDL_AUDIO_ISFLOAT(format) && SDL_AUDIO_BITSIZE(format) == 16) {
    return {true, true, "I16"};
  }
  const bool is_signed = SDL_AUDIO_ISSIGNED(format);
  switch (SDL_AUDIO_BITSIZE(format)) {
    case 8: return {false, false, is_signed ? "I8" : "U8"};
    case 16: return {false, false, "U16"};
    case 32: return {false, false, is_signed ? "I32" : "U32"};
    default: return {false, false, "unknown"};
  }
}

std::string sdl_error() { return library_text(SDL_GetError()); }

}  // namespace

struct OutputCallback {
  Playback* playback = nullptr;
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  bool sixteen_bit = false;
  SDL_AudioDeviceID device = 0;  // set once the stream is open, before the event watch
};

namespace {

// Runs on SDL's device thread.
void SDLCALL data_callback(void* user, Uint8* stream, int len) {
  const auto& cb = *static_cast<const OutputCallback*>(user);
  const auto bytes = static_cast<std::size_t>(len);
  if (cb.sixteen_bit) {
    render_output(*cb.playback, cb.rate, cb.channels,
                  std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(stream),
                                          bytes / sizeof(std::int16_t)));
  } else {
    render_output(*cb.playback, cb.rate, cb.channels,
                  std::span<float>(reinterpret_cast<float*>(stream), bytes / sizeof(float)));
  }
}

// Runs on the thread that posts the event (SDL's device thread when the device goes away). The
// stream error is reported and nothing else changes: the stream and the state stay as they are.
int SDLCALL device_event_watch(void* user, SDL_Event* event) {
  const auto& cb = *static_cast<const OutputCallback*>(user);
  if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0 &&
      event->adevice.which == cb.device) {
    std::fprintf(stderr, "audio stream error: %s\n", device_lost_text);
  }
  return 1;
}

}  // namespace

std::optional<std::string> output_disabled_reason() {
  if (std::getenv(no_audio_env) != nullptr) return std::string("disabled by ") + no_audio_env;
  return std::nullopt;
}

AudioOutput::AudioOutput() = default;

AudioOutput::AudioOutput(AudioOutput&& other) noexcept
    : device_id_(std::exchange(other.device_id_, 0)),
      device_name_(std::move(other.device_name_)),
      sample_rate_(other.sample_rate_),
      channels_(other.channels_),
      sixteen_bit_(other.sixteen_bit_),
      playback_(std::move(other.playback_)),
      callback_(std::move(other.callback_)) {}

AudioOutput& AudioOutput::operator=(AudioOutput&& other) noexcept {
  if (this != &other) {
    close();
    device_id_ = std::exchange(other.device_id_, 0);
    device_name_ = std::move(other.device_name_);
    sample_rate_ = other.sample_rate_;
    channels_ = other.channels_;
    sixteen_bit_ = other.sixteen_bit_;
    playback_ = std::move(other.playback_);
    callback_ = std::move(other.callback_);
  }
  return *this;
}

AudioOutput::~AudioOutput() { close(); }

Playback& AudioOutput::playback() { return *playback_; }

void AudioOutput::play_from(SharedMix mix, std::uint64_t start, std::optional<LoopRange> loop) {
  audio::play_from(*playback_, std::move(mix), start, loop);
}

void AudioOutput::preview_span(SharedMix mix, std::uint64_t start, std::uint64_t length) {
  audio::preview_span(*playback_, std::move(mix), start, length);
}

void AudioOutput::stop() { stop_playback(*playback_); }

bool AudioOutput::playing() const { return playback_->playing.load(); }

std::uint64_t AudioOutput::position() const { return playback_->position.load(); }

void AudioOutput::close() {
  if (device_id_ == 0) return;
  SDL_DelEventWatch(device_event_watch, callback_.get());
  // Returns only once the device thread has left the callback for good.
  SDL_CloseAudioDevice(device_id_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_id_ = 0;
}

std::expected<AudioOutput, AudioError> open_output() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return std::unexpected(AudioError::io("no audio output device found"));
  const auto fail = [](std::string text) -> std::expected<AudioOutput, AudioError> {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::unexpected(AudioError::io(std::move(text)));
  };
  if (SDL_GetNumAudioDevices(0) == 0) return fail("no audio output device found");

  AudioOutput out;
  SDL_AudioSpec device{};
  char* name = nullptr;
  if (SDL_GetDefaultAudioInfo(&name, &device, 0) == 0) {
    out.device_name_ = name != nullptr ? name : default_device_name;
    SDL_free(name);
  } else {
    out.device_name_ = default_device_name;
    device.freq = fallback_rate_hz;
    device.channels = fallback_channels;
    device.format = AUDIO_F32SYS;
  }
  if (device.freq <= 0 || device.channels == 0) {
    return fail("audio device configuration failed: " + sdl_error());
  }
  const FormatChoice format = choose_format(device.format);
  if (!format.supported)
    return fail(std::string("unsupported device sample format ") + format.name);

  out.sample_rate_ = static_cast<std::uint32_t>(device.freq);
  out.channels_ = device.channels;
  out.sixteen_bit_ = format.sixteen_bit;
  out.playback_ = std::make_unique<Playback>();
  out.callback_ = std::make_unique<OutputCallback>(
      OutputCallback{out.playback_.get(), out.sample_rate_, out.channels_, out.sixteen_bit_});

  SDL_AudioSpec want{};
  want.freq = device.freq;
  want.format = format.sixteen_bit ? AUDIO_S16SYS : AUDIO_F32SYS;
  want.channels = device.channels;
  want.samples = 0;  // SDL's default buffer size
  want.callback = data_callback;
  want.userdata = out.callback_.get();
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) return fail("could not open audio stream: " + sdl_error());
  out.device_id_ = id;
  out.callback_->device = id;
  SDL_AddEventWatch(device_event_watch, out.callback_.get());
  SDL_PauseAudioDevice(id, 0);
  if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_PLAYING) {
    const std::string error = sdl_error();
    out.close();
    return std::unexpected(AudioError::io("could not start audio stream: " + error));
  }
  return out;
}

}  // namespace kinu::audio
