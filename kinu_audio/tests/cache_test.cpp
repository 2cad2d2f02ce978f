/*
 * Asks the sound cache for assets of small documents and checks what comes back. A short sound is
 * decoded once and shared in memory, a failure is remembered under the asset's digest, and a sound
 * above the byte limit, lowered here through the environment, becomes a 48 kHz entry in a cache
 * folder. The constructor's second argument decides who prepares such an entry: with true a thread
 * does, and callers get a preparing notice until it is done; with false the asking call does the
 * work itself.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "audio_cache.hpp"
#include "audio_fixture.hpp"
#include "audio_mix.hpp"

namespace kinu::audio {
namespace {

namespace fs = std::filesystem;
using testing::DocBuilder;
using testing::EnvVar;
using testing::TempDir;

// The digests are given to the assets directly and not computed from their bytes, so a test can
// pair one digest with different contents.
const std::string sha_a(64, 'a');
const std::string sha_b(64, 'b');

// 480 frames are 10 ms of sound and 1,920 bytes once decoded to floats.
std::vector<std::uint8_t> short_wav() {
  return testing::wav16(48000, 1, testing::sine(48000, 1, 480));
}

// The names the system gives this process's threads.
std::set<std::string> thread_names() {
  std::set<std::string> names;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    // A thread that ends between the listing and this open leaves `name` empty, which adds a
    // harmless empty entry to the set.
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.insert(name);
  }
  return names;
}

// Asks until the answer is no longer the preparing notice, for at most 30 seconds.
std::expected<Sound, AudioError> wait_for_sound(SoundCache& cache, const core::Document& doc,
                                                core::AssetId id) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    auto sound = cache.sound_for_asset(doc, id);
    // At the deadline the last preparing notice is returned as it is, so the caller's assertion
    // fails with that text and the test does not hang.
    if (sound || sound.error().kind != AudioError::Kind::Preparing ||
        std::chrono::steady_clock::now() > deadline) {
      return sound;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(SoundCache, ClipsOfOneAssetShareOneDecodedSound) {
  DocBuilder b;
  const auto id = b.add_asset(1, "tone.wav", sha_a, "wav", short_wav());
  b.add_layer(10, {testing::clip(1, 0, 100), testing::clip(1, 200, 100)});
  b.add_layer(11, {testing::clip(1, 50, 100)});
  SoundCache cache(std::nullopt, false);
  const auto built = build_mix(b.doc, cache);
  EXPECT_TRUE(built.errors.empty());
  ASSERT_EQ(built.mix->clips.size(), 3u);
  const auto& first = std::get<SharedDecoded>(built.mix->clips[0].sound);
  // Shared pointers compare by address, so this demands one and the same decoded object for all
  // three clips, not merely equal samples.
  for (const auto& c : built.mix->clips) EXPECT_EQ(std::get<SharedDecoded>(c.sound), first);
  EXPECT_EQ(std::get<SharedDecoded>(*cache.sound_for_asset(b.doc, id)), first);
  EXPECT_EQ(first->frames(), 480u);
}

TEST(SoundCache, FailureTexts) {
  DocBuilder b;
  b.add_asset(2, "gone.wav", sha_a, "wav", std::nullopt);
  b.add_asset(3, "noise.wav", sha_b, "wav", std::vector<std::uint8_t>{1, 2, 3, 4});
  SoundCache cache(std::nullopt, false);
  const struct {
    std::uint64_t id;
    std::string expected;
    AudioError::Kind kind;
  } rows[] = {
      {9, "Not found: asset A9", AudioError::Kind::Missing},
      {2, "audio file 'gone.wav' is missing; relink it", AudioError::Kind::Missing},
      {3, "the sound 'noise.wav' cannot be played: unrecognized or unsupported audio format: ",
       AudioError::Kind::Unsupported},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    // The second ask must repeat the text and kind of the first, whether or not the failure was
    // stored.
    for (int ask = 0; ask < 2; ++ask) {
      const auto sound = cache.sound_for_asset(b.doc, core::AssetId{row.id});
      ASSERT_FALSE(sound);
      // The third row's expected text stops before the decoder library's own words, hence the
      // comparison of the beginning alone.
      EXPECT_TRUE(sound.error().text.starts_with(row.expected)) << sound.error().text;
      EXPECT_EQ(sound.error().kind, row.kind);
    }
  }
}

TEST(SoundCache, OutcomesHoldWhileTheContentDigestStays) {
  DocBuilder b;
  const auto id = b.add_asset(1, "a.wav", sha_a, "wav", std::vector<std::uint8_t>{1, 2, 3});
  SoundCache cache(std::nullopt, false);
  const auto failed = cache.sound_for_asset(b.doc, id);
  ASSERT_FALSE(failed);
  // Same digest: the stored failure is returned without decoding the new bytes.
  DocBuilder same;
  same.add_asset(1, "a.wav", sha_a, "wav", short_wav());
  EXPECT_EQ(cache.sound_for_asset(same.doc, id).error(), failed.error());
  // A relinked file has another digest and is resolved anew, and so is the first one again.
  DocBuilder relinked;
  relinked.add_asset(1, "a.wav", sha_b, "wav", short_wav());
  const auto sound = cache.sound_for_asset(relinked.doc, id);
  ASSERT_TRUE(sound) << sound.error().text;
  EXPECT_EQ(std::get<SharedDecoded>(*cache.sound_for_asset(relinked.doc, id)),
            std::get<SharedDecoded>(*sound));
  EXPECT_FALSE(cache.sound_for_asset(b.doc, id));
}

// A total of 0 gives no percentage, which also avoids dividing by it. Fractions are cut off, so
// 999 of 1000 shows 99%, and the figure stays at 99% even when done reaches or passes the total.
// The last row has values for which done × 100 does not fit in 64 bits.
TEST(SoundCache, PreparingNotice) {
  const struct {
    std::uint64_t done;
    std::uint64_t total;
    std::string expected;
  } rows[] = {
      {0, 0, "Preparing the long sound 'x.wav' for playback; it plays once ready."},
      {5, 0, "Preparing the long sound 'x.wav' for playback; it plays once ready."},
      {50, 100, "Preparing the long sound 'x.wav' for playback (50%); it plays once ready."},
      {999, 1000, "Preparing the long sound 'x.wav' for playback (99%); it plays once ready."},
      {100, 100, "Preparing the long sound 'x.wav' for playback (99%); it plays once ready."},
      {UINT64_MAX, UINT64_MAX / 2,
       "Preparing the long sound 'x.wav' for playback (99%); it plays once ready."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.done);
    EXPECT_EQ(preparing_notice("x.wav", row.done, row.total), row.expected);
  }
}

TEST(SoundCache, LongSoundIsPreparedOnItsOwnThread) {
  // One second of 44.1 kHz stereo takes 352,800 bytes as floats, far above this limit of 1000, so
  // the sound takes the way through the disk.
  const EnvVar limit(stream_above_bytes_env, "1000");
  const TempDir dir;
  DocBuilder b;
  const auto id = b.add_asset(1, "long.wav", sha_a, "wav",
                              testing::wav16(44100, 2, testing::sine(44100, 2, 44100)));
  SoundCache cache(dir.path, true);

  // Holding the entry's lock keeps the preparation waiting, so that it can be watched.
  const int held = ::open((dir / (sha_a + ".48k.lock")).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  // A flock lock belongs to the open file description, so the cache's own open of this file has to
  // wait although it happens in the same process.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::string notice =
      "Preparing the long sound 'long.wav' for playback; it plays once ready.";
  EXPECT_EQ(cache.sound_for_asset(b.doc, id).error(), AudioError::preparing(notice));
  EXPECT_EQ(cache.preparing_count(), 1u);
  EXPECT_EQ(cache.sound_for_asset(b.doc, id).error(), AudioError::preparing(notice));
  // The second ask joins the preparation already under way; a count of 2 would mean two workers on
  // one entry.
  EXPECT_EQ(cache.preparing_count(), 1u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The new thread may not have its name yet, so the test polls. Linux keeps 15 characters of a
  // thread name, which is why the text looked for ends in "cach".
  while (!thread_names().contains("kinu-audio-cach") &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(thread_names().contains("kinu-audio-cach"));
  ::close(held);

  // Closing the one descriptor of that open released the lock, so the waiting preparation can go
  // on.
  const auto sound = wait_for_sound(cache, b.doc, id);
  ASSERT_TRUE(sound) << sound.error().text;
  const auto& streamed = std::get<SharedStreamed>(*sound);
  // One second of input: ⌈48000 × 44100 / 44100⌉ = 48000 frames.
  EXPECT_EQ(streamed->frames, 48000u);
  EXPECT_EQ(cache.preparing_count(), 0u);
  EXPECT_EQ(std::get<SharedStreamed>(*cache.sound_for_asset(b.doc, id)), streamed);

  // A later run finds the entry and opens it without a thread.
  SoundCache later(dir.path, true);
  const auto again = later.sound_for_asset(b.doc, id);
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(std::get<SharedStreamed>(*again)->frames, 48000u);
  EXPECT_EQ(later.preparing_count(), 0u);
}

TEST(SoundCache, BackgroundFailureIsReturnedUnchanged) {
  // With a limit of 0 even the 10 ms sound goes through the disk cache.
  const EnvVar limit(stream_above_bytes_env, "0");
  const TempDir dir;
  testing::write_file(dir / "file", {1});
  DocBuilder b;
  const auto id = b.add_asset(1, "long.wav", sha_a, "wav", short_wav());
  // The cache folder's path names a regular file, so making the folder fails. Unlike a permission
  // bit, this also stops a test run as root.
  SoundCache cache(dir / "file", true);
  const auto failed = wait_for_sound(cache, b.doc, id);
  EXPECT_EQ(failed.error().text,
            "cannot make the audio cache folder " + (dir / "file").string() + ": Not a directory");
  EXPECT_EQ(cache.sound_for_asset(b.doc, id).error(), failed.error());
}

TEST(SoundCache, WithoutBackgroundTheCallerPreparesAndWaits) {
  const EnvVar limit(stream_above_bytes_env, "1000");
  const TempDir dir;
  DocBuilder b;
  const auto id = b.add_asset(1, "long.wav", sha_a, "wav",
                              testing::wav16(24000, 1, testing::sine(24000, 1, 12000)));
  SoundCache cache(dir.path, false);
  // The first answer is already the finished sound, so no waiting loop is needed. Half a second of
  // input, 12000 frames at 24 kHz, becomes 24000 frames at 48 kHz.
  const auto sound = cache.sound_for_asset(b.doc, id);
  ASSERT_TRUE(sound) << sound.error().text;
  EXPECT_EQ(std::get<SharedStreamed>(*sound)->frames, 24000u);
  EXPECT_EQ(std::get<SharedStreamed>(*sound)->channels, 1);
  EXPECT_EQ(cache.preparing_count(), 0u);

  const TempDir other;
  testing::write_file(other / "file", {1});
  SoundCache blocked(other / "file", false);
  // When the caller prepares, the reason is wrapped in a sentence naming the sound; the background
  // failure in the test above comes back without that prefix.
  EXPECT_EQ(blocked.sound_for_asset(b.doc, id).error().text,
            "the sound 'long.wav' cannot be played: cannot make the audio cache folder " +
                (other / "file").string() + ": Not a directory");
}

}  // namespace
}  // namespace kinu::audio
