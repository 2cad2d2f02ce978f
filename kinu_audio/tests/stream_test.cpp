/*
 * Checks the way of a sound from decoded samples to streamed playback: resampling to 48 kHz,
 * writing a 16-bit PCM cache entry with its peaks, opening it again, reading it in chunks and
 * evicting old entries. The resampler is held against a slow formula worked out in double
 * precision. The cache tests prepare entries in temporary folders and then inspect, age or damage
 * the files, while the reading tests skip preparation and build a sound over a PCM file whose
 * samples tell their own index. Folder listings are compared as whole sets, so a stray partial
 * file fails a test as surely as a missing one.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <numbers>
#include <thread>

#include "audio_fixture.hpp"
#include "stream/cache.hpp"
#include "stream/read.hpp"
#include "stream/resample.hpp"

namespace kinu::audio {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Progress callback that lets a preparation run to its end; returning false is what cancels one,
// as FailuresLeaveNoPartialFile does.
const PrepareProgress go_on = [](std::uint64_t, std::uint64_t) { return true; };

// The resampler's formula in double precision over the whole signal at once, as an oracle.
std::vector<double> reference_resample(const std::vector<float>& in, std::uint32_t in_rate,
                                       int channels) {
  // The cutoff is a fraction of the input's Nyquist frequency, 0.95 of the lower of the two rates:
  // 96000 Hz gives 0.95 * 48000 / 96000 = 0.475.
  const double cutoff = in_rate > 48000 ? 0.95 * 48000 / in_rate : 0.95;
  // A lower cutoff needs a wider kernel: 12 / 0.95 = 12.63 gives 13 taps a side, and 12 / 0.475 =
  // 25.26 gives 26.
  const auto half = static_cast<std::int64_t>(std::ceil(12.0 / cutoff));
  const std::int64_t frames = static_cast<std::int64_t>(in.size()) / channels;
  // Rounds up, so a started output frame counts: at 44100 Hz, 4410 input frames give exactly 4800
  // and 4411 give 4802.
  const std::int64_t out_frames = (frames * 48000 + in_rate - 1) / in_rate;
  std::vector<double> out;
  for (std::int64_t n = 0; n < out_frames; ++n) {
    // Output frame n lies at input position n * in_rate / 48000. m is the whole part and r the
    // rest in 48000ths; integers keep the position from drifting through rounding.
    const std::int64_t m = n * in_rate / 48000;
    const std::int64_t r = n * in_rate - m * 48000;
    // Rounds the fraction to the nearest 512th. At 44100 Hz, n = 1 has r = 44100 and phase 470; an
    // r close to 48000 rounds up to 512, so phase runs from 0 to 512 inclusive.
    const std::int64_t phase = (512 * r + 24000) / 48000;
    std::vector<double> row(2 * half);
    double sum = 0;
    for (std::int64_t k = 0; k < 2 * half; ++k) {
      // x is the distance in input frames from the output position to tap k. With half = 13 and
      // phase 0, tap 12 is the one at x = 0.
      const double x = static_cast<double>(k - half + 1) - static_cast<double>(phase) / 512;
      // sin(u) / u tends to 1 at zero, where the division itself would give NaN.
      const double sinc = std::abs(x) < 1e-12 ? 1.0
                                              : std::sin(std::numbers::pi * x * cutoff) /
                                                    (std::numbers::pi * x * cutoff);
      // Blackman window: 0.42 + 0.5 + 0.08 = 1 in the middle and 0.42 - 0.5 + 0.08 = 0 at the
      // ends. Beyond them the cosines would rise again, so the value is cut to 0.
      const double window = std::abs(x) < half
                                ? 0.42 + 0.5 * std::cos(std::numbers::pi * x / half) +
                                      0.08 * std::cos(2 * std::numbers::pi * x / half)
                                : 0.0;
      row[k] = sinc * window;
      sum += row[k];
    }
    for (int c = 0; c < channels; ++c) {
      double v = 0;
      for (std::int64_t k = 0; k < 2 * half; ++k) {
        const std::int64_t j = m - half + 1 + k;
        // Frames before the start and past the end count as silence, yet the division is by the
        // sum of the whole row, so the level falls off near both ends.
        if (j >= 0 && j < frames) v += in[j * channels + c] * row[k] / sum;
      }
      out.push_back(v);
    }
  }
  return out;
}

// Feeds the resampler in packets of `packet` frames and finishes it.
std::vector<float> run_resampler(const std::vector<float>& in, std::uint32_t in_rate,
                                 std::uint16_t channels, std::size_t packet) {
  Resampler r = resampler_new(in_rate, 48000, channels);
  std::vector<float> out;
  // at and n count interleaved samples, not frames, so a step is packet * channels. The last
  // packet may be shorter.
  for (std::size_t at = 0; at < in.size(); at += packet * channels) {
    const std::size_t n = std::min(packet * channels, in.size() - at);
    const auto got = resampler_process(r, std::span(in).subspan(at, n));
    out.insert(out.end(), got.begin(), got.end());
  }
  // Output that needs taps beyond the last input frame can come only from the finish call. With
  // passthrough set there is no such tail.
  if (!r.passthrough) {
    const auto rest = pcm_writer_finish(r, true);
    out.insert(out.end(), rest.begin(), rest.end());
  }
  return out;
}

TEST(Resampler, TapsPerSideAndUnitGain) {
  const struct {
    std::uint32_t rate;
    std::uint64_t half;
  } rows[] = {{8000, 13},  {44100, 13},  {48000, 13},  {88200, 24},
              {96000, 26}, {192000, 51}, {384000, 102}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rate);
    const Resampler r = resampler_new(row.rate, 48000, 2);
    EXPECT_EQ(r.half, row.half);
    EXPECT_EQ(r.passthrough, row.rate == 48000);
    // One row of 2 * half taps for each phase from 0 to 512. The 513th row is there because a
    // fraction can round up to a full step.
    ASSERT_EQ(r.table.size(), 513 * 2 * row.half);
    // Looks at every 64th row, nine of them, with the first and the last included.
    for (std::size_t p = 0; p <= 512; p += 64) {
      double sum = 0;
      // A row that sums to 1 passes a steady signal at its own level.
      for (std::size_t k = 0; k < 2 * row.half; ++k) sum += r.table[p * 2 * row.half + k];
      EXPECT_NEAR(sum, 1.0, 1e-5) << "phase " << p;
    }
  }
}

TEST(Resampler, MatchesTheFormulaWhateverThePacketSize) {
  const struct {
    std::uint32_t rate;
    int channels;
  } rows[] = {{44100, 2}, {22050, 1}, {96000, 2}, {8000, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rate);
    // A tenth of a second of a 1 kHz tone, so 4410 frames at 44100 Hz.
    const auto in = testing::sine(static_cast<int>(row.rate), row.channels, row.rate / 10, 1000.0);
    const auto expected = reference_resample(in, row.rate, row.channels);
    const auto whole =
        run_resampler(in, row.rate, static_cast<std::uint16_t>(row.channels), in.size());
    ASSERT_EQ(whole.size(), expected.size());
    double worst = 0;
    for (std::size_t i = 0; i < whole.size(); ++i)
      worst = std::max(worst, std::abs(whole[i] - expected[i]));
    // The resampler's output is float and the formula's is double, so the two can agree only to
    // within a small error.
    EXPECT_LT(worst, 2e-6);
    for (const std::size_t packet : {1, 7, 1152, 4096}) {
      SCOPED_TRACE(packet);
      // Exact equality on purpose: how the input is split must not change a single bit. A packet
      // of one frame is far shorter than the filter, so the history has to be carried over many
      // calls.
      EXPECT_EQ(run_resampler(in, row.rate, static_cast<std::uint16_t>(row.channels), packet),
                whole);
    }
  }
}

TEST(Resampler, NotDelayedAndUnitGainOnASteadySignal) {
  std::vector<float> impulse(4410, 0.0f);
  impulse[0] = 1.0f;
  const auto out = run_resampler(impulse, 44100, 1, 512);
  ASSERT_EQ(out.size(), 4800u);
  // Compared by magnitude, as the filter's side lobes go below zero.
  const auto peak = std::max_element(out.begin(), out.end(),
                                     [](float a, float b) { return std::abs(a) < std::abs(b); });
  // An impulse in input frame 0 must peak in output frame 0. A filter that left its own half width
  // in the output would peak about 14 frames later.
  EXPECT_EQ(peak - out.begin(), 0);

  const std::vector<float> steady(44100, 0.5f);
  const auto level = run_resampler(steady, 44100, 1, 1000);
  ASSERT_EQ(level.size(), 48000u);
  // The ends are left out because the filter reaches into silence there: 13 input frames are about
  // 14 output frames, well within the 100 skipped. At 44.1 kHz the phases repeat every 160 output
  // frames, and 97 shares no factor with 160, so the steps meet every phase.
  for (std::size_t i = 100; i < 47900; i += 97) EXPECT_NEAR(level[i], 0.5f, 1e-6) << i;
}

TEST(DiskCache, EntryNames) {
  const fs::path folder = "/cache";
  // The slash, hyphen, underscore and the two bytes of the accented letter drop out, and 64
  // characters at most are kept. Different keys can therefore share a file name, as the empty key
  // and "--" do here.
  const struct {
    std::string key;
    std::string file;
  } rows[] = {
      {"ab/c-1_2\xC3\xA9", "abc12.48k.pcm"},
      {std::string(80, 'x'), std::string(64, 'x') + ".48k.pcm"},
      {"", ".48k.pcm"},
      {"--", ".48k.pcm"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(audio_cache_key(folder, row.key), folder / row.file);
  }
  EXPECT_EQ(peaks_path_for(folder / "abc12.48k.pcm"), folder / "abc12.48k.peaks");
}

TEST(DiskCache, Quantisation) {
  // Samples are scaled by 32768, rounded with halves away from zero and then limited to 16 bits:
  // 0.25 gives 8192, while 1.0 gives 32768 and is cut to 32767. NaN is stored as 0.
  const struct {
    float sample;
    std::int16_t stored;
  } rows[] = {{1.0f, 32767},       {-1.0f, -32768},    {0.5f / 32768, 1},
              {-0.5f / 32768, -1}, {0.49f / 32768, 0}, {2.0f, 32767},
              {-7.0f, -32768},     {NAN, 0},           {0.25f, 8192}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sample);
    EXPECT_EQ(quantise_cache_sample(row.sample), row.stored);
  }
}

std::vector<std::int16_t> pcm_samples(const fs::path& path) {
  const auto bytes = testing::read_file(path);
  std::vector<std::int16_t> out(bytes.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The low byte comes first. Going through uint16_t turns the bytes FF FF into 65535 and then
    // into -1.
    out[i] = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  }
  return out;
}

TEST(DiskCache, PreparedEntries) {
  const auto stereo_48k = testing::sine(48000, 2, 100);
  const auto six = testing::sine(48000, 6, 960);
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
    std::uint16_t channels;
    std::uint64_t frames;
    // A block of peaks covers 480 frames and a started block counts: 100 frames make 1, 960 make 2
    // and 480000 make 1000.
    std::size_t blocks;
    std::vector<float> samples;  // the source frames the entry must hold exactly; empty: resampled
  } rows[] = {
      {"48 kHz stereo is copied", testing::wav_float(48000, 2, stereo_48k), 2, 100, 1, stereo_48k},
      {"44.1 kHz mono is resampled",
       testing::wav16(44100, 1, testing::sine(44100, 1, 441000)),
       1,
       480000,
       1000,
       {}},
      {"six channels keep the first two", testing::wav_float(48000, 6, six), 2, 960, 2,
       [&] {
         std::vector<float> first_two;
         // Interleaved frame f of six channels starts at sample 6 * f; the entry is to hold its
         // first two and drop the other four.
         for (std::size_t f = 0; f < 960; ++f)
           first_two.insert(first_two.end(), {six[6 * f], six[6 * f + 1]});
         return first_two;
       }()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const TempDir dir;
    const auto sound = prepare_stream_cache(row.file, "wav", dir.path, "k1", go_on);
    ASSERT_TRUE(sound) << sound.error().text;
    // The first star opens the expected, the second follows the shared pointer inside it.
    const StreamedSound& s = **sound;
    EXPECT_EQ(s.channels, row.channels);
    EXPECT_EQ(s.frames, row.frames);
    EXPECT_EQ(s.peaks.size(), row.blocks);
    EXPECT_EQ(s.pcm_path, dir / "k1.48k.pcm");
    EXPECT_EQ(fs::file_size(s.pcm_path), row.frames * row.channels * 2);
    // A header of 16 bytes and then 8 bytes a block, so 1000 blocks make 8016 bytes.
    EXPECT_EQ(fs::file_size(dir / "k1.48k.peaks"), 16 + 8 * row.blocks);
    // The lock file stays behind after a preparation; the partial file must be gone.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"k1.48k.pcm", "k1.48k.peaks", "k1.48k.lock"}));
    // A resampled row has no exact source frames to compare with, so its contents go unchecked
    // here beyond their size.
    if (!row.samples.empty()) {
      std::vector<std::int16_t> expected;
      for (const float v : row.samples) expected.push_back(quantise_cache_sample(v));
      EXPECT_EQ(pcm_samples(s.pcm_path), expected);
    }

    // Opening has nothing but the files to go by, so equal peaks show that they are stored without
    // loss.
    const auto reopened = open_stream_cache(dir.path, "k1");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->peaks, s.peaks);
    EXPECT_EQ(reopened->frames, s.frames);
    EXPECT_EQ(reopened->channels, s.channels);
    EXPECT_EQ(reopened->pcm_path, s.pcm_path);
  }
}

TEST(DiskCache, PeaksOfABlock) {
  const TempDir dir;
  // These 480 frames fill the first block and the three added below start a second. There the NaN
  // is passed over, which leaves -0.75 as the lowest and 0.25 as the highest. The block of 1.5 has
  // 1.0 as its second value, so that side is limited to full scale.
  std::vector<float> samples(480, 1.5f);
  samples.insert(samples.end(), {0.25f, -0.75f, NAN});
  const auto sound =
      prepare_stream_cache(testing::wav_float(48000, 1, samples), "wav", dir.path, "p", go_on);
  ASSERT_TRUE(sound) << sound.error().text;
  EXPECT_EQ((*sound)->peaks, (std::vector<Peak>{{1.5f, 1.0f}, {-0.75f, 0.25f}}));
}

// Writes a prepared entry's files into `dir` with one change made by `spoil`.
struct Spoiled {
  const char* name;
  std::function<void(const fs::path& pcm, const fs::path& peaks)> spoil;
};

TEST(DiskCache, InconsistentEntriesAreNotFound) {
  const auto file = testing::wav16(48000, 2, testing::sine(48000, 2, 1000));
  // Makes a spoiler that overwrites bytes in place from offset `at`, so the file keeps its size
  // and just one header field is wrong: the magic at 0, the channels at 4 or the frame count at 8.
  // The inner lambda holds copies because it runs after this call has returned.
  const auto patch_peaks = [](std::size_t at, std::vector<std::uint8_t> bytes) {
    return [at, bytes](const fs::path&, const fs::path& peaks) {
      auto content = testing::read_file(peaks);
      std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<std::ptrdiff_t>(at));
      testing::write_file(peaks, content);
    };
  };
  // The 1000 frames need 3 blocks of peaks. Eight more bytes make a fourth block and spoil the
  // entry, while seven do not make a block and are let pass. With every bit of the frame count
  // set, frames * channels * 2 wraps round in 64 bits, so a plain product cannot be relied on to
  // check the PCM size.
  const Spoiled rows[] = {
      {"untouched", [](const fs::path&, const fs::path&) {}},
      {"peaks of 15 bytes",
       [](const fs::path&, const fs::path& peaks) { fs::resize_file(peaks, 15); }},
      {"wrong magic", patch_peaks(0, {'K', 'I', 'P', 'X'})},
      {"no channels", patch_peaks(4, {0, 0})},
      {"three channels", patch_peaks(4, {3, 0})},
      {"pcm one byte too long",
       [](const fs::path& pcm, const fs::path&) { fs::resize_file(pcm, fs::file_size(pcm) + 1); }},
      {"one peak block too many",
       [](const fs::path&, const fs::path& peaks) {
         fs::resize_file(peaks, fs::file_size(peaks) + 8);
       }},
      {"a trailing part of a block",
       [](const fs::path&, const fs::path& peaks) {
         fs::resize_file(peaks, fs::file_size(peaks) + 7);
       }},
      {"frames that overflow", patch_peaks(8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"no pcm file", [](const fs::path& pcm, const fs::path&) { fs::remove(pcm); }},
      {"no peaks file", [](const fs::path&, const fs::path& peaks) { fs::remove(peaks); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh folder for each row keeps one row's damage from reaching the next.
    const TempDir dir;
    ASSERT_TRUE(prepare_stream_cache(file, "wav", dir.path, "k", go_on));
    row.spoil(dir / "k.48k.pcm", dir / "k.48k.peaks");
    // These two rows are still expected to open; the others must come back as null.
    const bool whole = std::string(row.name) == "untouched" ||
                       std::string(row.name) == "a trailing part of a block";
    EXPECT_EQ(open_stream_cache(dir.path, "k") != nullptr, whole);
  }
}

TEST(DiskCache, OpeningMarksTheEntryAsUsed) {
  const TempDir dir;
  ASSERT_TRUE(prepare_stream_cache(testing::wav16(48000, 1, std::vector<float>(10, 0.1f)), "wav",
                                   dir.path, "k", go_on));
  const auto pcm = dir / "k.48k.pcm";
  // Eviction goes by the PCM file's write time, so opening an entry has to renew it. The file is
  // aged by 24 hours and must come out more than 23 hours newer, which leaves an hour for any
  // difference between the file system's clock and the program's.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(pcm, old_time);
  ASSERT_TRUE(open_stream_cache(dir.path, "k"));
  EXPECT_GT(fs::last_write_time(pcm), old_time + std::chrono::hours(23));
}

TEST(DiskCache, FailuresLeaveNoPartialFile) {
  const TempDir dir;
  const auto file = testing::wav16(44100, 1, testing::sine(44100, 1, 20000));
  const auto cancelled =
      prepare_stream_cache(file, "wav", dir.path, "k", [](auto...) { return false; });
  EXPECT_EQ(cancelled.error().text, "cancelled");
  const auto broken =
      prepare_stream_cache(std::vector<std::uint8_t>{1, 2, 3}, "wav", dir.path, "k", go_on);
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().text.starts_with("unrecognized or unsupported audio format: "))
      << broken.error().text;
  // Of both failed runs just the lock file is left. It is harmless to keep, whereas deleting it
  // could leave a waiting program locking a file that no longer has that name.
  EXPECT_EQ(dir.names(), std::set<std::string>{"k.48k.lock"});
}

TEST(DiskCache, FolderIsMadeForItsOwnerOnly) {
  const TempDir dir;
  const auto folder = dir / "a" / "b";
  ASSERT_TRUE(prepare_stream_cache(testing::wav16(48000, 1, {0.5f}), "wav", folder, "k", go_on));
  // The outer folder is made on the way to the inner one, and both must be closed to group and
  // others.
  for (const auto& made : {dir / "a", folder}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  // A plain file in the middle of the path makes the folder impossible to create, even for a
  // privileged user, so the test does not depend on permissions.
  testing::write_file(dir / "file", {1});
  const auto blocked =
      prepare_stream_cache(testing::wav16(48000, 1, {0.5f}), "wav", dir / "file" / "c", "k", go_on);
  EXPECT_EQ(blocked.error().text, "cannot make the audio cache folder " +
                                      (dir / "file" / "c").string() + ": Not a directory");
}

TEST(DiskCache, PlantedLinksAreReplacedNotFollowed) {
  const TempDir dir;
  const TempDir elsewhere;
  const auto victim = elsewhere / "victim";
  testing::write_file(victim, {'k', 'e', 'e', 'p'});
  // The links stand on names that belong to this key's entry, and their target lies in another
  // folder. A write through any of them would change the four bytes checked below.
  fs::create_symlink(victim, dir / "k.48k.pcm.part");
  fs::create_symlink(victim, dir / "k.48k.peaks");
  fs::create_symlink(victim, dir / "k.48k.9-9.pcm.part");
  testing::write_file(dir / "other.48k.1-1.pcm.part", {1});

  const auto sound =
      prepare_stream_cache(testing::wav16(48000, 1, {0.5f, 0.25f}), "wav", dir.path, "k", go_on);
  ASSERT_TRUE(sound) << sound.error().text;
  EXPECT_EQ(testing::read_file(victim), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(fs::is_symlink(dir / "k.48k.peaks"));
  // The key's leftovers are cleared; another key's partial file is not this preparation's to touch.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"k.48k.pcm", "k.48k.peaks", "k.48k.lock",
                                                "other.48k.1-1.pcm.part"}));
  EXPECT_TRUE(open_stream_cache(dir.path, "k"));
}

TEST(DiskCache, PreparationsOfOneKeyAtOnceGiveOneCorrectFile) {
  const TempDir dir;
  const auto file = testing::wav16(44100, 2, testing::sine(44100, 2, 88200));
  // A lone run in a folder of its own gives the bytes that the crowded runs must match.
  const TempDir alone;
  const auto expected = prepare_stream_cache(file, "wav", alone.path, "k", go_on);
  ASSERT_TRUE(expected) << expected.error().text;
  const auto expected_pcm = testing::read_file((*expected)->pcm_path);

  std::vector<std::future<std::expected<SharedStreamed, AudioError>>> runs;
  for (int i = 0; i < 4; ++i) {
    // The async policy makes the four runs overlap in threads of their own. With the default
    // policy they might run one after another inside get().
    runs.push_back(std::async(std::launch::async, [&] {
      return prepare_stream_cache(file, "wav", dir.path, "k", go_on);
    }));
  }
  for (auto& run : runs) {
    const auto sound = run.get();
    ASSERT_TRUE(sound) << sound.error().text;
    // 88200 frames at 44100 Hz are two seconds, hence 96000 at 48 kHz.
    EXPECT_EQ((*sound)->frames, 96000u);
  }
  EXPECT_EQ(testing::read_file(dir / "k.48k.pcm"), expected_pcm);
  EXPECT_EQ(testing::read_file(dir / "k.48k.peaks"), testing::read_file(alone / "k.48k.peaks"));
  EXPECT_EQ(dir.names(), (std::set<std::string>{"k.48k.pcm", "k.48k.peaks", "k.48k.lock"}));
}

TEST(DiskCache, PreparationWaitsForTheKeysLockFile) {
  const TempDir dir;
  // Another program's hold on the lock file: a separate open file description, as a second
  // process would have.
  const int held = ::open((dir / "k.48k.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto run = std::async(std::launch::async, [&] {
    return prepare_stream_cache(testing::wav16(48000, 1, {0.5f}), "wav", dir.path, "k", go_on);
  });
  // One frame would be prepared well within 300 ms, so a run still going by then is waiting for
  // the lock. The missing PCM file shows that it has not put the entry in place before getting it.
  EXPECT_EQ(run.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_FALSE(fs::exists(dir / "k.48k.pcm"));
  ::close(held);
  // The close above gives up the lock. Calling get() before it would wait forever, as the run
  // could not finish.
  const auto sound = run.get();
  ASSERT_TRUE(sound) << sound.error().text;
  EXPECT_TRUE(fs::exists(dir / "k.48k.pcm"));
}

// A streamed sound over a PCM file whose sample i holds (i mod 20000) + 1.
SharedStreamed numbered_sound(const fs::path& path, std::uint64_t frames, std::uint16_t channels) {
  std::vector<std::uint8_t> bytes(frames * channels * 2);
  for (std::size_t i = 0; i < frames * channels; ++i) {
    // The values run from 1 to 20000: they fit a signed 16-bit sample, and none is 0, so silence
    // past the end cannot be taken for data.
    const auto v = static_cast<std::uint16_t>(i % 20000 + 1);
    bytes[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  testing::write_file(path, bytes);
  // The peaks stay empty and the reader is left as built, so the first read has to open the file
  // itself.
  auto sound = std::make_shared<StreamedSound>();
  sound->pcm_path = path;
  sound->frames = frames;
  sound->channels = channels;
  return sound;
}

float numbered(std::uint64_t sample_index) {
  // The stored value over 32768, so index 0 gives 1 / 32768. The index counts interleaved samples:
  // in stereo, frame 5 starts at index 10.
  return static_cast<float>(sample_index % 20000 + 1) / 32768.0f;
}

TEST(StreamedReading, SpansAcrossChunksAndPastTheEnd) {
  const TempDir dir;
  const auto sound = numbered_sound(dir / "s.48k.pcm", 100000, 2);
  // A chunk holds 65536 frames. Twelve frames from 65530 take six from chunk 0 and six from chunk
  // 1; twenty from 99990 get ten real frames and ten of silence.
  const struct {
    std::uint64_t start;
    std::size_t frames;
    std::uint64_t sounding;  // frames that exist from `start` on
  } rows[] = {{65530, 12, 12}, {99990, 20, 10}, {0, 3, 3}, {100000, 5, 0}, {250000, 5, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.start);
    // No sample in the file reads as -9, so a place the reader failed to write shows up.
    std::vector<float> out(row.frames * 2, -9.0f);
    read_streamed(*sound, row.start, out);
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i], i / 2 < row.sounding ? numbered(row.start * 2 + i) : 0.0f) << i;
    }
  }
  // Chunk 0 and chunk 1 were read once each; reads past the end touch nothing.
  EXPECT_EQ(sound->reader.disk_reads, 2u);
  // Searched by index, as the order in which the reader holds its chunks is not part of the test.
  const auto last = std::find_if(sound->reader.chunks.begin(), sound->reader.chunks.end(),
                                 [](const StreamReader::Chunk& c) { return c.index == 1; });
  ASSERT_NE(last, sound->reader.chunks.end());
  // The last chunk is short: 100000 - 65536 = 34464 frames of two samples.
  EXPECT_EQ(last->samples.size(), 34464u * 2);
}

TEST(StreamedReading, KeepsTheSixteenLatestChunks) {
  const TempDir dir;
  const auto sound = numbered_sound(dir / "s.48k.pcm", 17 * stream_chunk_frames, 1);
  std::vector<float> one(1);
  // One frame from each of 17 chunks costs 17 disk reads. With room for 16, the last of them
  // pushes out chunk 0.
  for (std::uint64_t c = 0; c < 17; ++c) read_streamed(*sound, c * stream_chunk_frames, one);
  EXPECT_EQ(sound->reader.disk_reads, 17u);
  // Chunk 16 is still held, so the count must not move.
  read_streamed(*sound, 16 * stream_chunk_frames + 5, one);
  EXPECT_EQ(sound->reader.disk_reads, 17u);
  // Chunk 0 has been dropped, so this is the 18th read, and it must give the right data again.
  read_streamed(*sound, 3, one);
  EXPECT_EQ(sound->reader.disk_reads, 18u);
  EXPECT_EQ(one[0], numbered(3));
}

TEST(StreamedReading, AReadFailureSilencesLaterDiskReads) {
  const TempDir dir;
  const auto sound = numbered_sound(dir / "s.48k.pcm", 3 * stream_chunk_frames, 1);
  std::vector<float> out(4, -1.0f);
  read_streamed(*sound, 0, out);
  EXPECT_EQ(out[1], numbered(1));
  fs::remove(sound->pcm_path);
  // The open file still serves chunks; a fresh sound must open the file and fails.
  const auto fresh = numbered_sound(dir / "t.48k.pcm", 3 * stream_chunk_frames, 1);
  fs::remove(fresh->pcm_path);
  read_streamed(*fresh, 0, out);
  EXPECT_EQ(out, std::vector<float>(4, 0.0f));
  ASSERT_TRUE(fresh->reader.read_error);
  EXPECT_EQ(fresh->reader.read_error->text, "No such file or directory");
  // The file is back at its proper size, 3 chunks of 2-byte samples, yet the stored error still
  // decides: the output is silent and disk_reads stays 0.
  testing::write_file(fresh->pcm_path, std::vector<std::uint8_t>(6 * stream_chunk_frames, 1));
  read_streamed(*fresh, stream_chunk_frames, out);
  EXPECT_EQ(out, std::vector<float>(4, 0.0f));
  EXPECT_EQ(fresh->reader.disk_reads, 0u);
}

void make_entry(const TempDir& dir, const std::string& stem, std::uint64_t bytes, int age_hours) {
  const auto pcm = dir / (stem + ".48k.pcm");
  // Written before the time is set below, since writing would renew it. The one-byte peaks file is
  // no valid content; the eviction test never opens these entries.
  testing::write_file(pcm, std::vector<std::uint8_t>(bytes, 0));
  testing::write_file(dir / (stem + ".48k.peaks"), {1});
  fs::last_write_time(pcm, fs::file_time_type::clock::now() - std::chrono::hours(age_hours));
}

TEST(CacheEviction, LeastRecentlyUsedFirst) {
  const TempDir dir;
  make_entry(dir, "first", 8000, 3);
  make_entry(dir, "second", 8000, 2);
  make_entry(dir, "third", 8000, 1);
  testing::write_file(dir / "big.48k.pcm.part", std::vector<std::uint8_t>(50000, 0));
  testing::write_file(dir / ".pcm", std::vector<std::uint8_t>(50000, 0));
  // The PCM files add up to 24000 bytes. Dropping the oldest leaves 16000, which just meets the
  // limit, so the peaks files are not counted. The two stray 50000-byte files are neither counted
  // nor removed.
  evict_audio_cache(dir.path, 16000);
  EXPECT_EQ(dir.names(),
            (std::set<std::string>{"second.48k.pcm", "second.48k.peaks", "third.48k.pcm",
                                   "third.48k.peaks", "big.48k.pcm.part", ".pcm"}));
  // A limit of 0 clears out every entry but still leaves files that are not entries alone.
  evict_audio_cache(dir.path, 0);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"big.48k.pcm.part", ".pcm"}));
  // A folder that does not exist must be passed over without an exception.
  evict_audio_cache(dir / "missing", 0);
}

}  // namespace
}  // namespace kinu::audio
