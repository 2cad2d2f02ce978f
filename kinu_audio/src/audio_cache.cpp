// Resolving clip sounds: memory decoding, the disk cache for long sounds and their background
// preparation threads.
#include "audio_cache.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>
#include <utility>

#include "stream/read.hpp"

namespace kinu::audio {

namespace fs = std::filesystem;

namespace {

// Linux keeps at most 15 bytes of a thread's name.
constexpr std::size_t system_thread_name_bytes = 15;

// The error of a sound that cannot be played keeps the kind of what stopped it.
AudioError cannot_play(std::string_view name, const AudioError& error) {
  return {error.kind, "the sound '" + std::string(name) + "' cannot be played: " + error.text};
}

// The sending end: a thread that ends without sending leaves the channel marked as abandoned.
class Sender {
 public:
  explicit Sender(std::shared_ptr<SoundCache::Channel> channel) : channel_(std::move(channel)) {}
  Sender(Sender&& other) noexcept = default;
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() {
    // A moved-from Sender holds a null channel, so only the Sender that ends up owning the channel
    // marks it. Without this test, the ones left behind by starting the thread would dereference
    // null.
    if (!channel_) return;
    const std::lock_guard hold(channel_->mutex);
    // The flag is set after a successful send too, so a reader must look for a message before it
    // trusts the flag.
    channel_->sender_gone = true;
  }
  void send(std::expected<SharedStreamed, AudioError> message) {
    const std::lock_guard hold(channel_->mutex);
    channel_->message = std::move(message);
  }

