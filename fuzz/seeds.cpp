// Writes the starting inputs of every harness into a folder: seeds.cpp OUT makes OUT/<harness>/.
// Each is what the project's own writers make of the sample animation; the image and sound
// formats the project only reads are written by their libraries' encoders.
#include <gif_lib.h>
// The JPEG library's header needs FILE declared first.
#include <cstdio>
#include <jpeglib.h>
#include <sndfile.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "archive/save.hpp"
#include "codec/document.hpp"
#include "codec/manifest.hpp"
#include "command_json.hpp"
#include "prefs/prefs_json.hpp"
#include "sample_document.hpp"
#include "util/png.hpp"

namespace {

namespace fs = std::filesystem;
using kinu::core::Bytes;

fs::path out_dir;
int written = 0;

void put(const std::string& harness, const std::string& name, std::string_view bytes) {
  const fs::path dir = out_dir / harness;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ++written;
}

void put(const std::string& harness, const std::string& name, const Bytes& bytes) {
  put(harness, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A small picture with a gradient, a hard edge and partial transparency.
std::vector<std::uint8_t> picture_rgba(int w, int h) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      rgba.insert(rgba.end(), {std::uint8_t(x * 255 / w), std::uint8_t(y * 255 / h), std::uint8_t(x < w / 2 ? 30 : 220),
                               std::uint8_t(y < h / 2 ? 255 : 128)});
    }
  }
  return rgba;
}

Bytes jpeg_of(int w, int h, bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 75, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const auto rgba = picture_rgba(w, h);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < w; ++x) std::memcpy(&row[x * 3], &rgba[(info.next_scanline * w + x) * 4], 3);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

int gif_write(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

Bytes gif_of(int w, int h, bool interlaced) {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, gif_write, &err);
  GifColorType colors[4] = {{255, 0, 0}, {0, 0, 0}, {0, 200, 80}, {20, 40, 240}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w + 2, h + 1, 2, 0, map);
  const GifByteType control[4] = {1, 0, 0, 1};  // transparency on, index 1
  EGifPutExtension(gif, 0xF9, 4, control);
  EGifPutImageDesc(gif, 1, 1, w, h, interlaced, nullptr);
  std::vector<GifPixelType> line(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) line[x] = static_cast<GifPixelType>((x + y) % 4);
    EGifPutLine(gif, line.data(), w);
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

Bytes webp_of(int w, int h, bool lossless) {
  const auto rgba = picture_rgba(w, h);
  std::uint8_t* data = nullptr;
  const std::size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &data)
                                    : WebPEncodeRGBA(rgba.data(), w, h, w * 4, 70, &data);
  Bytes out(data, data + size);
  WebPFree(data);
  return out;
}

// A short rising tone through the sound library's encoder, in memory.
struct SoundBuffer {
  Bytes bytes;
  sf_count_t pos = 0;
};

Bytes sound_of(int format) {
  SoundBuffer buffer;
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* u) { return static_cast<sf_count_t>(static_cast<SoundBuffer*>(u)->bytes.size()); };
  io.seek = [](sf_count_t offset, int whence, void* u) {
    auto* b = static_cast<SoundBuffer*>(u);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? b->pos : sf_count_t(b->bytes.size());
    b->pos = base + offset;
    return b->pos;
  };
  io.read = [](void* ptr, sf_count_t count, void* u) {
    auto* b = static_cast<SoundBuffer*>(u);
    const sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(count, sf_count_t(b->bytes.size()) - b->pos));
    std::memcpy(ptr, b->bytes.data() + b->pos, static_cast<std::size_t>(n));
    b->pos += n;
    return n;
  };
  io.write = [](const void* ptr, sf_count_t count, void* u) {
    auto* b = static_cast<SoundBuffer*>(u);
    if (b->bytes.size() < static_cast<std::size_t>(b->pos + count)) b->bytes.resize(static_cast<std::size_t>(b->pos + count));
    std::memcpy(b->bytes.data() + b->pos, ptr, static_cast<std::size_t>(count));
    b->pos += count;
    return count;
  };
  io.tell = [](void* u) { return static_cast<SoundBuffer*>(u)->pos; };
  SF_INFO info{};
  info.samplerate = 22'050;
  info.channels = 1;
  info.format = format;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &buffer);
  if (!file) return {};
  std::vector<float> samples(2205);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.4f * std::sin(0.02f * i * (1 + i / 500.0f));
  sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  return buffer.bytes;
}

