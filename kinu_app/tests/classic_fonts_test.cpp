// The Classic font set: where its two files are looked for, what makes a file unusable,
// and what installing the set, keeping it and leaving it does to the fonts, both styles and
// the "classic_fonts_on" flag.
#include "classic_fonts/classic_fonts.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "env_var.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic_fonts {
namespace {

namespace fs = std::filesystem;

// Debian's faces that stand in for the two system files.
const fs::path open_sans_regular = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
const fs::path open_sans_semibold = "/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf";

// A path that can't be opened gives an empty vector rather than an error, so callers that index
// into the result need the file to exist.
std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The stream-buffer iterator hands over raw bytes; a formatted iterator would skip whitespace
  // values and corrupt a binary font.
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Font tables store numbers with the high byte first, so the value is assembled by hand whatever
// the host's byte order: 00 01 00 00 gives 65536. There is no bounds check; `at + 3` must lie
// inside the vector.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
// Two-byte counterpart of be32 with the same precondition on the range: 01 02 gives 258. The shift
// happens in int, hence the cast back.
std::uint16_t be16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// Open Sans with the character map segment that holds "g" shifted so that "g" maps to no
// glyph: a font that parses but lacks a letter the interface needs.
std::vector<std::uint8_t> font_without_g() {
  // The font is patched in place and keeps its length, so all offsets stored in it stay valid. The
  // fixture's SetUp has already stopped the test if this file is absent.
  std::vector<std::uint8_t> font = read_file(open_sans_regular);
  const std::size_t tables = be16(font, 4);
  for (std::size_t t = 0; t < tables; ++t) {
    // The table directory follows a 12-byte header in 16-byte records: a four-letter tag, then
    // checksum, offset and length. Record 1 thus starts at byte 28 and its offset is read at byte
    // 36.
    const std::size_t rec = 12 + 16 * t;
    if (std::string(font.begin() + static_cast<std::ptrdiff_t>(rec),
                    font.begin() + static_cast<std::ptrdiff_t>(rec + 4)) != "cmap")
      continue;
    const std::size_t cmap = be32(font, rec + 8);
    for (std::size_t s = 0; s < be16(font, cmap + 2); ++s) {
      // Each 8-byte encoding record ends in an offset counted from the start of the cmap table,
      // not of the file.
      const std::size_t sub = cmap + be32(font, cmap + 4 + 8 * s + 4);
      // Only format 4 has the segment arrays used below; subtables in other formats stay
      // untouched.
      if (be16(font, sub) != 4) continue;
      // The field holds twice the segment count.
      const std::size_t segments = be16(font, sub + 6) / 2;
      for (std::size_t k = 0; k < segments; ++k) {
        const std::uint16_t end = be16(font, sub + 14 + 2 * k);
        // The arrays lie one after another, with two padding bytes after the end codes. With 3
        // segments, end codes start at 14, start codes at 22 and deltas at 28 from the subtable.
        const std::uint16_t start = be16(font, sub + 16 + 2 * segments + 2 * k);
        // Requiring the segment to start after 'A' keeps 'A', and the digits below it, mapped, so
        // 'g' is the letter the check has to miss.
        if (start <= 'g' && 'g' <= end && 'A' < start) {
          const std::size_t delta = sub + 16 + 4 * segments + 2 * k;
          // Format 4 adds the delta to the character code modulo 65536. 'g' is 103, so the delta
          // is 65433 and the sum wraps to glyph 0, the missing glyph. The value is stored, not
          // added, so patching a subtable shared by two encoding records twice changes nothing.
          const auto shifted = static_cast<std::uint16_t>(0x10000 - 'g');
          font[delta] = static_cast<std::uint8_t>(shifted >> 8);
          font[delta + 1] = static_cast<std::uint8_t>(shifted & 0xff);
        }
      }
    }
  }
  return font;
}

using testing::EnvVar;

struct ClassicFonts : ::testing::Test {
  // The process id keeps test processes running at the same time out of each other's folder; tests
  // within one process reuse the path, which TearDown removes.
  fs::path dir = fs::temp_directory_path() / ("kinu-classic-fonts-" + std::to_string(::getpid()));
  ui::Context ctx;