 private:
  std::shared_ptr<SoundCache::Channel> channel_;
};

void name_this_thread() {
  // The name has 16 characters, and the system call refuses a name that is too long instead of
  // cutting it, so it is cut here to "kinu-audio-cach".
  const std::string name(audio_cache_thread_name.substr(0, system_thread_name_bytes));
  ::pthread_setname_np(::pthread_self(), name.c_str());
}

// Runs on a detached thread that may outlive the SoundCache, so it works on its own copies and
// shared ownership and holds no reference to the cache.
void prepare_in_background(Sender sender, fs::path folder, std::string ext, std::string key,
                           core::SharedBytes content,
                           std::shared_ptr<SoundCache::Progress> progress) {
  name_this_thread();
  try {
    evict_audio_cache(folder, audio_cache_budget_bytes);
    auto result = prepare_stream_cache(*content, ext, folder, key,
                                       [&](std::uint64_t done, std::uint64_t total) {
                                         // Relaxed order is enough because the counters only feed
                                         // the notice. A reader may pair a new done with an old
                                         // total, which the cap in preparing_notice absorbs.
                                         progress->done.store(done, std::memory_order_relaxed);
                                         progress->total.store(total, std::memory_order_relaxed);
                                         return true;
                                       });
    sender.send(std::move(result));
  } catch (...) {
    // Nothing is sent: the next request sees the thread gone and starts again.
  }
}

}  // namespace

std::string preparing_notice(std::string_view name, std::uint64_t done, std::uint64_t total) {
  std::string text = "Preparing the long sound '" + std::string(name) + "' for playback";
  if (total > 0) {
    // The product is formed in 128 bits because done * 100 can overflow 64. With 1 of 3 this gives
    // 33; with 3 of 3 it gives 100, cut to 99 because the sound is not ready until its message is
    // collected.
    const auto percent =
        std::min<unsigned __int128>(static_cast<unsigned __int128>(done) * 100 / total, 99);
    text += " (" + std::to_string(static_cast<std::uint64_t>(percent)) + "%)";
  }
  return text + "; it plays once ready.";
}

SoundCache::SoundCache(std::optional<fs::path> folder, bool background)
    : folder_(std::move(folder)), background_(background) {}

// Looks in ready_, then in pending_, and only then starts work through resolve. Neither map has a
// lock, so calls on one cache must not overlap; the preparation threads touch only the channel and
// the progress.
std::expected<Sound, AudioError> SoundCache::sound_for_asset(const core::Document& doc,
                                                             core::AssetId id) {
  const auto found = doc.asset(id);
  if (!found) return std::unexpected(AudioError::missing(found.error().display()));
  const core::Asset& asset = **found;

  // The digest has to match as well as the id: when the content under an id changes, the old entry
  // is passed over and the sound is resolved again.
  if (const auto it = ready_.find(id.value);
      it != ready_.end() && it->second.sha256 == asset.sha256) {
    return it->second.outcome;
  }
  if (const auto it = pending_.find(id.value);
      it != pending_.end() && it->second.sha256 == asset.sha256) {
    std::optional<std::expected<SharedStreamed, AudioError>> message;
    bool gone = false;
    {
      // The state is taken out under the lock, and the lock ends before the entry is erased, since
      // erasing can destroy the channel and its mutex with it.
      const std::lock_guard hold(it->second.channel->mutex);
      message = std::move(it->second.channel->message);
      gone = it->second.channel->sender_gone;
    }
    if (message) {
      pending_.erase(it);
      if (!*message) return settle(asset, std::unexpected(message->error()));
      return settle(asset, Sound{std::move(**message)});
    }
    if (!gone) {
      const Progress& progress = *it->second.progress;
      return std::unexpected(AudioError::preparing(
          preparing_notice(asset.name, progress.done.load(std::memory_order_relaxed),
                           progress.total.load(std::memory_order_relaxed))));
    }
    // The thread ended without a message, so the entry is dropped and the sound is resolved
    // afresh, which may start another thread.
    pending_.erase(it);
  }
  return resolve(asset);
}

std::expected<Sound, AudioError> SoundCache::settle(const core::Asset& asset,
                                                    std::expected<Sound, AudioError> outcome) {
  // Errors are remembered like sounds, so a failed sound is not decoded again on every request
  // while its digest stays the same. The preparing notices are returned without passing through
  // here, because they have to change.
  ready_.insert_or_assign(asset.id.value, Ready{asset.sha256, outcome});
  return outcome;
}

std::expected<Sound, AudioError> SoundCache::resolve(const core::Asset& asset) {
  if (!asset.content) {
    return settle(asset, std::unexpected(AudioError::missing("audio file '" + asset.name +
                                                             "' is missing; relink it")));
  }
  auto decoded = decode_sound(*asset.content, asset.ext, stream_above_bytes());
  if (decoded)
    return settle(asset, Sound{std::make_shared<const DecodedSound>(std::move(*decoded))});
  if (decoded.error().kind != AudioError::Kind::TooLarge) {
    return settle(asset, std::unexpected(cannot_play(asset.name, decoded.error())));
  }
  return resolve_long(asset);
}

std::expected<Sound, AudioError> SoundCache::resolve_long(const core::Asset& asset) {
  const std::optional<fs::path> folder = folder_ ? folder_ : audio_cache_fallback_dir();
  if (!folder) {
    return settle(asset,
                  std::unexpected(cannot_play(
                      asset.name, AudioError::io("no folder is known for the audio cache"))));
  }
  if (auto entry = open_stream_cache(*folder, asset.sha256))
    return settle(asset, Sound{std::move(entry)});

  if (!background_) {
    auto prepared = prepare_stream_cache(*asset.content, asset.ext, *folder, asset.sha256,
                                         [](std::uint64_t, std::uint64_t) { return true; });
    if (!prepared) return settle(asset, std::unexpected(cannot_play(asset.name, prepared.error())));
    return settle(asset, Sound{std::move(*prepared)});
  }

  auto channel = std::make_shared<Channel>();
  auto progress = std::make_shared<Progress>();
  try {
    // pending_ is filled only after the thread has started, so a failed start leaves no entry
    // waiting for a message that cannot come.
    std::thread(prepare_in_background, Sender(channel), *folder, asset.ext, asset.sha256,
                asset.content, progress)
        .detach();
  } catch (const std::system_error&) {
    return settle(asset,
                  std::unexpected(cannot_play(
                      asset.name, AudioError::io("could not start preparing the long sound '" +
                                                 asset.name + "'"))));
  }
  pending_.insert_or_assign(asset.id.value,
                            Pending{asset.sha256, std::move(channel), std::move(progress)});
  return std::unexpected(AudioError::preparing(preparing_notice(asset.name, 0, 0)));
}

}  // namespace kinu::audio
