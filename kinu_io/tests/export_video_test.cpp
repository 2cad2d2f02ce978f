// The video export: the encoder's command, finding the tools, reading the probe's output, and
// whole exports through the installed encoder, checked with the probe's own plain output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>

#include "env_guard.hpp"
#include "export/process.hpp"
#include "export/tools.hpp"
#include "export/video.hpp"
#include "export_fixture.hpp"

namespace kinu::io {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// The encoder's command

TEST(VideoCommand, ArgumentsInOrder) {
  // Both sides are odd, so a pad filter rounds them up to 102 by 52, which yuv420p needs because
  // its colour planes are halved in each direction. Quality 60 is lowered to 51.
  EncoderCommand odd{
      101, 51, {24, 1}, std::nullopt, VideoContainer::Mp4, 60, "/v/.clip.mp4.tmp-1-2.mp4"};
  // Order matters to ffmpeg: options before an -i describe that input and those after the last
  // input describe the output, which is why -pix_fmt appears twice. No output format is named, so
  // ffmpeg goes by the file's ending, and the temporary name has to end in .mp4 too.
  EXPECT_EQ(encoder_arguments(odd), (std::vector<std::string>{"-y",
                                                              "-hide_banner",
                                                              "-loglevel",
                                                              "error",
                                                              "-f",
                                                              "rawvideo",
                                                              "-pix_fmt",
                                                              "rgba",
                                                              "-s",
                                                              "101x51",
                                                              "-framerate",
                                                              "24/1",
                                                              "-i",
                                                              "-",
                                                              "-map",
                                                              "0:v",
                                                              "-vf",
                                                              "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                                                              "-c:v",
                                                              "libx264",
                                                              "-preset",
                                                              "medium",
                                                              "-crf",
                                                              "51",
                                                              "-pix_fmt",
                                                              "yuv420p",
                                                              "-movflags",
                                                              "+faststart",
                                                              "/v/.clip.mp4.tmp-1-2.mp4"}));
  // Even sides need no pad filter. The sound file is the second input, so it is mapped as 1:a
  // after the raw frames at 0:v. For VP9, a bit rate of 0 makes -crf a pure quality setting
  // instead of a cap on quality.
  EncoderCommand sound{
      64, 48,         {30000, 1001}, fs::path("/v/.clip.wav.tmp-1-2"), VideoContainer::Webm,
      70, "/v/o.webm"};
  EXPECT_EQ(encoder_arguments(sound),
            (std::vector<std::string>{"-y",         "-hide_banner",
                                      "-loglevel",  "error",
                                      "-f",         "rawvideo",
                                      "-pix_fmt",   "rgba",
                                      "-s",         "64x48",
                                      "-framerate", "30000/1001",
                                      "-i",         "-",
                                      "-i",         "/v/.clip.wav.tmp-1-2",
                                      "-map",       "0:v",
                                      "-map",       "1:a",
                                      "-c:v",       "libvpx-vp9",
                                      "-b:v",       "0",
                                      "-crf",       "63",
                                      "-pix_fmt",   "yuv420p",
                                      "-c:a",       "libopus",
                                      "-b:a",       "160k",
                                      "/v/o.webm"}));
}

// The upper limit depends on the container, 51 for MP4 and 63 for WebM, so 60 is lowered for the
// first and kept for the second. Zero passes through unchanged in both.
TEST(VideoCommand, QualityLimitsPerContainer) {
  const struct {
    VideoContainer container;
    std::uint32_t crf;
    const char* given;
  } rows[] = {{VideoContainer::Mp4, 60, "51"},
              {VideoContainer::Webm, 60, "60"},
              {VideoContainer::Webm, 70, "63"},
              {VideoContainer::Mp4, 0, "0"},
              {VideoContainer::Webm, 0, "0"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(container_extension(row.container)) + " " + std::to_string(row.crf));
    const auto args = encoder_arguments({2, 2, {24, 1}, std::nullopt, row.container, row.crf, "o"});
    const auto crf = std::find(args.begin(), args.end(), "-crf");
    // Has to be fatal, because the next line reads the element after the match.
    ASSERT_NE(crf, args.end());
    EXPECT_EQ(*(crf + 1), row.given);
  }
}

// Finding the tools

void write_script(const fs::path& path, const std::string& text, mode_t mode = 0755) {
  // The temporary stream is closed at the end of this statement, before the script is run; Linux
  // refuses to execute a file that is still open for writing.
  std::ofstream(path) << text;
  ::chmod(path.c_str(), mode);
}

// Each folder holds a different near miss: a has a directory named ffprobe and an ffmpeg without
// the execute bit, while b and c both have a usable ffprobe, of which the earlier one must win.
TEST(VideoTools, FindOnPathTakesTheFirstFolderWithAProgramFile) {
  const TempDir dir;
  fs::create_directories(dir / "a" / "ffprobe");  // a folder of that name is no program
  fs::create_directories(dir / "b");
  fs::create_directories(dir / "c");
  write_script(dir / "b" / "ffprobe", "#!/bin/sh\n");
  write_script(dir / "c" / "ffprobe", "#!/bin/sh\n");
  write_script(dir / "a" / "ffmpeg", "#!/bin/sh\n", 0644);  // not executable
  // The search follows the link to decide whether it is a program, but returns the link's own path
  // and not its target.
  fs::create_symlink(dir / "b" / "ffprobe", dir / "c" / "ffplay");
  EnvGuard env;
  // The doubled colon leaves an empty part in the list, which must not end the search before it
  // reaches b.
  const std::string path =
      (dir / "a").string() + "::" + (dir / "b").string() + ":" + (dir / "c").string();
  env.set("PATH", path.c_str());
  EXPECT_EQ(find_on_path("ffprobe"), dir / "b" / "ffprobe");
  EXPECT_EQ(find_on_path("ffplay"), dir / "c" / "ffplay");
  EXPECT_EQ(find_on_path("ffmpeg"), std::nullopt);
  EXPECT_EQ(find_on_path("ffprobe.exe"), std::nullopt);
  env.set("PATH", nullptr);
  EXPECT_EQ(find_on_path("ffprobe"), std::nullopt);
}

// Reading the probe's output

TEST(VideoProbe, OutputReadIntoWhatWasFound) {
  // The expected values are frames, width, height, container duration, whether there is sound, and
  // the sound's duration. Numbers may come as JSON numbers or as strings. A sound duration of
  // "N/A" falls back to the DURATION tag, and if neither gives a length it stays empty; the
  // container's duration is not used in its place.
  const struct {
    const char* name;
    const char* json;
    ProbeInfo info;
  } rows[] = {
      {"video and sound",
       R"({"streams": [{"codec_type": "video", "nb_read_frames": "120", "width": 640, "height": 360},
                       {"codec_type": "audio", "duration": "4.000000"}], "format": {"duration": "4.021"}})",
       {120, 640, 360, 4.021, true, 4.0}},
      {"sound duration from its tag",
       R"({"streams": [{"codec_type": "audio", "duration": "N/A", "tags": {"DURATION": "00:01:02.500000000"}}]})",
       {0, 0, 0, 0.0, true, 62.5}},
      {"sound duration as a number",
       R"({"streams": [{"codec_type": "audio", "duration": 3.5}]})",
       {0, 0, 0, 0.0, true, 3.5}},
      {"sound without a length",
       R"({"streams": [{"codec_type": "audio"}], "format": {"duration": 2}})",
       {0, 0, 0, 2.0, true, std::nullopt}},
      {"missing and oddly typed members",
       R"({"streams": [{"codec_type": "video", "width": 640.0, "height": -2}, {"width": 9}, 7], "format": 1})",
       {0, 0, 0, 0.0, false, std::nullopt}},
      {"frames as a number, cut and saturated",
       R"({"streams": [{"codec_type": "video", "nb_read_frames": 1e30, "width": 4294967298, "height": 2}]})",
       {UINT64_MAX, 2, 2, 0.0, false, std::nullopt}},
      {"a later video stream wins",
       R"({"streams": [{"codec_type": "video", "nb_read_frames": 3.7, "width": 8, "height": 8},
                       {"codec_type": "video", "nb_read_frames": "5", "width": 4, "height": 2},
                       {"codec_type": "data"}]})",
       {5, 4, 2, 0.0, false, std::nullopt}},
      {"no streams", R"({"format": {"duration": "x"}})", {0, 0, 0, 0.0, false, std::nullopt}},
  };
  // Unusable members count as zero instead of failing: 640.0 is no whole number, -2 is negative,
  // and the bare 7 in the stream list is passed over. The frame count saturates, so 1e30 becomes
  // UINT64_MAX, while a width is cut to 32 bits, so 4294967298, which is 2^32 + 2, becomes 2.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto json = parse_json_value(row.json);
    ASSERT_TRUE(json) << json.error().text();
    EXPECT_EQ(probe_info_from(*json), row.info);
  }
}

