// Asset import: routing by extension, image signatures and decoding, sounds, names, the
// bounded read and its limits, with the exact refusal texts.
#include "import/asset.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "export/process.hpp"
#include "export/tools.hpp"
#include "render.hpp"
#include "temp_dir.hpp"
#include "util/png.hpp"
#include "wav_file.hpp"

namespace kinu::io {
namespace {

using testing::TempDir;

// A picture of w by h pixels with four bytes each, every byte 200. Width is widened before the
// multiplication so that the product is not computed in 32 bits.
core::Bytes png_bytes(std::uint32_t w, std::uint32_t h) {
  auto png =
      encode_png(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 200), false);
  EXPECT_TRUE(png);
  return png ? *png : core::Bytes{};
}

// A one-pixel GIF written out byte by byte.
core::Bytes gif_bytes() {
  return {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
          0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
          0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
}

// 16-bit PCM, every sample 0.
core::Bytes wav_bytes(std::uint32_t rate, std::uint16_t channels, std::uint32_t frames) {
  // A frame holds one sample per channel, so 100 stereo frames need 200 values.
  return testing::wav_file(rate, channels,
                           std::vector<std::int16_t>(std::size_t{frames} * channels));
}

std::filesystem::path write(const TempDir& dir, const std::string& name, const core::Bytes& bytes) {
  const std::filesystem::path p = dir / name;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its path is returned.
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return p;
}

// A literal becomes a view that stops at its first zero byte, so content with inner zeros has to
// be passed as a std::string of explicit length.
core::Bytes content_bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Returns the word "imported" on success, so a file that should have been refused fails the text
// comparison instead of passing unnoticed.
std::string refusal(const std::filesystem::path& path) {
  auto asset = import_by_extension(path);
  if (asset) return "imported";
  return io_error_text(asset.error());
}

TEST(AssetImport, RoutesByExtensionAndChecksSignatures) {
  const TempDir dir;
  struct Row {
    const char* name;
    core::Bytes bytes;
    const char* result;  // "imported" or the refusal
    const char* ext;
  };
  // The extension only chooses between image and sound import; the stored extension follows the
  // content, so PNG bytes in photo.JPG come out as "png". A known but unaccepted format is refused
  // by its name, while unrecognised bytes get the general sentence. The 11 bytes in short.webp end
  // one short of the full "WEBP" mark, and ".png" counts as a name without an extension.
  const Row rows[] = {
      {"photo.JPG", png_bytes(2, 1), "imported", "png"},
      {"x.Png", png_bytes(1, 1), "imported", "png"},
      {"picture.jpg", png_bytes(3, 2), "imported", "png"},
      {"anim.gif", gif_bytes(), "imported", "gif"},
      {"Tone.WAV", wav_bytes(22050, 2, 100), "imported", "wav"},
      {"notes.txt", content_bytes("text"),
       "'notes.txt': unsupported file type. Images: PNG, JPEG, WebP, GIF. Audio: WAV, MP3, FLAC, OGG.",
       ""},
      {"README", content_bytes("text"),
       "'README': unsupported file type. Images: PNG, JPEG, WebP, GIF. Audio: WAV, MP3, FLAC, OGG.",
       ""},
      {".png", png_bytes(1, 1),
       "'.png': unsupported file type. Images: PNG, JPEG, WebP, GIF. Audio: WAV, MP3, FLAC, OGG.",
       ""},
      {"x.png", content_bytes("BM\x36\x00\x00\x00"), "'x.png': image format Bmp is not supported",
       ""},
      {"x.gif", content_bytes("just some text"),
       "'x.gif' is not a supported image (PNG, JPEG, WebP or GIF)", ""},
      {"short.webp", content_bytes("RIFF1234WEB"),
       "'short.webp' is not a supported image (PNG, JPEG, WebP or GIF)", ""},
      {"tiny.png", content_bytes("\x89PN"),
       "'tiny.png' is not a supported image (PNG, JPEG, WebP or GIF)", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto path = write(dir, row.name, row.bytes);
    auto asset = import_by_extension(path);
    // Converted to a std::string because comparing two char pointers would compare addresses, not
    // text.
    if (std::string(row.result) == "imported") {
      ASSERT_TRUE(asset) << io_error_text(asset.error());
      EXPECT_EQ(asset->ext, row.ext);
      EXPECT_EQ(asset->source_name, row.name);
      // Import assigns neither an id nor a folder; both are left at their empty values.
      EXPECT_EQ(asset->id.value, 0u);
      EXPECT_TRUE(asset->folder.empty());
      // The content is the file's bytes unchanged, not re-encoded, and the hash is taken over
      // those same bytes.
      EXPECT_EQ(*asset->content, row.bytes);
      EXPECT_EQ(asset->sha256, sha256_hex(std::span<const std::uint8_t>(row.bytes)));
    } else {
      ASSERT_FALSE(asset);
      EXPECT_EQ(asset.error().kind, IoError::Kind::Format);
      EXPECT_EQ(io_error_text(asset.error()), row.result);
    }
  }
  // A missing file reports the system's error, without the quoted file name that the other
  // refusals carry.
  EXPECT_EQ(refusal(dir / "missing.png"), "Not found: No such file or directory (os error 2)");
}

TEST(AssetImport, SizesAndSoundProperties) {
  const TempDir dir;
  auto picture = import_by_extension(write(dir, "wide.png", png_bytes(7, 3)));
  ASSERT_TRUE(picture);
  // Width and height differ, so swapping them would fail. The extra parentheses keep the macro
  // from splitting its arguments at the comma in the braces.
  EXPECT_EQ(std::get<core::AssetKind::Bitmap>(picture->kind.type), (core::AssetKind::Bitmap{7, 3}));
  auto sound = import_by_extension(write(dir, "Tone.wav", wav_bytes(22050, 2, 100)));
  ASSERT_TRUE(sound) << io_error_text(sound.error());
  // The length is counted in frames: the file holds 200 samples in two channels, which gives 100.
  EXPECT_EQ(std::get<core::AssetKind::Audio>(sound->kind.type),
            (core::AssetKind::Audio{22050, 2, 100}));
  EXPECT_EQ(sound->name, "Tone");
}

// The chunks of a RIFF file's body named `type`.
std::size_t riff_chunks_named(const core::Bytes& bytes, std::string_view type) {
  std::size_t count = 0;
  // The first chunk follows the 12 bytes of RIFF mark, size and form type. The loop condition
  // makes sure a whole 8-byte chunk header is there before it is read. Chunks nested inside others
  // are not visited.
  for (std::size_t pos = 12; pos + 8 <= bytes.size();) {
    // The size is little-endian. The top byte is widened to unsigned first, since as a promoted
    // int a shift by 24 could reach the sign bit.
    const std::uint32_t size = bytes[pos + 4] | (bytes[pos + 5] << 8) | (bytes[pos + 6] << 16) |
                               (std::uint32_t{bytes[pos + 7]} << 24);
    if (std::string_view(reinterpret_cast<const char*>(bytes.data() + pos), 4) == type) ++count;
    // Chunk data is padded to an even length without the pad byte being counted, so a chunk of
    // size 5 takes 8 + 5 + 1 = 14 bytes.
    pos += 8 + size + size % 2;
  }
  return count;
}

// An animated WebP written by the video tool imports with the pixels of its first frame.
TEST(AssetImport, AnimatedWebpImportsItsFirstFrame) {
  const auto encoder = find_on_path(encoder_program);
  // Without the encoder the test is skipped, not failed, so the suite still runs on machines that
  // lack it.
  if (!encoder) GTEST_SKIP() << "ffmpeg is not on the search path";
  const TempDir dir;
  const auto path = dir / "walk.webp";
  // Each colour held for two frames, which the encoder writes as one; with one frame of each it
  // writes only two.
  const std::string frames =
      "color=c=0xC8285A:s=8x6:r=2:d=1[a];color=c=lime:s=8x6:r=2:d=1[b];color=c=blue:s=8x6:r=2:d=1[c];"
      "[a][b][c]concat=n=3,format=bgra[out0]";
  auto child = ChildProcess::start(*encoder,
                                   {"-v", "error", "-f", "lavfi", "-i", frames, "-c:v",
                                    "libwebp_anim", "-lossless", "1", "-loop", "0", path.native()},
                                   ChildStream::Null, ChildStream::Null, ChildStream::Collect);
  ASSERT_TRUE(child);
  // The output file is only complete once the child has exited, so waiting must come before the
  // read below.
  const auto code = child->wait();
  ASSERT_TRUE(code);
  ASSERT_EQ(*code, 0) << child->errors();
  std::ifstream in(path, std::ios::binary);
  const core::Bytes written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Makes sure the file really is an animation of three frames; a still picture would pass the
  // pixel check below without testing anything.
  ASSERT_EQ(riff_chunks_named(written, "ANMF"), 3u);

  const auto asset = import_by_extension(path);
  ASSERT_TRUE(asset) << io_error_text(asset.error());
  EXPECT_EQ(asset->ext, "webp");
  EXPECT_EQ(std::get<core::AssetKind::Bitmap>(asset->kind.type), (core::AssetKind::Bitmap{8, 6}));
  // What the renderer draws for the asset.
  const auto pixels = render::decode_bitmap(*asset->content);
  ASSERT_TRUE(pixels) << pixels.error().text;
  for (std::uint32_t y = 0; y < 6; ++y) {
    // 0xC8285A is 200, 40, 90, the colour of the first clip. The encoding is lossless, so the
    // match can be exact, and green or blue here would mean a later frame was decoded.
    for (std::uint32_t x = 0; x < 8; ++x)
      EXPECT_EQ(pixels->pixel(x, y), (core::Rgba8{200, 40, 90, 255})) << x << ", " << y;
  }
}

// An Ogg Vorbis file cut in half imports with the sound before the cut, though its whole pages
// hold none of it: the cut page's packets are read.
TEST(AssetImport, CutOggVorbisImportsTheSoundBeforeTheCut) {
  const TempDir dir;
  const auto whole_path = dir / "tone.ogg";
  constexpr int rate = 44100;
  // Five seconds at 44,100 samples each, 220,500 in all.
  std::vector<float> tone(5 * rate);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<float>(
        0.5 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rate));
  }
  // Starts zeroed; when writing, libsndfile takes the rate, channel count and format from this
  // structure, so they must be set before sf_open.
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* out = sf_open(whole_path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
  // This call counts frames, which equal samples only because there is one channel.
  EXPECT_EQ(sf_writef_float(out, tone.data(), static_cast<sf_count_t>(tone.size())),
            static_cast<sf_count_t>(tone.size()));
  // Closing writes out what the encoder still holds, so the file must not be read back before
  // this.
  sf_close(out);
  std::ifstream in(whole_path, std::ios::binary);
  const core::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  const auto whole = import_by_extension(whole_path);
  ASSERT_TRUE(whole) << io_error_text(whole.error());
  // The uncut file has to report exactly the number of frames written, which gives the half file
  // below a firm upper bound.
  EXPECT_EQ(std::get<core::AssetKind::Audio>(whole->kind.type),
            (core::AssetKind::Audio{rate, 1, tone.size()}));
  const auto half = import_by_extension(
      write(dir, "half.ogg", core::Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2)));
  ASSERT_TRUE(half) << io_error_text(half.error());
  const auto& sound = std::get<core::AssetKind::Audio>(half->kind.type);
  EXPECT_EQ(sound.sample_rate, static_cast<std::uint32_t>(rate));
  EXPECT_EQ(sound.channels, 1u);
  // How much sound survives depends on how the encoder laid out its packets, so only the bounds
  // are checked: some of it, but not all.
  EXPECT_GT(sound.frames, 0u);
  EXPECT_LT(sound.frames, tone.size());
}

TEST(AssetImport, EveryRefusedImageFormatByName) {
  struct Row {
    // A std::string rather than a char pointer, because several heads contain zero bytes and need
    // an explicit length.
    std::string head;
    const char* name;
  };
  // The Avif head is split into two literals because a hex escape takes as many hex digits as
  // follow: joined up, the "f" of "ftypavif" would become part of \x1C.
  const Row rows[] = {
      {std::string("MM\0*", 4), "Tiff"},
      {std::string("II*\0", 4), "Tiff"},
      {"DDS ", "Dds"},
      {"BM", "Bmp"},
      {std::string("\0\0\1\0", 4), "Ico"},
      {"#?RADIANCE", "Hdr"},
      {std::string("\0\0\0\x1C"
                   "ftypavif",
                   12),
       "Avif"},
      {"v/1\x01", "OpenExr"},
      {"qoif", "Qoi"},
      {"P1", "Pnm"},
      {"P4", "Pnm"},
      {"P7", "Pnm"},
      {"farbfeld", "Farbfeld"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The file name says PNG in each row, so the format named in the refusal can only come from
    // the content.
    auto asset = import_image_asset(content_bytes(row.head), "n", "f.png");
    ASSERT_FALSE(asset);
    EXPECT_EQ(asset.error().message,
              std::string("'f.png': image format ") + row.name + " is not supported");
  }
  // The right signature over a broken picture is the decoder's to refuse.
  auto broken =
      import_image_asset(content_bytes("\xFF\xD8\xFF\xE0 not really a jpeg"), "n", "f.jpg");
  ASSERT_FALSE(broken);
  // Only the beginning is fixed, because the rest of the message is the decoder's own wording.
  EXPECT_TRUE(broken.error().message.starts_with("'f.jpg' could not be decoded: "))
      << broken.error().message;
}

TEST(AssetImport, SoundRefusals) {
  const TempDir dir;
  // The content has the right first four bytes, so the refusal comes from the decoding step. The
  // upper-case extension is still routed to sound import, and the message keeps the name as
  // written.
  const auto song = write(dir, "Song.FLAC", content_bytes("fLaC but nothing a decoder can read"));
  auto asset = import_by_extension(song);
  ASSERT_FALSE(asset);
  EXPECT_TRUE(asset.error().message.starts_with("'Song.FLAC' could not be decoded: "))
      << asset.error().message;
  // Something must follow the fixed beginning, so the user is told a reason and not just that
  // decoding failed.
  EXPECT_GT(asset.error().message.size(), std::string("'Song.FLAC' could not be decoded: ").size());
  // The bytes are a valid WAV file, so the extension argument alone causes this refusal. The
  // message shows it in lower case.
  auto other = import_audio_asset(wav_bytes(8000, 1, 4), "x", "x.aiff", "AIFF");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message,
            "'x.aiff': audio format '.aiff' is not supported (WAV, MP3, FLAC, OGG)");
}

TEST(AssetImport, NamesFromPaths) {
  struct Row {
    const char* path;
    const char* name;
    const char* ext;
  };
  // Only the last extension is cut off, so archive.tar.png keeps "archive.tar". A name of nothing
  // but blanks becomes "Imported", and that includes the ideographic space E3 80 80, yet blanks
  // around other text are kept. A byte that is not valid UTF-8 is replaced by U+FFFD, written EF
  // BF BD.
  const Row rows[] = {
      {"/a/archive.tar.png", "archive.tar", "png"},
      {"/a/   .png", "Imported", "png"},
      {"/a/ b c .png", " b c ", "png"},
      {"/a/.png", ".png", ""},
      {"/a/name.", "name", ""},
      {"/a/..", "Imported", ""},
      {"/a/", "Imported", ""},
      {"/a/\xE3\x80\x80.gif", "Imported", "gif"},
      {"/a/x\xFFy.gif", "x\xEF\xBF\xBDy", "gif"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(asset_name_from_path(row.path), row.name);
    EXPECT_EQ(import_extension(row.path), row.ext);
  }
  // Import leaves long names to the command that adds the asset.
  const TempDir dir;
  // With the "t" and the extension the file name has 205 bytes, which stays below the usual Linux
  // limit of 255.
  const std::string long_stem(200, 's');
  auto asset = import_by_extension(write(dir, long_stem + "t.png", png_bytes(1, 1)));
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->name, long_stem + "t");
  // Importing the same file again gives the same hash and name.
  auto again = import_by_extension(dir / (long_stem + "t.png"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->sha256, asset->sha256);
  EXPECT_EQ(again->name, asset->name);
}

// Setting the length without writing data lets files of gigabytes take almost no disk space where
// sparse files are supported. The function returns void because the ASSERT macros leave it with a
// plain return.
void make_sparse(const std::filesystem::path& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

TEST(AssetImport, BoundedReads) {
  const TempDir dir;
  const auto exact = write(dir, "exact.bin", core::Bytes(4096, 7));
  // The limit is inclusive: 4,096 bytes pass at a limit of 4,096 and are refused at 4,095.
  auto read = read_file_limited(exact, 4096);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 4096u);
  auto over = read_file_limited(exact, 4095);
  ASSERT_FALSE(over);
  // Sizes are shown in whole megabytes, so both 4,096 and 4,095 bytes appear as 0.
  EXPECT_EQ(over.error().message, "'exact.bin' is too large (0 MB; limit 0 MB)");

  // The content keeps the buffer the read made: sized once at the file's length, never grown
  // past it, at a small size as near the limit.
  const core::Bytes pattern = [] {
    core::Bytes b(300'000);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: index 0 gives 0, but
    // index 256 gives 1793, which is 1 as a byte. A misplaced block would therefore show.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return b;
  }();
  const auto medium = write(dir, "medium.bin", pattern);
  // One limit is far above the file's size and the other equals it, so the buffer may not be sized
  // from the limit, nor need a spare byte to find the end.
  for (const std::uint64_t limit : {image_import_max_bytes, std::uint64_t{300'000}}) {
    SCOPED_TRACE(limit);
    auto whole = read_file_limited(medium, limit);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, pattern);
    // Capacity is compared and not just size, because the content keeps this buffer and any spare
    // room would stay allocated with it.
    EXPECT_EQ(whole->capacity(), pattern.size());
  }

  // A single byte over the limit is enough, though both numbers in the message then read 512. The
  // file holds only zeros, so being refused for its size shows that the size check comes before
  // the signature check.
  make_sparse(dir / "big.png", static_cast<off_t>(image_import_max_bytes) + 1);
  EXPECT_EQ(refusal(dir / "big.png"), "'big.png' is too large (512 MB; limit 512 MB)");
  make_sparse(dir / "long.wav", 3'000'000'000);
  // Sounds have a higher limit than images. 3,000,000,000 / 1,048,576 is about 2861.02 and is
  // shown rounded down.
  EXPECT_EQ(refusal(dir / "long.wav"), "'long.wav' is too large (2861 MB; limit 2048 MB)");

  // The system reports a size of 0 for this file, and then gives more than that.
  auto grew = read_file_limited("/proc/self/status", 10);
  ASSERT_FALSE(grew);
  EXPECT_EQ(grew.error().message, "'status' grew while being read");
  // The limit is far above the size a small folder reports, so the refusal is the system's own
  // error and not the size check.
  auto folder = read_file_limited(dir.path, 1'000'000);
  ASSERT_FALSE(folder);
  EXPECT_EQ(io_error_text(folder.error()), "File error: Is a directory (os error 21)");
}

}  // namespace
}  // namespace kinu::io
