/*
 * Loads and checks font files and keeps ImGui's font atlas filled with the sizes the interface
 * asks for. A request goes through resolve, which returns the baked face or, if there is none,
 * notes the request and lends the nearest one. The next rebuild_if_needed then bakes everything
 * noted, together with faces used recently or expected from before, into a cleared atlas. Faces
 * are keyed by family and size in quarter pixels and belong to one scale, so a new scale means a
 * new atlas. A rebuild replaces the fonts, and an ImFont pointer must not be kept across one.
 */
#include "ui/fonts.hpp"

#include <imgui.h>
#include <imgui_freetype.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kinu::ui {
namespace {

// Debian's packages of the stand-in faces (fonts-open-sans, fonts-dejavu-core).
constexpr const char* open_sans_regular =
    "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
constexpr const char* open_sans_semibold =
    "/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf";
constexpr const char* dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* dejavu_sans_mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* windows_fonts_dir = "C:\\Windows\\Fonts";

// A face unused for this many frames is not baked again at the next rebuild.
constexpr std::uint64_t unused_frames_before_drop = 600;

// Pairs of first and last character, both included, ended by the 0. ImGui keeps the pointer and
// reads the array when the atlas is built, so it must outlive the call that passes it. The cast in
// bake relies on ImWchar having 16 bits.
constexpr std::uint16_t glyph_ranges[] = {
    0x0020, 0x00FF,  // Basic Latin, Latin-1 (× °)
    0x0100, 0x017F,  // Latin Extended-A
    0x2000, 0x206F,  // General Punctuation (— – … • ›)
    0x2190, 0x21FF,  // Arrows
    0x2212, 0x2212,  // −
    0x2300, 0x23FF,  // Miscellaneous Technical
    0x25A0, 0x25FF,  // Geometric Shapes
    0x2630, 0x2630,  // ☰
    0x2691, 0x2691,  // ⚑
    0x26A0, 0x26A0,  // ⚠
    0x270F, 0x270F,  // ✏
    0x2713, 0x2717,  // check marks and crosses
    0,
};

// Neither reader checks its range; the caller must know that the bytes from at onwards exist.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}
std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// The table directory of the first face lies inside the file, and so does every table it lists.
bool tables_inside(std::span<const std::uint8_t> bytes) {
  // A plain font file has its directory at the start. A collection instead lists the offsets of
  // its faces, of which the first is read from byte 12.
  std::size_t dir = 0;
  if (bytes.size() >= 16 && be32(bytes, 0) == 0x74746366u) {  // "ttcf": a collection
    if (be32(bytes, 8) == 0) return false;
    dir = be32(bytes, 12);
  }
  // The first test keeps the subtraction from wrapping below zero. Twelve bytes are the
  // directory's own header.
  if (dir > bytes.size() || bytes.size() - dir < 12) return false;
  const std::size_t tables = be16(bytes, dir + 4);
  // Dividing the space left avoids multiplying a count read from the file. A file of 300 bytes
  // with its directory at 0 has room for (300 - 12) / 16 = 18 records.
  if ((bytes.size() - dir - 12) / 16 < tables) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t rec = dir + 12 + i * 16;
    // Held in 64 bits so that the sum of two 32-bit numbers cannot wrap round to a small one and
    // pass the test.
    const std::uint64_t offset = be32(bytes, rec + 8);
    const std::uint64_t length = be32(bytes, rec + 12);
    if (offset + length > bytes.size()) return false;
  }
  return true;
}

// In one read of the whole file: a font is read at every window's start, and a character at a
// time it cost more than building the window's font atlas.
std::shared_ptr<const std::vector<std::uint8_t>> read_bytes(const std::filesystem::path& path) {
  // Opened at its end, so that tellg gives the size, or -1 on failure.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  const std::streamoff size = in.tellg();
  if (size < 0) return nullptr;
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size));
  in.seekg(0);
  // A read that comes up short discards everything. An empty file does pass here, as an empty
  // vector, and is refused by check_font_bytes.
  if (!in.read(reinterpret_cast<char*>(bytes->data()), size)) return nullptr;
  return bytes;
}