// Up to three parts separated by colons, each step to the left worth 60 times more: 00:01:02.5 is
// 60 + 2.5 = 62.5. Spaces around the text and a leading plus are accepted. An empty part, as in
// "1:", or a fourth part gives no value.
TEST(VideoProbe, ClockTimes) {
  const struct {
    const char* text;
    std::optional<double> seconds;
  } rows[] = {{"00:01:02.500000000", 62.5}, {"4.25", 4.25},  {"1:2:3:4", std::nullopt},
              {" 01:00:00 ", 3600.0},       {"2:30", 150.0}, {"x", std::nullopt},
              {"1:", std::nullopt},         {"+1.5", 1.5}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // Compared exactly, which works because each expected value has an exact binary form.
    EXPECT_EQ(clock_time_seconds(row.text), row.seconds);
  }
}

// Three kinds of failure stay distinguishable: a bad exit carries the probe's error output with
// the outer white space trimmed, unreadable output carries the JSON reader's message and position,
// and a program that cannot be started keeps its system error code. The video itself is never
// created, as the scripts do not open it.
TEST(VideoProbe, FailuresCarryTheProbesWordsOrTheReadersMessage) {
  const TempDir dir;
  write_script(dir / "bad-exit", "#!/bin/sh\necho '  cannot open the file \t' >&2\nexit 3\n");
  write_script(dir / "not-json", "#!/bin/sh\necho 'streams: none'\n");
  EXPECT_EQ(verify_video(dir / "bad-exit", dir / "v.mp4").error(),
            IoError::format("ffprobe failed: cannot open the file"));
  const auto r = verify_video(dir / "not-json", dir / "v.mp4");
  ASSERT_FALSE(r);
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(r.error().message.rfind("ffprobe output: ", 0), 0u) << r.error().message;
  EXPECT_NE(r.error().message.find(" at line 1 column "), std::string::npos) << r.error().message;
  EXPECT_EQ(verify_video(dir / "missing", dir / "v.mp4").error().code,
            std::errc::no_such_file_or_directory);
}

