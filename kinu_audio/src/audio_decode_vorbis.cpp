// Ogg Vorbis through libvorbisfile, reading the file's bytes in place. A file cut short ends in
// a page the cut went through; no reader takes a page whose checksum it cannot check, so that
// page is handed to the decoder rewritten to hold the packets that end before the cut.
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio_decode.hpp"

namespace kinu::audio {

namespace {

// The page header's fields (all little-endian), then one lacing value per segment.
constexpr std::size_t page_flags_at = 5;
constexpr std::size_t page_granule_at = 6;
constexpr std::size_t page_checksum_at = 22;
constexpr std::size_t page_segments_at = 26;
constexpr std::size_t page_header_bytes = 27;
constexpr std::uint8_t end_of_stream_flag = 0x04;
// A lacing value below this ends its packet.
constexpr std::uint8_t segment_continues = 255;

bool is_page_at(std::span<const std::uint8_t> data, std::size_t pos) {
  return data.size() - pos >= page_header_bytes && std::memcmp(data.data() + pos, "OggS", 4) == 0;
}

// The bytes the decoder reads: the file's first `kept` bytes, then `tail` for the rest.
struct OggImage {
  std::span<const std::uint8_t> data;
  std::size_t kept = 0;
  std::vector<std::uint8_t> tail;  // the cut page, rewritten
  bool whole = false;              // the pages end with the stream's last one
  std::size_t pos = 0;

  std::size_t size() const { return kept + tail.size(); }
};

// The page at `pos`, whose body the end of the data cut, with only the packets that end inside
// it: none when no packet does. Its granule position says no packet ends there (-1), since the
// samples up to its last packet are not known without decoding; it no longer ends the stream.
std::vector<std::uint8_t> cut_page(std::span<const std::uint8_t> data, std::size_t pos) {
  const std::uint8_t* header = data.data() + pos;
  const std::size_t segments = header[page_segments_at];
  const std::size_t body_held = data.size() - pos - page_header_bytes - segments;
  std::size_t kept_segments = 0, kept_body = 0, body = 0;
  for (std::size_t i = 0; i < segments; ++i) {
    body += header[page_header_bytes + i];
    if (body > body_held) break;
    if (header[page_header_bytes + i] < segment_continues) kept_segments = i + 1, kept_body = body;
  }
  if (kept_segments == 0) return {};
  std::vector<std::uint8_t> page(header, header + page_header_bytes + kept_segments);
  page[page_flags_at] &= static_cast<std::uint8_t>(~end_of_stream_flag);
  std::fill_n(page.begin() + page_granule_at, 8, std::uint8_t{0xFF});
  std::fill_n(page.begin() + page_checksum_at, 4, std::uint8_t{0});
  page[page_segments_at] = static_cast<std::uint8_t>(kept_segments);
  const std::size_t body_at = page.size();
  const std::uint8_t* body_bytes = header + page_header_bytes + segments;
  page.insert(page.end(), body_bytes, body_bytes + kept_body);
  ogg_page view{page.data(), static_cast<long>(body_at), page.data() + body_at,
                static_cast<long>(kept_body)};
  ogg_page_checksum_set(&view);
  return page;
}

// Walks the page headers from the start of the data. Anything but a page where one should start
// ends the walk and leaves the rest to the decoder as it is.
void lay_out(OggImage& image) {
  const auto data = image.data;
  image.kept = data.size();
  std::size_t pos = 0;
  bool last_ends_stream = false;
  while (is_page_at(data, pos)) {
    const std::size_t segments = data[pos + page_segments_at];
    if (data.size() - pos - page_header_bytes < segments) return;  // cut in its lacing values
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += data[pos + page_header_bytes + i];
    const std::size_t next = pos + page_header_bytes + segments + body;
    if (next > data.size()) {
      image.kept = pos;
      image.tail = cut_page(data, pos);
      return;
    }
    last_ends_stream = (data[pos + page_flags_at] & end_of_stream_flag) != 0;
    pos = next;
  }
  image.whole = last_ends_stream;
}

std::size_t image_read(void* out, std::size_t size, std::size_t count, void* source) {
  auto& image = *static_cast<OggImage*>(source);
  // The decoder takes a read of nothing with errno set for a read error.
  errno = 0;
  if (size == 0 || image.pos >= image.size()) return 0;
  const std::size_t n = std::min(count, (image.size() - image.pos) / size) * size;
  auto* to = static_cast<std::uint8_t*>(out);
  for (std::size_t done = 0; done < n;) {
    const std::size_t at = image.pos + done;
    const bool in_file = at < image.kept;
    const std::uint8_t* from =
        in_file ? image.data.data() + at : image.tail.data() + (at - image.kept);
    const std::size_t run = std::min(n - done, in_file ? image.kept - at : image.size() - at);
    std::memcpy(to + done, from, run);
    done += run;
  }
  image.pos += n;
  return n / size;
}

int image_seek(void* source, ogg_int64_t offset, int whence) {
  auto& image = *static_cast<OggImage*>(source);
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(image.pos);
  if (whence == SEEK_END) base = static_cast<ogg_int64_t>(image.size());
  if (offset < -base || offset > static_cast<ogg_int64_t>(image.size()) - base) return -1;
  image.pos = static_cast<std::size_t>(base + offset);
  return 0;
}

long image_tell(void* source) { return static_cast<long>(static_cast<OggImage*>(source)->pos); }

std::string vorbis_error_text(long code) {
  switch (code) {
    case OV_EREAD: return "read error";
    case OV_EFAULT: return "internal decoder fault";
    case OV_EIMPL: return "feature not implemented";
    case OV_EINVAL: return "invalid argument";
    case OV_ENOTVORBIS: return "not Vorbis data";
    case OV_EBADHEADER: return "invalid Vorbis header";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EBADLINK: return "invalid stream section";
    case OV_ENOSEEK: return "the stream cannot seek";
    default: return "error " + std::to_string(code);
  }
}

class VorbisDecoder final : public AudioDecoder {
 public:
  VorbisDecoder() = default;
  VorbisDecoder(const VorbisDecoder&) = delete;
  VorbisDecoder& operator=(const VorbisDecoder&) = delete;
  ~VorbisDecoder() override {
    if (open_) ov_clear(&file_);
  }