  void SetUp() override {
    fs::create_directories(dir);
    // A fatal failure in SetUp makes the test body be skipped, so no test goes on to parse an
    // empty font.
    ASSERT_TRUE(fs::exists(open_sans_regular)) << "fonts-open-sans is missing";
  }
  void TearDown() override { fs::remove_all(dir); }
  void put_both() {
    fs::copy_file(open_sans_regular, dir / "segoeui.ttf", fs::copy_options::overwrite_existing);
    fs::copy_file(open_sans_semibold, dir / "seguisb.ttf", fs::copy_options::overwrite_existing);
  }
  const ui::Style& style(bool dark) const { return *ctx.style_handle(dark); }
};

const std::vector<std::string>& default_proportional() {
  // The list is kept in a static, so separate calls return the same object; callers take begin()
  // from one call and end() from another.
  static const std::vector<std::string> list =
      ui::default_font_definitions().families.at(ui::FontFamily::proportional());
  return list;
}

void expect_base_look(const ClassicFonts& t) {
  for (bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark style" : "light style");
    const ui::Style& s = t.style(dark);
    EXPECT_EQ(s.text_styles, text_style_table(false));
    // The literal sizes pin the plain table itself, which the comparison with text_style_table
    // alone would not.
    EXPECT_FLOAT_EQ(s.text_styles.at(ui::TextStyle::Small).size, 9);
    EXPECT_FLOAT_EQ(s.text_styles.at(ui::TextStyle::Heading).size, 18);
    EXPECT_EQ(s.spacing.button_padding, (ui::Vec2{8, 2}));
  }
}

void expect_default_fonts(ui::Context& ctx) {
  const ui::FontDefinitions& defs = ctx.fonts().definitions();
  EXPECT_EQ(defs.families.at(ui::FontFamily::proportional()), default_proportional());
  // "Title" must still exist without the set, as a copy of the proportional list, so text that
  // names that family can be laid out.
  EXPECT_EQ(defs.families.at(ui::FontFamily::named("Title")), default_proportional());
  EXPECT_FALSE(defs.font_data.contains("Segoe UI"));
}

TEST_F(ClassicFonts, BothFilesInstallTheSetInBothStyles) {
  put_both();
  EnvVar fonts("KINU_FONTS_DIR", dir.c_str());
  apply_classic_fonts(ctx, true);
  EXPECT_TRUE(widgets::is_classic_fonts_on(ctx));

  const ui::FontDefinitions& defs = ctx.fonts().definitions();
  // The set's face goes in front of the default list, which stays complete behind it. Title gets
  // the semibold face first, then the regular one, then the same defaults.
  std::vector<std::string> proportional{"Segoe UI"};
  proportional.insert(proportional.end(), default_proportional().begin(),
                      default_proportional().end());
  EXPECT_EQ(defs.families.at(ui::FontFamily::proportional()), proportional);
  std::vector<std::string> title{"Segoe UI Semibold", "Segoe UI"};
  title.insert(title.end(), default_proportional().begin(), default_proportional().end());
  EXPECT_EQ(defs.families.at(ui::FontFamily::named("Title")), title);
  EXPECT_EQ(defs.families.at(ui::FontFamily::monospace()),
            ui::default_font_definitions().families.at(ui::FontFamily::monospace()));
  EXPECT_FLOAT_EQ(defs.font_data.at("Segoe UI").tweak.scale, 0.86f);
  EXPECT_FLOAT_EQ(defs.font_data.at("Segoe UI Semibold").tweak.scale, 0.925f);
  EXPECT_EQ(defs.font_data.at("Segoe UI").tweak.y_offset, 0);
  EXPECT_EQ(defs.font_data.at("Segoe UI").index, 0u);
  EXPECT_EQ(*defs.font_data.at("Segoe UI").bytes, read_file(open_sans_regular));
  EXPECT_EQ(*defs.font_data.at("Segoe UI Semibold").bytes, read_file(open_sans_semibold));

  for (bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark style" : "light style");
    const ui::Style& s = style(dark);
    // The sizes undo the face's 0.86 scale: 9 / 0.86 = 10.465116 and 12 / 0.86 = 13.953488. Body,
    // Button and Monospace stay at a plain 13.
    EXPECT_FLOAT_EQ(s.text_styles.at(ui::TextStyle::Small).size, 10.465116f);
    EXPECT_FLOAT_EQ(s.text_styles.at(ui::TextStyle::Heading).size, 13.953488f);
    for (ui::TextStyle t : {ui::TextStyle::Body, ui::TextStyle::Button, ui::TextStyle::Monospace}) {
      EXPECT_FLOAT_EQ(s.text_styles.at(t).size, 13);
    }
    EXPECT_EQ(s.text_styles.at(ui::TextStyle::Heading).family, ui::FontFamily::proportional());
    EXPECT_EQ(s.text_styles.at(ui::TextStyle::Monospace).family, ui::FontFamily::monospace());
    EXPECT_EQ(s.spacing.button_padding, (ui::Vec2{12, 2}));
  }
}

TEST_F(ClassicFonts, AnInstalledSetIsKeptWithoutReadingOrRestyling) {
  put_both();
  EnvVar fonts("KINU_FONTS_DIR", dir.c_str());
  apply_classic_fonts(ctx, true);
  // A theme change in between: the styles are left as they are, and the files are not read.
  ctx.style_make_mut(true).text_styles[ui::TextStyle::Heading].size = 40;
  // With one file gone a fresh load would fail and clear the flag, so the flag staying on shows
  // that the second call did not load. The odd heading size of 40 shows in the same way that the
  // styles were not rewritten.
  fs::remove(dir / "seguisb.ttf");
  apply_classic_fonts(ctx, true);
  EXPECT_TRUE(widgets::is_classic_fonts_on(ctx));
  EXPECT_FLOAT_EQ(style(true).text_styles.at(ui::TextStyle::Heading).size, 40);
  EXPECT_TRUE(ctx.fonts().definitions().font_data.contains("Segoe UI Semibold"));
}

TEST_F(ClassicFonts, ModernRestoresTheDefaultsAndClassicReadsTheFilesAgain) {
  put_both();
  EnvVar fonts("KINU_FONTS_DIR", dir.c_str());
  apply_classic_fonts(ctx, true);
  apply_classic_fonts(ctx, false);
  EXPECT_FALSE(widgets::is_classic_fonts_on(ctx));
  expect_default_fonts(ctx);
  expect_base_look(*this);

  apply_classic_fonts(ctx, true);
  EXPECT_TRUE(widgets::is_classic_fonts_on(ctx));
  apply_classic_fonts(ctx, false);
  // The file is removed while the set is off, so a copy of the bytes kept from the earlier
  // installs would show up as the flag turning on.
  fs::remove(dir / "seguisb.ttf");
  apply_classic_fonts(ctx, true);
  EXPECT_FALSE(widgets::is_classic_fonts_on(ctx))
      << "the files are read on every switch into the set";
}

TEST_F(ClassicFonts, UnusableFilesLeaveTheToolkitsFonts) {
  struct Case {
    const char* name;
    bool regular, semibold, regular_without_g;
  };
  const Case cases[] = {
      {"no semibold file", true, false, false},
      {"no regular file", false, true, false},
      {"a symbol font without g under the regular name", false, true, true},
  };
  // Checks the patched font first: it must be refused for its missing glyph and not as unparsable,
  // or the third case would test something else.
  ASSERT_EQ(ui::check_font_bytes(font_without_g()).error().text,
            "the font has no glyphs for A, g and 0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from an empty folder. Files left by the previous case would complete the
    // pair, and copy_file without an overwrite option fails on an existing target.
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.regular) fs::copy_file(open_sans_regular, dir / "segoeui.ttf");
    if (c.regular_without_g) write_file(dir / "segoeui.ttf", font_without_g());
    if (c.semibold) fs::copy_file(open_sans_semibold, dir / "seguisb.ttf");
    EnvVar fonts("KINU_FONTS_DIR", dir.c_str());
    // A new context per case, since a context that already has the set installed keeps it without
    // looking at the files.
    ui::Context fresh;
    apply_classic_fonts(fresh, true);
    EXPECT_FALSE(widgets::is_classic_fonts_on(fresh));
    expect_default_fonts(fresh);
    for (bool dark : {true, false}) {
      EXPECT_EQ(fresh.style_handle(dark)->text_styles, text_style_table(false));
      EXPECT_EQ(fresh.style_handle(dark)->spacing.button_padding, (ui::Vec2{8, 2}));
    }
    EXPECT_FALSE(load_classic_font_pair(dir).has_value()) << "one good file alone is discarded";
  }
}