TEST(VideoProbe, ProbeIsGivenExactlyItsArgumentsWithoutAShell) {
  const TempDir dir;
  // A stand-in probe that notes its arguments one per line and answers with an empty object.
  write_script(
      dir / "note-args",
      "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\necho '{}'\n");
  // A shell would split this path at its spaces, run the part in $( ) and end the command at the
  // semicolon. Arriving as a single unchanged argument shows that no shell was involved.
  const fs::path video = "/some where/$(touch x); v.mp4";
  const auto r = verify_video(dir / "note-args", video);
  ASSERT_TRUE(r) << io_error_text(r.error());
  // An empty object is a valid answer and leaves the result at its defaults.
  EXPECT_EQ(*r, ProbeInfo{});
  std::vector<std::string> given;
  std::istringstream lines(
      std::string(reinterpret_cast<const char*>(read_bytes(dir / "note-args.args").data()),
                  read_bytes(dir / "note-args.args").size()));
  for (std::string line; std::getline(lines, line);) given.push_back(line);
  // The written-out list pins the arguments themselves; the comparison after it ties
  // probe_arguments to what verify_video really passes.
  EXPECT_EQ(given, (std::vector<std::string>{
                       "-v", "error", "-count_frames", "-show_entries",
                       "stream=codec_type,nb_read_frames,width,height,duration:stream_tags="
                       "DURATION:format=duration",
                       "-of", "json", video.native()}));
  EXPECT_EQ(given, probe_arguments(video));
}

// Whole exports through the installed encoder

