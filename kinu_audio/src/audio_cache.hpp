// The sound cache: every clip's sound by asset id and content digest, decoded once, with long
// sounds served from the disk cache and prepared on a "kinu-audio-cache" thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "audio_decode.hpp"
#include "model.hpp"
#include "stream/cache.hpp"

namespace kinu::audio {

using SharedDecoded = std::shared_ptr<const DecodedSound>;
// A clip's sound: in memory at its own rate, or streamed from the disk cache at 48 kHz.
using Sound = std::variant<SharedDecoded, SharedStreamed>;

// The thread's name as the program names it; the system is given its first 15 bytes.
inline constexpr std::string_view audio_cache_thread_name = "kinu-audio-cache";

// "Preparing the long sound 'x' for playback (42%); it plays once ready."; the percentage is
// shown only when the total is known, and never reaches 100.
std::string preparing_notice(std::string_view name, std::uint64_t done, std::uint64_t total);

class SoundCache {
 public:
  // Without a folder the per-user fallback folder is used; without `background` long sounds are
  // prepared on the caller's thread.
  SoundCache(std::optional<std::filesystem::path> folder, bool background);
  SoundCache(const SoundCache&) = delete;
  SoundCache& operator=(const SoundCache&) = delete;

  // The sound of the asset, or the error to show for it (`Preparing` while a long sound is
  // prepared in the background); never waits for a preparation.
  std::expected<Sound, AudioError> sound_for_asset(const core::Document& doc, core::AssetId id);

  // How many long sounds are being prepared in the background.
  std::size_t preparing_count() const { return pending_.size(); }

  // The one message a preparation thread sends, and whether that thread is gone without one.
  struct Channel {
    std::mutex mutex;
    std::optional<std::expected<SharedStreamed, AudioError>> message;
    bool sender_gone = false;
  };
  struct Progress {
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
  };

 private:
  struct Ready {
    std::string sha256;
    std::expected<Sound, AudioError> outcome;
  };
  struct Pending {
    std::string sha256;
    std::shared_ptr<Channel> channel;
    std::shared_ptr<Progress> progress;
  };

  std::expected<Sound, AudioError> resolve(const core::Asset& asset);
  std::expected<Sound, AudioError> resolve_long(const core::Asset& asset);
  std::expected<Sound, AudioError> settle(const core::Asset& asset,
                                          std::expected<Sound, AudioError> outcome);

  std::optional<std::filesystem::path> folder_;
  bool background_ = false;
  std::unordered_map<std::uint64_t, Ready> ready_;
  std::unordered_map<std::uint64_t, Pending> pending_;
};

}  // namespace kinu::audio