// A face that is missing or refused is left out without an error. Both families are set even if
// their lists stay empty, in which case bake falls back to ImGui's built-in font.
FontDefinitions load_defaults() {
  FontDefinitions defs;
  auto add = [&](const char* name, const char* path) {
    auto data = read_font_file(path);
    if (!data) return false;
    defs.font_data.emplace(name, std::move(*data));
    return true;
  };
  std::vector<std::string> proportional;
  std::vector<std::string> monospace;
  if (add("Open Sans", open_sans_regular)) proportional.push_back("Open Sans");
  if (add("DejaVu Sans Mono", dejavu_sans_mono)) monospace.push_back("DejaVu Sans Mono");
  // Listed last because the order is a priority: bake takes the first face as the base, and the
  // later ones add characters it lacks.
  if (add("DejaVu Sans", dejavu_sans)) {
    proportional.push_back("DejaVu Sans");
    monospace.push_back("DejaVu Sans");
  }
  defs.families[FontFamily::proportional()] = std::move(proportional);
  defs.families[FontFamily::monospace()] = std::move(monospace);
  return defs;
}

}  // namespace

FontDefinitions default_font_definitions() {
  // Read once; every copy shares the font bytes.
  static const FontDefinitions defaults = load_defaults();
  return defaults;
}