// A drawing with a little of everything the SVG reader handles: an internal entity, a style
// sheet, a gradient, a symbol used twice, an arc, a transform and a nested viewport.
constexpr std::string_view svg_icon = R"svg(<?xml version="1.0"?>
<!DOCTYPE svg [<!ENTITY ink "#204080">]>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="64" viewBox="0 0 32 32">
  <style>.leaf { fill: url(#shade); stroke: &ink; } #stem > path { stroke-width: 2 }</style>
  <defs>
    <linearGradient id="shade" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#8c4"/><stop offset="1" stop-color="green"/></linearGradient>
    <symbol id="petal" viewBox="0 0 10 10"><path class="leaf" d="M5 0 A5 5 0 0 1 5 10 Q0 5 5 0z"/></symbol>
  </defs>
  <g id="stem" transform="rotate(15 16 16)"><path d="M16 30 C16 20 18 12 16 4" fill="none" stroke="&ink;"/></g>
  <use xlink:href="#petal" x="4" y="4" width="10" height="10"/>
  <use href="#petal" x="18" y="6" width="8" height="8" opacity="0.5"/>
  <svg x="20" y="20" width="10" height="10" viewBox="0 0 1 1" preserveAspectRatio="xMidYMid slice"><circle cx=".5" cy=".5" r=".4" fill="&ink;"/></svg>
  <rect x="1" y="1" width="30" height="30" rx="3" fill="none" stroke="#000" stroke-dasharray="2 1"/>
</svg>
)svg";

// XML beyond what an SVG file holds: namespaces and a default one, entities within entities,
// character references, a CDATA section, a comment and an instruction.
constexpr std::string_view xml_parts = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE book [<!ENTITY who "the &role;"><!ENTITY role "reader">]>
<book xmlns="urn:example:book" xmlns:n="urn:example:notes" n:lang="en">
  <?sort order="page"?>
  <!-- a comment -->
  <page n="1" n:mark='&#x2605; &amp; &#8212;'>For &who;: <![CDATA[<kept> & raw]]></page>
  <n:note ref="1"/>
</book>
)xml";

// Every kind of GUI-script step, in the object form and in the array form.
constexpr std::string_view gui_script_steps = R"json([
  {"do": "wait", "frames": 3},
  {"do": "key", "key": "B", "ctrl": false},
  ["text", "Scene 1"],
  {"do": "colors", "stroke": "#204080", "fill": null},
  {"do": "click_doc", "at": [40.5, 30], "shift": true},
  ["double_click_doc", [12, 14]],
  {"do": "drag_doc", "from": [10, 10], "to": [90, 70], "steps": 8, "ctrl": true},
  {"do": "drag_path_doc", "points": [[0, 0], [5, 9], [12, 3]]},
  {"do": "click_px", "at": [200, 120], "right": true},
  ["hover_px", [64, 48]],
  {"at": [50, 50], "do": "hover_doc"},
  {"do": "zoom", "percent": 200, "at": [160, 120]},
  {"do": "state", "path": "state.json"},
  {"do": "screenshot", "path": "shot.png"},
  ["exit"]
]
)json";

}  // namespace