  std::expected<void, AudioError> open(std::span<const std::uint8_t> data,
                                       std::string_view) override {
    if (!is_page_at(data, 0))
      return std::unexpected(AudioError::unsupported(vorbis_error_text(OV_ENOTVORBIS)));
    image_.data = data;
    lay_out(image_);
    // A whole stream is opened seekable, which reads its length from its last page; any other
    // is read from start to end.
    const ov_callbacks callbacks{image_read, image_.whole ? image_seek : nullptr, nullptr,
                                 image_.whole ? image_tell : nullptr};
    const int opened = ov_open_callbacks(&image_, &file_, nullptr, 0, callbacks);
    if (opened != 0) return std::unexpected(AudioError::unsupported(vorbis_error_text(opened)));
    open_ = true;
    return {};
  }

  std::optional<Track> default_track() override {
    const vorbis_info* info = ov_info(&file_, -1);
    if (info == nullptr) return std::nullopt;
    Track track;
    track.sample_rate =
        info->rate > 0 ? static_cast<std::uint32_t>(std::min<long>(info->rate, UINT32_MAX)) : 0;
    track.channels = info->channels > 0 ? static_cast<std::uint64_t>(info->channels) : 0;
    if (image_.whole) {
      const ogg_int64_t total = ov_pcm_total(&file_, -1);
      if (total >= 0) track.frames = static_cast<std::uint64_t>(total);
    }
    return track;
  }

  std::expected<void, AudioError> create_codec() override { return {}; }

  // One decoded block of the stream.
  Packet next_packet(std::vector<float>& samples) override {
    samples.clear();
    float** pcm = nullptr;
    int link = 0;
    const long got = ov_read_float(&file_, &pcm, max_block_frames, &link);
    if (got == 0) return {Packet::Kind::End, {}, 0, 0};
    if (got == OV_HOLE) return {Packet::Kind::Corrupt, {}, 0, 0};
    if (got < 0) return {Packet::Kind::DecodeError, vorbis_error_text(got), 0, 0};
    const vorbis_info* info = ov_info(&file_, link);
    if (info == nullptr || info->channels <= 0)
      return {Packet::Kind::DecodeError, vorbis_error_text(OV_EFAULT), 0, 0};
    const auto channels = static_cast<std::size_t>(info->channels);
    samples.resize(static_cast<std::size_t>(got) * channels);
    for (std::size_t f = 0; f < static_cast<std::size_t>(got); ++f) {
      for (std::size_t c = 0; c < channels; ++c) samples[f * channels + c] = pcm[c][f];
    }
    const auto rate =
        info->rate > 0 ? static_cast<std::uint32_t>(std::min<long>(info->rate, UINT32_MAX)) : 0;
    return {Packet::Kind::Audio, {}, rate, channels};
  }

 private:
  // Vorbis blocks hold at most 8192 samples a channel, half of them new.
  static constexpr int max_block_frames = 4096;

  OggImage image_;
  OggVorbis_File file_{};
  bool open_ = false;
};

}  // namespace

std::unique_ptr<AudioDecoder> vorbis_decoder() { return std::make_unique<VorbisDecoder>(); }

}  // namespace kinu::audio
