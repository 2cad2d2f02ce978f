// The WAV export over the audio library's mix and mixdown.
#include "export/wav.hpp"

#include "archive/read.hpp"
#include "audio_cache.hpp"
#include "audio_decode.hpp"
#include "audio_mix.hpp"
#include "audio_mixdown.hpp"

namespace kinu::io {

ExportResult export_wav(const core::Document& doc, const std::filesystem::path& path,
                        std::uint32_t start, std::uint32_t end) {
  if (auto ok = check_export_range(doc.root.layers, start, end); !ok)
    return std::unexpected(ok.error());
  // The export's own cache: no folder of the application's, and long sounds prepared right here.
  audio::SoundCache sounds(std::nullopt, false);
  const audio::BuiltMix mix = audio::build_mix(doc, sounds);

  ExportTemp temp = ExportTemp::beside(path);
  // The count is the difference of two timeline positions, not a length converted by itself, so
  // the ranges [0, 10) and [10, 20) meet at the same sample frame without gap or overlap.
  const std::uint64_t first = sample_frame_at(start, doc.stage.fps);
  const std::uint64_t count = sample_frame_at(end, doc.stage.fps) - first;
  if (auto ok = audio::mixdown_wav(*mix.mix, first, count, temp.path()); !ok) {
    return std::unexpected(IoError::format(ok.error().text));
  }
  // The check reads the file back instead of trusting the mixdown's success, so it covers the
  // bytes that were written.
  auto written = read_whole_file_bytes(temp.path());
  if (!written) return std::unexpected(written.error());
  auto decoded = audio::decode_sound(*written, "wav", audio::export_check_memory_limit);
  if (!decoded) return std::unexpected(IoError::format(decoded.error().text));
  // The length must match to the sample frame; there is no tolerance as for video.
  if (decoded->sample_rate != audio::mix_rate_hz || decoded->channels != audio::mix_channels ||
      decoded->frames() != count) {
    return std::unexpected(
        IoError::format("WAV verification failed: unexpected format or length."));
  }
  if (auto ok = temp.replace(path); !ok) return std::unexpected(ok.error());

  ExportReport report;
  report.files = {path};
  // Counted in timeline frames, not sample frames.
  report.frames = end - start;
  report.verified = true;
  // Errors met while building the mix do not stop the export; they reach the caller as notes.
  report.notes = mix.errors;
  return report;
}

}  // namespace kinu::io