int main(int argc, char** argv) {
  using namespace kinu;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
    return 2;
  }
  out_dir = argv[1];
  const fuzz::SampleDocument sample = fuzz::sample_document();

  std::string document;
  io::write_document_json(sample.doc, document);
  put("document", "sample.json", document);
  put("render", "sample.json", document);
  put("json", "document.json", document);

  std::vector<std::string> texts;
  for (std::size_t i = 0; i < sample.commands.size(); ++i) {
    auto text = core::command_json_text(sample.commands[i]);
    if (!text) continue;
    put("command", "step-" + std::to_string(i + 1) + ".json", *text);
    texts.push_back(*text);
  }
  std::string script = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) script += (i ? ",\n" : "") + texts[i];
  script += "]";
  put("command", "script.json", script);
  put("command", "script-object.json", "{\"commands\": " + script + "}");
  put("json", "script.json", script);

  const fs::path project = fs::temp_directory_path() / ("kinu-fuzz-seed-" + std::to_string(getpid()) + ".kinu");
  if (auto saved = io::save_project(sample.doc, project, false, fuzz::sample_png())) {
    std::ifstream in(project, std::ios::binary);
    put("archive", "sample.kinu", Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  } else {
    std::fprintf(stderr, "seeds: the sample project could not be saved: %s\n", saved.error().message.c_str());
  }
  fs::remove(project);

  io::Manifest manifest;
  manifest.format = "kinu";
  manifest.schema_version = 3;
  manifest.app_version = "0.12.0";
  manifest.document_name = sample.doc.name;
  manifest.stage_width = sample.doc.stage.width;
  manifest.stage_height = sample.doc.stage.height;
  manifest.fps = sample.doc.stage.fps;
  manifest.entries = {{"document.json", std::string(64, 'a'), document.size()}, {"thumbnail.png", std::string(64, '0'), 99}};
  put("manifest", "manifest.json", io::write_manifest(manifest));
  put("json", "manifest.json", io::write_manifest(manifest));
  put("manifest", "recovery.json",
      io::write_recovery_meta_json({"s-1a2b", 4242, "/home/someone/Sample.kinu", "Sample", 1'700'000'000, "0.12.0"}));
  put("manifest", "recovery-unsaved.json",
      io::write_recovery_meta_json({"s-3c4d", 7, std::nullopt, "Untitled", 1'700'000'001, "0.12.0"}));

  const std::string prefs = app::prefs_pretty_text(app::Prefs{});
  put("prefs", "defaults.json", prefs);
  put("json", "prefs.json", prefs);

  const auto rgba = picture_rgba(7, 5);
  for (const bool fast : {false, true}) {
    if (auto png = io::encode_png(7, 5, rgba, fast)) {
      put("png", fast ? "fast.png" : "small.png", *png);
      put("bitmap", fast ? "fast.png" : "small.png", *png);
    }
  }
  put("bitmap", "sample.png", fuzz::sample_png());
  put("svg", "icon.svg", svg_icon);
  put("xml", "icon.svg", svg_icon);
  put("xml", "parts.xml", xml_parts);
  put("gui_script", "steps.json", gui_script_steps);
  put("bitmap", "baseline.jpg", jpeg_of(9, 7, false));
  put("bitmap", "progressive.jpg", jpeg_of(9, 7, true));
  put("bitmap", "plain.gif", gif_of(5, 4, false));
  put("bitmap", "interlaced.gif", gif_of(5, 9, true));
  put("bitmap", "lossless.webp", webp_of(6, 5, true));
  put("bitmap", "lossy.webp", webp_of(6, 5, false));

  put("sound", "mixdown.wav", fuzz::sample_wav());
  put("sound", "tone.flac", sound_of(SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  put("sound", "tone.ogg", sound_of(SF_FORMAT_OGG | SF_FORMAT_VORBIS));
  if (const Bytes mp3 = sound_of(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III); !mp3.empty()) put("sound", "tone.mp3", mp3);
  put("sound", "tone-float.wav", sound_of(SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  put("sound", "tone-adpcm.wav", sound_of(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM));

  std::printf("seeds: %d files in %s\n", written, out_dir.c_str());
  return 0;
}