// "key=value" lines of the probe's plain output for one kind of stream.
std::map<std::string, std::string> probe_streams(const fs::path& probe, const fs::path& video,
                                                 const char* select, const char* entries) {
  // With -count_frames the probe decodes the stream to fill in nb_read_frames, so the number is of
  // frames that could be read, not one claimed by the header. The wrapper lines around each stream
  // are turned off, which leaves plain key=value lines.
  auto child = ChildProcess::start(
      probe,
      {"-v", "error", "-count_frames", "-select_streams", select, "-show_entries", entries, "-of",
       "default=noprint_wrappers=1", video.native()},
      ChildStream::Null, ChildStream::Collect, ChildStream::Collect);
  std::map<std::string, std::string> out;
  // Output is read only after wait has returned 0. Any failure gives an empty map, so callers that
  // use at() fail by exception, and an empty result alone does not prove that a stream is absent.
  if (!child || child->wait() != 0) return out;
  std::istringstream lines(child->output());
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    // With several matching streams a later value replaces an earlier one, so the selector should
    // pick out a single stream.
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// The first frame decoded back to RGB by the encoder program.
std::vector<std::uint8_t> first_frame_rgb(const fs::path& encoder, const fs::path& video) {
  // Raw rgb24 has no header and three bytes per pixel, so the size of the result is width * height
  // * 3. A failed run gives an empty vector, which the caller's size check catches.
  auto child = ChildProcess::start(encoder,
                                   {"-v", "error", "-i", video.native(), "-frames:v", "1", "-f",
                                    "rawvideo", "-pix_fmt", "rgb24", "-"},
                                   ChildStream::Null, ChildStream::Collect, ChildStream::Collect);
  if (!child || child->wait() != 0) return {};
  return {child->output().begin(), child->output().end()};
}

// Runs real exports of the six-frame document and skips them where the tools are not installed.
// The test bodies use encoder and probe without checking them, which relies on the skip in SetUp
// keeping a body from running.
class VideoExportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    encoder = find_on_path(encoder_program);
    probe = find_on_path(probe_program);
    if (!encoder || !probe) GTEST_SKIP() << "ffmpeg and ffprobe are not on the search path";
  }
  VideoOptions options(const fs::path& path, VideoContainer container) const {
    // The whole document at full scale with quality 23; tests change single fields of the result
    // to provoke a refusal or a failure.
    return VideoOptions{path, *encoder, 1.0, 0, doc_frames, 23, container};
  }
  TempDir dir;
  std::optional<fs::path> encoder;
  std::optional<fs::path> probe;
};