TEST_F(ClassicFonts, TheFontsFolderComesFromTheEnvironmentOrIsTheProgramsOwn) {
  {
    // Named by KINU_FONTS_DIR, unchanged even when empty; nothing else is tried.
    EnvVar root("SystemRoot", "D:\\Win");
    // SystemRoot is set at the same time to show that KINU_FONTS_DIR wins over it.
    EnvVar fonts("KINU_FONTS_DIR", dir.c_str());
    EXPECT_EQ(classic_font_files().regular, dir / "segoeui.ttf");
    EXPECT_EQ(classic_font_files().semibold, dir / "seguisb.ttf");
    EnvVar empty("KINU_FONTS_DIR", "");
    EXPECT_EQ(classic_font_files().regular, fs::path("segoeui.ttf"));
  }
  // Without it (and without a Windows folder) the program's own fonts, filled from Debian's
  // font packages by the setup script, stand in for the two system faces.
  EnvVar fonts("KINU_FONTS_DIR", nullptr);
  EnvVar root("SystemRoot", nullptr);
  EXPECT_EQ(classic_font_files().regular, open_sans_regular);
  EXPECT_EQ(classic_font_files().semibold, open_sans_semibold);
  apply_classic_fonts(ctx, true);
  EXPECT_TRUE(widgets::is_classic_fonts_on(ctx));
}

}  // namespace
}  // namespace kinu::app::classic_fonts
