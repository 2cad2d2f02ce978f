// The video export through the encoder and its probe.
#include "export/video.hpp"

#include <cmath>

#include "audio_cache.hpp"
#include "audio_mix.hpp"
#include "audio_mixdown.hpp"
#include "export/process.hpp"
#include "export/tools.hpp"

namespace kinu::io {

namespace fs = std::filesystem;

std::string_view container_extension(VideoContainer container) {
  return container == VideoContainer::Mp4 ? "mp4" : "webm";
}

// The order matters: options placed before an "-i" describe that input. Raw frames carry no
// header, so pixel format, size and rate must be stated before the standard input is named.
std::vector<std::string> encoder_arguments(const EncoderCommand& c) {
  std::vector<std::string> a = {
      "-y",         "-hide_banner",
      "-loglevel",  "error",
      "-f",         "rawvideo",
      "-pix_fmt",   "rgba",
      "-s",         std::to_string(c.width) + "x" + std::to_string(c.height),
      "-framerate", std::to_string(c.fps.num) + "/" + std::to_string(c.fps.den),
      "-i",         "-"};
  // The sound has to be the second input, because the mapping below refers to it as "1:a" and to
  // the frames as "0:v".
  if (c.sound) a.insert(a.end(), {"-i", c.sound->native()});
  a.insert(a.end(), {"-map", "0:v"});
  if (c.sound) a.insert(a.end(), {"-map", "1:a"});
  // yuv420p stores colour at half the width and height, so both sides must be even. A 101x50 frame
  // becomes 102x50, with the added column at the right edge.
  if (c.width % 2 != 0 || c.height % 2 != 0)
    a.insert(a.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2"});
  if (c.container == VideoContainer::Mp4) {
    // A crf above the container's limit is lowered to it, so 60 becomes 51 here. The faststart
    // flag puts the index at the front of the file, so playback can begin before all of it has
    // loaded.
    a.insert(a.end(), {"-c:v", "libx264", "-preset", "medium", "-crf",
                       std::to_string(std::min(c.crf, mp4_crf_max)), "-pix_fmt", "yuv420p",
                       "-movflags", "+faststart"});
    if (c.sound) a.insert(a.end(), {"-c:a", "aac", "-b:a", "192k"});
  } else {
    // For VP9 a video bitrate of 0 makes crf a pure quality setting; with another bitrate it would
    // be held to that rate.
    a.insert(a.end(), {"-c:v", "libvpx-vp9", "-b:v", "0", "-crf",
                       std::to_string(std::min(c.crf, webm_crf_max)), "-pix_fmt", "yuv420p"});
    if (c.sound) a.insert(a.end(), {"-c:a", "libopus", "-b:a", "160k"});
  }
  // The output comes last, since the encoder applies the options before it to this file.
  a.push_back(c.output.native());
  return a;
}

namespace {

// One and a half frame durations plus this much is allowed between the probed and the planned
// length.
constexpr double duration_slack_secs = 0.03;

// Must round as the pad filter in encoder_arguments does, because the probed size is compared with
// this result.
std::uint32_t even_side(std::uint32_t side) { return side % 2 == 0 ? side : side + 1; }

const char* bool_text(bool b) { return b ? "true" : "false"; }

}  // namespace

ExportResult export_video(const core::Document& doc, const VideoOptions& options,
                          ExportProgress& progress) {
  const std::uint32_t length = core::timeline_length(doc.root.layers);
  // An empty or reversed range is refused first, so the subtraction below cannot wrap and n is at
  // least 1.
  if (options.end <= options.start || options.end > length) {
    return std::unexpected(IoError::format("Invalid frame range (timeline has " +
                                           std::to_string(length) + " frames)."));
  }
  // The dialog offers only 1 % to 800 %, but the job record may say anything.
  if (auto ok = check_export_scale(options.scale); !ok) return std::unexpected(ok.error());
  const std::uint32_t n = options.end - options.start;
  const core::Fps fps = doc.stage.fps;

  // The size follows from the stage and the scale; nothing is rendered to learn it.
  const ExportSize size = export_frame_size(doc.stage, options.scale);
  const std::uint32_t w = size.width;
  const std::uint32_t h = size.height;
  // Frames are rendered and fed at w × h; the even sides are what the finished file should have,
  // used for the note, the check and the report.
  const std::uint32_t encoded_w = even_side(w);
  const std::uint32_t encoded_h = even_side(h);
  ExportReport report;
  if (encoded_w != w || encoded_h != h) {
    report.notes.push_back("Padded " + std::to_string(w) + "\u00d7" + std::to_string(h) + " to " +
                           std::to_string(encoded_w) + "\u00d7" + std::to_string(encoded_h) +
                           " (H.264/VP9 4:2:0 needs even sizes).");
  }

  audio::SoundCache sounds(std::nullopt, false);
  const audio::BuiltMix mix = audio::build_mix(doc, sounds);
  report.notes.insert(report.notes.end(), mix.errors.begin(), mix.errors.end());
  const std::uint64_t first = sample_frame_at(options.start, fps);
  const std::uint64_t last = sample_frame_at(options.end, fps);
  std::optional<ExportTemp> sound;
  // Without clips no sound file is made, the encoder gets no second input, and the check below
  // expects a video without audio.
  if (!mix.mix->clips.empty()) {
    fs::path sound_target = options.path;
    sound_target.replace_extension("wav");
    sound.emplace(ExportTemp::beside(sound_target));
    if (auto ok = audio::mixdown_wav(*mix.mix, first, last - first, sound->path()); !ok) {
      return std::unexpected(IoError::format(ok.error().text));
    }
  }

  // A name of our own, unique per export, that keeps the container's extension for the encoder.
  std::string suffix = ".";
  suffix += container_extension(options.container);
  ExportTemp video = ExportTemp::beside(options.path, suffix);
  EncoderCommand command;
  command.width = w;
  command.height = h;
  command.fps = fps;
  if (sound) command.sound = sound->path();
  command.container = options.container;
  command.crf = options.crf;
  command.output = video.path();
  // Frames go in through the pipe, and the standard error is collected for the messages below.
  auto encoder = ChildProcess::start(options.encoder, encoder_arguments(command), ChildStream::Pipe,
                                     ChildStream::Null, ChildStream::Collect);
  if (!encoder)
    return std::unexpected(IoError::format("could not start ffmpeg: " + encoder.error().message));

  render::RenderCache cache = render::new_render_cache();
  for (std::uint32_t i = 0; i < n; ++i) {
    // Asked before each frame is rendered, with i frames already fed. A cancel closes the pipe,
    // kills the encoder and waits for it, so no child process is left behind.
    if (!progress.report(i, n)) {
      encoder->close_input();
      encoder->kill();
      (void)encoder->wait();
      return std::unexpected(IoError::cancelled());
    }
    auto frame = render_export_frame(doc, cache, options.start + i, false, options.scale);
    if (!frame) {
      encoder->close_input();
      encoder->kill();
      (void)encoder->wait();
      return std::unexpected(frame.error());
    }
    // The encoder is not killed here: with its input closed it can end by itself, and waiting
    // first lets its error text be read for the message.
    if (auto fed = encoder->write_input(frame->rgba); !fed) {
      encoder->close_input();
      (void)encoder->wait();
      return std::unexpected(IoError::format("ffmpeg stopped accepting frames (" +
                                             IoError::system(fed.error()).message +
                                             "): " + child_text(encoder->errors())));
    }
  }
  // Closing the input tells the encoder that the last frame has come; without it, the encoder
  // would go on reading and the wait would not end. The answer to the final progress call is
  // ignored, so a cancel there has no effect.
  encoder->close_input();
  (void)progress.report(n, n);
  auto exit = encoder->wait();
  if (!exit) return std::unexpected(exit.error());
  // The encoder reads this file while it runs, so it is removed only after the wait. The optional
  // itself stays filled, which sound_given relies on below.
  if (sound) sound->remove();
  if (*exit != 0)
    return std::unexpected(IoError::format("ffmpeg failed: " + child_text(encoder->errors())));

  // Seconds are frames × den / num: 300 frames at 30000/1001 make 10.01 s. The cast keeps the
  // division from being done in integers.
  const double expected_secs = static_cast<double>(n) * fps.den / fps.num;
  const std::optional<fs::path> probe = find_on_path(probe_program);
  // A missing probe does not fail the export: the video still replaces the target, but with a note
  // and with verified left false.
  if (!probe) {
    report.notes.push_back("ffprobe not found: the video was NOT decoded for verification.");
  } else {
    auto info = verify_video(*probe, video.path());
    if (!info) return std::unexpected(info.error());
    // At 24/1 this is 1.5 / 24 + 0.03 = 0.0925 s.
    const double tolerance = 1.5 * fps.den / fps.num + duration_slack_secs;
    const bool sound_given = sound.has_value();
    // Frame count and size must match exactly, the duration within the tolerance. The duration
    // test is negated so that a NaN, which the probe's text may yield, fails it.
    if (info->frames != n || info->width != encoded_w || info->height != encoded_h ||
        !(std::abs(info->duration - expected_secs) <= tolerance) ||
        info->has_audio != sound_given) {
      return std::unexpected(IoError::format(
          "Video verification failed: decoded " + std::to_string(info->frames) + " frames " +
          std::to_string(info->width) + "x" + std::to_string(info->height) + " " +
          fixed_text(info->duration, 3) + "s (audio: " + bool_text(info->has_audio) +
          "), expected " + std::to_string(n) + " frames " + std::to_string(encoded_w) + "x" +
          std::to_string(encoded_h) + " " + fixed_text(expected_secs, 3) +
          "s (audio: " + bool_text(sound_given) + ")."));
    }
    // The audio length is only reported, not compared with the video's, and a file that does not
    // state it still passes.
    if (info->has_audio) {
      report.notes.push_back(info->audio_duration
                                 ? "Audio track " + fixed_text(*info->audio_duration, 3) +
                                       " s for " + fixed_text(expected_secs, 3) + " s of video."
                                 : "Audio track present (the file does not state its length) for " +
                                       fixed_text(expected_secs, 3) + " s of video.");
    }
  }
  // Every failure above returns before this step, so the target is not replaced by a video that
  // failed to encode or did not pass its check.
  if (auto ok = video.replace(options.path); !ok) return std::unexpected(ok.error());

  report.files = {options.path};
  report.frames = n;
  // The padded size is reported, as that is what the file holds.
  report.width = encoded_w;
  report.height = encoded_h;
  report.verified = probe.has_value();
  return report;
}

}  // namespace kinu::io