// Checks the table bounds before FreeType sees the data, then asks FreeType about the first face.
// Once the library has started there is a single way out, so the face and the library are released
// whatever the result.
std::expected<void, UiError> check_font_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::unexpected(UiError::invalid("the font file is empty"));
  if (!tables_inside(bytes))
    return std::unexpected(UiError::invalid("a font table lies outside the file"));
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0)
    return std::unexpected(UiError::system("the font reader could not start"));
  FT_Face face = nullptr;
  std::expected<void, UiError> result;
  // FreeType reads the caller's bytes in place and makes no copy, so the face has to be closed
  // before this function returns.
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) !=
      0) {
    result = std::unexpected(UiError::invalid("the file is not a font"));
  } else {
    FT_ULong cmap_length = 0;
    // With no buffer and a length of 0 the call only reports the table's size. A character map
    // needs at least its header of four bytes.
    const bool has_cmap =
        FT_Load_Sfnt_Table(face, FT_MAKE_TAG('c', 'm', 'a', 'p'), 0, nullptr, &cmap_length) == 0;
    if (face->units_per_EM == 0) {
      result = std::unexpected(UiError::invalid("the font has no units per em"));
    } else if (!has_cmap || cmap_length < 4) {
      result = std::unexpected(UiError::invalid("the font has no character map"));
    } else if (FT_Get_Char_Index(face, 'A') == 0 || FT_Get_Char_Index(face, 'g') == 0 ||
               FT_Get_Char_Index(face, '0') == 0) {
      result = std::unexpected(UiError::invalid("the font has no glyphs for A, g and 0"));
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return result;
}

// The bytes are shared by pointer, so copies of the FontData returned do not copy the font file.
std::expected<FontData, UiError> read_font_file(const std::filesystem::path& path) {
  auto bytes = read_bytes(path);
  if (!bytes) return std::unexpected(UiError::io("cannot read '" + path.string() + "'"));
  auto ok = check_font_bytes(*bytes);
  if (!ok) return std::unexpected(ok.error());
  FontData data;
  data.bytes = std::move(bytes);
  return data;
}

std::filesystem::path system_font_path(std::string_view file_name) {
  if (const char* dir = std::getenv("KINU_FONTS_DIR"))
    return std::filesystem::path(dir) / file_name;
  if (const char* root = std::getenv("SystemRoot"))
    return std::filesystem::path(root) / "Fonts" / file_name;
  if (file_name == "segoeui.ttf") return open_sans_regular;
  if (file_name == "seguisb.ttf") return open_sans_semibold;
  return std::string(windows_fonts_dir) + "\\" + std::string(file_name);
}

FontRegistry::FontRegistry() : current_(default_font_definitions()) {}
FontRegistry::~FontRegistry() = default;

void FontRegistry::set_definitions(FontDefinitions definitions) {
  // Only put aside here, because the current atlas was baked from the old definitions. They are
  // taken up in rebuild_if_needed, and a second call before that replaces the first.
  pending_ = std::make_unique<FontDefinitions>(std::move(definitions));
}

FontRegistry::Key FontRegistry::key_of(const FontId& id, float ppp) {
  const float px =
      std::isfinite(id.size) && id.size > 0 ? std::min(id.size * ppp, 1024.0f) : 13.0f * ppp;
  return Key{id.family, std::max(4, static_cast<int>(std::lround(px * 4)))};
}

// Unlike resolve, this neither requests the face nor marks it as used.
bool FontRegistry::is_exact(const FontId& id, float ppp) const {
  return ppp == baked_ppp_ && baked_.contains(key_of(id, ppp));
}

// Always asks for the exact face if it is not baked at this scale, and answers at once with the
// best one there is.
ResolvedFont FontRegistry::resolve(const FontId& id, float ppp) {
  const Key key = key_of(id, ppp);
  const float requested_px = static_cast<float>(key.quarter_px) / 4;
  // Marks the face as used, which protects it from being dropped, and gives the size to draw at in
  // points. Example: a face of 26 pixels at a scale of 2, asked for at 26 pixels, gives 26 * 26 /
  // (26 * 2) = 13.
  auto draw = [&](Baked& b) {
    b.last_used = frame_;
    // The library scales a face's glyphs by draw_size / FontSize; keep the face's own tweak.
    return ResolvedFont{b.font, b.font->FontSize * requested_px / (b.nominal_px * ppp)};
  };
  if (auto it = baked_.find(key); it != baked_.end() && ppp == baked_ppp_) return draw(it->second);
  wanted_.insert(key);
  // Stand-in for this frame: the nearest size of the same family, else of any family.
  Baked* nearest = nullptr;
  // Once a face of the right family is found, other families are passed over. The first of the
  // right family replaces a stranger even if the stranger is nearer in size.
  bool nearest_same_family = false;
  for (auto& [k, b] : baked_) {
    const bool same = k.family == id.family;
    if (nearest_same_family && !same) continue;
    if (!nearest || (same && !nearest_same_family) ||
        std::abs(b.nominal_px - requested_px) < std::abs(nearest->nominal_px - requested_px)) {
      nearest = &b;
      nearest_same_family = same;
    }
  }
  // Nothing has been baked yet, so the result holds no font.
  if (!nearest) return {};
  return draw(*nearest);
}

// Adds the faces of one family at one size to the atlas and returns the font that combines them.
// An unknown family is treated as the proportional one, and names without data are skipped.
ImFont* FontRegistry::bake(ImFontAtlas& atlas, const Key& key, float ppp) {
  const float px = static_cast<float>(key.quarter_px) / 4;
  auto family = current_.families.find(key.family);
  if (family == current_.families.end())
    family = current_.families.find(FontFamily::proportional());
  ImFont* first = nullptr;
  if (family != current_.families.end()) {
    for (const std::string& name : family->second) {
      auto data = current_.font_data.find(name);
      if (data == current_.font_data.end() || !data->second.bytes || data->second.bytes->empty())
        continue;
      const FontData& fd = data->second;
      ImFontConfig cfg;
      // The atlas reads the registry's bytes, which the registry keeps alive. It copies font data
      // it is told it does not own (a megabyte a face, every rebuild), so it is told it owns them
      // and the mark is taken back once the face is added, before anything could free them.
      cfg.FontData = const_cast<std::uint8_t*>(fd.bytes->data());
      cfg.FontDataSize = static_cast<int>(fd.bytes->size());
      cfg.FontDataOwnedByAtlas = true;
      cfg.FontNo = static_cast<int>(fd.index);
      // A tweak scale of zero or less counts as 1.
      cfg.SizePixels = px * (fd.tweak.scale > 0 ? fd.tweak.scale : 1.0f);
      cfg.GlyphRanges = reinterpret_cast<const ImWchar*>(glyph_ranges);
      // The first part grows with the font size, the second is in points. With a factor of 0.1, 20
      // pixels, an offset of 1 and a scale of 2, the glyphs move by 2 + 2 = 4 pixels.
      cfg.GlyphOffset = ImVec2(0, fd.tweak.y_offset_factor * px + fd.tweak.y_offset * ppp);
      // Every face after the first is merged into the font added just before it, so the faces of
      // one family must be added without another font in between.
      cfg.MergeMode = first != nullptr;
      cfg.OversampleH = 2;
      std::snprintf(cfg.Name, sizeof cfg.Name, "%s %.2fpx", name.c_str(), static_cast<double>(px));
      ImFont* font = atlas.AddFont(&cfg);
      atlas.ConfigData.back().FontDataOwnedByAtlas = false;
      if (!first) first = font;
    }
  }
  // No face could be used: ImGui's embedded font stands in, so the caller gets a font to draw
  // with.
  if (!first) {
    ImFontConfig cfg;
    cfg.SizePixels = px;
    first = atlas.AddFontDefault(&cfg);
  }
  return first;
}

// Writes one line per baked face, in the form the text overload of expect_faces reads back.
std::string FontRegistry::baked_faces_text() const {
  // "{pixels per point} {size, quarter pixels} {family kind} {family name}": the scale in
  // hexadecimal keeps every bit of it.
  std::string out;
  for (const auto& [key, baked] : baked_) {
    // A line break in the name would split the entry in two when read back.
    if (key.family.name.find('\n') != std::string::npos) continue;
    char head[64];
    std::snprintf(head, sizeof head, "%a %d %d ", static_cast<double>(baked_ppp_), key.quarter_px,
                  static_cast<int>(key.family.kind));
    out += head;
    out += key.family.name;
    out += '\n';
  }
  return out;
}

// Replaces what was expected before and skips lines that do not parse or are out of range. It
// bakes nothing itself: the faces join the next rebuild, and only if that runs at the same scale.
void FontRegistry::expect_faces(std::string_view text) {
  expected_.clear();
  expected_ppp_ = 0;
  while (!text.empty() && expected_.size() < expected_faces_max) {
    // On a last line without a line break, find gives npos and the minimum turns it into the
    // text's length.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string line(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    double ppp = 0;
    int quarter_px = 0, kind = 0, name_at = 0;
    // The %n stores where the name begins and is not counted in the result, hence 3. Reading the
    // name by position keeps the spaces in it.
    if (std::sscanf(line.c_str(), "%la %d %d %n", &ppp, &quarter_px, &kind, &name_at) != 3 ||
        name_at <= 0)
      continue;
    const auto family_kind = static_cast<FontFamily::Kind>(kind);
    // The size limits are those key_of applies to a requested size: 4 is one pixel and 4096 is
    // 1024 pixels. A NaN scale fails the first comparison.
    if (!(ppp > 0 && ppp < 1e3) || quarter_px < 4 || quarter_px > 4096 ||
        (family_kind != FontFamily::Kind::Proportional &&
         family_kind != FontFamily::Kind::Monospace && family_kind != FontFamily::Kind::Named)) {
      continue;
    }
    // One scale: the faces of the first line's.
    if (expected_.empty()) expected_ppp_ = static_cast<float>(ppp);
    if (static_cast<float>(ppp) != expected_ppp_) continue;
    FontFamily family{
        family_kind, family_kind == FontFamily::Kind::Named ? line.substr(name_at) : std::string{}};
    expected_.insert(Key{std::move(family), quarter_px});
  }
}

void FontRegistry::expect_faces(std::span<const FontId> ids) {
  // Kept as ids and not as keys, because the scale that turns points into pixels is only known at
  // the rebuild.
  expected_ids_.assign(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(ids.size(), expected_faces_max)));
}

