// Finding the video tools and probing a video.
#include "export/tools.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "export/process.hpp"
#include "text.hpp"

namespace kinu::io {

namespace fs = std::filesystem;

// Finding

std::optional<fs::path> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  for (;;) {
    // On the last folder there is no colon, so substr with npos takes all that is left, and the
    // loop ends only after that folder has been tried. "/a::/b" gives "/a", an empty entry and
    // "/b".
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) {
      fs::path candidate = fs::path(std::string(folder)) / std::string(name);
      struct stat st {};
      // The regular file test is needed because access with X_OK also succeeds on a folder that
      // may be entered.
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

// Reading the probe's output

namespace {

// A decimal number as the probe writes it: an optional sign, digits with a fraction and an
// exponent, or inf and nan; nothing may precede or follow it.
std::optional<double> decimal_number(std::string_view text) {
  // from_chars takes a minus but refuses a plus, so the plus is removed by hand; the second test
  // keeps "+-5" from being read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  const auto r =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // Stopping short of the end counts as failure, so "12.5s" gives none rather than 12.5, and so
  // does a number out of a double's range.
  if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// A JSON number, or a text that reads as a decimal number.
std::optional<double> number_or_text(const JsonValue& v) {
  if (v.is_number()) return v.as_double();
  if (v.kind() == core::json::Kind::string) return decimal_number(v.as_string());
  return std::nullopt;
}

// Fractions cut off, negatives and NaN to 0, values past the range to its largest.
std::uint64_t saturating_whole(double v) {
  // Written as a negated comparison because any comparison with NaN is false, which sends NaN to 0
  // as well.
  if (!(v > 0.0)) return 0;
  // The bound is 2^64, the first double too large for the result; casting it or anything above
  // would be undefined.
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

// A side given as text, a fraction or a negative number is not an unsigned integer and gives 0.
std::uint32_t side_of(const JsonValue& v) {
  if (v.kind() != core::json::Kind::unsigned_integer) return 0;
  return static_cast<std::uint32_t>(v.as_unsigned());  // the low 32 bits
}

}  // namespace

std::optional<double> clock_time_seconds(std::string_view text) {
  text = core::trim_white_space(text);
  // From the right: seconds, then minutes, then everything before as hours.
  double parts[3] = {0.0, 0.0, 0.0};
  // "01:02:03.5" fills parts with 3.5, 2 and 1, which makes 3600 + 120 + 3.5 = 3723.5. The third
  // round looks for no colon, so in "1:2:3:4" the hours would be "1:2", which decimal_number
  // refuses.
  for (int i = 0; i < 3; ++i) {
    const std::size_t colon = i < 2 ? text.rfind(':') : std::string_view::npos;
    const std::string_view piece = colon == std::string_view::npos ? text : text.substr(colon + 1);
    const auto value = decimal_number(piece);
    if (!value) return std::nullopt;
    parts[i] = *value;
    if (colon == std::string_view::npos) break;
    text = text.substr(0, colon);
  }
  const double seconds = parts[2] * 3600.0 + parts[1] * 60.0 + parts[0];
  // decimal_number lets inf and nan through, so the sum is tested here.
  if (!std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

ProbeInfo probe_info_from(const JsonValue& output) {
  ProbeInfo info;
  const JsonValue& streams = json_member(output, "streams");
  if (streams.kind() == core::json::Kind::array) {
    // With several streams of one kind, the values of the last one stand.
    for (const JsonValue& stream : streams.as_array()) {
      const JsonValue& type = json_member(stream, "codec_type");
      if (type.kind() != core::json::Kind::string) continue;
      if (type.as_string() == "video") {
        info.frames =
            saturating_whole(number_or_text(json_member(stream, "nb_read_frames")).value_or(0.0));
        info.width = side_of(json_member(stream, "width"));
        info.height = side_of(json_member(stream, "height"));
      } else if (type.as_string() == "audio") {
        info.has_audio = true;
        const JsonValue& duration = json_member(stream, "duration");
        std::optional<double> seconds;
        // The length is looked for as text, then as a number, then in the stream's tag; a text
        // such as "N/A" does not end the search.
        if (duration.kind() == core::json::Kind::string)
          seconds = decimal_number(duration.as_string());
        if (!seconds && duration.is_number()) seconds = duration.as_double();
        if (!seconds) {
          const JsonValue& tag = json_member(json_member(stream, "tags"), "DURATION");
          if (tag.kind() == core::json::Kind::string) seconds = clock_time_seconds(tag.as_string());
        }
        info.audio_duration = seconds;
      }
    }
  }
  info.duration =
      number_or_text(json_member(json_member(output, "format"), "duration")).value_or(0.0);
  return info;
}

// Probing

std::vector<std::string> probe_arguments(const fs::path& video) {
  // -count_frames makes the probe read the streams through to fill nb_read_frames, so the count
  // does not rest on a header. The entries asked for are the ones probe_info_from reads; change
  // both together.
  return {
      "-v",
      "error",
      "-count_frames",
      "-show_entries",
      "stream=codec_type,nb_read_frames,width,height,duration:stream_tags=DURATION:format=duration",
      "-of",
      "json",
      video.native()};
}

std::expected<ProbeInfo, IoError> verify_video(const fs::path& probe, const fs::path& video) {
  auto child = ChildProcess::start(probe, probe_arguments(video), ChildStream::Null,
                                   ChildStream::Collect, ChildStream::Collect);
  if (!child) return std::unexpected(child.error());
  auto exit = child->wait();
  if (!exit) return std::unexpected(exit.error());
  // The exit status is judged before the output is parsed, so a failed run reports the probe's own
  // message instead of a JSON error.
  if (*exit != 0)
    return std::unexpected(IoError::format("ffprobe failed: " + child_text(child->errors())));
  auto parsed = parse_json_value(child->output());
  if (!parsed) return std::unexpected(IoError::format("ffprobe output: " + parsed.error().text()));
  return probe_info_from(*parsed);
}

}  // namespace kinu::io