// Covers both notes at once. 47 by 31 is rounded up to 48 by 32, and the sound's length is
// reported beside the 6 / 24 = 0.250 s of video.
TEST_F(VideoExportFixture, Mp4WithSoundPaddedToEvenSides) {
  core::Document doc = animated_doc();
  doc.stage.width = 47;
  doc.stage.height = 31;
  const auto path = dir / "walk.mp4";
  write_bytes(dir / ".walk.mp4", {1, 2, 3});  // the user's own hidden file beside the target
  ExportProgress progress;
  const auto r = export_video(doc, options(path, VideoContainer::Mp4), progress);
  ASSERT_TRUE(r) << io_error_text(r.error());
  ASSERT_EQ(r->notes.size(), 2u);
  EXPECT_EQ(r->notes[0], "Padded 47\u00d731 to 48\u00d732 (H.264/VP9 4:2:0 needs even sizes).");
  // Only the start and end of the note are fixed. AAC stores sound in blocks of 1024 samples, so
  // the decoded length need not equal the 12000 samples of the mix.
  EXPECT_EQ(r->notes[1].rfind("Audio track 0.", 0), 0u) << r->notes[1];
  EXPECT_NE(r->notes[1].find(" s for 0.250 s of video."), std::string::npos) << r->notes[1];
  EXPECT_EQ(export_report_text(r),
            "1 file(s), 6 frame(s), 48\u00d732, verified by decoding \u2014 " + r->notes[0] + "; " +
                r->notes[1]);
  EXPECT_EQ(progress.done.load(), 6u);

  const auto video =
      probe_streams(*probe, path, "v:0", "stream=codec_name,nb_read_frames,width,height");
  EXPECT_EQ(video.at("codec_name"), "h264");
  EXPECT_EQ(video.at("nb_read_frames"), "6");
  EXPECT_EQ(video.at("width"), "48");
  EXPECT_EQ(video.at("height"), "32");
  EXPECT_EQ(probe_streams(*probe, path, "a", "stream=codec_name").at("codec_name"), "aac");
  // The square's middle is still red after the lossy round trip.
  const auto rgb = first_frame_rgb(*encoder, path);
  ASSERT_EQ(rgb.size(), 48u * 32 * 3);
  // Column 7 of row 15, three bytes per pixel. The row length is the padded 48, not the stage's
  // 47.
  const std::uint8_t* middle = &rgb[(15 * 48 + 7) * 3];
  EXPECT_GT(middle[0], 200);
  EXPECT_LT(middle[1], 60);
  EXPECT_LT(middle[2], 60);

  EXPECT_EQ(read_bytes(dir / ".walk.mp4"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(temp_names(dir).empty());
}

TEST_F(VideoExportFixture, WebmWithoutSound) {
  core::Document doc = animated_doc();
  // The last layer carries the sound, so without it no audio stream is written and the report has
  // no note.
  doc.root.layers.pop_back();
  const auto path = dir / "walk.webm";
  ExportProgress progress;
  const auto r = export_video(doc, options(path, VideoContainer::Webm), progress);
  ASSERT_TRUE(r) << io_error_text(r.error());
  EXPECT_EQ(export_report_text(r), "1 file(s), 6 frame(s), 48\u00d732, verified by decoding");
  const auto video = probe_streams(*probe, path, "v:0", "stream=codec_name,nb_read_frames");
  EXPECT_EQ(video.at("codec_name"), "vp9");
  EXPECT_EQ(video.at("nb_read_frames"), "6");
  // An empty map means no audio here because the same file was probed successfully just above.
  EXPECT_TRUE(probe_streams(*probe, path, "a", "stream=codec_name").empty());
  EXPECT_TRUE(temp_names(dir).empty());
}

TEST_F(VideoExportFixture, WithoutTheProbeTheVideoIsDeliveredUnverified) {
  EnvGuard env;
  // Hides only the probe. The encoder was looked up in SetUp, before PATH was replaced, and is
  // passed on by its full path.
  env.set("PATH", dir.path.c_str());
  core::Document doc = animated_doc();
  doc.root.layers.pop_back();
  const auto path = dir / "walk.mp4";
  ExportProgress progress;
  const auto r = export_video(doc, options(path, VideoContainer::Mp4), progress);
  ASSERT_TRUE(r) << io_error_text(r.error());
  EXPECT_EQ(
      export_report_text(r),
      "1 file(s), 6 frame(s), 48\u00d732, NOT verified \u2014 ffprobe not found: the video was NOT decoded for "
      "verification.");
  EXPECT_TRUE(fs::file_size(path) > 0);
}

// The encoder can fail at three points: after taking all the frames, while they are being written,
// and before it starts. In each case the old target keeps its bytes and the message names the
// stage.
TEST_F(VideoExportFixture, EncoderFailuresLeaveTheTargetAndNoTemporaryFile) {
  // Reads its input to the end before failing, so the frames are all accepted and the error comes
  // from the exit status.
  write_script(dir / "fails",
               "#!/bin/sh\ncat >/dev/null\necho \"  Unknown encoder 'x' \" >&2\nexit 1\n");
  // Exits without reading anything, so that writing frames to it breaks the pipe.
  write_script(dir / "stops-reading",
               "#!/bin/sh\necho 'Invalid data found when processing input' >&2\nexit 1\n");
  const auto path = dir / "keep.mp4";
  write_bytes(path, {9, 9});
  const struct {
    const char* name;
    fs::path encoder;
    double scale;
    std::string text;
  } rows[] = {
      {"exits with an error", dir / "fails", 1.0, "ffmpeg failed: Unknown encoder 'x'"},
      {"stops reading", dir / "stops-reading", 8.0,
       "ffmpeg stopped accepting frames (Broken pipe (os error 32)): Invalid data found when processing input"},
      {"cannot start", dir / "missing", 1.0,
       "could not start ffmpeg: No such file or directory (os error 2)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    VideoOptions o = options(path, VideoContainer::Mp4);
    o.encoder = row.encoder;
    o.scale = row.scale;
    ExportProgress progress;
    const auto r = export_video(animated_doc(), o, progress);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), IoError::format(row.text));
    EXPECT_EQ(read_bytes(path), (std::vector<std::uint8_t>{9, 9}));
    EXPECT_TRUE(temp_names(dir).empty());
  }
}

// The end is exclusive, so 6 is the last valid one and 7 is refused. An empty range gets the same
// message, and a scale of 9.0 is 900%, past the limit of 800%.
TEST_F(VideoExportFixture, RefusalsAndCancel) {
  const auto path = dir / "keep.mp4";
  write_bytes(path, {9, 9});
  ExportProgress progress;
  VideoOptions past = options(path, VideoContainer::Mp4);
  past.end = doc_frames + 1;
  VideoOptions empty = options(path, VideoContainer::Mp4);
  empty.start = empty.end = 2;
  VideoOptions scaled = options(path, VideoContainer::Mp4);
  scaled.scale = 9.0;
  EXPECT_EQ(export_video(animated_doc(), past, progress).error(),
            IoError::format("Invalid frame range (timeline has 6 frames)."));
  EXPECT_EQ(export_video(animated_doc(), empty, progress).error(),
            IoError::format("Invalid frame range (timeline has 6 frames)."));
  EXPECT_EQ(export_video(animated_doc(), scaled, progress).error(),
            IoError::format("Export scale must be between 1% and 800%."));
  ExportProgress cancelled;
  cancelled.cancel = true;
  EXPECT_EQ(export_video(animated_doc(), options(path, VideoContainer::Webm), cancelled).error(),
            IoError::cancelled());
  EXPECT_EQ(read_bytes(path), (std::vector<std::uint8_t>{9, 9}));
  // No refusal may leave anything beside the target, not even a temporary file.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"keep.mp4"}));
}

}  // namespace
}  // namespace kinu::io