// Meant to be called once per frame, as each call advances the frame count that ages the faces.
// The ids in always are kept baked even when nothing draws with them.
bool FontRegistry::rebuild_if_needed(ImFontAtlas& atlas, float ppp,
                                     std::span<const FontId> always) {
  ++frame_;
  for (const FontId& id : always) {
    const Key key = key_of(id, ppp);
    if (auto it = baked_.find(key); it != baked_.end() && ppp == baked_ppp_) {
      it->second.last_used = frame_;
    } else {
      wanted_.insert(key);
    }
  }
  // Expected faces are not a reason to rebuild; they wait until one of these three is.
  if (wanted_.empty() && !pending_ && ppp == baked_ppp_) return false;

  if (pending_) {
    // Must come before the baking below, which looks up families and bytes in current_.
    current_ = std::move(*pending_);
    pending_.reset();
  }
  std::set<Key> keys = std::move(wanted_);
  // A moved-from set may hold anything, so it is emptied explicitly.
  wanted_.clear();
  if (!expected_.empty() && ppp == expected_ppp_) keys.insert(expected_.begin(), expected_.end());
  expected_.clear();
  for (const FontId& id : expected_ids_) keys.insert(key_of(id, ppp));
  expected_ids_.clear();
  for (const auto& [key, baked] : baked_) {
    // Faces of the old scale are replaced by the ones asked for at the new one.
    if (ppp == baked_ppp_ && frame_ - baked.last_used < unused_frames_before_drop) keys.insert(key);
  }
  // Drops the old fonts, so the pointers in baked_ are dead from here until it is replaced below.
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  std::map<Key, Baked> rebuilt;
  // All keys get the current frame as last use, so a face baked only because it was expected also
  // has 600 frames to be used.
  for (const Key& key : keys)
    rebuilt[key] = Baked{bake(atlas, key, ppp), static_cast<float>(key.quarter_px) / 4, frame_};
  atlas.Build();
  // Glyphs are baked in pixels while the layout counts in points: 26 pixels at a scale of 2 must
  // measure 13.
  for (auto& [key, baked] : rebuilt) baked.font->Scale = 1.0f / ppp;
  baked_ = std::move(rebuilt);
  baked_ppp_ = ppp;
  ++rebuilds_;
  // Tells the caller that the atlas has new contents and that fonts obtained earlier are gone.
  return true;
}

}  // namespace kinu::ui
